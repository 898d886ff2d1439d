// Large tables and buffers that are filled at random places (hash tables of
// millions of slots, buffers of hundreds of MB): zero-filled by the system
// as they are first touched, so the part never used costs nothing, and
// backed by huge pages where the system offers them, which saves most page
// faults and translation misses of random access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

// Memory of this size or more is offered huge pages.
constexpr size_t kHugePagesFrom = 4 << 20;

// Null when the system refuses the memory (or size is 0).
void* AllocateLargeMemory(size_t size);
// `size` must be the size it was allocated with; null is ignored.
void FreeLargeMemory(void* data, size_t size);
// Grows or shrinks memory of AllocateLargeMemory to newSize, moving it when
// it must (the kernel moves the pages; nothing is copied). What was there is
// kept up to the smaller size and grown memory reads as zero. Null when the
// system refuses; the old memory is then left as it was.
void* ResizeLargeMemory(void* data, size_t oldSize, size_t newSize);

// The system's memory page size (4096 when it does not say), asked once.
size_t GetPageSize();

// Has the system back the whole pages of [data, data + size) now, in one
// call, for memory about to be written all over: a page fault per page costs
// far more than its share of one call (most in a virtual machine). Any
// memory may be given, the heap's too: what it holds is kept. A hint: a
// system that refuses it (before Linux 5.14) faults the pages in as usual.
void PrefaultMemory(void* data, size_t size);

// count zeroed values of a plain type, for arrays mostly left untouched
// (room reserved ahead, a state per record of which a search reads a few):
// an array of a page or more comes from AllocateLargeMemory, so its
// untouched pages cost nothing (malloc clears memory it reuses, touching
// every page); a smaller one from calloc. Throws std::bad_alloc.
struct ZeroedArrayDeleter
{
    size_t bytes;
    void operator()(void* data) const;
};
template <typename T>
using ZeroedArray = std::unique_ptr<T[], ZeroedArrayDeleter>;

void* AllocateZeroed(size_t bytes);

template <typename T>
ZeroedArray<T> NewZeroedArray(size_t count)
{
    static_assert(std::is_trivial_v<T>, "the values are zeroed bytes");
    const size_t n = count > 0 ? count : 1;
    if (n > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    return ZeroedArray<T>(static_cast<T*>(AllocateZeroed(n * sizeof(T))),
                          ZeroedArrayDeleter{n * sizeof(T)});
}
