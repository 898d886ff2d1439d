/*
 * Pins down the sizing rules and the limits of three hash tables for integer keys. The prime rules
 * choose a bucket count and a growth target. The chained table takes its nodes from a pool and
 * then from the heap, while the two open-addressing tables reserve one key value as the mark of a
 * free slot and grow when needed. Random keys come from a fixed seed, so each run sees the same
 * sequence.
 */
#include "kestrin/counting/HTableOA.h"
#include "kestrin/counting/HTableOAT.h"
#include "kestrin/counting/hashtableNum.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

// Without exact, a request below 8629 is raised to it; with exact, 100 gives 229. The largest
// result is 9999991, so a table can have fewer buckets than were asked for, as 0xFFFFFFFF shows.
TEST(IndexPrimes, BucketCountRule)
{
    struct Case
    {
        uint32_t request;
        bool exact;
        uint32_t buckets;
    };
    const Case cases[] = {
        {100, false, 8629},
        {100, true, 229},
        {200, true, 229},
        {0, true, 29},
        {5000, false, 8629},
        {8000, false, 8629},
        {65000, false, 65269},
        {100000, true, 129403},
        {1000619, false, 1100837},
        {9000011, false, 9999991},
        {0xFFFFFFFF, true, 9999991},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetIndexBucketCount(c.request, c.exact), c.buckets)
            << c.request << " " << c.exact;
}

TEST(IndexPrimes, GrowthTarget)
{
    struct Case
    {
        uint32_t size, count, maxKey, grown;
    };
    // The target T is the size plus a d-th part of it, and the result is the first table entry
    // above T. In the last row d = 50: 18068441 + 361368 = 18429809, which no entry exceeds.
    const Case cases[] = {
        {201403, 180000, 300000, 222163}, // 201403 + 20140 = 221543
        {201403, 180000, 209999, 222163},
        {201403, 1000, 99999, 201403},          // keys all small: the first entry above the largest
        {1000619, 2000000, 0xFFFFFFF, 1100837}, // d = 20: 1050649
        {18068441, 15000000, 0xFFFFFFF, 18429809}, // past the table: T itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetIndexGrowthSize(c.size, c.count, c.maxKey), c.grown) << c.size;
}

TEST(hashtableNum, InsertFindAndInsertionOrder)
{
    hashtableNum<uint32_t> t;
    t.Init(100, false);
    EXPECT_EQ(t.GetSize(), 8629u);
    t.Insert(17, 1, false);
    t.Insert(17 + 8629, 2, false); // same bucket
    auto* n = t.Insert(17, 99, true);
    EXPECT_EQ(n->m_value, 1u) << "a present key comes back unchanged";
    EXPECT_EQ(t.Find(17 + 8629)->m_value, 2u);
    EXPECT_EQ(t.Find(5), nullptr);
    std::vector<uint32_t> order;
    for (auto* p = t.GetHead(); p; p = p->m_pListNext)
        order.push_back(p->m_key);
    EXPECT_EQ(order, (std::vector<uint32_t>{17, 17 + 8629}));
}

// The keys are distinct, so nodes 0 to 28 use up the pool and the other 71 come from the heap. The
// second round gives the same split only if Clear hands the whole pool back.
TEST(hashtableNum, PoolServesSizeNodesThenHeapAndClearReuses)
{
    hashtableNum<uint32_t> t;
    t.Init(0, true); // 29 buckets, 29 pool nodes
    ASSERT_EQ(t.GetSize(), 29u);
    for (int round = 0; round < 2; ++round)
    {
        for (uint32_t k = 0; k < 100; ++k)
        {
            auto* n = t.Insert(k * 7, k, false);
            EXPECT_EQ(t.InPool(n), k < 29) << k;
        }
        for (uint32_t k = 0; k < 100; ++k)
            ASSERT_EQ(t.Find(k * 7)->m_value, k);
        t.Clear();
        EXPECT_EQ(t.GetCount(), 0u);
        EXPECT_EQ(t.Find(7), nullptr);
    }
}

TEST(HTableOA, CountsFindAbsentAndClear)
{
    HTableOA t;
    t.Init(1000);
    EXPECT_TRUE(t.Increment(5));
    EXPECT_TRUE(t.Increment(5));
    EXPECT_TRUE(t.Increment(1005));
    EXPECT_EQ(*t.Find(5), 2u);
    EXPECT_EQ(*t.Find(1005), 1u);
    // Find gives a pointer that can be read even for an absent key, so a caller compares the value
    // with the marker and not the pointer with null.
    EXPECT_EQ(*t.Find(6), 0xFFFFFFFFu) << "an absent key reads as the free marker";
    EXPECT_EQ(t.m_nCount, 2u);
    t.Clear();
    EXPECT_EQ(t.m_nCount, 0u);
    EXPECT_EQ(*t.Find(5), 0xFFFFFFFFu);
    EXPECT_FALSE(t.Increment(0xFFFFFFFF)) << "the marker cannot be a key";
}

TEST(HTableOA, FullTableRefusesAndGrowthKeepsEveryCount)
{
    HTableOA small;
    small.Init(8); // too few probes ever to reach the growth test
    for (uint32_t k = 1; k <= 8; ++k)
        EXPECT_TRUE(small.Increment(k * 13));
    EXPECT_FALSE(small.Increment(999));
    EXPECT_EQ(small.m_nCount, 8u);

    HTableOA t;
    t.Init(100);
    std::map<uint32_t, uint32_t> expected;
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
    {
        const uint32_t key = rng() % 3000;
        // Only accepted increments enter the expected map, so a refused key does not upset the
        // comparison.
        if (t.Increment(key))
            ++expected[key];
    }
    EXPECT_GT(t.m_nSize, 100u) << "probing got long and the table grew";
    EXPECT_EQ(t.m_nCount, expected.size());
    for (const auto& [key, count] : expected)
        ASSERT_EQ(*t.Find(key), count) << key;
    EXPECT_TRUE(t.Increment(123456));
    EXPECT_EQ(*t.Find(123456), 1u);
}

namespace
{
struct Posting
{
    // A value other than zero shows that a new record has been constructed and is not just cleared
    // memory.
    uint32_t m_nValue = 42;
};
} // namespace

TEST(HTableOAT, RecordsFromChunksAndGrowth)
{
    HTableOAT<Posting> t;
    t.Init(100);
    EXPECT_EQ(t.FindOrAdd(0), nullptr) << "key 0 marks free slots";
    std::map<uint32_t, Posting*> seen;
    for (uint32_t k = 1; k <= 30000; ++k)
    {
        Posting* p = t.FindOrAdd(k * 3);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nValue, 42u);
        p->m_nValue = k;
        seen[k * 3] = p;
    }
    EXPECT_GT(t.GetSize(), 30000u);
    // The pointers were taken while the table was still growing, so equal pointers prove that
    // growth moves the slots but not the records a caller holds.
    for (const auto& [key, p] : seen)
    {
        ASSERT_EQ(t.FindOrAdd(key), p) << "records never move";
        ASSERT_EQ(p->m_nValue, key / 3);
    }
    t.Clear();
    EXPECT_EQ(t.GetCount(), 0u);
}
