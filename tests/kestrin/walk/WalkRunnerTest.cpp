// The walk runner: who keeps the processor, what it sets up on the spider,
// the paths no spider takes, the file criteria, the stop, and the earlier
// result that the result-list spider walks.
#include "tests/kestrin/RecordingProcessor.h"

#include "kestrin/filters/FilterNone.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFileList.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/SearchInResults.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records the walk's outer calls, and its own end, into a journal that
// outlives it.
class JournalProcessor : public RecordingProcessor
{
public:
    explicit JournalProcessor(std::vector<std::string>& journal) : m_journal(journal) {}
    // This entry shows when the processor was destroyed, and so whether a walk had taken it over.
    ~JournalProcessor() override { m_journal.push_back("deleted"); }
    void BeginWalk(uint32_t sizeHint) override
    {
        m_journal.push_back("BeginWalk " + std::to_string(sizeHint));
    }
    void EndWalk() override { m_journal.push_back("EndWalk"); }
    // Records first, so the item that triggers the stop is still counted. Returning true leaves
    // the stop request as the only thing that can end the walk.
    bool ResourceDone(uint32_t first, uint32_t last, bool before) override
    {
        RecordingProcessor::ResourceDone(first, last, before);
        if (m_pStopAfterFirst)
            m_pStopAfterFirst->RequestStop();
        return true;
    }

    // Null lets the walk run to its end.
    IStopEnum* m_pStopAfterFirst = nullptr;

private:
    std::vector<std::string>& m_journal;
};

class WalkRun : public ::testing::Test
{
protected:
    // Builds a real folder on disk. With docs itself it makes five records, and two of its three
    // files match "*.txt" and contain "needle", so a selection always leaves b.log out.
    void SetUp() override
    {
        m_runner.m_registry.RegisterFactory(u"*?folder", &m_folders);
        m_runner.m_registry.RegisterFactory(u"*?file", &m_files);
        m_runner.m_registry.RegisterFactory(u"*?file_list",
                                            &ResourceEnumFileListFactory::GetInstance());
        m_runner.m_filters.RegisterExtension(u"*", GetFilterBits());
        m_tmp.Folder("docs/sub");
        m_tmp.File("docs/a.txt", "alpha needle");
        m_tmp.File("docs/b.log", "beta");
        m_tmp.File("docs/sub/c.txt", "gamma needle");
    }

    WString Docs() const { return Utf8ToWide(m_tmp.Path("docs")); }

    // The files a processor was handed (each once, as a new resource),
    // relative to docs/, sorted.
    std::vector<std::string> Files(const RecordingProcessor& p) const
    {
        // Relies on Paths() and m_done running in parallel, index by index. Folders, items
        // recorded before and paths outside docs/ are dropped, so ".../docs/sub/c.txt" becomes
        // "sub/c.txt" and a file under more/ disappears.
        std::vector<std::string> files;
        const std::string root = m_tmp.Path("docs") + "/";
        const std::vector<WString> paths = p.Paths();
        for (size_t i = 0; i < p.m_done.size(); ++i)
        {
            const std::string path = WideToUtf8(paths[i]);
            if (!p.m_done[i].recordedBefore &&
                !(p.m_done[i].attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                path.compare(0, root.size(), root) == 0)
                files.push_back(path.substr(root.size()));
        }
        // The file system may list a folder in any order; sorting makes the result comparable.
        std::sort(files.begin(), files.end());
        return files;
    }

    TempTree m_tmp;
    // The two factories are declared before the runner and so destroyed after it, because its
    // registry keeps their addresses.
    ResourceEnumFolderFactory m_folders;
    ResourceEnumFileFactory m_files;
    WalkRunner m_runner;
    std::vector<std::string> m_journal;
};
} // namespace

TEST_F(WalkRun, ABorrowedProcessorStaysTheCallers)
{
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    JournalProcessor processor(m_journal);
    EXPECT_TRUE(m_runner.Walk({Docs()}, processor, tree.get(), 7));
    // The 7 arrives as the size hint, and there is no "deleted" entry because the processor is
    // still alive.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"BeginWalk 7", "EndWalk"}));
    // The processor still points at the tree after the walk, so the tree is declared first and
    // outlives it.
    EXPECT_EQ(processor.GetIndex2File(), tree.get());
    EXPECT_EQ(Files(processor), (std::vector<std::string>{"a.txt", "b.log", "sub/c.txt"}));
}

TEST_F(WalkRun, AHandedOverProcessorGoesWithTheWalk)
{
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    auto processor = std::make_unique<JournalProcessor>(m_journal);
    EXPECT_TRUE(m_runner.Walk({Docs()}, std::move(processor), tree.get(), 3));
    // "deleted" is already in the journal when Walk has returned, and it comes after EndWalk.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"BeginWalk 3", "EndWalk", "deleted"}));
    EXPECT_EQ(tree->GetSize(), 5u) << "docs, a.txt, b.log, sub, sub/c.txt";
}

TEST_F(WalkRun, PathsNoSpiderTakesAreRefusedBeforeTheWalk)
{
    // No path at all, and a path that no registered spider factory accepts.
    const std::vector<std::vector<WString>> cases = {{}, {u"ftp://127.0.0.1/x"}};
    for (const auto& paths : cases)
    {
        JournalProcessor borrowed(m_journal);
        EXPECT_FALSE(m_runner.Walk(paths, borrowed, nullptr));
        EXPECT_FALSE(m_runner.Walk(paths, std::make_unique<JournalProcessor>(m_journal), nullptr));
    }
    // Only the handed-over processors went, unwalked; the borrowed ones stay.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"deleted", "deleted", "deleted", "deleted"}));
}

TEST_F(WalkRun, FileCriteriaSelectTheFiles)
{
    CFileFilterInfo criteria;
    // The mask selects files only; sub does not match it and is still entered, or sub/c.txt would
    // be missing.
    criteria.m_strMask = u"*.txt";
    m_runner.SetFileCriteria(criteria);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor processor;
    EXPECT_TRUE(m_runner.Walk({Docs()}, processor, tree.get()));
    EXPECT_EQ(Files(processor), (std::vector<std::string>{"a.txt", "sub/c.txt"}));

    // Default criteria lift the earlier selection, which would otherwise stay in force for the
    // next walk.
    m_runner.SetFileCriteria(CFileFilterInfo());
    RecordingProcessor all;
    // The same tree is used again. Files skips items recorded before, so finding all three shows
    // that a second walk reports its files as new.
    EXPECT_TRUE(m_runner.Walk({Docs()}, all, tree.get()));
    EXPECT_EQ(Files(all), (std::vector<std::string>{"a.txt", "b.log", "sub/c.txt"}));
}

TEST_F(WalkRun, AStopEndsTheWalkAsFailed)
{
    StopFlag other;
    struct Case
    {
        const char* what;
        IStopEnum* given; // null: the runner's own flag
    };
    // Each flag serves one case only, so a request left over from the first cannot end the second.
    for (const Case c : {Case{"own flag", nullptr}, Case{"given interface", &other}})
    {
        SCOPED_TRACE(c.what);
        // Null makes the runner fall back on its own m_stop.
        m_runner.SetStopEnum(c.given);
        IStopEnum* stop = m_runner.GetStopEnum();
        EXPECT_EQ(stop, c.given ? c.given : &m_runner.m_stop);
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        JournalProcessor processor(m_journal);
        processor.m_pStopAfterFirst = stop;
        EXPECT_FALSE(m_runner.Walk({Docs(), Docs()}, processor, tree.get()));
        // At most one, not exactly one: the first item reported may be the folder sub, which Files
        // leaves out.
        EXPECT_LE(Files(processor).size(), 1u) << "no item after the stop";
        // A start path's record has no parent. Record 0 is the first docs, so another cUIMax would
        // mean that the second one had been entered.
        for (uint32_t r = 1; r < tree->GetSize(); ++r)
            EXPECT_NE(tree->GetParent(r), cUIMax) << "the second start path is not begun";
    }
}

TEST_F(WalkRun, TheResultsSpiderWalksTheEarlierResult)
{
    // An earlier search for "needle" over docs/.
    ResultStructure earlier;
    {
        RPSearchEnum search;
        search.SetQuery("needle", false, false, 0);
        Index2FileBase* tree = CreateIndex2File(1);
        // The earlier result needs this tree after the search is over, so the tree is handed to it
        // and not deleted here.
        earlier.AddIndex2File(tree);
        search.SetResultHolder(&earlier);
        search.SetFlushPosition(earlier.GetResult());
        ASSERT_TRUE(m_runner.Walk({Docs()}, search, tree));
        // Must come after the walk and before the count is read and the search goes out of scope.
        search.FlushResults();
        ASSERT_EQ(earlier.GetResult(), 3u);
    }
    // Added only now, after the earlier search has run with the runner's usual spiders.
    m_runner.m_spiders.AddFactory(new SearchInResultsFactory, true);
    m_runner.m_pEarlierResult = &earlier;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor processor;
    // The start path is a fixed marker that leads to the results spider, not a folder on disk.
    EXPECT_TRUE(m_runner.Walk({SearchInResultsFactory::kStartPath}, processor, tree.get()));
    std::vector<std::string> texts;
    for (const auto& d : processor.m_done)
        if (!d.data.empty())
            texts.push_back(d.data);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"alpha needle", "gamma needle"}));
}

TEST_F(WalkRun, PartsOfOneWalkShareTheProcessorAndTheCount)
{
    m_tmp.Folder("more");
    m_tmp.File("more/d.txt", "delta");
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    JournalProcessor processor(m_journal);
    // RunPart makes neither the BeginWalk nor the EndWalk call, so the caller puts them around all
    // parts.
    processor.BeginWalk(0);
    std::unique_ptr<SpiderProcessor> docs = m_runner.CreateSpider({Docs()});
    ASSERT_TRUE(docs);
    EXPECT_TRUE(m_runner.RunPart(*docs, &processor, tree.get()));
    EXPECT_EQ(m_runner.m_nProcessNum, 5u) << "docs, a.txt, b.log, sub, sub/c.txt";
    std::unique_ptr<SpiderProcessor> more = m_runner.CreateSpider({Utf8ToWide(m_tmp.Path("more"))});
    ASSERT_TRUE(more);
    EXPECT_TRUE(m_runner.RunPart(*more, &processor, tree.get()));
    processor.EndWalk();
    // The caller begins and ends the processor once; the second part counts
    // on from the first.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"BeginWalk 0", "EndWalk"}));
    // The 5 from docs, plus more and more/d.txt.
    EXPECT_EQ(m_runner.m_nProcessNum, 7u);
    EXPECT_EQ(tree->GetSize(), 7u);
    // d.txt was walked too but lies outside docs/, so Files does not list it.
    EXPECT_EQ(Files(processor), (std::vector<std::string>{"a.txt", "b.log", "sub/c.txt"}));

    // Without a processor the items are recorded only.
    std::unique_ptr<Index2FileBase> bare(CreateIndex2File(1));
    // The count runs on from part to part, so a new walk has to start it at 0.
    m_runner.m_nProcessNum = 0;
    std::unique_ptr<SpiderProcessor> again = m_runner.CreateSpider({Docs()});
    EXPECT_TRUE(m_runner.RunPart(*again, nullptr, bare.get()));
    EXPECT_EQ(bare->GetSize(), 5u);
    // With no start path there is no spider, and the returned pointer is empty.
    EXPECT_FALSE(m_runner.CreateSpider({}));
}
