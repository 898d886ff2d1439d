// Page-aligned memory that is kept in RAM where the system allows it: large
// sequential reads go into it so the pages are not swapped out between the
// read and their use. Locking is best effort; the memory is usable either way.
#pragma once

#include <cstddef>

// Null (and nothing allocated) when the system refuses the memory. The
// block is zero-filled.
void* AllocateLockedMemory(size_t size);
// `size` must be the size it was allocated with; null is ignored.
void FreeLockedMemory(void* data, size_t size);
