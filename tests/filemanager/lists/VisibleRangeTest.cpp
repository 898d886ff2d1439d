#include "filemanager/lists/VisibleRange.h"
#include "filemanager/lists/ItemImageCache.h"
#include "filemanager/lists/PictureInfo.h"

#include "platform/Utf8.h"
#include "tests/kestrin/AssertCatcher.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Rows [from, to) are on screen.
VisibleRange::IsRowVisible Shown(int32_t from, int32_t to)
{
    return [from, to](int32_t row) { return row >= from && row < to; };
}

TEST(VisibleRange, LastRowIsCutToTheCapacity)
{
    // A view of 10 000 rows on screen: the range stops 4096 rows after its
    // first, however far the view reaches.
    EXPECT_EQ(VisibleRange::LastFrom(100, 9000, 1000000, Shown(0, 20000)), 100 + 4095);
    // Walks forward over visible rows, at most 1000 of them.
    EXPECT_EQ(VisibleRange::LastFrom(0, 10, 100000, Shown(0, 50000)), 1010);
    EXPECT_EQ(VisibleRange::LastFrom(0, 10, 100000, Shown(0, 40)), 39);
    // Capped at the last row, and never before the first.
    EXPECT_EQ(VisibleRange::LastFrom(0, 90, 50, Shown(0, 50)), 49);
    EXPECT_EQ(VisibleRange::LastFrom(30, 10, 50, Shown(0, 12)), 30);
}

TEST(VisibleRange, FirstRowFromTheNearest)
{
    // Back over visible rows to the first of them.
    EXPECT_EQ(VisibleRange::FirstFromNearest(60, 1000, Shown(40, 80)), 40);
    // Forward over hidden rows to the first visible one.
    EXPECT_EQ(VisibleRange::FirstFromNearest(10, 1000, Shown(40, 80)), 40);
    // Neither walk goes further than 1000 rows.
    EXPECT_EQ(VisibleRange::FirstFromNearest(3000, 5000, Shown(0, 5000)), 2000);
    EXPECT_EQ(VisibleRange::FirstFromNearest(0, 5000, Shown(4000, 5000)), 1000);
    EXPECT_EQ(VisibleRange::FirstFromNearest(7, 0, Shown(0, 1)), 0);

    AssertCatcher asserts;
    EXPECT_TRUE(VisibleRange::CheckRange(3, 3));
    EXPECT_FALSE(VisibleRange::CheckRange(4, 3));
    EXPECT_TRUE(asserts.Saw("nFirst <= nLast"));
}

struct Entry
{
    uint32_t m_tLastUse = 0;
};

TEST(ItemImageCache, TrimKeepsFiftyAndTheVisibleRows)
{
    // One entry over the limit: rows 0..800, row r last used at time r + 1,
    // so the oldest are the lowest rows.
    const uint32_t cacheMax = CItemImageTrimmer::CacheMaxFromSetting(800);
    std::map<uint32_t, Entry> cache;
    for (uint32_t row = 0; row <= cacheMax; ++row)
        cache[row].m_tLastUse = row + 1;
    CItemImageTrimmer trimmer;
    // Rows 100..119 are on screen (among the oldest), 790..800 too (among the
    // newest, kept anyway).
    trimmer.TrimItemImageCache(cache, 100, 119, 5000);
    ASSERT_EQ(cache.size(), 50u + 20u);
    for (uint32_t row = 100; row < 120; ++row)
        EXPECT_EQ(cache.at(row).m_tLastUse, 5000u) << row;
    for (uint32_t row = 751; row <= 800; ++row)
        EXPECT_EQ(cache.at(row).m_tLastUse, row + 1) << row;

    // Fifty entries or fewer are left alone.
    std::map<uint32_t, Entry> small;
    for (uint32_t row = 0; row < 50; ++row)
        small[row].m_tLastUse = row;
    trimmer.TrimItemImageCache(small, 0, 0, 9);
    EXPECT_EQ(small.size(), 50u);
}

TEST(ItemImageCache, LimitAndOversizedCache)
{
    EXPECT_EQ(CItemImageTrimmer::CacheMaxFromSetting(0), 100u);
    EXPECT_EQ(CItemImageTrimmer::CacheMaxFromSetting(800), 800u);

    AssertCatcher asserts;
    std::map<uint32_t, Entry> cache;
    for (uint32_t row = 0; row < 5000; ++row)
        cache[row].m_tLastUse = 5000 - row; // the highest rows are the oldest
    CItemImageTrimmer trimmer;
    trimmer.TrimItemImageCache(cache, 0, 0, 1);
    EXPECT_TRUE(asserts.Saw("nStop <= m_nValCheck"));
    // Only the 4096 entries the scratch arrays hold were looked at: rows
    // 1..4095 went, row 0 (on screen) and the rows beyond stayed.
    EXPECT_EQ(cache.size(), 5000u - 4095u);
    EXPECT_EQ(cache.at(0).m_tLastUse, 1u);
}

TEST(PictureInfo, Texts)
{
    struct Case
    {
        int32_t width, height;
        uint32_t bits;
        const char* text;
    };
    const Case cases[] = {
        {640, 480, 24, "640x480x16M"},
        {640, 480, 32, "640x480x4096M"},
        {32, 32, 0, "32x32"},
        {16, 16, 1, "16x16x2"},
        {10, 20, 8, "10x20x256"},
        {1, 1, 10, "1x1x1K"},
        {1, 1, 16, "1x1x64K"},
        {1, 1, 20, "1x1x1M"},
        {1, 1, 200, "1x1x8796093022208M"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(PictureInfoText(c.width, c.height, c.bits)), c.text);
}
} // namespace
