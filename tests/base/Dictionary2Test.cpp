/*
 * Checks a string store that hands out one pointer for each distinct text. The characters live in
 * a block pool, and a lookup that exists only while the dictionary is writable finds earlier
 * copies. Tests compare pointers for identity and saved bytes with those of a bare pool followed
 * by one flag byte. Switching to read-only drops the lookup; switching back rebuilds it from the
 * pool. The random texts come from fixed seeds, so each run sees the same ones.
 */
#include "base/Dictionary2.h"
#include "base/LogManager.h"
#include "base/SuperFastHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace dictionary2_test
{
namespace
{
// Collects log lines for as long as it lives. The manager is given a pointer to this object, so
// the destructor has to unregister it before the lines vector goes away.
class AssertionLog : public ILogPublisher
{
public:
    AssertionLog() { LogManager::GetInstance().AddPublisher(u"Test", this); }
    ~AssertionLog() { LogManager::GetInstance().RemovePublisher(u"Test"); }
    void Publish(const WString& line, int) override { lines.push_back(line); }
    std::vector<WString> lines;
};

// Draws one number from the caller's generator for each character, so the texts depend on the
// order of the calls.
WString RandomText(std::mt19937& rng, size_t length)
{
    WString s(length, u'a');
    for (auto& c : s)
        c = static_cast<WChar>(u'a' + rng() % 26);
    return s;
}

// Two texts of six characters whose hashes are equal, found by a birthday
// search.
std::pair<WString, WString> SameHash()
{
    // The 26^6 possible texts, about 309 million, are ample: with 32-bit hashes a first collision
    // is expected after roughly 82,000 draws.
    std::mt19937 rng(2);
    std::unordered_map<uint32_t, WString> byHash;
    for (;;)
    {
        WString t = RandomText(rng, 6);
        // emplace keeps the older text when the hash is already there. The generator may also draw
        // the same text twice, which is no collision, hence the comparison of the texts.
        auto [it, added] = byHash.emplace(HashStringBytes(t.data(), 6), t);
        if (!added && it->second != t)
            return {it->second, t};
    }
}

// Tells whether a pointer lies inside one of the pool's blocks. The block size counts characters,
// and the address just past a block is outside it.
bool InPool(const StringManager& pool, const WChar* p)
{
    for (size_t b = 0; b < pool.GetBlockCount(); ++b)
    {
        const WChar* block = pool.GetBlock(b);
        if (p >= block && p < block + pool.GetBlockSize())
            return true;
    }
    return false;
}
} // namespace

TEST(Dictionary2, HashIsSuperFastHashOverUtf16Bytes)
{
    const WString s = u"Hello, мир";
    // HashStringBytes takes a length in characters, SuperFastHash one in bytes: 10 characters here
    // make 20 bytes.
    EXPECT_EQ(HashStringBytes(s.data(), uint32_t(s.size())), SuperFastHash(s.data(), s.size() * 2));
    EXPECT_EQ(HashStringBytes(s.data(), 0), 0u);
}

TEST(Dictionary2, InternsEqualTextsToOnePointer)
{
    Dictionary2 dict;
    std::mt19937 rng(1);
    std::unordered_map<std::u16string, const WChar*> seen;
    // Short and long texts; 1500..2100 characters lie beyond the length buckets.
    for (int i = 0; i < 20000; ++i)
    {
        // Every fiftieth text has 1500 to 2099 characters, the others 0 to 11, so the short ones
        // repeat often.
        const size_t length = i % 50 == 0 ? 1500 + rng() % 600 : rng() % 12;
        const WString text = RandomText(rng, length);
        const WChar* p = dict.AddString(text);
        ASSERT_NE(p, nullptr);
        // The view is built from the pointer alone, which requires the stored text to end with a
        // zero character.
        EXPECT_EQ(WStringView(p), text);
        auto [it, added] = seen.emplace(text, p);
        if (!added)
        {
            EXPECT_EQ(it->second, p);
        }
    }
    // By now the pool has grown by many texts, and the pointers given out early must still be the
    // ones returned.
    for (const auto& [text, p] : seen)
        EXPECT_EQ(dict.AddString(text), p);
    // Equal texts of different origin still meet.
    const WString copy = seen.begin()->first;
    EXPECT_EQ(dict.AddString(copy.data(), copy.size()), seen.begin()->second);
    // The empty text is interned like any other while the lookup lives.
    const WChar* empty = dict.AddString(u"", 0);
    EXPECT_EQ(dict.AddString(u"", 0), empty);
}

// Both texts have the same length and the same hash, so only comparing the characters can keep
// them apart.
TEST(Dictionary2, TextsWithTheSameHashStayDistinct)
{
    const auto [a, b] = SameHash();
    Dictionary2 dict;
    const WChar* pa = dict.AddString(a);
    const WChar* pb = dict.AddString(b);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(dict.AddString(a), pa);
    EXPECT_EQ(dict.AddString(b), pb);
}

TEST(Dictionary2, SavedPoolHoldsEachTextOnceInTheOrderFirstAdded)
{
    // The reference is made without any lookup: a bare pool given each new
    // text once, in first-seen order. Saved files embed this layout.
    const auto [sameA, sameB] = SameHash();
    const WString longText(1500, u'L');
    const WString nonBmp = u"\U0001F600 \U00010348.txt";
    // Fifteen texts, nine of them distinct. "MAKEFILE" counts as new beside "Makefile", since case
    // matters, and the empty text takes its place in the pool too.
    const std::vector<WString> texts = {u"Makefile", u"",    u"Kconfig", nonBmp,   sameA,
                                        u"Makefile", sameB,  longText,   u"",      u"main.c",
                                        sameA,       nonBmp, u"Kconfig", longText, u"MAKEFILE"};
    for (uint32_t blockSize : {2048u, 4096u, StringManager::kDefaultBlockSize})
    {
        Dictionary2 dict(blockSize);
        StringManager reference;
        reference.Init(blockSize);
        std::vector<WString> seen;
        for (const WString& text : texts)
        {
            ASSERT_NE(dict.AddString(text), nullptr);
            // A repeated text goes to the dictionary but not to the reference, so a second copy in
            // the dictionary's pool would change the saved bytes.
            if (std::find(seen.begin(), seen.end(), text) != seen.end())
                continue;
            seen.push_back(text);
            reference.AddString(text.data(), text.size());
        }
        MemoryOutStream saved, expected;
        ASSERT_TRUE(dict.Save(saved));
        ASSERT_TRUE(reference.Save(expected));
        auto bytes = expected.GetData();
        // The dictionary saves its pool and then the read-only flag, 0 here.
        bytes.push_back(0);
        EXPECT_EQ(saved.GetData(), bytes) << blockSize;
    }
}

TEST(Dictionary2, ReadOnlyDropsTheLookupAndSwitchingBackFindsEveryString)
{
    Dictionary2 dict;
    std::vector<std::pair<WString, const WChar*>> added;
    std::mt19937 rng(3);
    for (int i = 0; i < 3000; ++i)
    {
        const WString text = RandomText(rng, 1 + rng() % 30);
        added.emplace_back(text, dict.AddString(text));
    }
    dict.AddString(WString(1200, u'x'));
    const size_t poolOnly = dict.GetPool().GetDataMemoryUsage();
    // The reported usage covers the pool alone, so it is the same with the lookup present and
    // after it is dropped.
    EXPECT_EQ(dict.GetDataMemoryUsage(), poolOnly);

    dict.SetReadOnly(true);
    EXPECT_TRUE(dict.IsReadOnly());
    EXPECT_EQ(dict.GetDataMemoryUsage(), poolOnly);
    {
        // Adding to a read-only dictionary is reported and still stores a copy.
        AssertionLog log;
        const WChar* again = dict.AddString(added[0].first);
        // With no lookup the earlier copy cannot be found, so the text is stored again at another
        // address.
        EXPECT_NE(again, added[0].second);
        EXPECT_EQ(WStringView(again), added[0].first);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(u"Dictionary2"), WString::npos);
        EXPECT_NE(log.lines[0].find(u"!m_bReadOnly"), WString::npos);
    }
    // The pool now holds two copies of the first text. The rebuild must keep the older one, or the
    // pointers recorded above would no longer match.
    dict.SetReadOnly(false);
    // The rebuilt lookup knows the first copy of every pooled text.
    for (const auto& [text, p] : added)
        EXPECT_EQ(dict.AddString(text), p);
    EXPECT_EQ(WStringView(dict.AddString(WString(1200, u'x'))), WString(1200, u'x'));
}

TEST(Dictionary2, SaveLoadKeepsPoolAndFlag)
{
    for (bool readOnly : {false, true})
    {
        Dictionary2 dict(512);
        for (const char16_t* s : {u"alpha", u"beta", u"gamma", u"beta"})
            dict.AddString(WStringView(s));
        dict.SetReadOnly(readOnly);
        MemoryOutStream out;
        ASSERT_TRUE(dict.Save(out));
        MemoryOutStream poolOnly;
        dict.GetPool().Save(poolOnly);
        auto expected = poolOnly.GetData();
        expected.push_back(readOnly ? 1 : 0);
        EXPECT_EQ(out.GetData(), expected);

        MemoryInStream in(out.GetData());
        Dictionary2 loaded(64);
        ASSERT_TRUE(loaded.Load(in));
        EXPECT_EQ(loaded.IsReadOnly(), readOnly);
        // Needed for the pass that loaded a read-only dictionary: AddString would otherwise store
        // a second "beta" instead of finding the loaded one.
        loaded.SetReadOnly(false);
        // A text the pool already holds comes back as the loaded copy.
        const WChar* beta = loaded.AddString(u"beta", 4);
        EXPECT_TRUE(InPool(loaded.GetPool(), beta));
        // "alpha" and its terminator fill characters 0 to 5, so "beta" starts at 6. The second
        // "beta" added no characters.
        EXPECT_EQ(beta, loaded.GetPool().GetBlock(0) + 6);
        EXPECT_EQ(loaded.GetPool().GetUsedInLastBlock(), dict.GetPool().GetUsedInLastBlock());
    }
}

TEST(Dictionary2, RefusedStreamLeavesAnEmptyWritableDictionary)
{
    Dictionary2 dict(64);
    dict.AddString(u"kept?", 5);
    MemoryOutStream out;
    dict.Save(out);
    auto bytes = out.GetData();
    bytes.pop_back(); // no flag byte
    MemoryInStream in(bytes);
    Dictionary2 loaded;
    loaded.AddString(u"old", 3);
    // The pool part of the stream is complete, yet the missing flag makes the whole load fail.
    // Neither the loaded text nor the earlier "old" may remain.
    EXPECT_FALSE(loaded.Load(in));
    EXPECT_FALSE(loaded.IsReadOnly());
    EXPECT_EQ(loaded.GetPool().GetBlockCount(), 0u);
    const WChar* p = loaded.AddString(u"new", 3);
    ASSERT_NE(p, nullptr);
    // Getting the same pointer twice shows that the lookup works again after the failed load.
    EXPECT_EQ(loaded.AddString(u"new", 3), p);
}

TEST(Dictionary2, TextLongerThanThePoolBlockIsRefused)
{
    Dictionary2 dict(16);
    // A block of 16 characters must also hold the terminator, so 15 is the longest text that fits.
    WString big(16, u'b');
    EXPECT_EQ(dict.AddString(big), nullptr);
    EXPECT_NE(dict.AddString(big.substr(0, 15)), nullptr);
}
} // namespace dictionary2_test
