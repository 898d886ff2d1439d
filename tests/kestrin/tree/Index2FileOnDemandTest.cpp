// The tree opened over its saved bytes: whatever is asked of it, in any
// order, answers as the tree Load fills; it refuses exactly what Load
// refuses; changes read the whole tree first; bytes damaged after the open
// leave records empty, never a loop or a read outside the tree.
#include "kestrin/tree/Index2FileOnDemand.h"

#include "base/ByteStream.h"
#include "base/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

namespace index2_file_on_demand_test
{
namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Saved(Index2FileBase& tree)
{
    MemoryOutStream out;
    EXPECT_TRUE(tree.Save(out));
    return out.GetData();
}

void PutU32(Bytes& bytes, size_t at, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + b] = uint8_t(v >> (8 * b));
}

constexpr uint8_t kWords = 3;

// Folders of files with words, an unnamed record, and one record saved
// before its parent (so the open must follow chains to know they end).
std::unique_ptr<Index2FileBase> SampleTree()
{
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(kWords));
    tree->AllocateBlock(u"TimeSize", 2);
    tree->AllocateBlock(u"IndexB_O", 1);
    const uint32_t root = tree->AddResource(u"/src/", cUIMax);
    const uint32_t early = tree->AddRecords(1);
    tree->AddRecords(1); // stays unnamed
    for (uint32_t d = 0; d < 6; ++d)
    {
        const uint32_t dir = tree->AddResource(u"dir" + UIntToStr(d), root);
        for (uint32_t f = 0; f < 40; ++f)
        {
            const uint32_t r = tree->AddResource(u"file" + UIntToStr(f) + u".c", dir);
            for (uint8_t j = 0; j < kWords; ++j)
                tree->SetWord(r, r * 10 + j, j);
        }
    }
    const uint32_t late = tree->AddResource(u"late", root);
    tree->SetResourceAt(u"early.h", early, late);
    tree->SetWord(early, 7, 2);
    return tree;
}

std::unique_ptr<Index2FileBase> Loaded(const Bytes& bytes)
{
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(kWords));
    MemoryInStream in(bytes);
    EXPECT_TRUE(tree->Load(in));
    return tree;
}

std::unique_ptr<Index2FileOnDemand> Opened(const Bytes& bytes, size_t size = SIZE_MAX)
{
    std::unique_ptr<Index2FileOnDemand> tree(CreateIndex2FileOnDemand(kWords));
    uint64_t used = 0;
    if (!tree->Open(bytes.data(), std::min(size, bytes.size()), nullptr, used))
        return nullptr;
    return tree;
}

// Where the saved records start, and where record i lies.
struct RecordsAt
{
    explicit RecordsAt(const Bytes& bytes, uint32_t records)
        : m_nStart(bytes.size() - size_t(records) * (kWords + 3) * 4)
    {
    }
    size_t operator()(uint32_t i) const { return m_nStart + size_t(i) * (kWords + 3) * 4; }
    size_t m_nStart;
};
} // namespace

TEST(Index2FileOnDemand, AnswersAsTheLoadedTreeInAnyOrder)
{
    auto sample = SampleTree();
    const Bytes bytes = Saved(*sample);
    auto loaded = Loaded(bytes);
    // Bytes after the tree are not its own. At an odd address the pool's
    // text cannot be read in place and is copied at the open.
    for (const size_t shift : {0, 1})
    {
        SCOPED_TRACE(shift);
        Bytes longer(shift, 0);
        longer.insert(longer.end(), bytes.begin(), bytes.end());
        longer.resize(shift + bytes.size() + 9, 0xEE);
        std::unique_ptr<Index2FileOnDemand> tree(CreateIndex2FileOnDemand(kWords));
        uint64_t used = 0;
        ASSERT_TRUE(tree->Open(longer.data() + shift, longer.size() - shift, nullptr, used));
        EXPECT_EQ(used, bytes.size());
        const uint32_t n = loaded->GetSize();
        ASSERT_EQ(tree->GetSize(), n);
        EXPECT_EQ(tree->GetBlock(u"IndexB_O").m_nStart, 2u);
        EXPECT_EQ(tree->GetSymbolsUsed(), loaded->GetSymbolsUsed());

        std::vector<uint32_t> order(n);
        for (uint32_t i = 0; i < n; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t r = order[k], other = order[(k + 1) % n];
            SCOPED_TRACE(r);
            // Words first: before the record is copied, then after.
            for (uint8_t j = 0; j <= kWords; ++j)
                EXPECT_EQ(tree->GetWord(r, j), loaded->GetWord(r, j));
            EXPECT_EQ(tree->GetResourcePath(r), loaded->GetResourcePath(r));
            EXPECT_EQ(tree->GetParent(r), loaded->GetParent(r));
            EXPECT_EQ(tree->HasName(r), loaded->HasName(r));
            EXPECT_EQ(tree->GetResourceNameText(r), loaded->GetResourceNameText(r));
            for (uint8_t j = 0; j <= kWords; ++j)
                EXPECT_EQ(tree->GetWord(r, j), loaded->GetWord(r, j));
            if (tree->HasName(r) && tree->HasName(other))
            {
                EXPECT_EQ(tree->ComparePaths(r, other), loaded->ComparePaths(r, other));
                EXPECT_EQ(tree->CompareParentPaths(other, r), loaded->CompareParentPaths(other, r));
                EXPECT_EQ(tree->CompareNames(r, other), loaded->CompareNames(r, other));
                EXPECT_EQ(tree->CompareExtensions(r, other), loaded->CompareExtensions(r, other));
            }
        }
        EXPECT_EQ(tree->GetResourcePath(n), u"");
        EXPECT_EQ(tree->GetWord(n, 0), 0u);
        const WChar* before = tree->GetResourceName(order[0]);
        EXPECT_TRUE(tree->LoadRecords(order.data(), n));
        EXPECT_FALSE(tree->IsDamaged());
        EXPECT_EQ(Saved(*tree), bytes);
        // A name handed out before every record was read stays readable.
        EXPECT_EQ(WString(before ? before : u""), loaded->GetResourceNameText(order[0]));
        EXPECT_EQ(tree->GetResourcePath(order[1]), loaded->GetResourcePath(order[1]));
    }

    // A tree of no records opens too.
    std::unique_ptr<Index2FileBase> none(CreateIndex2File(kWords));
    const Bytes empty = Saved(*none);
    auto opened = Opened(empty);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetSize(), 0u);
    EXPECT_TRUE(opened->LoadAll());
    EXPECT_EQ(Saved(*opened), empty);
}

TEST(Index2FileOnDemand, ChangesSeeTheWholeTree)
{
    const Bytes bytes = Saved(*SampleTree());
    struct Case
    {
        const char* what;
        std::function<void(Index2FileBase&)> change;
    };
    const Case cases[] = {
        {"add a record", [](Index2FileBase& t) { t.AddResource(u"new.c", 3); }},
        {"add a path", [](Index2FileBase& t) { t.AddPath(u"a.zip/b/c.txt", 3); }},
        {"rename", [](Index2FileBase& t) { t.SetResourceName(40, u"renamed.c"); }},
        {"set a word", [](Index2FileBase& t) { t.SetWord(41, 99, 1); }},
        {"set a record", [](Index2FileBase& t) { t.SetResourceAt(u"moved", 42, 3); }},
        {"compact", [](Index2FileBase& t) { t.Compact(nullptr); }},
        {"compact the named",
         [](Index2FileBase& t)
         {
             uint32_t ids[] = {5, 50};
             t.CompactNamed(ids, 2);
         }},
        {"clear from a record", [](Index2FileBase& t) { t.ClearFrom(200); }},
        {"reserve", [](Index2FileBase& t) { t.Reserve(10); }},
        {"remap",
         [](Index2FileBase& t)
         {
             t.PrepareRemap();
             for (uint32_t r = 0; r < t.GetSize(); ++r)
                 t.SetRemap(r, t.GetSize() - 1 - r);
             t.ApplyRemap(0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto loaded = Loaded(bytes);
        auto tree = Opened(bytes);
        ASSERT_NE(tree, nullptr);
        // One record copied before the change.
        EXPECT_EQ(tree->GetResourcePath(12), loaded->GetResourcePath(12));
        c.change(*loaded);
        c.change(*tree);
        EXPECT_EQ(Saved(*tree), Saved(*loaded));
        EXPECT_EQ(tree->FindResourceByPath(u"/src/dir1/file3.c"),
                  loaded->FindResourceByPath(u"/src/dir1/file3.c"));
    }
    // Counting looks at every record.
    auto loaded = Loaded(bytes);
    auto tree = Opened(bytes);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->CountZeroWords(), loaded->CountZeroWords());
    EXPECT_EQ(tree->CountZeroHalfWords(), loaded->CountZeroHalfWords());
    EXPECT_EQ(tree->CountZeroBytes(), loaded->CountZeroBytes());
}

TEST(Index2FileOnDemand, RefusesWhatLoadRefuses)
{
    auto sample = SampleTree();
    const Bytes good = Saved(*sample);
    const uint32_t records = sample->GetSize();
    const RecordsAt record(good, records);
    const uint32_t early = 1, late = records - 1;

    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"a parent cycle",
         [&](Bytes& b)
         {
             PutU32(b, record(10), 11);
             PutU32(b, record(11), 10);
         }},
        // Parents saved after their children: only following the chains
        // finds the loop.
        {"a loop through a later parent", [&](Bytes& b) { PutU32(b, record(late), early); }},
        {"a parent beyond the records", [&](Bytes& b) { PutU32(b, record(5), records); }},
        {"a pool block out of range", [&](Bytes& b) { PutU32(b, record(5) + 4, 7); }},
        {"an offset beyond its block", [&](Bytes& b) { PutU32(b, record(5) + 8, 0x7FFFFFF0); }},
        {"an offset past the used part of the pool",
         [&](Bytes& b) { PutU32(b, record(5) + 8, 0x8000); }},
        {"a huge record count", [&](Bytes& b) { PutU32(b, record.m_nStart - 8, 0x40000000); }},
        {"record count all ones", [&](Bytes& b) { PutU32(b, record.m_nStart - 8, cUIMax); }},
        {"a huge word count", [&](Bytes& b) { PutU32(b, record.m_nStart - 4, 0x7FFFFFFF); }},
        {"a huge block count", [](Bytes& b) { PutU32(b, 0, 0xFFFFFFFF); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        c.damage(bad);
        std::unique_ptr<Index2FileBase> loaded(CreateIndex2File(kWords));
        MemoryInStream in(bad);
        EXPECT_FALSE(loaded->Load(in));
        std::unique_ptr<Index2FileOnDemand> tree(CreateIndex2FileOnDemand(kWords));
        uint64_t used = 0;
        EXPECT_FALSE(tree->Open(bad.data(), bad.size(), nullptr, used));
        EXPECT_EQ(tree->GetSize(), 0u);
        EXPECT_EQ(tree->GetResourcePath(0), u"");
        EXPECT_EQ(tree->GetWord(3, 0), 0u);
    }
    for (size_t n = 0; n < good.size(); n += 29)
        EXPECT_EQ(Opened(good, n), nullptr) << n;
    // Random damage: the open and the load agree, and so do the paths.
    std::mt19937 random(99);
    for (int round = 0; round < 120; ++round)
    {
        Bytes bad = good;
        for (int k = 1 + int(random() % 4); k > 0; --k)
            bad[random() % bad.size()] ^= uint8_t(1 + random() % 255);
        std::unique_ptr<Index2FileBase> loaded(CreateIndex2File(kWords));
        MemoryInStream in(bad);
        const bool loads = loaded->Load(in);
        auto tree = Opened(bad);
        ASSERT_EQ(tree != nullptr, loads) << round;
        if (!loads || in.GetRemaining() != 0)
            continue;
        for (uint32_t r = loaded->GetSize(); r-- > 0;)
        {
            EXPECT_EQ(tree->GetWord(r, 1), loaded->GetWord(r, 1)) << round;
            EXPECT_EQ(tree->GetResourcePath(r), loaded->GetResourcePath(r)) << round;
        }
    }
}

// The saved bytes are a mapped file: rewritten in place after the open, a
// record that no longer checks out stays empty and the tree says so.
TEST(Index2FileOnDemand, BytesDamagedAfterTheOpen)
{
    auto sample = SampleTree();
    const Bytes good = Saved(*sample);
    const uint32_t records = sample->GetSize();
    const RecordsAt record(good, records);
    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Record 20 is a file under record 3 (a folder under the root).
    const Case cases[] = {
        {"a loop", [&](Bytes& b) { PutU32(b, record(3), 20); }},
        {"a parent beyond the records", [&](Bytes& b) { PutU32(b, record(3), 0x7FFFFFFF); }},
        {"a name outside the pool", [&](Bytes& b) { PutU32(b, record(3) + 4, 1000); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        auto tree = Opened(bytes);
        ASSERT_NE(tree, nullptr);
        // Record 50 lies in another folder.
        EXPECT_EQ(tree->GetResourcePath(50), sample->GetResourcePath(50));
        c.damage(bytes);
        const uint32_t hits[] = {20, 21};
        EXPECT_FALSE(tree->LoadRecords(hits, 2));
        EXPECT_TRUE(tree->IsDamaged());
        EXPECT_EQ(tree->GetResourcePath(20), u"");
        EXPECT_EQ(tree->GetResourcePath(3), u"");
        // What was copied before stands.
        EXPECT_EQ(tree->GetResourcePath(50), sample->GetResourcePath(50));
        EXPECT_FALSE(tree->LoadAll());
        MemoryOutStream out;
        EXPECT_FALSE(tree->Save(out));
    }
}
} // namespace index2_file_on_demand_test
