#include "kestrin/results/ResultSorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <tuple>
#include <vector>

TEST(ResultSorts, RankingKeysInOrder)
{
    // Extra keys 1, 0, 0 with k 5, 9, 2 give (0, 2), (0, 9), (1, 5).
    std::vector<uint32_t> extra = {1, 0, 0}, k = {5, 9, 2}, ids = {10, 11, 12};
    std::vector<double> prob = {0.5, 0.5, 0.5};
    std::vector<uint8_t> idx = {0, 0, 0};
    SortRankWithExtraKey(extra.data(), k.data(), prob.data(), ids.data(), idx.data(), 3);
    EXPECT_EQ(extra, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(k, (std::vector<uint32_t>{2, 9, 5}));
    EXPECT_EQ(ids, (std::vector<uint32_t>{12, 11, 10})) << "ids move with their keys";

    // Equal k and probability: resource id, then index id.
    std::vector<uint32_t> e2 = {0, 0, 0}, k2 = {3, 3, 3}, id2 = {7, 5, 5};
    std::vector<double> p2 = {1.5, 1.5, 1.5};
    std::vector<uint8_t> x2 = {0, 2, 1};
    SortRankWithExtraKey(e2.data(), k2.data(), p2.data(), id2.data(), x2.data(), 3);
    EXPECT_EQ(id2, (std::vector<uint32_t>{5, 5, 7}));
    EXPECT_EQ(x2, (std::vector<uint8_t>{1, 2, 0}));
}

TEST(ResultSorts, DigestsCompareUnsigned)
{
    // Word 1 (the high half of A) 0x80000000 sorts after 0x7FFFFFFF.
    std::vector<uint64_t> a = {0x80000000ull << 32, 0x7FFFFFFFull << 32, 0x7FFFFFFFull << 32};
    std::vector<uint64_t> b = {1, 2, 1};
    std::vector<uint32_t> ids = {1, 2, 3};
    std::vector<uint8_t> idx = {9, 8, 7};
    SortDigests(a.data(), b.data(), ids.data(), idx.data(), 3);
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(idx, (std::vector<uint8_t>{7, 8, 9}));
}

TEST(ResultSorts, KindThenNameWithoutCase)
{
    std::vector<uint8_t> kind = {1, 2, 1, 0, 1, 1};
    std::vector<const WChar*> names = {u"abd", u"s", u"ABC", u"folder", u"abc", nullptr};
    std::vector<uint32_t> ids = {0, 1, 2, 3, 4, 5};
    std::vector<uint8_t> idx(6, 0);
    SortKindAndName(kind.data(), names.data(), ids.data(), idx.data(), 6);
    EXPECT_EQ(kind, (std::vector<uint8_t>{0, 1, 1, 1, 1, 2}));
    EXPECT_EQ(ids[0], 3u);
    EXPECT_EQ(names[1], nullptr) << "a missing name sorts first";
    // 'abc' and 'ABC' are equal and neighbours; 'abd' follows them.
    EXPECT_EQ(std::set<uint32_t>(ids.begin() + 2, ids.begin() + 4), (std::set<uint32_t>{2, 4}));
    EXPECT_EQ(ids[4], 0u);
    EXPECT_EQ(ids[5], 1u);
}

// Every member against std::sort of tuples, at sizes around the selection
// limit (8 elements by selection alone, 9 through the quicksort) and larger,
// with many equal keys.
TEST(ResultSorts, AgreeWithReferenceOrder)
{
    std::mt19937 rng(7);
    for (size_t count : {0u, 1u, 2u, 8u, 9u, 10u, 100u, 5000u})
    {
        std::vector<uint32_t> ids(count), extra(count), k(count);
        std::vector<double> prob(count);
        std::vector<uint8_t> idx(count);
        for (size_t i = 0; i < count; ++i)
        {
            ids[i] = rng() % 50;
            extra[i] = rng() % 3;
            k[i] = rng() % 4;
            prob[i] = double(rng() % 5) / 2;
            idx[i] = uint8_t(rng() % 3);
        }
        using Row = std::tuple<uint32_t, uint32_t, uint32_t, double, uint8_t>;
        auto rows = [&](auto key)
        {
            std::vector<Row> out;
            for (size_t i = 0; i < count; ++i)
                out.push_back(key(i));
            return out;
        };
        auto byRange = [&](size_t i) { return Row{ids[i], extra[i], k[i], prob[i], idx[i]}; };

        auto a = ids, b = extra, c = k;
        auto p = prob;
        auto x = idx;
        std::vector<Row> expected = rows(byRange);
        std::sort(expected.begin(), expected.end());
        SortRangeWithExtraKey(ids.data(), extra.data(), k.data(), prob.data(), idx.data(), count);
        EXPECT_EQ(rows(byRange), expected) << count;

        // Ranking: only the full key sequence is compared (ids and index ids
        // break ties, so the order is total).
        std::vector<std::tuple<uint32_t, uint32_t, double, uint32_t, uint8_t>> rank;
        for (size_t i = 0; i < count; ++i)
            rank.emplace_back(b[i], c[i], p[i], a[i], x[i]);
        std::sort(rank.begin(), rank.end());
        SortRankWithExtraKey(b.data(), c.data(), p.data(), a.data(), x.data(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(rank[i], std::make_tuple(b[i], c[i], p[i], a[i], x[i])) << count << " " << i;

        // Without score arrays: ids then index ids.
        std::vector<std::pair<uint32_t, uint8_t>> plain;
        for (size_t i = 0; i < count; ++i)
            plain.emplace_back(a[i], x[i]);
        std::sort(plain.begin(), plain.end());
        SortRangeIds(a.data(), x.data(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(plain[i], std::make_pair(a[i], x[i]));

        // A null score array is neither compared nor moved.
        std::vector<uint32_t> kk = k;
        std::vector<std::tuple<uint32_t, uint32_t, uint8_t>> scored;
        for (size_t i = 0; i < count; ++i)
            scored.emplace_back(ids[i], kk[i], idx[i]);
        std::sort(scored.begin(), scored.end());
        SortRangeWithScores(ids.data(), kk.data(), nullptr, idx.data(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(scored[i], std::make_tuple(ids[i], kk[i], idx[i]));
    }
}
