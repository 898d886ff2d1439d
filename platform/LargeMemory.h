// Large tables and buffers that are filled at random places (hash tables of
// millions of slots, buffers of hundreds of MB): zero-filled by the system
// as they are first touched, so the part never used costs nothing, and
// backed by huge pages where the system offers them, which saves most page
// faults and translation misses of random access.
#pragma once

#include <cstddef>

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
