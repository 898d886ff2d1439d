/*
 * Walks a made-up tree with SpiderProcessor and checks visiting order, depth limits, stopping,
 * filtering and the lifetime of enumerators. The fixture connects a spider to a registry, filters,
 * a stop flag and an index tree, and a recording processor notes what the spider reports. The
 * enumerators come from a factory that points at the fixture's root node, so a test changes the
 * tree by assigning that node. FakeEnum::s_alive is shared by all enumerators, so tests that check
 * it set it to 0 before the run and expect 0 afterwards.
 */
#include "tests/kestrin/FakeTree.h"
#include "tests/kestrin/RecordingProcessor.h"

#include "base/OperationProgress.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
FakeNode SampleTree()
{
    return Folder(u"root", {
                               Folder(u"a", {File(u"a1.txt", "A1"),
                                             Folder(u"aa", {File(u"aa1.txt", "AA1")})}),
                               File(u"b.txt", "B"),
                               Folder(u"c", {File(u"c1.txt", "C1")}),
                           });
}

// A processor that asks for a stop once it has seen N resources.
class StoppingProcessor : public RecordingProcessor
{
public:
    StoppingProcessor(IStopEnum* stop, size_t after) : m_stop(stop), m_after(after) {}
    // The base call comes first, so the item being reported is already counted when the size is
    // compared. Returning true leaves the stop flag as the only reason for the walk to end.
    bool ResourceDone(uint32_t first, uint32_t last, bool before) override
    {
        RecordingProcessor::ResourceDone(first, last, before);
        if (m_done.size() == m_after)
            m_stop->RequestStop();
        return true;
    }

private:
    IStopEnum* m_stop;
    size_t m_after;
};

class SpiderWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The start path must be a real folder: Run asks the file system.
        m_start = std::filesystem::path(::testing::TempDir()) / "spider_walk";
        std::filesystem::create_directories(m_start);
        // The trailing slash is part of the start path; Relative cuts it off again.
        m_startText = Utf8ToWide(m_start.string() + "/");
        m_registry.RegisterFactory(u"*?folder", &m_factory);
        m_filters.RegisterExtension(u"*", GetFilterBits());
    }

    // The spider takes over the processor, so a test's raw pointer to it is good only while the
    // spider lives. Filters, registry, stop flag and tree stay with the fixture. A test that wants
    // a fresh m_tree must reset it before this call, because the spider is given the plain
    // pointer.
    std::unique_ptr<SpiderProcessor> MakeSpider(IResourceProcessor* processor)
    {
        auto spider = std::make_unique<SpiderProcessor>(nullptr);
        spider->AdoptProcessor(std::unique_ptr<IResourceProcessor>(processor));
        spider->m_pFiltersManager = &m_filters;
        spider->m_pResourceEnumAbstractFactory = &m_registry;
        spider->m_pStopEnum = &m_stop;
        spider->SetIndex2File(m_tree.get());
        spider->SetStartPaths({m_startText});
        return spider;
    }

    // Paths relative to the start folder.
    std::vector<std::string> Relative(const RecordingProcessor& p)
    {
        std::vector<std::string> out;
        // Without the slash, so that the start folder's own path would match as well.
        const WString root = m_startText.substr(0, m_startText.size() - 1);
        for (const WString& path : p.Paths())
        {
            EXPECT_EQ(path.compare(0, root.size(), root), 0);
            // Skips the root and the slash after it, so root + "/a/aa" gives "a/aa". The min keeps
            // substr from throwing when the path is the root itself, which gives an empty string.
            WString rest = path.substr(std::min(path.size(), root.size() + 1));
            // Narrows character by character, which is enough for the ASCII names used here.
            out.emplace_back(rest.begin(), rest.end());
        }
        return out;
    }

    FakeNode m_root = SampleTree();
    // Holds the address of m_root, so a tree assigned to m_root later, even after MakeSpider, is
    // the one that gets walked.
    FakeEnumFactory m_factory{&m_root};
    ResourceEnumAbstractFactory m_registry;
    FiltersManager m_filters;
    StopFlag m_stop;
    std::unique_ptr<Index2FileBase> m_tree{CreateIndex2File(1)};
    std::filesystem::path m_start;
    WString m_startText;
};
} // namespace

TEST_F(SpiderWalk, OrderAndDepth)
{
    struct Case
    {
        const char* what;
        bool iterative;
        int32_t order;
        int32_t depth;
        bool result;
        std::vector<std::string> paths;
    };
    // The iterative walk reports a whole folder before opening any of its subfolders. Order 0 then
    // opens the last one found, so c comes before a; order 1 opens the first one found. The
    // recursive walk enters a folder as soon as it has reported it. Depth -1 sets no limit, 1
    // stops at the start folder's own items, and 0 fails without reporting anything.
    const Case cases[] = {
        {"depth-first",
         true,
         0,
         -1,
         true,
         {"a", "b.txt", "c", "c/c1.txt", "a/a1.txt", "a/aa", "a/aa/aa1.txt"}},
        {"breadth-first",
         true,
         1,
         -1,
         true,
         {"a", "b.txt", "c", "a/a1.txt", "a/aa", "c/c1.txt", "a/aa/aa1.txt"}},
        {"recursive",
         false,
         0,
         -1,
         true,
         {"a", "a/a1.txt", "a/aa", "a/aa/aa1.txt", "b.txt", "c", "c/c1.txt"}},
        {"depth 1", true, 0, 1, true, {"a", "b.txt", "c"}},
        {"depth 2", true, 0, 2, true, {"a", "b.txt", "c", "c/c1.txt", "a/a1.txt", "a/aa"}},
        {"depth 2 breadth-first",
         true,
         1,
         2,
         true,
         {"a", "b.txt", "c", "a/a1.txt", "a/aa", "c/c1.txt"}},
        {"depth 2 recursive",
         false,
         0,
         2,
         true,
         {"a", "a/a1.txt", "a/aa", "b.txt", "c", "c/c1.txt"}},
        {"depth 0", true, 0, 0, false, {}},
        {"depth 0 recursive", false, 0, 0, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new tree for each case, or the size compared with GetProcessNum below would include
        // the records of earlier cases.
        m_tree.reset(CreateIndex2File(1));
        RecordingProcessor* p = new RecordingProcessor;
        auto spider = MakeSpider(p);
        spider->m_bIterative = c.iterative;
        spider->m_nWalkOrder = c.order;
        FakeEnum::s_alive = 0;
        EXPECT_EQ(spider->Run(c.depth), c.result);
        EXPECT_EQ(Relative(*p), c.paths);
        EXPECT_EQ(FakeEnum::s_alive, 0) << "every enumerator is deleted";
        // Both numbers include the start folder: 8 for a full walk, although the processor is
        // handed 7 items.
        EXPECT_EQ(spider->GetProcessNum(), m_tree->GetSize());
    }
}

TEST_F(SpiderWalk, ContainerThenContentCallOrder)
{
    auto* p = new RecordingProcessor;
    auto spider = MakeSpider(p);
    // An empty folder and one file are enough to show both call sequences once.
    m_root = Folder(u"root", {Folder(u"d", {}), File(u"f.txt", "xyz")});
    ASSERT_TRUE(spider->Run(-1));
    const std::vector<std::string> expected = {// the folder: find data only, then detached
                                               "Begin", "Stream", "End", "Done", "Detach",
                                               // the file: detached first, then the filter loop
                                               "Detach", "Begin", "Size", "Stream", "Data", "End",
                                               "Done"};
    EXPECT_EQ(p->m_calls, expected);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(p->m_done.size(), 2u);
    EXPECT_EQ(p->m_done[0].attributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(p->m_done[0].recordedBefore);
    EXPECT_EQ(p->m_done[1].data, "xyz");
    EXPECT_FALSE(p->m_done[1].recordedBefore);
}

TEST_F(SpiderWalk, StopAfterNItemsEndsTheWalk)
{
    // All three values are below the seven items of the tree, so the stop always falls inside the
    // first start path.
    for (size_t n : {1u, 3u, 5u})
    {
        SCOPED_TRACE(n);
        // The flag is still set from the round before and would end this walk too early.
        m_stop.Reset();
        m_tree.reset(CreateIndex2File(1));
        auto* p = new StoppingProcessor(&m_stop, n);
        auto spider = MakeSpider(p);
        // The same folder twice, so that there is a second start path left to skip.
        spider->SetStartPaths({m_startText, m_startText});
        FakeEnum::s_alive = 0;
        EXPECT_FALSE(spider->Run(-1));
        EXPECT_EQ(p->m_done.size(), n) << "no item after the stop";
        EXPECT_EQ(FakeEnum::s_alive, 0) << "pending enumerators are deleted";
        // Only the first start path was begun.
        EXPECT_EQ(m_tree->GetParent(0), cUIMax);
        for (uint32_t r = 1; r < m_tree->GetSize(); ++r)
            EXPECT_NE(m_tree->GetParent(r), cUIMax);
    }
}

TEST_F(SpiderWalk, RejectedContainerIsRecordedButNotProcessed)
{
    // Judges the name alone: c/x.txt passes although its folder's name has the letter, while
    // c/cx.txt and c.txt do not.
    RejectLetterFilter filter(u'c');
    m_root = Folder(u"root", {Folder(u"c", {File(u"x.txt", "X"), File(u"cx.txt", "CX")}),
                              File(u"c.txt", "C"), File(u"d.txt", "D")});
    auto* p = new RecordingProcessor;
    auto spider = MakeSpider(p);
    // The spider and the enumerator factory each have their own filter pointer, and both are set.
    spider->m_pFileFilter = &filter;
    m_factory.m_pFileFilter = &filter;
    ASSERT_TRUE(spider->Run(-1));
    EXPECT_EQ(Relative(*p), (std::vector<std::string>{"d.txt", "c/x.txt"}));
    // root, c, d.txt, c/x.txt: the folder is in the tree.
    EXPECT_EQ(m_tree->GetSize(), 4u);
    // The rejected folder still gets record 1, between the root and d.txt, and its content is
    // still walked.
    EXPECT_EQ(m_tree->GetResourceNameText(1), u"c");
}

TEST_F(SpiderWalk, WithoutTreeOrRegistry)
{
    auto* p = new RecordingProcessor;
    auto spider = MakeSpider(p);
    // Takes back the tree that MakeSpider has set.
    spider->SetIndex2File(nullptr);
    ASSERT_TRUE(spider->Run(-1));
    // Seven and not eight, since the start folder itself is not handed to the processor. With no
    // tree there is no record number to report, hence cUIMax below.
    EXPECT_EQ(p->m_done.size(), 7u);
    for (const auto& d : p->m_done)
        EXPECT_EQ(d.record, cUIMax);

    auto* q = new RecordingProcessor;
    auto orphan = MakeSpider(q);
    // Without a registry there is nothing to list the start folder with, so the walk fails before
    // the first item.
    orphan->m_pResourceEnumAbstractFactory = nullptr;
    EXPECT_FALSE(orphan->Run(-1));
    EXPECT_TRUE(q->m_done.empty());
}

namespace
{
// Notes the most enumerators alive while the walk reports its items.
class AliveWatcher : public RecordingProcessor
{
public:
    // Samples the counter during the report, while the enumerator in use is still alive.
    bool ResourceDone(uint32_t first, uint32_t last, bool before) override
    {
        peak = std::max(peak, FakeEnum::s_alive);
        return RecordingProcessor::ResourceDone(first, last, before);
    }
    int peak = 0;
};
} // namespace

TEST_F(SpiderWalk, AWideFolderListedOneLevelDeepKeepsNoEnumeratorWaiting)
{
    std::vector<FakeNode> children;
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i)
    {
        const std::string name = "sub" + std::to_string(i);
        // Every child is a folder with content, so a walk that kept an enumerator for each would
        // reach about 500. The files inside lie at depth 2 and must not show up.
        children.push_back(Folder(WString(name.begin(), name.end()), {File(u"x.txt", "X")}));
        expected.push_back(name);
    }
    m_root = Folder(u"root", std::move(children));
    for (const bool iterative : {true, false})
        for (const int32_t order : {0, 1})
        {
            SCOPED_TRACE(std::string(iterative ? "iterative" : "recursive") + " order " +
                         std::to_string(order));
            m_tree.reset(CreateIndex2File(1));
            auto* p = new AliveWatcher;
            auto spider = MakeSpider(p);
            spider->m_bIterative = iterative;
            spider->m_nWalkOrder = order;
            FakeEnum::s_alive = 0;
            EXPECT_TRUE(spider->Run(1));
            // One list serves all four combinations: at depth 1 no subfolder is entered, so the
            // walking order makes no difference.
            EXPECT_EQ(Relative(*p), expected);
            // The root and the item being reported, never the folder's rest.
            EXPECT_LE(p->peak, 3);
            EXPECT_EQ(FakeEnum::s_alive, 0);
            // Both are 501 here, the root and its 500 folders.
            EXPECT_EQ(spider->GetProcessNum(), m_tree->GetSize());
        }
}
