// The search inside an earlier result: its spider factory, the walk over a
// result's rows (whatever search made them), and the walk over start paths
// when no result is given.
#include "kestrin/SearchInResults.h"

#include "AssertCatcher.h"
#include "RecordingProcessor.h"

#include "base/OperationProgress.h"
#include "kestrin/FilterNone.h"
#include "kestrin/FiltersManager.h"
#include "kestrin/Index2File.h"
#include "kestrin/RPSearchEnum.h"
#include "kestrin/ResourceEnumAbstractFactory.h"
#include "kestrin/ResourceEnumFile.h"
#include "kestrin/ResourceEnumFolder.h"
#include "kestrin/ResultStructure.h"
#include "kestrin/SIndexB_O.h"
#include "kestrin/SSearch_N.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Names = std::set<std::string>;

class Engine
{
public:
    Engine()
    {
        m_registry.RegisterFactory(u"*?folder", &m_folders);
        m_registry.RegisterFactory(u"*?file", &m_files);
        m_filters.RegisterExtension(u"*", GetFilterBits());
    }

    // Runs the spider with the processor into the tree.
    void Run(SpiderProcessor& spider, IResourceProcessor& processor, Index2FileBase* tree,
             uint32_t sizeHint = 0)
    {
        spider.m_pProcessor = &processor;
        spider.m_pFiltersManager = &m_filters;
        spider.m_pResourceEnumAbstractFactory = &m_registry;
        spider.m_pStopEnum = &m_stop;
        spider.SetIndex2File(tree);
        processor.BeginWalk(sizeHint);
        EXPECT_TRUE(spider.Run(-1));
        processor.EndWalk();
        spider.m_pProcessor = nullptr;
    }

    // The search without an index for text, over a folder or, with
    // earlier set, over that result's rows.
    void Scan(ResultStructure& into, const std::string& text, const std::string& folder,
              ResultStructure* earlier)
    {
        RPSearchEnum search;
        search.SetQuery(text, false, false, 0);
        Index2FileBase* tree = CreateIndex2File(1);
        into.AddIndex2File(tree);
        search.SetResultHolder(&into);
        search.SetFlushPosition(into.GetResult());
        if (earlier)
        {
            SearchInResults spider(nullptr);
            spider.SetResultStructure(earlier);
            Run(spider, search, tree);
        }
        else
        {
            SpiderProcessor spider(nullptr);
            spider.SetStartPaths({Utf8ToWide(folder)});
            Run(spider, search, tree);
        }
        search.FlushResults();
    }

    ResourceEnumFolderFactory m_folders;
    ResourceEnumFileFactory m_files;
    ResourceEnumAbstractFactory m_registry;
    FiltersManager m_filters;
    StopFlag m_stop;
};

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
        {u"SearchResults", true},
        {u"/home/SearchResults", false},
        {u"SearchResults2", false},
        {u"/tmp", false},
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
    Engine engine;

    ResultStructure scanned;
    engine.Scan(scanned, "alpha", tmp.Path("docs"), nullptr);
    EXPECT_EQ(FileNames(scanned), (Names{"both.txt", "alpha.txt", "gone.txt"}));

    SIndexB_O writer;
    writer.Init(4, 222163, 0, 10000000, 2, 0, 0, u"Index.tmp", u"TestAddSymbolOpt",
                u"Index.tmp.II", u"InfoSymbol", Utf8ToWide(tmp.Path("work")));
    writer.SetIndexFileName(u"docs.idx");
    ASSERT_TRUE(writer.SetIndexPath(Utf8ToWide(tmp.Path("idx"))));
    std::unique_ptr<Index2FileBase> indexTree(CreateIndex2File(1));
    SpiderProcessor walker(nullptr);
    walker.SetStartPaths({Utf8ToWide(tmp.Path("docs"))});
    engine.Run(walker, writer, indexTree.get(), 1000619);
    ASSERT_TRUE(writer.Succeeded());
    ResultStructure indexed;
    SSearch_N search(0, WString(), false);
    search.SetIndexFiles({Utf8ToWide(tmp.Path("idx/docs.idx"))});
    search.SetResultHolder(&indexed);
    search.MountIndexes();
    search.Search("alpha");
    EXPECT_EQ(FileNames(indexed), (Names{"both.txt", "alpha.txt", "gone.txt"}));

    ::unlink(tmp.Path("docs/gone.txt").c_str());
    for (ResultStructure* earlier : {&scanned, &indexed})
    {
        ResultStructure narrowed;
        engine.Scan(narrowed, "beta", "", earlier);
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
    Engine engine;
    RecordingProcessor processor;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    SearchInResults spider(nullptr);
    ResultStructure ignored;
    spider.SetResultStructure(&ignored);
    ASSERT_TRUE(spider.SetStartPaths({Utf8ToWide(tmp.Path("a.txt")),
                                      Utf8ToWide(tmp.Path("b.txt:")),
                                      Utf8ToWide(tmp.Path("missing.txt"))}));
    EXPECT_EQ(spider.GetResultStructure(), nullptr);
    engine.Run(spider, processor, tree.get());
    spider.m_pProcessor = nullptr;
    Names texts;
    for (const auto& d : processor.m_done)
        if (d.recordedBefore)
            texts.insert(d.data);
    EXPECT_EQ(texts, (Names{"A", "B"}));

    AssertCatcher asserts;
    SearchInResults empty(nullptr);
    engine.Run(empty, processor, tree.get());
    EXPECT_TRUE(asserts.Saw("0 != m_vecFolderNames.size()"));
}
