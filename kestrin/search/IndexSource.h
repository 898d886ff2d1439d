// Where a mounted index reads its bytes from: an open .idx file, or bytes
// in memory (the fuzz target and tests hand damaged images straight in;
// they must outlive the trees loaded from them, which read their records
// in place).
// Reads are positioned; a read that cannot be served whole fails, so a
// loader never mistakes a short file for zeros.
//
// IndexSourceStream reads one region [from, to) of a source as a byte
// stream, through a small buffer, and tells loaders how much of the region
// remains, so they can refuse counts the region cannot back before they
// allocate for them.
#pragma once

#include "base/ByteStream.h"
#include "base/Types.h"
#include "platform/FileHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

class IndexSource
{
public:
    virtual ~IndexSource() = default;
    virtual uint64_t GetSize() const = 0;
    // All size bytes at pos, or false.
    virtual bool ReadAt(uint64_t pos, void* data, size_t size) = 0;
    // The size bytes at pos in place, valid until the next View or the
    // source's end; null when the source cannot show them (callers then
    // read them).
    virtual const uint8_t* View(uint64_t, size_t) { return nullptr; }
    // The size bytes at pos in place for as long as the returned holder
    // lives, however many are held at once; data receives the first byte.
    // Null (and data null) when the source cannot show them.
    virtual std::shared_ptr<const void> Keep(uint64_t, size_t, const uint8_t*& data)
    {
        data = nullptr;
        return nullptr;
    }
};

class IndexFileSource : public IndexSource
{
public:
    // Opens a regular file for reading; false with errno set.
    bool Open(const WString& path);
    uint64_t GetSize() const override { return m_nSize; }
    bool ReadAt(uint64_t pos, void* data, size_t size) override;
    std::shared_ptr<const void> Keep(uint64_t pos, size_t size, const uint8_t*& data) override;

private:
    FileHandle m_fd;
    uint64_t m_nSize = 0;
};

class IndexMemorySource : public IndexSource
{
public:
    // The bytes are borrowed and must outlive the source.
    IndexMemorySource(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    uint64_t GetSize() const override { return m_nSize; }
    bool ReadAt(uint64_t pos, void* data, size_t size) override;
    const uint8_t* View(uint64_t pos, size_t size) override;
    // The bytes themselves: the holder does not keep them alive.
    std::shared_ptr<const void> Keep(uint64_t pos, size_t size, const uint8_t*& data) override;

private:
    const uint8_t* m_pData;
    size_t m_nSize;
};

class IndexSourceStream : public ByteInStream
{
public:
    IndexSourceStream(IndexSource& source, uint64_t from, uint64_t to);

    bool Read(void* data, size_t size) override;
    uint64_t GetRemaining() const override { return m_nEnd - m_nPos; }
    uint64_t GetPosition() const { return m_nPos; }

private:
    IndexSource& m_source;
    uint64_t m_nPos;
    uint64_t m_nEnd;
    std::vector<uint8_t> m_buffer;
    // The file position of m_buffer[0]; the buffer holds m_nFilled bytes.
    uint64_t m_nBufferPos = 0;
    size_t m_nFilled = 0;
};
