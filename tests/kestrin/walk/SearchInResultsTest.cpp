// The search inside an earlier result: its spider factory, the walk over a
// result's rows (whatever search made them), and the walk over start paths
// when no result is given.
#include "kestrin/walk/SearchInResults.h"

#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/RecordingProcessor.h"

#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/SSearch_N.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Names = std::set<std::string>;

// The rows' file names (a row of a search in results is named by its path).
Names FileNames(ResultStructure& result)
{
    Names names;
    for (uint32_t r = 1; r < result.GetResult(); ++r)
    {
        const std::string name = WideToUtf8(result.GetResourceName(r));
        names.insert(name.substr(name.rfind('/') + 1));
    }
    return names;
}
} // namespace

TEST(SearchInResults, FactoryTakesOnlyItsStartPath)
{
    SpiderProcessorAbstractFactory configured;
    configured.AddFactory(new SpiderProcessorFactory, true);
    configured.AddFactory(new SearchInResultsFactory, true);
    SpiderProcessorAbstractFactory job;
    job.CloneFrom(configured);
    struct Case
    {
        std::u16string path;
        bool inResults;
    };
    const Case cases[] = {
        {u"SearchResults", true},   {u"SEARCHRESULTS", true}, {u"/home/SearchResults", false},
        {u"SearchResults2", false}, {u"/tmp", false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<SpiderProcessor> spider(job.CreateSpiderProcessor(c.path, nullptr));
        ASSERT_TRUE(spider);
        EXPECT_EQ(dynamic_cast<SearchInResults*>(spider.get()) != nullptr, c.inResults)
            << WideToUtf8(c.path);
    }
}

// A search inside the rows of an earlier result, made by the search without
// an index and by the index search alike: only files of that result are
// read again, and one deleted since is passed over.
TEST(SearchInResults, NarrowsAnEarlierResult)
{
    TempTree tmp;
    tmp.Folder("docs/sub");
    tmp.File("docs/both.txt", "alpha and beta");
    tmp.File("docs/sub/alpha.txt", "only alpha");
    tmp.File("docs/beta.txt", "only beta");
    tmp.File("docs/gone.txt", "alpha beta, deleted later");
    DiskEngine engine;

    ResultStructure scanned;
    SpiderProcessor walk(nullptr);
    walk.SetStartPaths({Utf8ToWide(tmp.Path("docs"))});
    engine.Scan(scanned, "alpha", walk);
    EXPECT_EQ(FileNames(scanned), (Names{"both.txt", "alpha.txt", "gone.txt"}));

    const std::string index = engine.BuildIndex(tmp, "docs", "docs.idx", 4);
    ResultStructure indexed;
    SSearch_N search(0, WString(), false);
    search.SetIndexFiles({Utf8ToWide(index)});
    search.SetResultHolder(&indexed);
    search.MountIndexes();
    search.Search("alpha");
    EXPECT_EQ(FileNames(indexed), (Names{"both.txt", "alpha.txt", "gone.txt"}));

    ::unlink(tmp.Path("docs/gone.txt").c_str());
    for (ResultStructure* earlier : {&scanned, &indexed})
    {
        ResultStructure narrowed;
        SearchInResults spider(nullptr);
        spider.SetResultStructure(earlier);
        engine.Scan(narrowed, "beta", spider);
        EXPECT_EQ(FileNames(narrowed), Names{"both.txt"});
        // Each row names its file by its whole path.
        WString path;
        narrowed.GetResourcePath(path, 1);
        EXPECT_EQ(WideToUtf8(path), tmp.Path("docs/both.txt"));
    }
}

// Without a result the start paths are walked as a list: a name ending in
// ':' is the file itself, a missing one is passed over.
TEST(SearchInResults, WalksStartPathsWithoutAResult)
{
    TempTree tmp;
    tmp.File("a.txt", "A");
    tmp.File("b.txt", "B");
    DiskEngine engine;
    RecordingProcessor processor;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    SearchInResults spider(nullptr);
    ResultStructure ignored;
    spider.SetResultStructure(&ignored);
    ASSERT_TRUE(spider.SetStartPaths({Utf8ToWide(tmp.Path("a.txt")), Utf8ToWide(tmp.Path("b.txt:")),
                                      Utf8ToWide(tmp.Path("missing.txt"))}));
    EXPECT_EQ(spider.GetResultStructure(), nullptr);
    engine.Walk(spider, processor, tree.get());
    Names texts;
    for (const auto& d : processor.m_done)
        if (d.recordedBefore)
            texts.insert(d.data);
    EXPECT_EQ(texts, (Names{"A", "B"}));

    AssertCatcher asserts;
    SearchInResults empty(nullptr);
    engine.Walk(empty, processor, tree.get());
    EXPECT_TRUE(asserts.Saw("0 != m_vecFolderNames.size()"));
}
