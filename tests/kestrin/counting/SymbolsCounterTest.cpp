/*
 * Tests the counters that collect how often each symbol occurs, and the byte coding their counts
 * are saved in. Add gathers symbols, Collect turns them into entries with counts, and Sort orders
 * the entries by symbol; Clear is needed before counting anew. One counter comes in three symbol
 * widths and can be saved, and corrupt streams must leave it empty. The other keeps its codes in
 * an array or a hash table, and both modes have to give the same counts.
 */
#include "kestrin/counting/SymbolsCounter.h"
#include "base/ByteStream.h"
#include "kestrin/counting/SymbolsCounterN.h"
#include "tests/kestrin/AssertCatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace
{
// Reads the entry arrays directly, so it needs a counter in array form. For one in hash mode use
// Iterated, unless Sort has run.
template <typename C> std::map<uint32_t, uint32_t> Collected(C& counter)
{
    std::map<uint32_t, uint32_t> m;
    for (uint32_t i = 0; i < counter.GetCollected(); ++i)
        m[counter.GetSymbolAt(i)] += counter.GetCounts()[i];
    return m;
}
// What the counter's iterator walks, which serves both modes.
std::map<uint32_t, uint32_t> Iterated(SCounterI& counter)
{
    std::map<uint32_t, uint32_t> m;
    for (auto* it = counter.GetIterator(); it->IsValid(); it->Next())
        m[it->GetSymbol()] += it->GetCount();
    return m;
}
} // namespace

TEST(CountsCoder, EncodeAndDecode)
{
    // The smallest value comes first, then each value less that minimum as a varint: 5, 3, 200
    // become 3 and then 2, 0, 197. 197 needs two bytes, its low seven bits 0x45 with the
    // continuation bit as 0xC5, then 0x01.
    const uint32_t values[] = {5, 3, 200};
    unsigned char buf[MaxEncodedCounts(3)];
    const uint32_t n = EncodeCounts(values, 3, buf);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + n),
              (std::vector<unsigned char>{0x03, 0x02, 0x00, 0xC5, 0x01}));
    uint32_t back[3];
    EXPECT_EQ(DecodeCounts(buf, n, back, 3), 3u);
    EXPECT_EQ(std::vector<uint32_t>(back, back + 3), (std::vector<uint32_t>{5, 3, 200}));
    EXPECT_EQ(EncodeCounts(values, 0, buf), 0u);
    EXPECT_EQ(DecodeCounts(buf, 0, back, 3), 0u);
    const unsigned char lone[] = {0x07};
    // A minimum with nothing after it is valid and means no values; UINT32_MAX is kept for broken
    // input.
    EXPECT_EQ(DecodeCounts(lone, 1, back, 3), 0u);

    const uint32_t big[] = {0xFFFFFFFF, 0};
    unsigned char wide[MaxEncodedCounts(2)];
    const uint32_t w = EncodeCounts(big, 2, wide);
    EXPECT_EQ(DecodeCounts(wide, w, back, 2), 2u);
    EXPECT_EQ(back[0], 0xFFFFFFFFu);

    struct Bad
    {
        std::vector<unsigned char> bytes;
        uint32_t room;
    };
    // A fifth varint byte has room for only four bits, as 4 * 7 + 4 = 32. So 0x0F there still
    // fits, and that row fails only when the minimum 5 is added to 0xFFFFFFFF.
    const Bad bad[] = {
        {{0x01, 0x85}, 3},                         // last varint runs off the end
        {{0x80}, 3},                               // so does the minimum
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 3}, // past 32 bits
        {{0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 3}, // m + d past 32 bits
        {{0x00, 0x01, 0x02, 0x03}, 2},             // more values than room
    };
    for (const Bad& b : bad)
        EXPECT_EQ(DecodeCounts(b.bytes.data(), uint32_t(b.bytes.size()), back, b.room), UINT32_MAX);
}

TEST(SymbolsCounter, NarrowSymbolIsReportedButCountedInFull)
{
    AssertCatcher asserts;
    SymbolsCounter<unsigned char> c;
    // 300 is 256 + 44. Counting uses the full number, but an entry is stored in the counter's
    // one-byte type, so Collect hands out 44.
    c.Add(300);
    EXPECT_TRUE(asserts.Saw("nSymbol == ((T)nSymbol)"));
    EXPECT_EQ(c.GetCount(300), 1u);
    EXPECT_EQ(c.GetCount(44), 0u);
    c.Collect();
    EXPECT_EQ(c.GetSymbolAt(0), 44u);
}

TEST(SymbolsCounter, CollectAddsToTotalAndSortOrdersBySymbol)
{
    SymbolsCounter<unsigned short> c;
    for (uint32_t s : {0x0907u, 0x0509u, 0x0907u, 0x0102u})
        c.Add(s);
    c.Collect();
    EXPECT_EQ(c.GetSymbols(), 4u);
    EXPECT_EQ(c.GetNonZeros(), 3u);
    c.Collect();
    EXPECT_EQ(c.GetSymbols(), 8u) << "totals add up until Clear";
    c.Sort();
    EXPECT_EQ(c.GetSymbolAt(0), 0x0102u);
    EXPECT_EQ(c.GetSymbolAt(2), 0x0907u);
    EXPECT_EQ(c.GetCounts()[2], 2u);
    int seen = 0;
    for (auto* it = c.GetIterator(); it->IsValid(); it->Next())
        seen += it->GetCount();
    // The iterator gives the counts themselves, which a second Collect does not double, unlike the
    // total.
    EXPECT_EQ(seen, 4);
    c.Clear();
    EXPECT_EQ(c.GetSymbols(), 0u);
    EXPECT_FALSE(c.GetIterator()->IsValid());
}

template <typename T> class SavedCounter : public ::testing::Test
{
};
using CounterTypes = ::testing::Types<unsigned char, unsigned short, unsigned int>;
TYPED_TEST_SUITE(SavedCounter, CounterTypes);

TYPED_TEST(SavedCounter, SaveLoadRoundTripAndCorruptStreamsRefused)
{
    SymbolsCounter<TypeParam> c;
    std::mt19937 rng(11);
    // With one-byte symbols the range stops at 200, so that range + 1 = 201 still fits the type.
    // The random symbols run from 1 to range and never reach it, which makes its count exactly 1 +
    // 300 = 301.
    const uint32_t range = sizeof(TypeParam) == 1 ? 200 : 60000;
    for (int i = 0; i < 5000; ++i)
        c.Add(1 + rng() % range);
    c.Add(range + 1); // a count far from the others
    for (int i = 0; i < 300; ++i)
        c.Add(range + 1);
    c.Collect();
    MemoryOutStream out;
    ASSERT_TRUE(c.Save(out));
    const std::vector<uint8_t> saved = out.GetData();
    EXPECT_EQ(saved[0] | saved[1] << 8, int(c.GetCollected()));

    SymbolsCounter<TypeParam> back;
    MemoryInStream in(saved);
    // Loading and saving again must give the same bytes, so the order of the entries has to
    // survive as well.
    ASSERT_TRUE(back.Load(in));
    EXPECT_EQ(back.GetSymbols(), c.GetSymbols());
    EXPECT_EQ(Collected(back), Collected(c));
    EXPECT_EQ(back.GetCount(range + 1), 301u);
    MemoryOutStream again;
    ASSERT_TRUE(back.Save(again));
    EXPECT_EQ(again.GetData(), saved);

    // Every cut is refused and leaves the counter empty.
    AssertCatcher quiet;
    // Cuts fall on each of the first 40 bytes, where the header lies, and then on every 97th.
    for (size_t cut = 0; cut < saved.size(); cut += (cut < 40 ? 1 : 97))
    {
        MemoryInStream part(saved.data(), cut);
        ASSERT_FALSE(back.Load(part)) << cut;
        EXPECT_EQ(back.GetCollected(), 0u);
        EXPECT_EQ(back.GetNonZeros(), 0u);
    }
    auto corrupt = [&](auto edit)
    {
        std::vector<uint8_t> bytes = saved;
        edit(bytes);
        MemoryInStream bad(bytes);
        return back.Load(bad);
    };
    // The entry count is at the front, low byte first; after eight bytes come the symbols,
    // sizeof(TypeParam) bytes each, then the length of the coded counts, also low byte first. Byte
    // 3 of either number is its high byte, so setting it claims far more data than there is.
    const size_t lengthAt = 8 + sizeof(TypeParam) * c.GetCollected();
    EXPECT_FALSE(corrupt([](auto& b) { b[3] = 0x7F; })) << "entries past the end";
    EXPECT_FALSE(corrupt([&](auto& b) { b[lengthAt + 3] = 0x40; })) << "counts past the end";
    EXPECT_FALSE(corrupt([&](auto& b) { b.back() |= 0x80; })) << "broken last varint";
    EXPECT_FALSE(corrupt(
        [&](auto& b)
        {
            // The length is changed together with the bytes, so it still matches the stream and
            // only the comparison with the number of entries can refuse it.
            b[lengthAt] -= 1;
            b.pop_back();
        }))
        << "one count missing";
    EXPECT_FALSE(corrupt(
        [&](auto& b)
        {
            b[lengthAt] += 1;
            b.push_back(0);
        }))
        << "one count too many";
}

TEST(SymbolsCounterN, ArrayModeCollectsRuns)
{
    SymbolsCounterN c;
    c.Reset(100, true);
    for (uint32_t code : {7u, 3u, 7u, 7u, 5u})
        c.Add(code);
    // In array mode each Add takes a slot, repeats included. Collect brings equal codes together
    // and folds each run into one entry, so the three 7s become one entry with count 3.
    c.Collect();
    EXPECT_EQ(c.GetSymbols(), 5u);
    EXPECT_EQ(c.GetNonZeros(), 3u);
    EXPECT_EQ(Collected(c), (std::map<uint32_t, uint32_t>{{3, 1}, {5, 1}, {7, 3}}));
    EXPECT_EQ(c.GetCount(7), 3u);
}

TEST(SymbolsCounterN, IteratorsStopAtTheEndAndAbsentCodeInHashMode)
{
    AssertCatcher asserts;
    SymbolsCounterN c;
    c.Reset(100, true);
    for (bool hash : {false, true})
    {
        c.Clear();
        if (hash)
            c.UseHashMode();
        c.Add(9);
        c.Add(4);
        c.Collect();
        SCounterIteratorI* it = c.GetIterator();
        int n = 0;
        for (; it->IsValid(); it->Next())
            ++n;
        EXPECT_EQ(n, 2);
        const size_t before = asserts.Count();
        it->Next();
        EXPECT_GT(asserts.Count(), before) << "Next at the end is reported";
        EXPECT_FALSE(it->IsValid());
    }
    // The loop ended in hash mode, where an absent code reads as the free marker and not as 0.
    EXPECT_EQ(c.GetCount(12345), 0xFFFFFFFFu);
}

TEST(SymbolsCounterN, HashAndArrayModesGiveTheSameCounts)
{
    std::mt19937 rng(3);
    std::vector<uint32_t> codes;
    for (int i = 0; i < 20000; ++i)
        codes.push_back(rng() % 5000);
    SymbolsCounterN array, hash;
    array.Reset(1000619, true);
    hash.Reset(1000619, true);
    hash.UseHashMode();
    for (uint32_t code : codes)
    {
        array.Add(code);
        hash.Add(code);
    }
    array.Collect();
    hash.Collect();
    EXPECT_EQ(array.GetSymbols(), hash.GetSymbols());
    EXPECT_EQ(array.GetNonZeros(), hash.GetNonZeros());
    EXPECT_EQ(Iterated(array), Iterated(hash));
    // The hash counter is read through its iterator, since its entries reach the arrays only with
    // the Sort below.
    EXPECT_EQ(Collected(array), Iterated(hash));
    array.Sort();
    hash.Sort(); // moves the hash table's entries into array order
    EXPECT_FALSE(hash.IsHashMode());
    for (uint32_t i = 0; i < array.GetCollected(); ++i)
    {
        ASSERT_EQ(array.GetSymbolAt(i), hash.GetSymbolAt(i));
        ASSERT_EQ(array.GetCounts()[i], hash.GetCounts()[i]);
    }
    EXPECT_EQ(hash.GetCount(codes[0]), array.GetCount(codes[0]));
}

TEST(SymbolsCounterN, ArrayOverflowMovesToHashModeAndModesAlternateCleanly)
{
    SymbolsCounterN c;
    c.Reset(64, true);
    std::map<uint32_t, uint32_t> expected;
    for (uint32_t i = 0; i < 500; ++i)
    {
        // There are only 40 different codes, but repeats take slots too, so the 65th Add finds the
        // 64 slots full. The total must still be 500: codes 1 to 20 occur 13 times, 21 to 40 occur
        // 12 times.
        c.Add(i % 40 + 1);
        ++expected[i % 40 + 1];
    }
    EXPECT_TRUE(c.IsHashMode()) << "more codes than slots";
    c.Collect();
    EXPECT_EQ(c.GetSymbols(), 500u);
    EXPECT_EQ(Iterated(c), expected);

    // Resources in turn: array mode fills the key array, hash mode must find
    // it free again.
    for (int round = 0; round < 3; ++round)
    {
        // Clear comes before each change of mode, while the counter still knows which storage it
        // has to empty. The 60 codes stay below the 64 slots, so this half remains in array mode.
        c.Clear();
        c.UseArrayMode();
        for (uint32_t i = 0; i < 60; ++i)
            c.Add(1000 + i);
        c.Collect();
        EXPECT_EQ(c.GetNonZeros(), 60u);
        c.Clear();
        c.UseHashMode();
        c.Add(77);
        c.Add(77);
        c.Collect();
        EXPECT_EQ(c.GetNonZeros(), 1u);
        EXPECT_EQ(c.GetCount(77), 2u);
        EXPECT_EQ(c.GetCount(1000), 0xFFFFFFFFu) << "no code of the array resource is left";
    }
}
