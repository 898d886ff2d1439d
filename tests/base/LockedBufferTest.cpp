#include "base/LockedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(LockedBuffer, ReserveKeepsALargeEnoughBlock)
{
    LockedBuffer b;
    EXPECT_EQ(b.Reserve(0), nullptr);
    BYTE* first = b.Reserve(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b.GetSize(), 100u);
    std::memset(first, 0xAB, 100);
    EXPECT_EQ(b.Reserve(50), first); // never shrinks, contents kept
    EXPECT_EQ(first[99], 0xAB);
    BYTE* second = b.Reserve(200);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(b.GetSize(), 200u);
    EXPECT_EQ(second[0], 0); // a new block, not the old contents
}

TEST(LockedBuffer, GrowKeepsTheLeadingPart)
{
    struct Case
    {
        uint32_t keep, extra, newSize, copied;
    };
    const Case cases[] = {
        {10, 90, 100, 10},
        {80, 10, 90, 50}, // more to keep than there was: all 50 bytes
        {20, 20, 50, 50}, // large enough already: unchanged
    };
    for (const auto& c : cases)
    {
        LockedBuffer b;
        BYTE* old = b.Reserve(50);
        ASSERT_NE(old, nullptr);
        for (int i = 0; i < 50; ++i)
            old[i] = BYTE(i + 1);
        BYTE* grown = b.Grow(c.keep, c.extra);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(b.GetSize(), c.newSize);
        for (uint32_t i = 0; i < c.copied; ++i)
            ASSERT_EQ(grown[i], BYTE(i + 1)) << i;
        if (c.newSize > 50)
        {
            EXPECT_EQ(grown[c.copied], 0);
        }
    }
}

TEST(LockedBuffer, RefusedMemoryLeavesTheBufferAsItWas)
{
    LockedBuffer b;
    BYTE* p = b.Reserve(64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b.Grow(0xFFFFFFF0u, 0x100), nullptr); // past 4 GiB
    EXPECT_EQ(b.GetSize(), 64u);
    EXPECT_EQ(b.GetData(), p);
}

TEST(LockedBuffer, FreeAndMove)
{
    LockedBuffer empty;
    empty.Free();
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetData(), nullptr);

    LockedBuffer a;
    BYTE* p = a.Reserve(4096);
    ASSERT_NE(p, nullptr);
    LockedBuffer b(std::move(a));
    EXPECT_EQ(b.GetData(), p);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetSize(), 0u);
    LockedBuffer c;
    c.Reserve(10);
    c = std::move(b);
    EXPECT_EQ(c.GetData(), p);
    EXPECT_EQ(c.GetSize(), 4096u);
    c.Free();
    EXPECT_EQ(c.GetData(), nullptr);
}
