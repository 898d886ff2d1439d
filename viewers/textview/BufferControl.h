// The buffers an edit sequence's spans point into. BufferControl is the
// memory kind: an append-only block that receives inserted text (and holds a
// document made from bytes in memory). FileBufferControl (its own header)
// shows a file through one window. Both address their bytes by 64-bit
// offsets, and the sequence reaches them only through the virtual
// operations below, in this order.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>

// Windows over files are megabytes that one read fills at once: they come
// from the large-page allocator, where a first read costs a few page faults
// instead of thousands.
struct BufferStorageRelease
{
    size_t size = 0;
    bool large = false;
    void operator()(uint8_t* data) const;
};

class BufferControl
{
public:
    // An empty buffer of `capacity` bytes; its capacity is 0 when the memory
    // cannot be had (CanAppend then refuses).
    BufferControl(uint64_t capacity, uint32_t id);
    virtual ~BufferControl();
    BufferControl(const BufferControl&) = delete;
    BufferControl& operator=(const BufferControl&) = delete;

    // Closes an open file (nothing for memory).
    virtual void Close();
    // The file shown; empty for memory.
    virtual WString GetFileName() const;
    // The file's find data as found when its window was set; zeros for memory.
    virtual WIN32_FIND_DATAW GetFileFindData() const;
    virtual bool IsOpen() const;
    // Whether every byte is in memory (always for memory).
    virtual bool IsWhole() const;
    virtual bool CanAppend(uint64_t count) const;
    virtual void Append(const void* bytes, uint64_t count);
    // The address of the bytes [offset, offset + count), or null when they
    // cannot be had.
    virtual const uint8_t* DataAt(uint64_t offset, uint64_t count);
    // The address of the byte at offset and how many follow it in memory
    // (`available`); null and 0 at or past the end. A file buffer leaves its
    // file open for the next call when `keepOpen` is set.
    virtual const uint8_t* SpanAt(uint64_t offset, uint64_t& available, bool keepOpen);
    // Beyond the operations above: copies bytes from offset straight into
    // an open output file, inside the kernel, as far as the buffer can
    // without reading them (a file buffer whose file a walk holds open).
    // Answers how many; 0 leaves the bytes to SpanAt.
    virtual uint64_t CopyToFile(uint64_t offset, uint64_t count, int out);
    // The file the buffer shows was cut short or replaced by another since
    // it was opened: its bytes past the cut (or all, for another file) are
    // no longer served. Never for memory.
    virtual bool HasSourceChanged() const { return false; }

    uint64_t GetLength() const { return m_length; }
    uint64_t GetCapacity() const { return m_capacity; }
    uint32_t GetId() const { return m_id; }

    // Memory blocks beyond this size are never asked of the system: no
    // machine holds them, and a sanitizer build would stop on the request.
    static constexpr uint64_t kMaxCapacity = uint64_t(1) << 40;

protected:
    // Frees the storage and allocates `capacity` bytes; capacity and length
    // are 0 when that fails.
    bool Allocate(uint64_t capacity);

    uint64_t m_length = 0;
    uint64_t m_capacity = 0;
    uint32_t m_id = 0;
    std::unique_ptr<uint8_t[], BufferStorageRelease> m_storage;
};
