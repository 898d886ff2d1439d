// A read-only view of part of an open file, mapped into memory: a scan of a
// large region then reads the file's cached pages in place instead of
// copying them through read calls. The pages are mapped in at once.
//
// The file must not shrink while the view lives (reading a page past a new
// end would stop the process); callers map files that are replaced by
// rename, never rewritten in place.
#pragma once

#include <cstddef>
#include <cstdint>

class FileMapping
{
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps size bytes of the file from offset (any offset); false when the
    // system refuses (the view is then empty). A new map drops the old one.
    bool Map(int fd, uint64_t offset, size_t size);
    void Unmap();
    // The first mapped byte (the one at offset), or null.
    const uint8_t* GetData() const { return m_pData; }
    size_t GetSize() const { return m_nSize; }

private:
    void* m_pBase = nullptr;
    size_t m_nMapped = 0;
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
};
