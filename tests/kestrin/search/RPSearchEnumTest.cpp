#include "kestrin/search/RPSearchEnum.h"

#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/BlockStream.h"
#include "tests/kestrin/FakeTree.h"

#include "base/AnsiCodePage.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "kestrin/counting/QueryNgramCounter.h"
#include "kestrin/counting/SymbolsMapper.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

namespace
{
std::string Ansi(const WString& text)
{
    return WideToAnsi(text);
}

std::string Utf8(const WString& text)
{
    return WideToUtf8(text);
}

// One start path searched the way the job does it, with resources fed
// through the Bytes Filter block by block.
template <class Processor = RPSearchEnum> class BasicSearchHarness
{
public:
    BasicSearchHarness(const std::string& query, bool matchCase = false, bool wholeWord = false,
                  uint32_t mode = 0)
        : m_filter(GetFilterBits()->Clone())
    {
        m_proc.SetQuery(query, matchCase, wholeWord, mode);
        NewStartPath();
    }

    void NewStartPath()
    {
        if (m_tree)
        {
            m_proc.EndWalk();
            m_proc.FlushResults();
        }
        m_tree = CreateIndex2File(1);
        m_root = m_tree->AddResource(u"/start" + WString(1, WChar(u'0' + m_paths++)), cUIMax);
        m_holder.AddIndex2File(m_tree);
        m_proc.SetResultHolder(&m_holder);
        m_proc.SetFlushPosition(m_holder.GetResult());
        m_proc.BeginWalk(0);
    }

    // Feeds a resource; answers whether it got a row.
    bool Feed(const WString& name, const std::vector<std::string>& blocks,
              bool recordedBefore = false, uint32_t record = cUIMax)
    {
        if (record == cUIMax)
            record = m_tree->AddResource(name, m_root);
        BlockStream stream(blocks);
        const uint32_t before = m_holder.GetResult();
        m_filter->Process(&m_proc, &stream);
        m_proc.ResourceDone(record, record, recordedBefore);
        m_lastRecord = record;
        return m_holder.GetResult() > before;
    }

    void Finish()
    {
        m_proc.EndWalk();
        m_proc.FlushResults();
    }

    // Row r's file name.
    WString NameAt(uint32_t r) { return m_holder.GetResourceName(r); }

    Processor m_proc;
    ResultStructure m_holder;
    std::unique_ptr<FilterI> m_filter;
    Index2FileBase* m_tree = nullptr;
    uint32_t m_root = 0;
    uint32_t m_lastRecord = 0;
    int m_paths = 0;
};
using SearchHarness = BasicSearchHarness<>;
} // namespace

TEST(RPSearchEnum, ExactMatchTable)
{
    struct Case
    {
        const char* what;
        std::string query;
        bool matchCase;
        bool wholeWord;
        std::vector<std::string> blocks;
        bool found;
    };
    const Case cases[] = {
        {"case folded", "NEEDLE", false, false, {"a needle here"}, true},
        {"case kept", "NEEDLE", true, false, {"a needle here"}, false},
        {"case kept, same case", "needle", true, false, {"a needle here"}, true},
        {"absent", "needle", false, false, {"a needl e here"}, false},
        {"text is exactly the query", "needle", false, false, {"needle"}, true},
        {"split across two blocks", "needle", false, false, {"xx nee", "dle yy"}, true},
        {"split across three blocks", "needle", false, false, {"ne", "ed", "le"}, true},
        {"whole word inside a word", "ab", false, true, {"xaby"}, false},
        {"whole word after a letter", "ab", false, true, {"xab cd"}, false},
        {"whole word between marks", "ab", false, true, {"(ab)"}, true},
        {"whole word at a block's end", "ab", false, true, {"xx ab", "cd"}, true},
        {"whole word, letter in the tail", "ab", false, true, {"xx x", "ab yy"}, false},
        {"whole word at the start", "ab", false, true, {"ab"}, true},
        {"UTF-8 file, ANSI query",
         Ansi(u"caf\u00e9"),
         false,
         false,
         {Utf8(u"un caf\u00e9 noir")},
         true},
        {"UTF-8 file, capital query",
         Ansi(u"CAF\u00c9"),
         false,
         false,
         {Utf8(u"un caf\u00e9")},
         true},
        {"UTF-8 character split across blocks",
         Ansi(u"caf\u00e9 noir"),
         false,
         false,
         {"un caf\xc3", "\xa9 noir"},
         true},
        {"code-page file", Ansi(u"caf\u00e9"), false, false, {"un caf\xe9 noir"}, true},
        {"whole word ends at a page letter", "caf", false, true, {Utf8(u"un caf\u00e9")}, false},
        {"whole word before a page letter",
         Ansi(u"\u00e9t\u00e9"),
         false,
         true,
         {Utf8(u"l'\u00e9t\u00e9 chaud")},
         true},
        {"runs at the query's edges extended", "ab cd", false, false, {"xab cdx"}, true},
        {"one-byte query", "q", false, false, {"zzz q zzz"}, true},
        {"two-byte query", "qu", false, false, {"a quiet one"}, true},
        {"punctuation only", "!?", false, false, {"what!? no"}, true},
    };
    for (const Case& c : cases)
    {
        SearchHarness h(c.query, c.matchCase, c.wholeWord);
        EXPECT_EQ(h.Feed(u"f.txt", c.blocks), c.found) << c.what;
    }
}

TEST(RPSearchEnum, CyrillicInItsCodePage)
{
    ASSERT_TRUE(SetAnsiCodePage(1251));
    struct Case
    {
        std::string file;
        bool found;
    };
    const Case cases[] = {
        {Utf8(u"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440"), true},
        {Ansi(u"\u0438 \u043f\u0440\u0438\u0432\u0435\u0442"), true},
        {Utf8(u"\u043f\u0440\u0438\u0432\u0435\u0434"), false},
    };
    for (const Case& c : cases)
    {
        SearchHarness h(Ansi(u"\u043f\u0440\u0438\u0432\u0435\u0442"));
        EXPECT_EQ(h.Feed(u"r.txt", {c.file}), c.found);
    }
    SetAnsiCodePage(1252);
}

TEST(RPSearchEnum, CaseFoldingReachesTheBlock)
{
    RPSearchEnum proc;
    proc.SetQuery("NEEDLE", false, false, 0);
    EXPECT_TRUE(proc.ModifiesData());
    EXPECT_TRUE(proc.NeedsContent());
    proc.BeginResource();
    std::string block = "A NEEDLE";
    proc.ProcessData(reinterpret_cast<BYTE*>(block.data()), uint32_t(block.size()));
    // The block the later processors see is lower-cased.
    EXPECT_NE(block, "A NEEDLE");
    EXPECT_EQ(block.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
}

TEST(RPSearchEnum, QueryLengthPicksTheKind)
{
    const std::pair<std::string, int> cases[] = {
        {"a", 1}, {"ab", 2}, {"abc", 3}, {"abcd", 4}, {"abcdefghij", 4}};
    for (const auto& [query, kind] : cases)
    {
        RPSearchEnum proc;
        proc.SetQuery(query, false, false, 0);
        EXPECT_EQ(proc.GetIndexKind(), kind) << query;
        EXPECT_GT(proc.GetSearchStatNonZeros(), 0u);
    }
}

// Ranking on a small corpus: denser and shorter texts first.
TEST(RPSearchEnum, RankingOrder)
{
    std::string sparse, dense;
    for (int i = 0; i < 60; ++i)
        sparse += "word" + std::to_string(i % 10) + " ";
    dense = sparse;
    sparse += "needle";
    for (int i = 0; i < 5; ++i)
        dense += " needle";
    SearchHarness h("needle");
    EXPECT_TRUE(h.Feed(u"sparse.txt", {sparse}));
    EXPECT_TRUE(h.Feed(u"small.txt", {"a needle in a small haystack"}));
    EXPECT_FALSE(h.Feed(u"none.txt", {"nothing here, not even a needl"}));
    EXPECT_TRUE(h.Feed(u"exact.txt", {"needle"}));
    EXPECT_TRUE(h.Feed(u"dense.txt", {dense}));
    EXPECT_TRUE(h.Feed(u"edges.txt", {"xneedlex"}));
    h.Finish();
    h.m_holder.SortByRank();
    std::vector<WString> order;
    for (uint32_t r = 1; r < h.m_holder.GetResult(); ++r)
    {
        order.push_back(h.NameAt(r));
        EXPECT_EQ(h.m_holder.GetExtraKey(r), 0u) << "every 4-gram of 'needle' is there";
    }
    EXPECT_EQ(order, (std::vector<WString>{u"exact.txt", u"edges.txt", u"small.txt", u"dense.txt",
                                           u"sparse.txt"}));
    EXPECT_EQ(h.m_holder.GetK(1), 0u) << "the exact text keeps the best score";
    EXPECT_EQ(h.m_holder.GetProb(1), 8.0);
}

// Query runs at the edges may be missing from a resource that holds the text;
// it still gets a row, ranked by what it lacks.
TEST(RPSearchEnum, MissingNgramsRankLast)
{
    SearchHarness h("ab cd");
    EXPECT_TRUE(h.Feed(u"extended.txt", {"xab cdx"}));
    EXPECT_TRUE(h.Feed(u"plain.txt", {"ab cd and more text"}));
    h.Finish();
    h.m_holder.SortByRank();
    EXPECT_EQ(h.NameAt(1), u"plain.txt");
    EXPECT_EQ(h.m_holder.GetExtraKey(1), 0u);
    EXPECT_EQ(h.NameAt(2), u"extended.txt");
    EXPECT_EQ(h.m_holder.GetExtraKey(2), 2u);
}

TEST(RPSearchEnum, EmptyQueryAndExpressionModes)
{
    {
        SearchHarness h("");
        EXPECT_EQ(h.m_proc.GetSearchStatNonZeros(), 0u);
        EXPECT_FALSE(h.m_proc.NeedsContent());
        EXPECT_TRUE(h.Feed(u"a.txt", {"anything"}));
        EXPECT_TRUE(h.Feed(u"b.txt", {}));
        EXPECT_FALSE(h.m_holder.HasScores());
    }
    struct Case
    {
        const char* query;
        uint32_t mode;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"ne+dle", 1, "a neeeedle", true}, {"ne+dle", 1, "a nedl", false},
        {"n*dle", 2, "a noodle", true},    {"n?dle", 2, "a noodle", false},
        {"NE+DLE", 1, "a NEEDLE", true},   {"needle", 7, "needle", false},
    };
    for (const Case& c : cases)
    {
        SearchHarness h(c.query, false, false, c.mode);
        EXPECT_EQ(h.m_proc.GetSearchStatNonZeros(), 0u) << "expression modes are not scored";
        EXPECT_EQ(h.Feed(u"f.txt", {c.text}), c.found) << c.query;
        EXPECT_FALSE(h.m_holder.HasScores());
    }
}

// A resource recorded before (a container with content) that already has a
// row gets only a scratch row; the test compares rows of this start path
// only, so the same record number in another start path's tree is no reason
// to drop it.
TEST(RPSearchEnum, RecordedBeforeAndTwoStartPaths)
{
    SearchHarness h("needle");
    EXPECT_TRUE(h.Feed(u"a.txt", {"needle"}));
    const uint32_t record = h.m_lastRecord;
    EXPECT_FALSE(h.Feed(u"a.txt", {"needle"}, true, record)) << "already has a row";
    EXPECT_EQ(h.m_holder.GetResult(), 2u);

    h.NewStartPath();
    // The second tree's first file gets the same record number.
    const uint32_t again = h.m_tree->AddResource(u"b.txt", h.m_root);
    ASSERT_EQ(again, record);
    EXPECT_TRUE(h.Feed(u"b.txt", {"needle"}, true, again));
    h.Finish();
    EXPECT_EQ(h.m_holder.GetResult(), 3u);
    WString path;
    h.m_holder.GetResourcePath(path, 2);
    EXPECT_EQ(path, u"/start1/b.txt");
    EXPECT_GT(h.m_holder.GetK(2) + h.m_holder.GetProb(2), 0) << "the second walk scores too";
    EXPECT_EQ(h.m_holder.GetProb(2), h.m_holder.GetProb(1));
}

TEST(RPSearchEnum, LargeQueryCountsUseTheLogarithm)
{
    // The 4-gram "abcd" occurs 400 times in the query.
    std::string query;
    for (int i = 0; i < 400; ++i)
        query += "abcd ";
    struct Case
    {
        int others; // runs of other letters added to the resource
        uint32_t k;
        double prob;
    };
    // F = 400 + others, c = 400: e = 2 gives 2^400 = 2 x 8^133; e = 0.5
    // gives 2^-400, which goes into the mantissa instead of below exponent 0.
    const Case cases[] = {{800, 133, 2.0}, {200, 0, std::pow(0.5, 400)}};
    for (const Case& c : cases)
    {
        SearchHarness h(query);
        std::string text = query;
        for (int i = 0; i < c.others; ++i)
            text += "wxyz ";
        AssertCatcher asserts;
        ASSERT_TRUE(h.Feed(u"f.txt", {text}));
        EXPECT_EQ(h.m_holder.GetK(1), c.k) << c.others;
        EXPECT_NEAR(h.m_holder.GetProb(1) / c.prob, 1.0, 1e-9) << c.others;
        EXPECT_EQ(asserts.Count(), 0u);
    }
}

// The search counts only the query's n-grams: for every kind its statistics
// are the full counter's, restricted to the query's codes.
TEST(RPSearchEnum, RestrictedCounterMatchesTheFullOne)
{
    std::mt19937 rng(3);
    for (uint8_t kind = 1; kind <= 4; ++kind)
        for (int trial = 0; trial < 20; ++trial)
        {
            const int alphabet = trial < 10 ? 6 : 60; // small: direct table, large: hash
            auto text = [&](size_t n)
            {
                std::vector<unsigned char> t(n);
                for (auto& b : t)
                    b = rng() % 5 == 0 ? 0 : uint8_t(1 + rng() % alphabet);
                return t;
            };
            std::unique_ptr<ResourceIdxInfoI> query(CreateResourceIdxInfo(kind));
            std::vector<unsigned char> q = text(40);
            query->Init(1000);
            query->ProcessData(q.data(), uint32_t(q.size()));
            query->Collect();
            query->GetCounter()->Sort();

            std::unique_ptr<ResourceIdxInfoI> full(CreateResourceIdxInfo(kind));
            QueryNgramCounter restricted(kind);
            restricted.SetQuery(*query->GetCounter());
            full->Init(100000);
            restricted.Init(0);
            for (int resource = 0; resource < 3; ++resource)
            {
                full->Clear();
                restricted.Clear();
                full->SetResourceSize(5000, false);
                std::vector<unsigned char> r = text(5000);
                // Blocks cut anywhere, as the filters deliver them: both
                // counters see the same blocks.
                const uint32_t cut = uint32_t(rng() % r.size());
                for (ResourceIdxInfoI* c :
                     {full.get(), static_cast<ResourceIdxInfoI*>(&restricted)})
                {
                    c->ProcessData(r.data(), cut);
                    c->ProcessData(r.data() + cut, uint32_t(r.size()) - cut);
                    c->Collect();
                    c->GetCounter()->Sort();
                }
                SCounterI* f = full->GetCounter();
                SCounterI* s = restricted.GetCounter();
                SCounterI* qc = query->GetCounter();
                std::map<uint32_t, uint32_t> expected;
                for (uint32_t i = 0; i < f->GetCollected(); ++i)
                    expected[f->GetSymbolAt(i)] = f->GetCounts()[i];
                std::map<uint32_t, uint32_t> want;
                for (uint32_t i = 0; i < qc->GetCollected(); ++i)
                    if (expected.count(qc->GetSymbolAt(i)))
                        want[qc->GetSymbolAt(i)] = expected[qc->GetSymbolAt(i)];
                std::map<uint32_t, uint32_t> got;
                for (uint32_t i = 0; i < s->GetCollected(); ++i)
                {
                    if (i > 0)
                    {
                        EXPECT_LT(s->GetSymbolAt(i - 1), s->GetSymbolAt(i));
                    }
                    got[s->GetSymbolAt(i)] = s->GetCounts()[i];
                }
                EXPECT_EQ(got, want) << int(kind) << " " << trial;
                EXPECT_EQ(s->GetSymbols(), f->GetSymbols()) << int(kind) << " " << trial;
            }
        }
}

// Counting a raw block through its mapper's table gives what counting the
// block mapped in place gives, whatever the mapper does with runs of
// separators (one kept, or two in mapper context 1).
TEST(RPSearchEnum, UnmappedBlocksCountAsMapped)
{
    std::mt19937 rng(5);
    for (uint32_t context : {0u, 1u})
        for (uint8_t kind = 1; kind <= 4; ++kind)
        {
            std::unique_ptr<SymbolsMapperI> mapper(MakeSymbolsMapper<WINDOWS_1252>(context));
            std::string raw(20000, ' ');
            const std::string alphabet = "abcdefgh ,.!\xe9\xc9XYZ\n";
            for (char& c : raw)
                c = alphabet[rng() % alphabet.size()];
            std::string query = raw.substr(100, 30);
            MakeLowerA(query);
            std::unique_ptr<ResourceIdxInfoI> q(CreateResourceIdxInfo(kind));
            std::string mappedQuery = query;
            uint32_t n = uint32_t(mappedQuery.size());
            mapper->Reset();
            mapper->Map(reinterpret_cast<unsigned char*>(mappedQuery.data()), n);
            q->Init(1000);
            q->ProcessData(reinterpret_cast<const unsigned char*>(mappedQuery.data()), n);
            q->Collect();
            q->GetCounter()->Sort();

            std::unique_ptr<ResourceIdxInfoI> full(CreateResourceIdxInfo(kind));
            full->Init(100000);
            full->SetResourceSize(uint32_t(raw.size()), false);
            std::string mapped = raw;
            uint32_t m = uint32_t(mapped.size());
            mapper->Reset();
            mapper->Map(reinterpret_cast<unsigned char*>(mapped.data()), m);
            full->ProcessData(reinterpret_cast<const unsigned char*>(mapped.data()), m);
            full->Collect();
            full->GetCounter()->Sort();

            QueryNgramCounter restricted(kind);
            restricted.SetQuery(*q->GetCounter());
            restricted.ProcessUnmapped(mapper->GetTable(),
                                       reinterpret_cast<const unsigned char*>(raw.data()),
                                       uint32_t(raw.size()));
            restricted.Collect();
            SCounterI* f = full->GetCounter();
            SCounterI* r = restricted.GetCounter();
            EXPECT_EQ(r->GetSymbols(), f->GetSymbols()) << int(kind) << " " << context;
            ASSERT_GT(r->GetCollected(), 0u);
            for (uint32_t i = 0; i < r->GetCollected(); ++i)
                EXPECT_EQ(r->GetCounts()[i], f->GetCount(r->GetSymbolAt(i)));
        }
}

// The job's flow over a walked tree: one spider per start path, the rows of
// both paths in one structure.
TEST(RPSearchEnum, WalkOfTwoStartPaths)
{
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "rpsearch";
    std::filesystem::create_directories(dir / "one");
    std::filesystem::create_directories(dir / "two");
    FakeNode one = Folder(u"one", {File(u"a.txt", "the needle"), File(u"b.txt", "no"),
                                   Folder(u"sub", {File(u"c.txt", "NEEDLE!")})});
    FakeNode two = Folder(u"two", {File(u"d.txt", "needles"), File(u"e.txt", "needle")});
    ResultStructure holder;
    auto proc = std::make_unique<RPSearchEnum>();
    proc->SetQuery("needle", false, false, 0);
    for (FakeNode* root : {&one, &two})
    {
        const WString start = Utf8ToWide((dir / WideToUtf8(root->name)).string() + "/");
        FakeEnumFactory factory(root);
        WalkRunner runner;
        runner.m_filters.RegisterExtension(u"*", GetFilterBits());
        runner.m_registry.RegisterFactory(u"*?folder", &factory);
        Index2FileBase* tree = CreateIndex2File(1);
        holder.AddIndex2File(tree);
        proc->SetResultHolder(&holder);
        proc->SetFlushPosition(holder.GetResult());
        EXPECT_TRUE(runner.Walk({start}, *proc, tree));
        proc->FlushResults();
    }
    proc.reset();
    holder.SortByRank();
    std::vector<std::string> paths;
    for (uint32_t r = 1; r < holder.GetResult(); ++r)
    {
        WString p;
        holder.GetResourcePath(p, r);
        paths.push_back(WideToUtf8(p.substr(dir.string().size() + 1)));
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::string>{"one/a.txt", "one/sub/c.txt", "two/d.txt", "two/e.txt"}));
}

// The same over real folders with the file-system enumerators: two start
// paths, files in several folders (each folder's stream reads into the
// spider's one buffer), a file larger than a block with the text past the
// first block, a UTF-8 file and a name that is not UTF-8.
TEST(RPSearchEnum, SearchOnDisk)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "rpsearch_disk";
    fs::remove_all(dir);
    auto put = [&](const std::string& rel, const std::string& content)
    {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << content;
    };
    std::string big(9 << 20, 'x');
    for (size_t i = 80; i < big.size(); i += 81)
        big[i] = '\n';
    big.replace(big.size() - 100, 6, "Needle");
    put("one/a/hit.txt", "a needle here");
    put("one/a/miss.txt", "nothing");
    put("one/b/big.log", big);
    put("one/b/c/deep.txt", "NEEDLE");
    put("two/utf8.txt", "caf\xc3\xa9 needle");
    put("two/name\xff.txt", "needle");
    put("two/page.html", "<p>nee<b>dle</b></p>");

    ResourceEnumFolderFactory folders;
    ResourceEnumFileFactory files;
    WalkRunner runner;
    runner.m_registry.RegisterFactory(u"*?folder", &folders);
    runner.m_registry.RegisterFactory(u"*?file", &files);
    runner.m_filters.RegisterExtension(u"*", GetFilterBits());
    runner.m_filters.RegisterExtension(u"html", GetFilterHtml());
    ResultStructure holder;
    RPSearchEnum search;
    search.SetQuery("needle", false, false, 0);
    for (const char* start : {"one", "two"})
    {
        Index2FileBase* tree = CreateIndex2File(1);
        holder.AddIndex2File(tree);
        search.SetResultHolder(&holder);
        search.SetFlushPosition(holder.GetResult());
        EXPECT_TRUE(runner.Walk({Utf8ToWide((dir / start).string())}, search, tree));
        search.FlushResults();
    }
    holder.SortByRank();
    std::vector<std::string> found;
    for (uint32_t r = 1; r < holder.GetResult(); ++r)
    {
        WString p;
        holder.GetResourcePath(p, r);
        found.push_back(WideToUtf8(p).substr(dir.string().size() + 1));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found,
              (std::vector<std::string>{"one/a/hit.txt", "one/b/big.log", "one/b/c/deep.txt",
                                        "two/name\xff.txt", "two/page.html", "two/utf8.txt"}));
    fs::remove_all(dir);
}

// The search keeps no copy of a resource's last block. Wherever the text
// lies (the first, a middle or the last block, across two blocks, or
// completed by the bytes a conversion gives back after the last block), the
// row and its rank keys are those of a search that keeps every block; a
// resource without the text gets no row either way.
TEST(RPSearchEnum, TheLastBlockIsNotKept)
{
    // Never told which block is the last, nor offered the stream's buffer:
    // it copies every block.
    class KeepsEveryBlock : public RPSearchEnum
    {
    public:
        void SetLastBlock(bool) override {}
        void SetBlockBuffer(LockedBuffer*) override {}
    };
    const std::string words = "some words before the point of it all, ";
    struct Case
    {
        const char* what;
        std::string query;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {"first", "needle", {"a needle " + words, words, words}},
        {"middle", "needle", {words, "a needle " + words, words}},
        {"last", "needle", {words, words, words + "a needle"}},
        {"across", "needle", {words + "a nee", "dle " + words}},
        {"alone", "needle", {words + "a needle"}},
        // UTF-8 whose last byte starts a sequence that never ends: the byte
        // comes back as it was after the last block and completes the text.
        {"tail", "needle\xc3", {"caf\xc3\xa9 " + words, "needle\xc3"}},
        {"none", "needle", {words, words + "needl"}},
    };
    for (const Case& c : cases)
    {
        SearchHarness h(c.query);
        BasicSearchHarness<KeepsEveryBlock> reference(c.query);
        const bool row = reference.Feed(u"blocks.txt", c.blocks);
        EXPECT_EQ(h.Feed(u"blocks.txt", c.blocks), row) << c.what;
        EXPECT_EQ(row, std::string(c.what) != "none") << c.what;
        if (!row)
            continue;
        EXPECT_EQ(h.m_holder.GetK(1), reference.m_holder.GetK(1)) << c.what;
        EXPECT_EQ(h.m_holder.GetProb(1), reference.m_holder.GetProb(1)) << c.what;
        EXPECT_EQ(h.m_holder.GetExtraKey(1), reference.m_holder.GetExtraKey(1)) << c.what;
    }
}

// Blocks held back until the text turns up are taken from the stream (its
// buffer's memory traded for memory of the same size) instead of copied.
// Resources fed one after another through one search, with blocks of
// several sizes and the text in a late block, across blocks, or absent, get
// the rows and rank keys of a search that copies every block; the stream
// reads every block into a buffer of the size it began with, and what it
// read last is still there when the search has taken the blocks before.
TEST(RPSearchEnum, HeldBackBlocksAreTakenNotCopied)
{
    class CopiesEveryBlock : public RPSearchEnum
    {
    public:
        void SetBlockBuffer(LockedBuffer*) override {}
    };
    // Reads its blocks into a buffer of a fixed capacity, as a file's
    // stream does, and notes the capacity it finds at each read.
    class FixedBufferStream : public BlockStream
    {
    public:
        FixedBufferStream(std::vector<std::string> blocks, uint32_t capacity)
            : BlockStream(std::move(blocks)), m_capacity(capacity)
        {
        }
        bool Open() override
        {
            m_pBuff->Reserve(m_capacity);
            return BlockStream::Open();
        }
        uint32_t ReadBlock(uint64_t&, int) override
        {
            if (m_next >= m_blocks.size())
                return 0;
            m_seen.push_back(m_pBuff->GetSize());
            const std::string& b = m_blocks[m_next++];
            std::memcpy(m_pBuff->GetData(), b.data(), b.size());
            return uint32_t(b.size());
        }
        uint32_t m_capacity;
        std::vector<uint32_t> m_seen;
    };
    auto filler = [](char c, size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += (i % 7 == 6) ? ' ' : char(c + i % 5);
        return s;
    };
    struct Case
    {
        const char* what;
        uint32_t capacity;
        std::vector<std::string> blocks;
    };
    const std::string a = filler('a', 3000), k = filler('k', 3000), p = filler('p', 1000);
    const Case cases[] = {
        {"third of four", 4096, {a, k, "x needle y " + p, a}},
        {"last of three", 4096, {k, a, p + " needle"}},
        {"across the second and third", 4096, {a, k + " nee", "dle " + p}},
        {"absent", 4096, {a, k, p}},
        {"larger buffer, second", 65536, {k, "needle " + a, k}},
        {"smaller buffer, fourth", 3500, {p, p, a, "needle"}},
        {"first", 4096, {"needle " + a, k, p}},
        {"fifth after a short block", 4096, {a, "q", k, a, "needle " + p}},
    };
    LockedBuffer buffer;
    LockedBuffer referenceBuffer;
    SearchHarness h("needle");
    BasicSearchHarness<CopiesEveryBlock> reference("needle");
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
        {
            FixedBufferStream stream(c.blocks, c.capacity);
            FixedBufferStream referenceStream(c.blocks, c.capacity);
            stream.SetBuffer(&buffer);
            referenceStream.SetBuffer(&referenceBuffer);
            const uint32_t rows = h.m_holder.GetResult();
            const uint32_t record = h.m_tree->AddResource(u"blocks.txt", h.m_root);
            h.m_filter->Process(&h.m_proc, &stream);
            h.m_proc.ResourceDone(record, record, false);
            const uint32_t referenceRecord =
                reference.m_tree->AddResource(u"blocks.txt", reference.m_root);
            reference.m_filter->Process(&reference.m_proc, &referenceStream);
            reference.m_proc.ResourceDone(referenceRecord, referenceRecord, false);
            const bool row = h.m_holder.GetResult() > rows;
            ASSERT_EQ(row, reference.m_holder.GetResult() > rows) << c.what;
            EXPECT_EQ(row, std::string(c.what) != "absent") << c.what;
            // The reference's buffer never changes hands: its sizes are the
            // stream's own.
            EXPECT_EQ(stream.m_seen, referenceStream.m_seen) << c.what;
            EXPECT_EQ(buffer.GetSize(), referenceBuffer.GetSize()) << c.what;
            const std::string& last = c.blocks.back();
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), last.size()),
                      std::string(reinterpret_cast<const char*>(referenceBuffer.GetData()),
                                  last.size()))
                << c.what;
            if (!row)
                continue;
            const uint32_t r = h.m_holder.GetResult() - 1;
            EXPECT_EQ(h.m_holder.GetK(r), reference.m_holder.GetK(r)) << c.what;
            EXPECT_EQ(h.m_holder.GetProb(r), reference.m_holder.GetProb(r)) << c.what;
            EXPECT_EQ(h.m_holder.GetExtraKey(r), reference.m_holder.GetExtraKey(r)) << c.what;
        }
}

// Blocks that cannot hold the text are not lower-cased by the checker but
// counted through the lower-case table. Whatever the code page (Turkish,
// where 'I' folds to a letter the mappers keep apart from 'i', Cyrillic,
// Western), resources of several blocks in upper and mixed case, with the
// text in the first, a middle or the last block, or across two, get the
// rows and rank keys of a search that lower-cases every block until the
// text turns up.
TEST(RPSearchEnum, BlocksLeftUnfoldedCountAsLowerCased)
{
    class FoldsUntilFound : public RPSearchEnum
    {
    public:
        void BeginResource() override
        {
            RPSearchEnum::BeginResource();
            m_seen.clear();
            m_found = false;
        }
        bool ProcessData(BYTE* bytes, uint32_t length) override
        {
            if (!m_found)
            {
                MakeLowerBufferA(reinterpret_cast<char*>(bytes), length);
                m_seen.append(reinterpret_cast<const char*>(bytes), length);
                m_found = m_seen.find(m_query) != std::string::npos;
            }
            return RPSearchEnum::ProcessData(bytes, length);
        }
        std::string m_query;
        std::string m_seen;
        bool m_found = false;
    };
    // In the Turkish page the dotted capital I (0xDD) lower-cases to 'i',
    // which its mapper keeps apart: "F\xddDD" counts as "fidd" only folded.
    const std::string upper =
        "FIDDLY FINDING IN THE MIDDLE OF INDIA, F\xdd" "DD \xdd" "DDL IDLE FIDDLR \xdd\xdd\xc0\xc9\xa8 ";
    const std::string mixed = "Fiddly Finding in the Middle of India, idle fiddlr \xfd\xe0\xe9\xb8 ";
    const std::string text = "fiddle";
    auto times = [](const std::string& s, int n)
    {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    struct Case
    {
        const char* what;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {"last", {times(upper, 5), times(mixed, 5), times(upper, 3) + text}},
        {"middle", {times(upper, 5), times(mixed, 2) + text + times(upper, 2), times(upper, 4)}},
        {"first", {text + times(upper, 4), times(upper, 5), times(mixed, 5)}},
        {"across", {times(upper, 5) + "fid", "dle" + times(mixed, 5), times(upper, 2)}},
        {"upper text", {times(upper, 5), times(mixed, 3) + "FIDDLE" + times(upper, 2)}},
        {"absent", {times(upper, 5), times(mixed, 5)}},
    };
    for (uint32_t page : {1254u, 1252u, 1251u})
    {
        ASSERT_TRUE(SetAnsiCodePage(page));
        std::string query = text;
        MakeLowerBufferA(query.data(), query.size());
        for (const Case& c : cases)
        {
            SearchHarness h(text);
            BasicSearchHarness<FoldsUntilFound> reference(text);
            reference.m_proc.m_query = query;
            const bool row = reference.Feed(u"blocks.txt", c.blocks);
            ASSERT_EQ(h.Feed(u"blocks.txt", c.blocks), row) << page << " " << c.what;
            if (!row)
                continue;
            const uint32_t r = h.m_holder.GetResult() - 1;
            EXPECT_EQ(h.m_holder.GetK(r), reference.m_holder.GetK(r)) << page << " " << c.what;
            EXPECT_EQ(h.m_holder.GetProb(r), reference.m_holder.GetProb(r)) << page << " " << c.what;
            EXPECT_EQ(h.m_holder.GetExtraKey(r), reference.m_holder.GetExtraKey(r))
                << page << " " << c.what;
        }
    }
    SetAnsiCodePage(1252);
}
