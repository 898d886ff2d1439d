#include "kestrin/counting/TermDictionary.h"
#include "base/ByteStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
uint32_t Add(TermDictionary& d, const std::string& w)
{
    return d.AddWord(reinterpret_cast<const unsigned char*>(w.data()), uint32_t(w.size()));
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
} // namespace

TEST(TermDictionary, IdsInOrderOfFirstMeeting)
{
    auto d = std::make_unique<TermDictionary>();
    EXPECT_EQ(d->GetBucketCount(), 129403u);
    EXPECT_EQ(Add(*d, "abc"), 0u);
    EXPECT_EQ(Add(*d, "ab"), 1u);
    EXPECT_EQ(Add(*d, "abc"), 0u);
    EXPECT_EQ(Add(*d, "abcd"), 2u);
    EXPECT_EQ(d->GetCount(), 3u);
    EXPECT_STREQ(d->GetWord(1), "ab");
    // A word at the very end of a block (no separator after it) is compared
    // by its length, not read past.
    std::string block = "abc";
    EXPECT_EQ(d->AddWord(reinterpret_cast<const unsigned char*>(block.data()), 2), 1u);
}

TEST(TermDictionary, GrowsTermsAndNeverStraddlesChunks)
{
    auto d = std::make_unique<TermDictionary>();
    for (uint32_t i = 0; i < 100001; ++i)
        ASSERT_EQ(Add(*d, "w" + std::to_string(i)), i);
    EXPECT_EQ(d->GetCapacity(), 110000u);
    EXPECT_EQ(Add(*d, "w77"), 77u);
    for (uint32_t i = 0; i < d->GetCount(); i += 997)
    {
        uint32_t chunk, offset;
        ASSERT_TRUE(d->GetPool().Locate(d->GetWord(i), chunk, offset));
        EXPECT_LE(offset + std::strlen(d->GetWord(i)) + 1, TermDictionary::kChunkSize);
    }
    EXPECT_GT(d->GetPool().GetChunkCount(), 1u);

    // A word longer than a chunk is cut to what a chunk holds.
    const std::string huge(150000, 'x');
    const uint32_t id = Add(*d, huge);
    EXPECT_EQ(std::strlen(d->GetWord(id)), TermDictionary::kChunkSize - 1);
}

TEST(TermDictionary, SavedLayout)
{
    auto d = std::make_unique<TermDictionary>();
    Add(*d, "ab");
    Add(*d, "xyz");
    MemoryOutStream out;
    ASSERT_TRUE(d->Save(out));
    const auto& b = out.GetData();
    ASSERT_EQ(b.size(), 4 + 4 + 4 + 7 + 4 + 2 * 12u);
    EXPECT_EQ(U32(b, 0), 100000u);
    EXPECT_EQ(U32(b, 4), 1u);
    EXPECT_EQ(U32(b, 8), 7u);
    EXPECT_EQ(std::memcmp(b.data() + 12, "ab\0xyz\0", 7), 0);
    EXPECT_EQ(U32(b, 19), 2u);
    const uint32_t entries[] = {0, 0, 0, 1, 0, 3};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(U32(b, 23 + 4 * i), entries[i]) << i;
}

// A saved dictionary read back finds every word under its saved id (words
// over several chunks among them) and adds nothing when a word is missing.
TEST(TermDictionary, LoadedDictionaryFindsTheSavedIds)
{
    TermDictionary saved;
    for (uint32_t i = 0; i < 30000; ++i)
        Add(saved, "word" + std::to_string(i * 7));
    MemoryOutStream out;
    ASSERT_TRUE(saved.Save(out));
    ASSERT_GT(saved.GetPool().GetChunkCount(), 1u);

    TermDictionary loaded;
    Add(loaded, "leftover");
    MemoryInStream in(out.GetData());
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(loaded.GetCount(), 30000u);
    for (uint32_t i = 0; i < 30000; i += 101)
    {
        const std::string w = "word" + std::to_string(i * 7);
        EXPECT_EQ(
            loaded.FindWord(reinterpret_cast<const unsigned char*>(w.data()), uint32_t(w.size())),
            i);
    }
    const std::string absent = "leftover";
    EXPECT_EQ(loaded.FindWord(reinterpret_cast<const unsigned char*>(absent.data()),
                              uint32_t(absent.size())),
              cUIMax);
    EXPECT_EQ(loaded.GetCount(), 30000u);

    // Cut short anywhere: refused, and the dictionary is left empty.
    for (size_t cut : {size_t(3), size_t(9), out.GetData().size() / 2, out.GetData().size() - 1})
    {
        MemoryInStream part(out.GetData().data(), cut);
        EXPECT_FALSE(loaded.Load(part)) << cut;
        EXPECT_EQ(loaded.GetCount(), 0u) << cut;
    }
}
