// The panel protocol as other windows use it, folder changes on the
// panel's clock, and the document's job seen from the panel.
#include "tests/filemanager/panel/PanelFixture.h"

#include "jobs/core/ThreadsManager.h"
#include "platform/Utf8.h"

#include <QTest>

#include <filesystem>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
LRESULT Ask(CViewPicturesList* panel, UINT code, UINT_PTR idFrom = 0, std::any payload = {})
{
    NMPAYLOAD nm = MakeNotify(nullptr, idFrom, code, std::move(payload));
    return ::SendMessage(panel->m_hWnd, nm);
}

std::string AskPath(CViewPicturesList* panel, UINT code, int32_t row = 0)
{
    WString out = u"unset";
    Ask(panel, code, UINT_PTR(row), &out);
    return WideToUtf8(out);
}
} // namespace

using PanelProtocol = PanelFixture;

TEST_F(PanelProtocol, PathsCountsAndFocusOfTheShownRows)
{
    m_tree.Folder("d");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_tree.File(std::string("d/") + name);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    const std::string d = m_tree.Path("d");
    const int32_t parent = RowOf("..");
    ASSERT_EQ(parent, 0);

    EXPECT_EQ(Ask(m_panel, NM_PANEL_GET_ITEM_COUNT), 4);
    EXPECT_EQ(Ask(m_panel, NM_PANEL_GET_DISPLAY_STRUCTURE), LRESULT(Model()));
    EXPECT_EQ(Ask(m_panel, NM_PANEL_GET_DOCUMENT), LRESULT(m_doc.get()));
    // The parent row stands for the folder in 1227 and for itself in 1230.
    std::string folder = AskPath(m_panel, NM_PANEL_GET_ITEM_PATH, parent);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    EXPECT_EQ(folder, d);
    Ask(m_panel, NM_PANEL_SET_FOCUSED_ITEM, UINT_PTR(parent));
    EXPECT_EQ(Ask(m_panel, NM_PANEL_GET_FOCUSED_ITEM), parent);
    EXPECT_EQ(AskPath(m_panel, NM_PANEL_GET_FOCUSED_PATH), "..");

    // Sorted: the shown row's path, not the row's place in the listing.
    List()->SortByColumnId(CDataDisplay4Shell::COLUMN_NAME, true);
    const int32_t a = RowOf("a.txt");
    EXPECT_EQ(a, 3);
    EXPECT_EQ(AskPath(m_panel, NM_PANEL_GET_ITEM_PATH, a), d + "/a.txt");
    Ask(m_panel, NM_PANEL_SET_FOCUSED_ITEM, UINT_PTR(a));
    EXPECT_EQ(Ask(m_panel, NM_PANEL_GET_FOCUSED_ITEM), a);
    EXPECT_EQ(AskPath(m_panel, NM_PANEL_GET_FOCUSED_PATH), d + "/a.txt");

    // Filtered: the parent row and c.txt only.
    CDataDisplay4Shell* model = Model();
    uint32_t c = 0;
    for (uint32_t i = 0; i < model->GetRowCount(); ++i)
        if (WideToUtf8(model->GetItemName(i)) == "c.txt")
            c = i;
    ASSERT_NE(model->GetFilteredIndexes(), nullptr);
    model->GetFilteredIndexes()[0] = 0;
    model->GetFilteredIndexes()[1] = c;
    model->SetFilteredCount(2);
    List()->SetShellModel(model, true);
    EXPECT_EQ(Ask(m_panel, NM_PANEL_GET_ITEM_COUNT), 2);
    EXPECT_EQ(AskPath(m_panel, NM_PANEL_GET_ITEM_PATH, 1), d + "/c.txt");
    folder = AskPath(m_panel, NM_PANEL_GET_ITEM_PATH, 0);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    EXPECT_EQ(folder, d);
    Ask(m_panel, NM_PANEL_SET_FOCUSED_ITEM, 0);
    EXPECT_EQ(AskPath(m_panel, NM_PANEL_GET_FOCUSED_PATH), "..");
    // Out of range: nothing.
    EXPECT_EQ(AskPath(m_panel, NM_PANEL_GET_ITEM_PATH, 9), "");

    // The typed interface gives the same answers.
    IFilePanel* typed = m_panel;
    EXPECT_EQ(typed->GetNumberOfListItems(), 2u);
    EXPECT_EQ(WideToUtf8(typed->GetItemPathWithNumber(1)), d + "/c.txt");
    EXPECT_EQ(typed->GetPanelDocument(), m_doc.get());

    // 1244 navigates.
    Ask(m_panel, NM_PANEL_OPEN_PATH, 0, Utf8ToWide(m_tree.Root()));
    EXPECT_EQ(WideToUtf8(m_main.paths1127.back()), m_tree.Root());
}

TEST_F(PanelProtocol, FolderChangesRefreshOnceAfterAQuietPause)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    ASSERT_NE(m_panel->GetWatcher(), nullptr);
    EXPECT_TRUE(m_panel->IsWatcherRunning());

    struct Burst
    {
        int notices;
        uint64_t quiet;
    };
    for (const Burst burst : {Burst{150, 1000}, Burst{5, 500}})
    {
        SCOPED_TRACE(burst.notices);
        ASSERT_TRUE(WaitIdle());
        const uint64_t job = m_doc->m_nJobId;
        const uint64_t last = g_panelNow += 10000;
        for (int i = 0; i < burst.notices; ++i)
            m_panel->SendMessage(WM_PANEL_FOLDER_CHANGED, i % 2 ? 1 : 2);
        // Attribute changes do not count.
        m_panel->SendMessage(WM_PANEL_FOLDER_CHANGED, 3);
        EXPECT_EQ(m_panel->GetChangeCount(), uint32_t(burst.notices));
        g_panelNow = last + burst.quiet - 1;
        m_panel->OnTimer(CViewPicturesList::kTimerId);
        EXPECT_EQ(m_doc->m_nJobId, job);
        g_panelNow = last + burst.quiet;
        m_panel->OnTimer(CViewPicturesList::kTimerId);
        EXPECT_NE(m_doc->m_nJobId, job);
        EXPECT_EQ(m_panel->GetChangeCount(), 0u);
    }
    ASSERT_TRUE(WaitIdle());

    // While the document's own job runs, nothing refreshes and the watcher
    // is suspended.
    g_holdPanelJobs = true;
    m_doc->Relist();
    const uint64_t held = m_doc->m_nJobId;
    ASSERT_TRUE(m_panel->IsDocumentJobRunning());
    m_panel->SendMessage(WM_PANEL_FOLDER_CHANGED, 1);
    g_panelNow += 5000;
    m_panel->OnTimer(CViewPicturesList::kTimerId);
    EXPECT_EQ(m_doc->m_nJobId, held);
    EXPECT_FALSE(m_panel->IsWatcherRunning());
    EXPECT_EQ(m_panel->GetChangeCount(), 1u);
    g_holdPanelJobs = false;
    ASSERT_TRUE(WaitIdle());
}

TEST_F(PanelProtocol, TheRealWatcherCountsAChangeInTheShownFolder)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->GetWatcher()->IsWatching(); }, 30000));
    m_tree.File("d/new.txt");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_panel->GetChangeCount() > 0; }, 30000));
}

// The listing job hands over no result for a folder that is gone (nor for
// an empty one), so the rows stay as they were until one arrives; the
// panel must stay usable meanwhile.
TEST_F(PanelProtocol, AFolderDeletedWhileShownLeavesThePanelUsable)
{
    m_tree.Folder("d/gone");
    m_tree.File("d/gone/a.txt");
    m_tree.File("d/b.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d/gone")));
    std::filesystem::remove_all(m_tree.Path("d/gone"));
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_REFRESH);
    ASSERT_TRUE(WaitIdle());
    QTest::qWait(50);
    const std::vector<std::string> shown = ShownNames();
    EXPECT_EQ(shown, (std::vector<std::string>{".."}));
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    EXPECT_GE(RowOf("b.txt"), 0);
}

namespace
{
// Switches the calling thread's effective user (threads it starts inherit
// it); the saved user stays root, so the switch can be undone. glibc's
// setresuid would switch every thread of the test.
bool SetThreadEffectiveUser(uid_t uid, gid_t gid)
{
    if (uid != 0)
        return ::syscall(SYS_setresgid, -1, gid, -1) == 0 &&
               ::syscall(SYS_setresuid, -1, uid, -1) == 0;
    return ::syscall(SYS_setresuid, -1, 0, -1) == 0 && ::syscall(SYS_setresgid, -1, gid, -1) == 0;
}
} // namespace

TEST_F(PanelProtocol, AnUnreadableFolderLeavesThePanelUsable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to take the user nobody for one step";
    m_tree.Folder("d/closed");
    m_tree.File("d/closed/secret.txt");
    m_tree.File("d/open.txt");
    ::chmod(m_tree.Root().c_str(), 0755);
    ::chmod(m_tree.Path("d").c_str(), 0755);
    ::chmod(m_tree.Path("d/closed").c_str(), 0700);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    const gid_t rootGroup = ::getegid();
    ASSERT_TRUE(SetThreadEffectiveUser(65534, 65534));
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("closed")), 0);
    const bool idle = WaitIdle();
    ASSERT_TRUE(SetThreadEffectiveUser(0, rootGroup));
    ASSERT_TRUE(idle);
    EXPECT_EQ(WideToUtf8(m_main.paths1127.back()), m_tree.Path("d/closed"));
    // Nothing of the closed folder shows, and the panel goes on working.
    EXPECT_LT(RowOf("secret.txt"), 0);
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    EXPECT_GE(RowOf("open.txt"), 0);
    EXPECT_GE(RowOf("closed"), 0);
}

TEST_F(PanelProtocol, TheStatusLineCountsTheFolderShownNotTheOneBefore)
{
    m_tree.Folder("big/small");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        m_tree.File(std::string("big/") + name, "12345");
    m_tree.File("big/small/x.txt", "x");
    m_tree.Folder("other");
    m_tree.File("other/y.txt", "y");
    MakePanel();
    const auto status = [&] { return m_main.status.empty() ? "" : WideToUtf8(m_main.status.back()); };

    ASSERT_TRUE(ListFolder(m_tree.Path("big")));
    EXPECT_EQ(status(), "7 items") << "\"..\", small and five files";

    // Opened from the list, by key: the count of the folder entered.
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    m_panel->SetFocusedItemNumber(RowOf("small"));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("x.txt") >= 0; }, 30000));
    EXPECT_EQ(status(), "2 items");
    QTest::keyClick(view, Qt::Key_Backspace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("a.txt") >= 0; }, 30000));
    EXPECT_EQ(status(), "7 items");

    // A selection still tells what is selected.
    m_panel->SetFocusedItemNumber(RowOf("a.txt"));
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(status(), "1 item selected ( 1 file [5] )");

    // A panel whose listing ends after another view became the active one
    // (as Ctrl+F12 lists the other panel and goes back) leaves the line
    // alone.
    CView other;
    m_panel->NavigateTo(Utf8ToWide(m_tree.Path("other")));
    m_frame->SetActiveView(&other, false);
    const size_t before = m_main.status.size();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("y.txt") >= 0; }, 30000));
    EXPECT_EQ(m_main.status.size(), before);
    m_frame->SetActiveView(nullptr, false);
}
