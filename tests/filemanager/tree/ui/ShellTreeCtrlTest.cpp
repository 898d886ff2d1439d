// The folder tree control driven as a user drives it, over folders the tests
// make: expanding by click and by keys, listings that stall, names that are
// not text, links, folders that go away, and a real SMB server.
#include "filemanager/tree/ui/ShellTreeCtrl.h"
#include "tests/filemanager/tree/BlockingLister.h"
#include "tests/filemanager/tree/ui/TreeRows.h"

#include "base/LogManager.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/SmbServer.h"
#include "tests/support/TempTree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

// libsmbclient keeps one allocation of its own (made through talloc when it
// first starts) until the process ends; it is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libtalloc.so\n";
}

namespace
{
// A tree whose top level is the test's folder (as home), "/" and "Network".
std::unique_ptr<CShellTreeCtrl> MakeTree(const TempTree& tree,
                                         std::shared_ptr<ITreeLister> lister = nullptr)
{
    auto ctrl = std::make_unique<CShellTreeCtrl>(
        nullptr, std::move(lister),
        std::make_unique<FolderTree>(tree.Root(), std::vector<MountEntry>{}));
    ctrl->resize(400, 500);
    ctrl->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(ctrl.get()));
    return ctrl;
}

bool Listed(CShellTreeCtrl& ctrl, const QModelIndex& index)
{
    return WaitFor([&] { return ctrl.NodeOf(index)->fill == TreeFillState::Listed; });
}

struct RecordingLog : ILogPublisher
{
    void Publish(const WString& line, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    bool Has(const WString& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const WString& line : lines)
            if (line.find(part) != WString::npos)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<WString> lines;
};
} // namespace

TEST(ShellTreeCtrlTest, ExpandByClickAndByKeysListsOneLevel)
{
    TempTree tree;
    tree.Folder("t/a");
    tree.Folder("t/b/x/y");
    tree.Folder("t/.dot");
    tree.File("t/f.txt");
    auto ctrl = MakeTree(tree);
    EXPECT_EQ(Rows(*ctrl, {}),
              (QStringList{QString::fromStdString(tree.Root()), "/", "Network"}));

    // A click on the expander of the first top-level item.
    const QModelIndex home = ctrl->model()->index(0, 0);
    const QRect r = ctrl->visualRect(home);
    QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() - ctrl->indentation() / 2, r.center().y()));
    ASSERT_TRUE(ctrl->isExpanded(home));
    ASSERT_TRUE(Listed(*ctrl, home));
    EXPECT_EQ(Rows(*ctrl, home), QStringList{"t"});

    // Right on the focused item expands it; files stay out, dot names in.
    const QModelIndex t = Child(*ctrl, home, "t");
    ctrl->setFocus();
    ctrl->setCurrentIndex(t);
    QTest::keyClick(ctrl.get(), Qt::Key_Right);
    ASSERT_TRUE(Listed(*ctrl, t));
    EXPECT_EQ(Rows(*ctrl, t), (QStringList{".dot", "a", "b"}));
    // Grandchildren are never listed ahead.
    const QModelIndex b = Child(*ctrl, t, "b");
    EXPECT_EQ(ctrl->NodeOf(b)->fill, TreeFillState::NotListed);
    EXPECT_TRUE(ctrl->model()->hasChildren(b));
    // An empty folder loses its expander once listed.
    const QModelIndex a = Child(*ctrl, t, "a");
    ctrl->expand(a);
    ASSERT_TRUE(Listed(*ctrl, a));
    EXPECT_FALSE(ctrl->model()->hasChildren(a));
    // Left folds it again.
    ctrl->setCurrentIndex(t);
    QTest::keyClick(ctrl.get(), Qt::Key_Left);
    EXPECT_FALSE(ctrl->isExpanded(t));

    // Collapse All leaves only the top level open to the eye.
    ctrl->expand(t);
    ctrl->expand(b);
    ASSERT_TRUE(Listed(*ctrl, b));
    ctrl->CollapseAll(nullptr);
    for (int i = 0; i < ctrl->model()->rowCount({}); ++i)
        EXPECT_FALSE(ctrl->isExpanded(ctrl->model()->index(i, 0))) << i;
    EXPECT_FALSE(ctrl->isExpanded(t));
    EXPECT_FALSE(ctrl->isExpanded(b));
}

TEST(ShellTreeCtrlTest, TunnelMakesTheChainAndComparesPathsExactly)
{
    TempTree tree;
    tree.Folder("t/a");
    tree.Folder("t/b");
    tree.Folder("t/B");
    const std::string odd = std::string("n\xff\xfe\nl\t\\:");
    tree.Folder("t/" + odd);
    tree.File("t/file");
    tree.Link("t/link", "a");
    auto ctrl = MakeTree(tree);
    ctrl->resize(300, 120);
    const WString a = Utf8ToWide(tree.Path("t/a"));

    ASSERT_TRUE(ctrl->TunnelToPath(a));
    EXPECT_EQ(ctrl->GetSelectedPath(), a) << "the chain is there before any listing";
    TreeNode* t = ctrl->GetSelectedNode()->parent;
    ASSERT_TRUE(WaitFor([&] { return ctrl->PendingListings() == 0; }));
    EXPECT_EQ(Rows(*ctrl, ctrl->IndexOf(t)), (QStringList{"a", "B", "b", "link", QString::fromStdU16String(Utf8ToWide(odd))}));

    // The selected path again: nothing changes, no scrolling either.
    ctrl->verticalScrollBar()->setValue(ctrl->verticalScrollBar()->maximum());
    const int scroll = ctrl->verticalScrollBar()->value();
    EXPECT_FALSE(ctrl->TunnelToPath(a));
    EXPECT_EQ(ctrl->verticalScrollBar()->value(), scroll);
    EXPECT_FALSE(ctrl->isExpanded(ctrl->IndexOf(ctrl->GetSelectedNode())));

    struct Case
    {
        std::string path;
        bool done;
        std::string selected; // the bytes the selection gives back
    };
    const Case cases[] = {
        {tree.Path("t/B"), true, tree.Path("t/B")}, // another case, another folder
        {tree.Path("t/b"), true, tree.Path("t/b")},
        {tree.Path("t/" + odd), true, tree.Path("t/" + odd)},
        {tree.Path("t/link"), true, tree.Path("t/link")}, // links are never resolved
        {tree.Path("t/file"), false, tree.Path("t/link")}, // files hidden
        {tree.Path("t/gone"), false, tree.Path("t/link")},
        {tree.Path("t/a/../b"), false, tree.Path("t/link")},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ctrl->TunnelToPath(Utf8ToWide(c.path)), c.done) << c.path;
        EXPECT_EQ(WideToUtf8(ctrl->GetSelectedPath()), c.selected) << c.path;
    }

    // A link to a folder lists its target, on request.
    const QModelIndex link = ctrl->IndexOf(ctrl->GetSelectedNode());
    ctrl->expand(link);
    ASSERT_TRUE(Listed(*ctrl, link));
    EXPECT_EQ(Rows(*ctrl, link), QStringList{});
    EXPECT_EQ(ctrl->NodeOf(link)->link, true);

    // A path of 4,000 characters.
    std::string deep = "t/b";
    while (deep.size() < 4000)
        deep += "/d123456789";
    tree.Folder(deep);
    EXPECT_TRUE(ctrl->TunnelToPath(Utf8ToWide(tree.Path(deep))));
    EXPECT_EQ(WideToUtf8(ctrl->GetSelectedPath()), tree.Path(deep));
    ASSERT_TRUE(WaitFor([&] { return ctrl->PendingListings() == 0; }));
}

TEST(ShellTreeCtrlTest, AFolderThatWentAwayOrCannotBeReadBecomesEmptyAndIsLogged)
{
    RecordingLog log;
    LogManager::GetInstance().AddPublisher(u"TreeTest", &log);
    TempTree tree;
    tree.Folder("t/gone");
    tree.Folder("t/loop");
    tree.Link("t/loop/l", "..");
    auto ctrl = MakeTree(tree);
    ASSERT_TRUE(ctrl->TunnelToPath(Utf8ToWide(tree.Path("t/gone"))));
    ::rmdir(tree.Path("t/gone").c_str());
    const QModelIndex gone = ctrl->IndexOf(ctrl->GetSelectedNode());
    ctrl->expand(gone);
    ASSERT_TRUE(Listed(*ctrl, gone));
    EXPECT_FALSE(ctrl->model()->hasChildren(gone));
    EXPECT_TRUE(log.Has(u"Cannot list the folder " + Utf8ToWide(tree.Path("t/gone"))));

    // A link loop goes one level per request, no further.
    ASSERT_TRUE(ctrl->TunnelToPath(Utf8ToWide(tree.Path("t/loop/l"))));
    QModelIndex at = ctrl->IndexOf(ctrl->GetSelectedNode());
    for (int level = 0; level < 3; ++level)
    {
        ctrl->expand(at);
        ASSERT_TRUE(Listed(*ctrl, at));
        at = Child(*ctrl, at, "loop");
        ASSERT_TRUE(at.isValid());
        EXPECT_EQ(ctrl->NodeOf(at)->fill, TreeFillState::NotListed);
        ctrl->expand(at);
        ASSERT_TRUE(Listed(*ctrl, at));
        at = Child(*ctrl, at, "l");
        ASSERT_TRUE(at.isValid());
    }
    LogManager::GetInstance().RemovePublisher(u"TreeTest");
}

TEST(ShellTreeCtrlTest, AStalledListingNeverHoldsTheWindow)
{
    TempTree tree;
    auto lister = std::make_shared<BlockingLister>();
    {
        auto ctrl = MakeTree(tree, lister);
        const QModelIndex home = ctrl->model()->index(0, 0);
        ctrl->expand(home);
        EXPECT_EQ(Rows(*ctrl, home), QStringList{"..."}) << "a placeholder while it lists";
        ASSERT_TRUE(WaitFor([&] { return lister->opened == 1; }));

        // The user goes on clicking elsewhere.
        const QModelIndex network = ctrl->model()->index(2, 0);
        QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {}, ctrl->visualRect(network).center());
        EXPECT_EQ(ctrl->currentIndex(), network);
        EXPECT_EQ(ctrl->GetSelectedPath(), WString()) << "\"Network\" itself gives nothing";

        // A collapse drops the listing; expanding again asks anew.
        ctrl->collapse(home);
        EXPECT_EQ(ctrl->PendingListings(), 0);
        EXPECT_EQ(ctrl->model()->rowCount(home), 0);
        ctrl->expand(home);
        ASSERT_TRUE(WaitFor([&] { return lister->opened == 2; }));
        // The tree goes away with the listing still stalled.
    }
    lister->Release();
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

namespace
{
// The system's listings, except that one folder's waits until released.
struct GateLister : ITreeLister
{
    explicit GateLister(std::string gated) : m_gated(std::move(gated)) {}
    std::unique_ptr<ITreeEnumerator> Open(const TreeLevel& level, int& error) override
    {
        if (level.path == m_gated)
        {
            ++waiting;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [&] { return m_open; });
        }
        return m_system->Open(level, error);
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    std::atomic<int> waiting{0};

private:
    std::shared_ptr<ITreeLister> m_system = MakeSystemTreeLister();
    std::string m_gated;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};
} // namespace

TEST(ShellTreeCtrlTest, AListingOfANodeThatLeftTheTreeIsDropped)
{
    TempTree tree;
    tree.Folder("t/x/inner");
    auto gate = std::make_shared<GateLister>(tree.Path("t/x"));
    auto ctrl = MakeTree(tree, gate);
    ASSERT_TRUE(ctrl->TunnelToPath(Utf8ToWide(tree.Path("t"))));
    const QModelIndex t = ctrl->IndexOf(ctrl->GetSelectedNode());
    ctrl->expand(t);
    ASSERT_TRUE(Listed(*ctrl, t));
    const QModelIndex x = Child(*ctrl, t, "x");
    ASSERT_TRUE(x.isValid());
    ctrl->expand(x);
    ASSERT_TRUE(WaitFor([&] { return gate->waiting == 1; }));

    // The result of "x" is handed to the window's queue; before the window
    // takes it, a new listing of "t" without "x" drops the node. A worker
    // holds the lister until it has handed its result on: the lister is
    // left to this test and the tree's listings once none runs.
    gate->Release();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gate.use_count() > 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(gate.use_count(), 2);
    TreeFillResult without;
    without.opened = true;
    ctrl->GetTree().ApplyListing(*ctrl->NodeOf(t), std::move(without), false);
    EXPECT_EQ(ctrl->model()->rowCount(t), 0);
    EXPECT_EQ(ctrl->PendingListings(), 0);
    // Its late result finds no node to land on: it is taken before a call
    // posted after it to the same queue.
    bool taken = false;
    ASSERT_TRUE(PostToGuiThread([&taken] { taken = true; }));
    ASSERT_TRUE(WaitFor([&] { return taken; }));
    EXPECT_EQ(ctrl->model()->rowCount(t), 0);
}

TEST(ShellTreeCtrlTest, NetworkShareOnLoopbackIsListedAndSelectedByItsAddress)
{
    const std::string why = SmbServer::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    SmbServer server;
    server.Folder("pub");
    server.Folder("pub/inner");
    server.Folder("other");
    if (!server.Start({{"pub", "pub"}, {"other", "other"}}))
        GTEST_SKIP() << "smbd did not start: " << server.Log();
    TempTree tree;
    auto ctrl = MakeTree(tree);
    const std::string share = server.Address("pub");
    ASSERT_TRUE(ctrl->TunnelToPath(Utf8ToWide(share)));
    EXPECT_EQ(WideToUtf8(ctrl->GetSelectedPath()), share);
    TreeNode* serverNode = ctrl->GetSelectedNode()->parent;
    // The server's listing brings its shares beside the one tunnelled to.
    ASSERT_TRUE(WaitFor([&] { return serverNode->fill == TreeFillState::Listed; }, 20000));
    const QStringList shares = Rows(*ctrl, ctrl->IndexOf(serverNode));
    EXPECT_TRUE(shares.contains("pub")) << shares.join(",").toStdString();
    EXPECT_TRUE(shares.contains("other")) << shares.join(",").toStdString();
    const QModelIndex pub = ctrl->IndexOf(ctrl->GetSelectedNode());
    ctrl->expand(pub);
    ASSERT_TRUE(WaitFor([&] { return ctrl->NodeOf(pub)->fill == TreeFillState::Listed; }, 20000));
    EXPECT_EQ(Rows(*ctrl, pub), QStringList{"inner"});
    ctrl->setCurrentIndex(Child(*ctrl, pub, "inner"));
    EXPECT_EQ(WideToUtf8(ctrl->GetSelectedPath()), share + "inner");
}
