/*
 * Checks a string pool that packs zero-terminated UTF-16 strings into fixed-size blocks and can be
 * saved to and loaded from a byte stream. Pointers are compared with block starts to pin down
 * placement, saved bytes are compared with ones assembled by hand, and loading is tried on whole,
 * broken and randomly altered streams. The stream holds block size and block count, the full
 * blocks at their whole size, then the used count and only the used part of the last block.
 */
#include "base/StringManager.h"
#include "base/ByteStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Little-endian stream bytes built by hand, independent of the writer.
struct Bytes
{
    std::vector<uint8_t> data;
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // Writes no terminator of its own: the padding up to padTo characters supplies the zeros, and
    // without padding a Zeros call must follow where one is wanted. Text(u"ab", 4) appends 61 00
    // 62 00 and four zero bytes.
    Bytes& Text(const char16_t* s, size_t padTo = 0)
    {
        size_t n = 0;
        for (; s[n]; ++n)
        {
            data.push_back(uint8_t(s[n]));
            data.push_back(uint8_t(s[n] >> 8));
        }
        for (; n < padTo; ++n)
            data.insert(data.end(), {0, 0});
        return *this;
    }
    Bytes& Zeros(size_t units)
    {
        data.insert(data.end(), units * 2, 0);
        return *this;
    }
};

std::vector<uint8_t> SaveBytes(const StringManager& pool)
{
    MemoryOutStream out;
    EXPECT_TRUE(pool.Save(out));
    return out.GetData();
}

// The result is in characters and means something only if p points into the given block, because
// pointers into different blocks cannot be subtracted.
size_t OffsetIn(const StringManager& pool, size_t block, const WChar* p)
{
    return static_cast<size_t>(p - pool.GetBlock(block));
}
} // namespace

TEST(StringManager, PlacesStringsByTheBlockRule)
{
    StringManager pool;
    pool.Init(10);
    const WChar* a = pool.AddString(u"abcd", 4);
    const WChar* b = pool.AddString(u"efgh", 4); // 5 + 5 reaches the end: new block
    const WChar* c = pool.AddString(u"i", 1);
    ASSERT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(OffsetIn(pool, 0, a), 0u);
    EXPECT_EQ(OffsetIn(pool, 1, b), 0u);
    EXPECT_EQ(OffsetIn(pool, 1, c), 5u);
    EXPECT_EQ(WStringView(b), u"efgh");
    EXPECT_EQ(pool.GetUsedInLastBlock(), 7u);

    // The empty string is one 0 character with a pointer of its own.
    const WChar* e1 = pool.AddString(u"", 0);
    const WChar* e2 = pool.AddString(nullptr, 0);
    EXPECT_NE(e1, e2);
    EXPECT_EQ(*e1, 0);
    EXPECT_EQ(e2, e1 + 1);
}

TEST(StringManager, FirstStringUsesDefaultBlocksAndOversizedTextIsRefused)
{
    StringManager pool;
    ASSERT_NE(pool.AddString(u"x", 1), nullptr);
    EXPECT_EQ(pool.GetBlockSize(), 0x10000u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);

    StringManager small;
    small.Init(10);
    WString text(10, u'z');
    EXPECT_EQ(small.AddString(text.data(), 10), nullptr); // 10 + terminator > 10
    EXPECT_EQ(small.GetBlockCount(), 1u);
    EXPECT_EQ(small.GetUsedInLastBlock(), 0u);
    // Exactly the block size with its terminator fits (in a fresh block).
    const WChar* nine = small.AddString(text.data(), 9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine[9], 0);
    EXPECT_EQ(small.GetUsedInLastBlock(), 10u);
    // Strings longer than a default block are refused too, never written past it.
    StringManager def;
    // With the terminator this is 0x10001 characters, one more than a block; 0xFFFF plus one fills
    // it exactly.
    WString huge(0x10000, u'q');
    EXPECT_EQ(def.AddString(huge.data(), huge.size()), nullptr);
    EXPECT_NE(def.AddString(huge.data(), 0xFFFF), nullptr);
}

TEST(StringManager, SavesTheDocumentedBytes)
{
    StringManager never;
    EXPECT_EQ(SaveBytes(never), Bytes().U32(0).U32(0).data);

    StringManager empty;
    empty.Init(16);
    // Init alone already creates a block, so the count is 1 and a used count of 0 follows; a pool
    // never set up writes just two zeros.
    EXPECT_EQ(SaveBytes(empty), Bytes().U32(16).U32(1).U32(0).data);

    StringManager pool;
    pool.Init(10);
    pool.AddString(u"abcd", 4);
    pool.AddString(u"efgh", 4);
    pool.AddString(u"i", 1);
    const auto expected = Bytes()
                              .U32(10)
                              .U32(2)
                              .Text(u"abcd", 10) // block 0 whole, zero tail included
                              .U32(7)
                              .Text(u"efgh")
                              .Zeros(1)
                              .Text(u"i")
                              .Zeros(1)
                              .data;
    EXPECT_EQ(SaveBytes(pool), expected);
    // The block vector's capacity in pointers plus the blocks themselves.
    EXPECT_EQ(empty.GetDataMemoryUsage(), sizeof(WChar*) + 16 * 2);
    EXPECT_EQ(empty.GetMemoryUsage(), sizeof(WChar*) + 16 * 2 + 4);
    EXPECT_EQ(never.GetDataMemoryUsage(), 0u);
}

TEST(StringManager, SaveLoadSaveIsByteIdentical)
{
    std::mt19937 rng(11);
    StringManager pool;
    pool.Init(257);
    std::vector<std::pair<size_t, size_t>> places; // block, offset
    std::vector<WString> texts;
    for (int i = 0; i < 3000; ++i)
    {
        WString s(rng() % 40, u'a');
        // Values run from 0x20 to 0x301F, so no character is 0 and a view made from the pointer
        // ends at the pool's own terminator.
        for (auto& ch : s)
            ch = static_cast<WChar>(0x20 + rng() % 0x3000);
        const WChar* p = pool.AddString(s.data(), s.size());
        ASSERT_NE(p, nullptr);
        // A new string lands in the last block, so the index is taken right after the call. Block
        // and offset are kept, not the pointer, since the loaded pool has other addresses.
        const size_t block = pool.GetBlockCount() - 1;
        places.emplace_back(block, OffsetIn(pool, block, p));
        texts.push_back(s);
    }
    const auto first = SaveBytes(pool);

    MemoryInStream in(first);
    StringManager loaded;
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(loaded.GetBlockCount(), pool.GetBlockCount());
    EXPECT_EQ(loaded.GetUsedInLastBlock(), pool.GetUsedInLastBlock());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(WStringView(loaded.GetBlock(places[i].first) + places[i].second), texts[i]);
    EXPECT_EQ(SaveBytes(loaded), first);

    // The loaded pool goes on filling its last block where the saved one stopped.
    const WChar* next = loaded.AddString(u"tail", 4);
    // This needs room for five more characters in the last block, otherwise a new one would be
    // started; mind that when changing the seed, the string count or the block size.
    EXPECT_EQ(next, loaded.GetBlock(loaded.GetBlockCount() - 1) + pool.GetUsedInLastBlock());
}

TEST(StringManager, RefusesBrokenStreamsAndStaysUsable)
{
    // A valid two-block stream to cut and break.
    const auto valid = Bytes().U32(4).U32(2).Text(u"ab", 4).U32(3).Text(u"cd").Zeros(1).data;
    {
        MemoryInStream in(valid);
        StringManager ok;
        ASSERT_TRUE(ok.Load(in));
    }
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto truncated = valid;
    truncated.pop_back();
    // Sizes have to be judged as well as the bytes present. A block size of 0x40000000 with one
    // used character asks for only 2 bytes of text but for a block of 2 GiB, and 0xFFFFFFFF
    // characters take 0x1FFFFFFFE bytes, which does not fit in 32 bits.
    const Case cases[] = {
        {"empty stream", {}},
        {"header cut", Bytes().U32(4).data},
        {"blocks without a block size", Bytes().U32(0).U32(1).U32(0).data},
        {"used above the block size", Bytes().U32(4).U32(1).U32(5).Text(u"abcd").Zeros(1).data},
        {"more blocks than bytes", Bytes().U32(0x10000).U32(0xFFFFFFFF).Zeros(8).data},
        {"huge blocks, few bytes", Bytes().U32(0xFFFFFFFF).U32(3).Zeros(8).data},
        {"one huge last block", Bytes().U32(0x40000000).U32(1).U32(1).Zeros(2).data},
        {"a huge block size without blocks", Bytes().U32(0x40000000).U32(0).data},
        {"last block cut", truncated},
        {"used count missing", Bytes().U32(4).U32(2).Text(u"ab", 4).data},
        {"full block not ending in 0", Bytes().U32(4).U32(2).Text(u"abcd").U32(0).data},
        {"last string without terminator", Bytes().U32(4).U32(1).U32(2).Text(u"ab").data},
    };
    for (const auto& c : cases)
    {
        MemoryInStream in(c.bytes);
        StringManager pool;
        pool.Init(8);
        // With old content in place, a failed Load has to empty the pool, block size included, and
        // not leave a mix of old and half-loaded blocks.
        pool.AddString(u"old", 3);
        EXPECT_FALSE(pool.Load(in)) << c.what;
        EXPECT_EQ(pool.GetBlockCount(), 0u) << c.what;
        EXPECT_EQ(pool.GetBlockSize(), 0u) << c.what;
        const WChar* p = pool.AddString(u"fresh", 5);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(WStringView(p), u"fresh") << c.what;
    }
}

TEST(StringManager, LoadsEveryMutationWithoutOverrun)
{
    StringManager pool;
    pool.Init(6);
    for (const char16_t* s : {u"ab", u"cde", u"", u"f", u"ghijk"})
        pool.AddString(s, std::char_traits<char16_t>::length(s));
    const auto valid = SaveBytes(pool);
    std::mt19937 rng(5);
    // The saved pool takes 60 bytes: 8 for block size and count, three full blocks of 12, 4 for
    // the used count and 12 for the last block. Rounds 0 to 59 therefore cut it at each shorter
    // length, and later rounds overwrite up to three random bytes.
    for (int round = 0; round < 4000; ++round)
    {
        auto bytes = valid;
        if (round < int(valid.size()))
            bytes.resize(size_t(round)); // every truncation
        else
            for (int k = 0; k < 3; ++k)
                bytes[rng() % bytes.size()] = uint8_t(rng());
        MemoryInStream in(bytes);
        StringManager loaded;
        if (!loaded.Load(in))
            continue;
        // Whatever loads must keep every string inside its block.
        for (size_t b = 0; b < loaded.GetBlockCount(); ++b)
            EXPECT_EQ(loaded.GetBlock(b)[loaded.GetBlockSize() - 1], 0);
    }
}
