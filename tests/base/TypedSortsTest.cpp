/*
 * Checks the typed sorts against std::sort and the string list comparison against a table of
 * cases. Each sort test builds its data from a seeded generator, sorts a copy with the standard
 * library and expects the same sequence from the function under test. Parallel arrays are first
 * zipped into tuples, whose built-in order serves as the model.
 */
#include "base/TypedSorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace
{
// Value patterns that stress a quicksort: random with few distinct values,
// sorted, reversed, all equal, organ pipe; many values above 0x7FFFFFFF.
std::vector<uint32_t> Pattern(int kind, size_t n, std::mt19937& rng)
{
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        switch (kind)
        {
        case 0:
            // At most 14 distinct values, 0 to 6 with and without the top bit, so longer arrays
            // are full of duplicates.
            v[i] = (rng() % 2 ? 0x80000000u : 0u) | (rng() % 7);
            break;
        case 1:
            // The product wraps modulo 2^32 from i = 256 on, where it drops to 0x19300, so the
            // values ascend only after the sort below.
            v[i] = uint32_t(i) * 0x01000193u;
            break;
        case 2:
            v[i] = uint32_t(n - i);
            break;
        case 3:
            v[i] = 0xFFFFFFFFu;
            break;
        default:
            // Rises, then falls: n = 10 gives 0 1 2 3 4 5 4 3 2 1, each with the high bits set.
            v[i] = uint32_t(i < n / 2 ? i : n - i) | 0x90000000u;
            break;
        }
    }
    if (kind == 1)
        std::sort(v.begin(), v.end());
    return v;
}
} // namespace

TEST(TypedSorts, SortUInt32ArrayMatchesStdSort)
{
    std::mt19937 rng(9);
    for (size_t n : {0, 1, 2, 8, 9, 10, 33, 100, 1000, 100000})
    {
        for (int kind = 0; kind < 5; ++kind)
        {
            auto v = Pattern(kind, n, rng);
            auto expected = v;
            std::sort(expected.begin(), expected.end());
            SortUInt32Array(v.data(), v.size());
            ASSERT_EQ(v, expected) << "n=" << n << " kind=" << kind;
        }
    }
}

TEST(TypedSorts, SortParallelKeysOrdersByEveryGivenArray)
{
    std::mt19937 rng(4);
    for (size_t n : {0, 1, 7, 9, 64, 5000})
    {
        std::vector<uint32_t> keys(n), ids(n);
        std::vector<double> scores(n);
        std::vector<uint8_t> flags(n);
        for (size_t i = 0; i < n; ++i)
        {
            keys[i] = (rng() % 3) | (rng() % 2 ? 0x80000000u : 0); // ties and high keys
            scores[i] = double(rng() % 3) * 0.5;
            // Six possible keys and three values in each other column make 162 different rows, so
            // 5000 rows must contain complete duplicates.
            ids[i] = rng() % 3;
            flags[i] = uint8_t(rng() % 3);
        }
        using Row = std::tuple<uint32_t, double, uint32_t, uint8_t>;
        // Tuples compare column by column: (1, 0.0, 2, 2) sorts before (1, 0.5, 0, 0) because the
        // score decides before the id is looked at. Rows that tie in every column are identical,
        // so their relative order cannot show.
        std::vector<Row> rows(n);
        for (size_t i = 0; i < n; ++i)
            rows[i] = {keys[i], scores[i], ids[i], flags[i]};
        std::sort(rows.begin(), rows.end());

        auto k = keys;
        auto s = scores;
        auto d = ids;
        auto f = flags;
        SortParallelKeys(k.data(), s.data(), d.data(), f.data(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(Row(k[i], s[i], d[i], f[i]), rows[i]) << i;

        // Without ids only keys, scores and flags order.
        using Row3 = std::tuple<uint32_t, double, uint8_t>;
        std::vector<Row3> rows3(n);
        for (size_t i = 0; i < n; ++i)
            rows3[i] = {keys[i], scores[i], flags[i]};
        std::sort(rows3.begin(), rows3.end());
        // The call above sorted the copies in place, so they are filled again from the unsorted
        // originals.
        k = keys;
        s = scores;
        f = flags;
        SortParallelKeys(k.data(), s.data(), nullptr, f.data(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(Row3(k[i], s[i], f[i]), rows3[i]) << i;

        // Without ids and flags only keys and scores.
        k = keys;
        s = scores;
        SortParallelKeys(k.data(), s.data(), nullptr, nullptr, n);
        // rows3 still serves here: it is ordered by key and score first, and flags only break ties
        // between equal pairs.
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(std::make_pair(k[i], s[i]),
                      std::make_pair(std::get<0>(rows3[i]), std::get<1>(rows3[i])));
    }
}

TEST(TypedSorts, CompareStringListsComparesRunsUntilNull)
{
    const WChar* lists[] = {u"x", u"y", nullptr, u"x", nullptr, u"X",    nullptr,
                            u"a", u"b", nullptr, u"a", u"c",    nullptr, nullptr};
    struct Case
    {
        // Positions in lists where a run starts; it extends to the next null. 0 names (x, y), and
        // 13 is the closing null itself, an empty run.
        uint32_t a, b;
        // Compared exactly, so the sign alone is not enough: the result has to be -1, 0 or 1.
        int expected;
    };
    const Case cases[] = {
        {0, 3, 1},   // (x, y) after (x): the longer run sorts last
        {3, 0, -1},  //
        {3, 5, 0},   // (x) and (X): case is ignored
        {7, 10, -1}, // (a, b) before (a, c)
        {10, 7, 1},  //
        {13, 13, 0}, // two empty runs
        {13, 3, -1}, // an empty run first
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareStringLists(c.a, c.b, lists), c.expected) << c.a << "," << c.b;
}
