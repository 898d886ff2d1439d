#include "base/HashtableStr.h"
#include "base/StringManager.h"
#include "base/Strings.h"
#include "base/SuperFastHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using StrTable = hashtableStr<elem_str, int>;

WString Key(uint32_t i)
{
    return u"item-" + UIntToStr(i);
}

std::vector<int> ValuesInOrder(const StrTable& table)
{
    std::vector<int> values;
    for (auto* e = table.GetHead(); e; e = e->listNext)
        values.push_back(e->value);
    return values;
}
} // namespace

TEST(HashtableStr, PicksTheBucketCountFromThePrimeTable)
{
    struct Case
    {
        uint32_t requested, buckets;
    };
    const Case cases[] = {
        {0, 8629},          {1000, 8629},       {5000, 8629},          {5001, 8629},
        {8628, 8629},       {8629, 10007},      {1000619, 1100837},    {9000010, 9000011},
        {9000011, 9999991}, {9999991, 9999991}, {0xFFFFFFFF, 9999991},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetHashtableStrBucketCount(c.requested), c.buckets) << c.requested;

    StrTable table;
    table.Init(0);
    EXPECT_EQ(table.GetBucketCount(), 8629u);
    EXPECT_EQ(table.GetDataMemoryUsage(), 8629 * (sizeof(void*) + sizeof(StrTable::Element)));
    EXPECT_EQ(table.GetMemoryUsage(), table.GetDataMemoryUsage() + 4);
}

TEST(HashtableStr, BucketHashesALengthDependentPrefix)
{
    EXPECT_EQ(GetHashtableStrBucket(u"", 0, 8629), 0u);
    const WString abc = u"abc";
    EXPECT_EQ(GetHashtableStrBucket(abc.data(), 3, 8629), SuperFastHash(abc.data(), 6) % 8629);
    // 5000 characters in 8629 buckets: only (10000 mod 8629) = 1371 bytes count.
    WString longKey(5000, u'k');
    longKey[4000] = u'!';
    const uint32_t bucket = GetHashtableStrBucket(longKey.data(), longKey.size(), 8629);
    EXPECT_EQ(bucket, SuperFastHash(longKey.data(), 1371) % 8629);
    WString other = longKey;
    other[4000] = u'?'; // beyond the hashed prefix: same bucket
    EXPECT_EQ(GetHashtableStrBucket(other.data(), other.size(), 8629), bucket);
}

TEST(HashtableStr, FindsInsertsAndIteratesInInsertionOrder)
{
    StrTable table;
    table.Init(10);
    for (int i = 0; i < 100; ++i)
        table.Insert(Key(uint32_t(i)), i, true);
    EXPECT_EQ(table.GetCount(), 100u);
    for (int i = 0; i < 100; ++i)
    {
        auto* e = table.Find(Key(uint32_t(i)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value, i);
        EXPECT_EQ(WStringView(e->key), Key(uint32_t(i)));
    }
    EXPECT_EQ(table.Find(u"item-100"), nullptr);
    EXPECT_EQ(table.Find(u"ITEM-1"), nullptr); // keys are case-sensitive
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[size_t(i)] = i;
    EXPECT_EQ(ValuesInOrder(table), expected);

    // Unique: the present element comes back with its value kept.
    auto* present = table.Insert(u"item-5", 500, true);
    EXPECT_EQ(present->value, 5);
    EXPECT_EQ(table.GetCount(), 100u);
    // Not unique: both stay, the later one is found.
    auto* later = table.Insert(u"item-5", 501, false);
    EXPECT_NE(later, present);
    EXPECT_EQ(table.Find(u"item-5"), later);
    EXPECT_EQ(table.GetCount(), 101u);
    EXPECT_EQ(ValuesInOrder(table).back(), 501);

    // The empty key is a key like any other.
    table.Insert(u"", -1, true);
    ASSERT_NE(table.Find(u""), nullptr);
    EXPECT_EQ(table.Find(u"")->value, -1);
}

TEST(HashtableStr, PoolServesTheFirstBucketCountInsertsAgainAfterClear)
{
    StrTable table;
    table.Init(0);
    const uint32_t buckets = table.GetBucketCount();
    std::vector<StrTable::Element*> elements;
    for (uint32_t i = 0; i <= buckets; ++i)
        elements.push_back(table.Insert(Key(i), int(i), false));
    for (uint32_t i = 0; i < buckets; ++i)
        ASSERT_TRUE(table.InPool(elements[i])) << i;
    EXPECT_FALSE(table.InPool(elements[buckets])); // the 8630th comes from the heap
    EXPECT_EQ(table.Find(Key(buckets))->value, int(buckets));

    table.Clear();
    EXPECT_EQ(table.GetHead(), nullptr);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Find(Key(3)), nullptr);

    // After Clear the pool is used again, reusing key buffers that are long
    // enough and replacing the others.
    const WChar* shortKeyBuffer = elements[0]->key;
    auto* first = table.Insert(u"x", 1, false);
    EXPECT_EQ(first, elements[0]);
    EXPECT_EQ(first->key, shortKeyBuffer);
    auto* second = table.Insert(WString(300, u'y'), 2, false);
    EXPECT_EQ(second, elements[1]);
    EXPECT_EQ(WStringView(second->key), WString(300, u'y'));
    for (uint32_t i = 2; i < buckets; ++i)
        EXPECT_TRUE(table.InPool(table.Insert(Key(i), 0, false)));
    EXPECT_FALSE(table.InPool(table.Insert(u"overflow", 0, false)));
    EXPECT_EQ(table.GetCount(), buckets + 1);
}

// Pool elements own their key buffers from their first use on; a table
// cleared and refilled with fewer keys, then re-Init'ed or destroyed, must
// release the buffers of every element ever used (LeakSanitizer sees the
// rest), and a re-Init'ed table starts empty.
TEST(HashtableStr, ReInitAndDestructionReleaseEveryKeyEverStored)
{
    struct Round
    {
        uint32_t first;  // keys before the Clear
        uint32_t second; // keys after it
        bool reinit;     // Init again after, or only destroyed
    };
    const Round rounds[] = {
        {0, 0, true}, {0, 3, true}, {40, 5, true}, {40, 5, false}, {5, 40, true},
        {8700, 2, true}, {8700, 2, false}, {2, 8700, false}, {0, 0, false},
    };
    for (const Round& r : rounds)
    {
        SCOPED_TRACE(testing::Message() << r.first << " then " << r.second);
        StrTable table;
        table.Init(0);
        for (uint32_t i = 0; i < r.first; ++i)
            table.Insert(Key(i), int(i), false);
        table.Clear();
        for (uint32_t i = 0; i < r.second; ++i)
            table.Insert(Key(i + 100000), int(i), false);
        ASSERT_EQ(table.GetCount(), r.second);
        for (uint32_t i = 0; i < std::min(r.first, 50u); ++i)
            EXPECT_EQ(table.Find(Key(i)), nullptr) << i;
        if (r.second != 0)
        {
            EXPECT_EQ(table.Find(Key(100000 + r.second - 1))->value, int(r.second - 1));
        }
        if (!r.reinit)
            continue;
        table.Init(0);
        EXPECT_EQ(table.GetCount(), 0u);
        EXPECT_EQ(table.GetHead(), nullptr);
        EXPECT_EQ(table.Find(Key(100000)), nullptr);
        table.Insert(u"again", 7, true);
        EXPECT_EQ(table.Find(u"again")->value, 7);
        EXPECT_TRUE(table.InPool(table.GetHead()));
    }
}

TEST(HashtableStr, PoolKeyedTableKeepsThePoolsPointers)
{
    StringManager pool;
    hashtableStr<elem_ptr, void*> table;
    table.Init(100);
    std::vector<const WChar*> keys;
    for (uint32_t i = 0; i < 50; ++i)
    {
        const WString k = Key(i);
        const WChar* pooled = pool.AddString(k.data(), k.size());
        keys.push_back(pooled);
        table.Insert(WStringView(pooled, k.size()), nullptr, true);
    }
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(table.Find(Key(i))->key, keys[i]);
    table.Free();
    EXPECT_EQ(table.GetBucketCount(), 0u);
    EXPECT_EQ(table.Find(Key(1)), nullptr);
    // A table used before Init takes the smallest size instead of failing.
    StrTable fresh;
    ASSERT_NE(fresh.Insert(u"a", 1, true), nullptr);
    EXPECT_EQ(fresh.GetBucketCount(), 8629u);
}
