// The co-sorts of result rows against std::stable_sort with the same
// relation: every key kind, both directions, the sizes where the algorithm
// changes course, and the inputs that break naive quicksorts.
#include "base/Strings.h"
#include "base/TypedSorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Sorted
{
    std::vector<uint32_t> prior;
    std::vector<uint32_t> rows;
};

// Sorts copies of the keys with `member` and answers the prior positions
// and rows in their new order; the rows start as 1000 + position so they
// differ from the prior positions.
template <typename Key, typename Member>
Sorted RunMember(std::vector<Key> keys, Member member, std::vector<Key>* sortedKeys = nullptr)
{
    Sorted out;
    out.prior.resize(keys.size());
    std::iota(out.prior.begin(), out.prior.end(), 0u);
    out.rows.resize(keys.size());
    std::iota(out.rows.begin(), out.rows.end(), 1000u);
    member(keys.data(), out.prior.data(), out.rows.data(), keys.size());
    if (sortedKeys)
        *sortedKeys = keys;
    return out;
}

// The prior positions in the order std::stable_sort gives by the key
// relation alone (ties keep the earlier position first).
template <typename Key, typename Compare>
std::vector<uint32_t> Expected(const std::vector<Key>& keys, Compare compare)
{
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return compare(keys[a], keys[b]) < 0; });
    return order;
}

template <typename Key, typename Compare, typename Asc, typename Desc>
void CheckMember(const char* name, const std::vector<Key>& keys, Compare compare, Asc asc,
                 Desc desc)
{
    const std::vector<uint32_t> expected = Expected(keys, compare);
    const Sorted up = RunMember(keys, asc);
    ASSERT_EQ(up.prior, expected) << name << " n=" << keys.size();
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(up.rows[i], 1000u + up.prior[i]) << name << ": rows move with their keys";
    const Sorted down = RunMember(keys, desc);
    std::vector<uint32_t> reversed(expected.rbegin(), expected.rend());
    ASSERT_EQ(down.prior, reversed) << name << " n=" << keys.size() << ": Desc is Asc reversed";
}

std::vector<size_t> Sizes()
{
    return {0, 1, 2, 8, 9, 10, 57, 5000};
}

int CompareU64(uint64_t a, uint64_t b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

TEST(CoSorts, NumericKeysMatchAStableSort)
{
    std::mt19937 rng(5);
    for (size_t n : Sizes())
    {
        // Few distinct values: most keys have equals.
        std::vector<uint64_t> keys64(n);
        std::vector<uint32_t> keys32(n);
        std::vector<DigestKey> digests(n);
        for (size_t i = 0; i < n; ++i)
        {
            keys64[i] = (uint64_t(rng() % 7) << 40) | (rng() % 3);
            keys32[i] = rng() % 11;
            for (uint32_t& w : digests[i].w)
                w = rng() % 2 ? 0 : 0x80000000u | (rng() % 2);
        }
        CheckMember("uint64", keys64, CompareU64, CoSortUInt64PtrAsc, CoSortUInt64PtrDesc);
        CheckMember(
            "uint32", keys32, [](uint32_t a, uint32_t b) { return CompareU64(a, b); },
            CoSortUInt32Asc, CoSortUInt32Desc);
        CheckMember(
            "digest", digests,
            [](const DigestKey& a, const DigestKey& b)
            {
                for (int k = 3; k >= 0; --k)
                    if (a.w[k] != b.w[k])
                        return a.w[k] < b.w[k] ? -1 : 1;
                return 0;
            },
            CoSortDigestsAsc, CoSortDigestsDesc);

        // Signed keys across zero; doubles with NaN (ordered as 0), zeros of
        // both signs and infinities.
        std::vector<int64_t> signedKeys(n);
        std::vector<double> doubles(n);
        const double specials[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), 1.5, -2.25,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity()};
        for (size_t i = 0; i < n; ++i)
        {
            signedKeys[i] = int64_t(rng() % 9) - 4 + (rng() % 2 ? INT64_MIN / 2 : 0);
            doubles[i] = specials[rng() % 7];
        }
        CheckMember(
            "int64", signedKeys,
            [](int64_t a, int64_t b) { return a < b ? -1 : (b < a ? 1 : 0); }, CoSortInt64Asc,
            CoSortInt64Desc);
        CheckMember(
            "double", doubles,
            [](double a, double b)
            {
                a = a != a ? 0.0 : a;
                b = b != b ? 0.0 : b;
                return a < b ? -1 : (b < a ? 1 : 0);
            },
            CoSortDoubleAsc, CoSortDoubleDesc);

        // Rows are their own keys.
        std::vector<uint32_t> rows(n);
        for (uint32_t& r : rows)
            r = rng() % 5;
        std::vector<uint32_t> prior(n);
        std::iota(prior.begin(), prior.end(), 0u);
        std::vector<uint32_t> expected =
            Expected(rows, [](uint32_t a, uint32_t b) { return CompareU64(a, b); });
        std::vector<uint32_t> up = rows, upPrior = prior;
        CoSortRowsAsc(up.data(), upPrior.data(), n);
        EXPECT_EQ(upPrior, expected) << "rows n=" << n;
        std::vector<uint32_t> down = rows, downPrior = prior;
        CoSortRowsDesc(down.data(), downPrior.data(), n);
        EXPECT_EQ(downPrior, std::vector<uint32_t>(expected.rbegin(), expected.rend()));
    }
}

// Without prior positions equal keys come in the algorithm's order: the
// keys are sorted and every row still travels with its key.
TEST(CoSorts, UInt64WithoutTieBreakKeepsRowsWithKeys)
{
    std::mt19937 rng(9);
    std::vector<uint64_t> keys(3000);
    for (uint64_t& k : keys)
        k = rng() % 40;
    for (bool asc : {true, false})
    {
        std::vector<uint64_t> sorted = keys;
        std::vector<uint32_t> rows(keys.size());
        std::iota(rows.begin(), rows.end(), 0u);
        (asc ? CoSortUInt64Asc : CoSortUInt64Desc)(sorted.data(), rows.data(), sorted.size());
        if (asc)
            EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
        else
            EXPECT_TRUE(std::is_sorted(sorted.rbegin(), sorted.rend()));
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(sorted[i], keys[rows[i]]);
    }
}

TEST(CoSorts, NamesAndPaths)
{
    // Case-only differences are equal; null sorts first.
    const WChar* a = u"alpha";
    const WChar* A = u"ALPHA";
    const WChar* b = u"beta";
    const WChar* z = u"Zeta";
    std::vector<const WChar*> names = {z, A, nullptr, b, a, nullptr, u"", A};
    auto compareNames = [](const WChar* x, const WChar* y) { return CompareNoCasePtr(x, y); };
    CheckMember("names", names, compareNames, CoSortStringsAsc, CoSortStringsDesc);
    const Sorted up = RunMember(names, CoSortStringsAsc);
    EXPECT_EQ(up.prior, (std::vector<uint32_t>{2, 5, 6, 1, 4, 7, 3, 0}));

    // Runs: a folder's own run is a prefix of its entries' runs.
    const WChar* runs[] = {u"usr", nullptr,                   // 0: /usr
                           u"usr", u"bin",  nullptr,          // 2: /usr/bin
                           u"usr", u"bin",  u"ls",   nullptr, // 5: /usr/bin/ls
                           u"USR", u"Bin",  nullptr,          // 9: same as 2
                           u"usr", u"lib",  nullptr,          // 12: /usr/lib
                           u"etc", nullptr,                   // 15: /etc
                           nullptr};                          // 17: no path
    std::vector<uint32_t> keys = {12, 5, 0, 9, 2, 15, 17};
    auto comparePaths = [&](uint32_t x, uint32_t y) { return CompareStringLists(x, y, runs); };
    CheckMember(
        "paths", keys, comparePaths,
        [&](uint32_t* k, uint32_t* p, uint32_t* r, size_t n) { CoSortPathsAsc(k, p, r, n, runs); },
        [&](uint32_t* k, uint32_t* p, uint32_t* r, size_t n)
        { CoSortPathsDesc(k, p, r, n, runs); });
    std::vector<uint32_t> sortedKeys;
    RunMember(
        keys,
        [&](uint32_t* k, uint32_t* p, uint32_t* r, size_t n) { CoSortPathsAsc(k, p, r, n, runs); },
        &sortedKeys);
    EXPECT_EQ(sortedKeys, (std::vector<uint32_t>{17, 15, 0, 9, 2, 5, 12}));
}

// Digests order as their 32-digit texts (w3 first).
TEST(CoSorts, DigestsOrderAsTheirTexts)
{
    std::mt19937 rng(3);
    std::vector<DigestKey> digests(500);
    for (DigestKey& d : digests)
        for (uint32_t& w : d.w)
            w = rng();
    auto text = [](const DigestKey& d)
    {
        char buffer[33];
        std::snprintf(buffer, sizeof buffer, "%08x%08x%08x%08x", d.w[3], d.w[2], d.w[1], d.w[0]);
        return std::string(buffer);
    };
    std::vector<DigestKey> sorted;
    RunMember(digests, CoSortDigestsAsc, &sorted);
    for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_LT(text(sorted[i - 1]), text(sorted[i]));
}

// Sorted, reversed, all equal and organ-pipe inputs: the explicit stack
// holds (the sanitizers see any overrun) and the result is right.
TEST(CoSorts, AdversarialInputs)
{
    const size_t n = 200000;
    std::vector<std::function<uint32_t(size_t)>> shapes = {
        [](size_t i) { return uint32_t(i); },
        [](size_t i) { return uint32_t(n - i); },
        [](size_t) { return 7u; },
        [](size_t i) { return uint32_t(i < n / 2 ? i : n - i); },
        [](size_t i) { return uint32_t(i % 2 ? i : n - i); },
    };
    for (size_t s = 0; s < shapes.size(); ++s)
    {
        std::vector<uint32_t> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = shapes[s](i);
        std::vector<uint32_t> sorted;
        const Sorted up = RunMember(keys, CoSortUInt32Asc, &sorted);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << s;
        for (size_t i = 1; i < n; ++i)
        {
            if (sorted[i - 1] == sorted[i])
            {
                ASSERT_LT(up.prior[i - 1], up.prior[i]) << s;
            }
        }
    }
}
