/*
 * Hands out zero-filled anonymous mappings and resizes, prefaults and frees them; small zeroed
 * blocks come from calloc instead. Callers carry each block's size, and AllocateZeroed and
 * ZeroedArrayDeleter must make the same page-size test on the same byte count, or a block would go
 * to the wrong release call.
 */
#include "platform/LargeMemory.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Below this the huge-page hint is not worth a mapping of its own.
} // namespace

void* AllocateLargeMemory(size_t size)
{
    if (size == 0)
        return nullptr;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (size >= kHugePagesFrom)
        ::madvise(p, size, MADV_HUGEPAGE); // a hint: refused, the memory works the same
    return p;
}

void FreeLargeMemory(void* data, size_t size)
{
    if (data && size > 0)
        ::munmap(data, size);
}

void* ResizeLargeMemory(void* data, size_t oldSize, size_t newSize)
{
    if (!data || oldSize == 0)
        return AllocateLargeMemory(newSize);
    // The old block stays mapped, as after a refusal, so the caller still has to free it.
    if (newSize == 0)
        return nullptr;
    void* p = ::mremap(data, oldSize, newSize, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        return nullptr;
    if (newSize >= kHugePagesFrom && oldSize < kHugePagesFrom)
        ::madvise(p, newSize, MADV_HUGEPAGE);
    return p;
}

size_t GetPageSize()
{
    static const size_t size = []
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? size_t(page) : size_t(4096);
    }();
    return size;
}

void PrefaultMemory(void* data, size_t size)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    const uintptr_t page = GetPageSize();
    // The start rounds up and the end rounds down, leaving whole pages only: with 4096-byte pages,
    // data at 0x1100 and size 0x2000 give 0x2000 to 0x3000, one page.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (data && end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

void* AllocateZeroed(size_t bytes)
{
    void* p = bytes >= GetPageSize() ? AllocateLargeMemory(bytes) : std::calloc(1, bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void ZeroedArrayDeleter::operator()(void* data) const
{
    if (bytes >= GetPageSize())
        FreeLargeMemory(data, bytes);
    else
        std::free(data);
}
