/*
 * Maps a byte range of a file read-only, rounding the start down to a page boundary as mmap
 * demands and handing out a pointer past the extra lead bytes.
 */
#include "platform/FileMapping.h"

#include "platform/LargeMemory.h"

#include <sys/mman.h>

FileMapping::~FileMapping()
{
    Unmap();
}

void FileMapping::Unmap()
{
    if (m_pBase)
        munmap(m_pBase, m_nMapped);
    m_pBase = nullptr;
    m_nMapped = 0;
    m_pData = nullptr;
    m_nSize = 0;
}

bool FileMapping::Map(int fd, uint64_t offset, size_t size)
{
    Unmap();
    if (fd < 0 || size == 0)
        return false;
    const uint64_t page = GetPageSize();
    // With 4096-byte pages, offset 5000 gives start 4096 and lead 904, so m_pData is base + 904.
    const uint64_t start = offset - offset % page;
    const size_t lead = size_t(offset - start);
    void* base =
        mmap(nullptr, size + lead, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, off_t(start));
    if (base == MAP_FAILED)
        return false;
    m_pBase = base;
    m_nMapped = size + lead;
    m_pData = static_cast<const uint8_t*>(base) + lead;
    m_nSize = size;
    return true;
}
