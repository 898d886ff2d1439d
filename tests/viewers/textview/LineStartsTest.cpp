// The line-start arrays against a plain vector: appends, splices that add,
// drop and move entries across block borders and past 4 GiB, and lookups;
// arrays built on several threads at once.
#include "viewers/textview/LineStarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

namespace
{
using Entry = LineStarts::Entry;

void ExpectSame(const LineStarts& starts, const std::vector<Entry>& model)
{
    ASSERT_EQ(starts.Size(), model.size());
    for (uint64_t i = 0; i < model.size(); ++i)
    {
        ASSERT_EQ(starts.ByteAt(i), model[i].byte) << i;
        ASSERT_EQ(starts.CharAt(i), model[i].chr) << i;
    }
}

uint64_t ModelFind(const std::vector<Entry>& model, uint64_t value, bool byChar)
{
    uint64_t found = LineStarts::kNone;
    for (uint64_t i = 0; i < model.size(); ++i)
        if ((byChar ? model[i].chr : model[i].byte) <= value)
            found = i;
    return found;
}
} // namespace

TEST(LineStarts, RandomSplicesMatchAPlainArray)
{
    for (bool twoColumns : {false, true})
    {
        std::mt19937_64 rng(twoColumns ? 11 : 7);
        LineStarts starts(twoColumns);
        std::vector<Entry> model;
        // Ascending starts with gaps now and then past 4 GiB.
        uint64_t byte = 0, chr = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const uint64_t gap =
                rng() % 100 == 0 ? (uint64_t(1) << 31) + rng() % 1000 : rng() % 300;
            byte += gap;
            chr += twoColumns ? gap / 2 + rng() % 2 : gap;
            if (!twoColumns)
                chr = byte;
            ASSERT_TRUE(starts.Append(byte, chr));
            model.push_back({byte, chr});
        }
        ExpectSame(starts, model);
        for (int round = 0; round < 600; ++round)
        {
            // Typing-sized edits (within a block) alternate with large ones.
            const bool small = round % 2 == 0;
            const uint64_t first = rng() % model.size();
            const uint64_t last =
                std::min<uint64_t>(model.size(), first + rng() % (small ? 3 : 6000));
            // New entries between the neighbours' values, then a move of the rest.
            const Entry low = first > 0 ? model[first - 1] : Entry{0, 0};
            const int64_t delta = int64_t(rng() % 5000) - 2000;
            const uint64_t count = rng() % (small ? 4 : 5000);
            std::vector<Entry> entries;
            uint64_t b = low.byte, c = low.chr;
            for (uint64_t k = 0; k < count; ++k)
            {
                b += 1 + rng() % 3;
                c += twoColumns ? 1 + rng() % 2 : 0;
                entries.push_back({b, twoColumns ? c : b});
            }
            // Keep the whole array ascending: the moved rest stays above.
            int64_t move = delta;
            if (last < model.size())
            {
                const int64_t needB = int64_t(b) + 1 - int64_t(model[last].byte);
                const int64_t needC = int64_t(twoColumns ? c : b) + 1 - int64_t(model[last].chr);
                move = std::max({move, needB, needC});
            }
            ASSERT_TRUE(starts.Splice(first, last, entries, move, move));
            std::vector<Entry> next(model.begin(), model.begin() + ptrdiff_t(first));
            next.insert(next.end(), entries.begin(), entries.end());
            for (uint64_t i = last; i < model.size(); ++i)
                next.push_back({uint64_t(int64_t(model[i].byte) + move),
                                uint64_t(int64_t(model[i].chr) + move)});
            model.swap(next);
            if (round % 30 == 0)
                ExpectSame(starts, model);
            const uint64_t probe = model[rng() % model.size()].byte + rng() % 3;
            ASSERT_EQ(starts.FindByByte(probe), ModelFind(model, probe, false));
            const uint64_t probeChar = model[rng() % model.size()].chr + rng() % 3;
            ASSERT_EQ(starts.FindByChar(probeChar), ModelFind(model, probeChar, true));
        }
        ExpectSame(starts, model);
    }
}

TEST(LineStarts, FullArrayRefusesAndStaysWhole)
{
    LineStarts starts(true);
    starts.SetMaxEntries(3);
    EXPECT_TRUE(starts.Append(0, 0));
    EXPECT_TRUE(starts.Append(10, 5));
    EXPECT_TRUE(starts.Append(20, 10));
    EXPECT_FALSE(starts.Append(30, 15));
    EXPECT_FALSE(starts.Splice(1, 1, {{5, 2}}, 0, 0));
    ASSERT_EQ(starts.Size(), 3u);
    EXPECT_EQ(starts.ByteAt(2), 20u);
    EXPECT_TRUE(starts.Splice(1, 2, {{4, 2}}, 1, 1));
    EXPECT_EQ(starts.ByteAt(2), 21u);
    EXPECT_EQ(starts.CharAt(2), 11u);
}

// Arrays built at once on several threads, each of more full blocks than one
// piece of the shared block memory holds, and dropped in turns: every array
// keeps its own values, whichever blocks the others take and give back.
TEST(LineStarts, ArraysOnSeveralThreadsKeepTheirOwnBlocks)
{
    constexpr uint64_t kEntries = 600 * 4096 + 17;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &mismatches]
            {
                for (int round = 0; round < 2; ++round)
                {
                    LineStarts starts(t % 2 == 1);
                    const uint64_t step = uint64_t(t) + 3;
                    for (uint64_t i = 0; i < kEntries; ++i)
                        if (!starts.Append(i * step, i * step / 2))
                            ++mismatches[t];
                    for (uint64_t i = 0; i < kEntries; i += 997)
                        if (starts.ByteAt(i) != i * step ||
                            starts.CharAt(i) != (t % 2 == 1 ? i * step / 2 : i * step))
                            ++mismatches[t];
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
