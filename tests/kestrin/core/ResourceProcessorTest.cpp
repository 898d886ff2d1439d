/*
 * Exercises the path from a resource's raw blocks to counted symbols, and how several processors
 * share that path. A filter pulls blocks from a stream and hands them to a processor, whose
 * counter is then read back as a map from symbol to count. The composite tests use recording
 * processors instead, so that the order of delivery and changes to a block become visible. Where
 * blocks are delivered, BeginWalk comes first, and the results are read last.
 */
#include "base/AnsiCodePage.h"
#include "kestrin/core/ObjectRingCache.h"
#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/tree/Index2File.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/BlockStream.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace
{
// Returns a copy, so [] with a symbol that was not counted gives 0 and leaves the counter as it
// was.
std::map<uint32_t, uint32_t> Counts(ResourceIdxInfoI& info)
{
    std::map<uint32_t, uint32_t> m;
    for (auto* it = info.GetCounter()->GetIterator(); it->IsValid(); it->Next())
        m[it->GetSymbol()] += it->GetCount();
    return m;
}

// A processor that records the blocks it sees and may change them.
class Probe : public IResourceProcessor
{
public:
    Probe(std::string name, bool modifies, uint32_t words = 0)
        : m_name(std::move(name)), m_bModifies(modifies), m_nWords(words)
    {
    }
    void Clear() override {}
    bool ModifiesData() override { return m_bModifies; }
    bool NeedsContent() override { return false; }
    void BeginResource() override {}
    void SetResourceSize(uint64_t) override {}
    // Copies the bytes before overwriting them, so m_seen shows the block as it arrived. A
    // modifying probe turns "text" into "####" in place, which the next child would see if it were
    // given the same buffer.
    bool ProcessData(BYTE* bytes, uint32_t length) override
    {
        m_seen.emplace_back(reinterpret_cast<const char*>(bytes), length);
        if (m_bModifies)
            for (uint32_t i = 0; i < length; ++i)
                bytes[i] = '#';
        return m_bAnswer;
    }
    bool ProcessName(BYTE* bytes, uint32_t length) override { return ProcessData(bytes, length); }
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI*) override {}
    void EndResource() override {}
    void DetachDataStream() override {}
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t, uint32_t, bool) override { return true; }
    void EndWalk() override {}
    void SetIndex2File(Index2FileBase* tree) override { m_pTree = tree; }
    Index2FileBase* GetIndex2File() override { return m_pTree; }
    void GetName(WString& name) override { name.assign(m_name.begin(), m_name.end()); }
    uint32_t GetBlockSize() override { return m_nWords; }
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override { return false; }

    std::string m_name;
    bool m_bModifies;
    uint32_t m_nWords;
    bool m_bAnswer = true;
    std::vector<std::string> m_seen;
    Index2FileBase* m_pTree = nullptr;
};

// A processor with a block of its own in the tree.
class Blocked : public RPDefault
{
public:
    Blocked(const char16_t* name, uint32_t words) : m_name(name), m_nWords(words) {}
    void GetName(WString& name) override { name = m_name; }
    uint32_t GetBlockSize() override { return m_nWords; }

private:
    WString m_name;
    uint32_t m_nWords;
};
} // namespace

TEST(ResourceProcessorImpl, FilterMapsAndCountsUtf8Text)
{
    // The code page outlives this test, so the old value is kept and put back once the filter is
    // done.
    const uint32_t saved = GetAnsiCodePage();
    ASSERT_TRUE(SetAnsiCodePage(1251));
    FilterBits filter;
    RPDefault processor(CreateResourceIdxInfo(1), false);
    processor.BeginWalk(0);
    // "Ёж ёж" in UTF-8: Ё and ё fold to one symbol of windows-1251.
    BlockStream stream({"\xD0\x81\xD0\xB6 \xD1\x91\xD0\xB6"});
    ASSERT_TRUE(filter.Process(&processor, &stream));
    SetAnsiCodePage(saved);
    // ж is 0xE6, six places after 0xE0, whose symbol is 27, so it gets 27 + 6 = 33; ё has 77,
    // outside that run. Each word holds both letters, hence two of each, and the space adds no
    // entry.
    const uint32_t yo = 77, zhe = 27 + (0xE6 - 0xE0);
    EXPECT_EQ(Counts(*processor.GetResourceIdxInfo()),
              (std::map<uint32_t, uint32_t>{{yo, 2}, {zhe, 2}}));
}

TEST(ResourceProcessorImpl, PerResourceCallsAndEmptyBlocks)
{
    FilterBits filter;
    filter.SetProcessFileNames(true);
    auto* info = CreateResourceIdxInfo(2);
    RPDefault processor(info, true);
    processor.BeginWalk(0);
    BlockStream stream({"ab ab", "", "ba"});
    ASSERT_TRUE(filter.Process(&processor, &stream));
    // The text's pairs (the empty block is skipped), then the name
    // "page.html" as one segment: "page", a separator, "html", 8 pairs.
    EXPECT_EQ(Counts(*info)[0x0102], 2u);
    EXPECT_EQ(Counts(*info)[0x0201], 1u);
    EXPECT_EQ(Counts(*info)[0x1001], 1u) << "p, a";
    // The text gives "ab" twice and "ba" once. The name is nine symbols long and so has 9 - 1 = 8
    // pairs, two of them with the separator.
    EXPECT_EQ(info->GetCounter()->GetSymbols(), 3u + 8u);

    BlockStream endless({"xy"});
    endless.m_endless = true;
    EXPECT_FALSE(filter.Process(&processor, &endless)) << "too many empty blocks";
    EXPECT_EQ(endless.m_closed, 1);
    processor.Clear();
    EXPECT_EQ(processor.GetResourceIdxInfo(), nullptr);
    delete info; // borrowed: the caller deletes it
}

TEST(ResourceProcessorImpl, SecondCounterIsReportedAndReplacesTheFirst)
{
    AssertCatcher asserts;
    RPDefault processor;
    processor.SetResourceIdxInfo(CreateResourceIdxInfo(1));
    auto* second = CreateResourceIdxInfo(3);
    // The check only reports: the call goes on, and the new counter takes the place of the old
    // one.
    processor.SetResourceIdxInfo(second);
    EXPECT_TRUE(asserts.Saw("0 == m_pResourceIdxInfoI"));
    EXPECT_EQ(processor.GetResourceIdxInfo(), second);
}

TEST(ResourceProcessorImpl, TargetMappersMapEveryCharsetIntoOneAlphabet)
{
    RPDefault processor(CreateResourceIdxInfo(1), false);
    processor.BeginWalk(0);
    DEFAULT input;
    uint32_t counts[256] = {};
    // Only z occurs in the query and it becomes symbol 1. In "zz a" that makes two of symbol 1,
    // the a that the query lacks counts as symbol 2, and the space is not counted.
    counts[input.GetSymbol('z')] = 3;
    std::unique_ptr<DynamicMapper> query(processor.GetMapperManager().MakeDynamic());
    BuildQueryMapper(*query, counts, input);
    processor.SetTargetMappers(query.get(), &input);
    processor.SetCharset(u"windows-1251");
    processor.BeginResource();
    std::string text = "zz a";
    processor.ProcessData(reinterpret_cast<BYTE*>(text.data()), uint32_t(text.size()));
    processor.EndResource();
    EXPECT_EQ(Counts(*processor.GetResourceIdxInfo()),
              (std::map<uint32_t, uint32_t>{{1, 2}, {2, 1}}));
}

TEST(ResourceProcessorImpl, ProcessorsOfOneNameShareABlock)
{
    AssertCatcher asserts;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(8));
    // Blocks are laid out in the order the trees are set: CRC32 takes word 0, MD5Sum the four
    // words from 1 on. crc2 has a known name and size and gets word 0 again, while odd asks for 2
    // words under a name that already has 4.
    Blocked crc(u"CRC32", 1), md5(u"MD5Sum", 4), crc2(u"CRC32", 1), odd(u"MD5Sum", 2);
    crc.SetIndex2File(tree.get());
    md5.SetIndex2File(tree.get());
    crc2.SetIndex2File(tree.get());
    EXPECT_EQ(crc.GetBlockStart(), 0);
    EXPECT_EQ(md5.GetBlockStart(), 1);
    EXPECT_EQ(crc2.GetBlockStart(), 0);
    EXPECT_EQ(asserts.Count(), 0u);
    odd.SetIndex2File(tree.get());
    EXPECT_TRUE(asserts.Saw("it->second.m_nLen == nSize"));

    ResourceProcessorComposite both;
    both.AddChild(&crc);
    both.AddChild(&md5);
    EXPECT_EQ(both.GetBlockSize(), 5u);
    EXPECT_EQ(both.GetIndex2File(), tree.get());
}

// A single modifying child can work on the delivered buffer if it runs last, since no one reads
// after it. With two, the second would get the first one's changes, so the composite has to copy.
TEST(ResourceProcessorComposite, CopiesBlocksOnlyForTwoModifyingChildren)
{
    struct Case
    {
        std::vector<bool> modifies;
        bool copies;
    };
    const Case cases[] = {
        {{false, true, false}, false},
        {{true, false, true}, true},
        {{true, true, true}, true},
        {{false, false}, false},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<Probe>> probes;
        ResourceProcessorComposite composite;
        for (size_t i = 0; i < c.modifies.size(); ++i)
        {
            probes.push_back(std::make_unique<Probe>("p" + std::to_string(i), c.modifies[i]));
            composite.AddChild(probes.back().get());
        }
        // A child already present, the composite itself and null must all leave the list as it
        // was. With itself as a child, a call passed on to the children would never end.
        composite.AddChild(probes.front().get()); // already present
        composite.AddChild(&composite);
        composite.AddChild(nullptr);
        EXPECT_EQ(composite.GetChildren().size(), c.modifies.size());
        composite.BeginWalk(0);
        EXPECT_EQ(composite.CopiesBlocks(), c.copies);
        // Readers come first and every child sees the block as delivered.
        bool modifierSeen = false;
        for (auto* child : composite.GetChildren())
        {
            if (child->ModifiesData())
                modifierSeen = true;
            else
                EXPECT_FALSE(modifierSeen) << "a reader after a modifier";
        }
        std::string block = "text";
        EXPECT_TRUE(composite.ProcessData(reinterpret_cast<BYTE*>(block.data()), 4));
        for (const auto& p : probes)
            EXPECT_EQ(p->m_seen, std::vector<std::string>{"text"}) << p->m_name;
    }
}

TEST(ResourceProcessorComposite, FalseStopsTheBlockAndAnswersCombine)
{
    Probe a("a", false), b("b", false), c("c", false);
    // All three are readers and keep the order they were added in. b sees the block and answers
    // false, which ends the call there: a has seen one block, c none.
    b.m_bAnswer = false;
    ResourceProcessorComposite composite;
    for (Probe* p : {&a, &b, &c})
        composite.AddChild(p);
    composite.BeginWalk(0);
    std::string block = "x";
    EXPECT_FALSE(composite.ProcessData(reinterpret_cast<BYTE*>(block.data()), 1));
    EXPECT_EQ(a.m_seen.size(), 1u);
    EXPECT_EQ(c.m_seen.size(), 0u);
    EXPECT_FALSE(composite.ModifiesData());
    EXPECT_FALSE(composite.NeedsContent());
    // The flag on the composite is enough for a yes, although each child answers no.
    composite.SetNeedsContent(true);
    EXPECT_TRUE(composite.NeedsContent());
    WString name;
    composite.GetName(name);
    EXPECT_EQ(name, u"Composite");

    ResourceProcessorComposite empty;
    empty.BeginWalk(0);
    EXPECT_TRUE(empty.ProcessData(reinterpret_cast<BYTE*>(block.data()), 1));
    EXPECT_TRUE(empty.IsReady());
}

TEST(ObjectRingCache, ClearOnTheEmptyCache)
{
    ObjectRingCache& cache = ObjectRingCache::GetInstance();
    EXPECT_EQ(cache.GetCapacity(), 30u);
    cache.Clear();
    EXPECT_TRUE(cache.IsEmpty());
}
