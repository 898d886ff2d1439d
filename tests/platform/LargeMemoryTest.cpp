#include "platform/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

TEST(LargeMemory, PrefaultKeepsWhatTheMemoryHoldsAtAnyAlignment)
{
    // Heap memory with data in it, ranges that start and end inside pages,
    // one smaller than a page and the empty one: the bytes stay as they were
    // and stay writable.
    const size_t page = GetPageSize();
    std::vector<unsigned char> heap(page * 5);
    for (size_t i = 0; i < heap.size(); ++i)
        heap[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> before = heap;
    struct Case
    {
        size_t offset, size;
    };
    for (const Case c :
         {Case{1, page * 4}, Case{page / 2, page / 4}, Case{0, page * 5}, Case{3, 0}})
    {
        PrefaultMemory(heap.data() + c.offset, c.size);
        EXPECT_EQ(heap, before) << c.offset << "+" << c.size;
    }
    PrefaultMemory(nullptr, page * 2);

    void* large = AllocateLargeMemory(page * 8);
    ASSERT_NE(large, nullptr);
    PrefaultMemory(large, page * 8);
    auto* bytes = static_cast<unsigned char*>(large);
    for (size_t i = 0; i < page * 8; i += page)
    {
        EXPECT_EQ(bytes[i], 0u);
        bytes[i] = 0xA5;
    }
    FreeLargeMemory(large, page * 8);
}
