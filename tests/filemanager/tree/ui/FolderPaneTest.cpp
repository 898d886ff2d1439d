// The folder-tree view in the real main window's "Folders" pane, and the
// two-panel window's folder-list view: the toolbar's three commands, the
// main window's SelectFolder, the choice reported to the main window, Esc,
// and pictures of what users see.
#include "filemanager/tree/ui/ShellTreeCtrl.h"
#include "filemanager/tree/ui/ViewExplorerTree.h"
#include "mainframe/children/GUI_ExplorerTree.h"
#include "tests/filemanager/tree/ui/TreeRows.h"
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/core/AppStringTable.h"
#include "platform/Utf8.h"
#include "platform/ui/Document.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

namespace
{
// The main window, recording the folder tree's choices: their handler is
// the main window's own work, not the tree's.
class CRecordingMainFrame : public CMainFrame
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_FOLDERTREE_SELECT)
        {
            const auto* record = reinterpret_cast<const FolderTreeSelection*>(lParam);
            m_selections.push_back(record ? record->path : WString(u"<none>"));
            // Runs while the tree is still reporting its selection, which lets a test make a
            // nested request at that moment.
            if (m_onSelect)
                m_onSelect();
        }
        return CMainFrame::WindowProc(message, wParam, lParam);
    }
    std::vector<WString> m_selections;
    std::function<void()> m_onSelect;
};

// Looks a button up by its command id, which the action carries as decimal text in its object
// name. Returns null when no action has it, so callers check the result where a missing button is
// possible.
QAction* Button(CViewExplorerTree* view, UINT id)
{
    for (QAction* action : view->GetToolBar()->actions())
        if (action->objectName() == QString::number(id))
            return action;
    return nullptr;
}
} // namespace

class FolderPaneTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        m_tree.Folder("t/a");
        m_tree.Folder("t/b/inner");
        m_tree.File("t/f.txt");
        // HOME must point at the test's folder before a frame is opened: the tree's first
        // top-level row is the home folder, and the tests expect it to be this one.
        m_home = std::make_unique<ScopedEnv>("HOME", m_tree.Root().c_str());
    }

    CRecordingMainFrame* OpenRecordingFrame()
    {
        auto* frame = new CRecordingMainFrame;
        m_pFrame = frame;
        if (!frame->LoadFrame(IDR_MAINFRAME))
            return nullptr;
        frame->m_bStartingUp = 0;
        m_app.m_pMainWnd = frame;
        frame->resize(1280, 800);
        frame->show();
        // The tests click at positions taken from the rows' rectangles, so the window has to be on
        // screen first.
        if (!QTest::qWaitForWindowExposed(frame))
            return nullptr;
        QCoreApplication::processEvents();
        return frame;
    }

    CViewExplorerTree* OpenPane(CMainFrame* frame)
    {
        CDockingPane* pane = frame->FindPane(302);
        if (!pane)
            return nullptr;
        // Slides the pane out before asking for the view. The cast gives null if the pane holds
        // some other view, which the tests report through their assertion.
        frame->GetPaneManager().SlideOut(pane);
        return dynamic_cast<CViewExplorerTree*>(frame->GetFolderTreeView());
    }

    // Gives the full path of a folder in the test's tree in the wide form the main window
    // receives.
    WString W(const std::string& rel) const { return Utf8ToWide(m_tree.Path(rel)); }

    // Members are destroyed in reverse order, so m_home goes first, while the folder it names
    // still exists.
    TempTree m_tree;
    std::unique_ptr<ScopedEnv> m_home;
};

TEST_F(FolderPaneTest, AClickOnAFolderSendsTheMainWindowItsPath)
{
    CRecordingMainFrame* frame = OpenRecordingFrame();
    ASSERT_NE(frame, nullptr);
    CViewExplorerTree* view = OpenPane(frame);
    ASSERT_NE(view, nullptr) << "pane 302 makes the real folder-tree view";
    CShellTreeCtrl* tree = view->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(view->GetCaption()->text(), QStringLiteral("Folder List"));
    EXPECT_EQ(view->GetCaption()->height(), 19);

    // The user opens the home folder and "t" by their expanders.
    const QModelIndex home = tree->model()->index(0, 0);
    ASSERT_EQ(home.data().toString(), QString::fromStdString(m_tree.Root()));
    // A row's rectangle starts right of its expander, so the click goes half an indentation
    // further left. With a left edge of 40 and an indentation of 20 it lands at x = 30.
    auto clickExpander = [&](const QModelIndex& at)
    {
        const QRect r = tree->visualRect(at);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    };
    clickExpander(home);
    // Listings arrive later from workers, so the child row has to be waited for before its index
    // can be taken.
    ASSERT_TRUE(WaitFor([&] { return Child(*tree, home, "t").isValid(); }));
    const QModelIndex t = Child(*tree, home, "t");
    clickExpander(t);
    ASSERT_TRUE(WaitFor([&] { return Child(*tree, t, "b").isValid(); }));
    const QModelIndex b = Child(*tree, t, "b");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(b).center());
    ASSERT_FALSE(frame->m_selections.empty());
    // Looks at the last choice alone; what the expander clicks before it may have sent does not
    // matter here.
    EXPECT_EQ(frame->m_selections.back(), W("t/b"));

    clickExpander(b);
    ASSERT_TRUE(WaitFor([&] { return Child(*tree, b, "inner").isValid(); }));
    QCoreApplication::processEvents();
    const QImage image = frame->GetPaneManager().GetSlideOutPanel()->grab().toImage();
    SaveTestImage(image, QStringLiteral("folder-tree"));
    EXPECT_TRUE(ImageHasContent(image));
    // Grabs just the row of "b", so that drawing elsewhere in the pane cannot satisfy the check.
    const QImage rows = tree->viewport()->grab(tree->visualRect(b)).toImage();
    EXPECT_TRUE(ImageHasContent(rows)) << "the chosen row is drawn";

    // Esc in the pane gives the main window the focus; the view stays.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetFolderTreeView(), view);
    EXPECT_TRUE(frame->m_hWnd != nullptr);
    EXPECT_FALSE(tree->hasFocus());
    // The folding is waited for, as it need not be finished when the key press returns.
    EXPECT_TRUE(WaitFor([&] { return !frame->GetPaneManager().GetSlideOutPanel()->isVisible(); }))
        << "the slid-out pane folds away";
}

TEST_F(FolderPaneTest, OpeningThePaneChoosesNoFolderUntilTheUserClicksOne)
{
    CRecordingMainFrame* frame = OpenRecordingFrame();
    ASSERT_NE(frame, nullptr);
    CViewExplorerTree* view = OpenPane(frame);
    ASSERT_NE(view, nullptr);
    CShellTreeCtrl* tree = view->GetTree();
    // The slid-out pane takes the focus; the tree makes its first row (the
    // home folder) current as it does.
    ASSERT_TRUE(WaitFor([&] { return tree->hasFocus() && tree->currentIndex().isValid(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->m_selections.empty()) << "the pane opening sent " << frame->m_selections.size();

    // A click on that row is the user's choice.
    const QModelIndex home = tree->currentIndex();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(home).center());
    // The row was already current before the click, so a tree that reported only changes of the
    // current row would send nothing here.
    ASSERT_EQ(frame->m_selections.size(), 1u);
    EXPECT_EQ(frame->m_selections.back(), Utf8ToWide(m_tree.Root()));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(home).center());
    EXPECT_EQ(frame->m_selections.size(), 1u) << "the same row again is no new choice";
    // Lets running listings finish before the fixture takes the window and the folders down.
    ASSERT_TRUE(WaitFor([&] { return tree->PendingListings() == 0; }));
}

TEST_F(FolderPaneTest, ToolbarCommandsAndSelectFolder)
{
    CRecordingMainFrame* frame = OpenRecordingFrame();
    ASSERT_NE(frame, nullptr);
    CViewExplorerTree* view = OpenPane(frame);
    ASSERT_NE(view, nullptr);
    CShellTreeCtrl* tree = view->GetTree();
    QAction* sync = Button(view, 33020);
    QAction* files = Button(view, 33079);
    QAction* collapse = Button(view, 33019);
    ASSERT_TRUE(sync && files && collapse);

    // Synchronize off: the main window's request changes nothing.
    EXPECT_FALSE(view->SelectFolder(W("t/a")));
    EXPECT_EQ(tree->GetSelectedNode(), nullptr);
    sync->trigger();
    EXPECT_TRUE(sync->isChecked());
    EXPECT_TRUE(view->SelectFolder(W("t/a")));
    // Read straight after the call, with no wait: the selection is made before SelectFolder
    // returns, even though the folders on the way may not be listed yet.
    EXPECT_EQ(tree->GetSelectedPath(), W("t/a"));
    EXPECT_EQ(frame->m_selections.back(), W("t/a"));
    EXPECT_TRUE(view->SelectFolder(W("t/b")));
    EXPECT_EQ(tree->GetSelectedPath(), W("t/b"));

    // A request made while a selection is reported does nothing.
    std::vector<bool> inner;
    // Asks for "t/a" from inside the report of "t". The nested call must return false, or the two
    // selections would chase each other.
    frame->m_onSelect = [&] { inner.push_back(view->SelectFolder(W("t/a"))); };
    EXPECT_TRUE(view->SelectFolder(W("t")));
    // Cleared at once, so that the selections made further down do not add to inner.
    frame->m_onSelect = nullptr;
    // One entry, and false: the outer selection was reported once and the nested request was
    // refused.
    EXPECT_EQ(inner, std::vector<bool>{false});
    EXPECT_EQ(tree->GetSelectedPath(), W("t"));

    // Show All Files: a file can be selected; hiding files again selects
    // its folder.
    files->trigger();
    EXPECT_TRUE(files->isChecked());
    // A file's path can be selected only while files are shown, so this has to follow the trigger
    // above.
    ASSERT_TRUE(view->SelectFolder(W("t/f.txt")));
    EXPECT_EQ(tree->GetSelectedPath(), W("t/f.txt"));
    files->trigger();
    EXPECT_FALSE(files->isChecked());
    // The row of "t/f.txt" is gone, so the selection moves to the folder that held it rather than
    // being lost.
    EXPECT_EQ(tree->GetSelectedPath(), W("t"));

    // Collapse All leaves only the top level.
    ASSERT_TRUE(view->SelectFolder(W("t/b/inner")));
    collapse->trigger();
    // An invalid parent index stands for the root of the model, so this walks the top-level rows.
    for (int i = 0; i < tree->model()->rowCount({}); ++i)
        EXPECT_FALSE(tree->isExpanded(tree->model()->index(i, 0))) << i;
    ASSERT_TRUE(WaitFor([&] { return tree->PendingListings() == 0; }));
}

TEST_F(FolderPaneTest, WithSynchronizeOnTheTreeFollowsTheProjectFolder)
{
    CRecordingMainFrame* frame = OpenRecordingFrame();
    ASSERT_NE(frame, nullptr);
    CViewExplorerTree* view = OpenPane(frame);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(frame->GetProjectCombo(), nullptr);
    CShellTreeCtrl* tree = view->GetTree();

    // Off: the project moves, the tree stays.
    ASSERT_TRUE(frame->SetProjectFromText(W("t/a"), 0));
    EXPECT_EQ(tree->GetSelectedNode(), nullptr);

    // Switches Synchronize on. The tree is checked after the next project change, not right after
    // this.
    Button(view, 33020)->trigger();
    // Goes two levels deeper than "t" in one step, through folders the tree has not been asked to
    // open.
    ASSERT_TRUE(frame->SetProjectFromText(W("t/b/inner"), 0));
    EXPECT_EQ(tree->GetSelectedPath(), W("t/b/inner"));
    // The project bar's "up one level" moves the tree to the parent.
    frame->ProjectUpOneLevel();
    EXPECT_EQ(tree->GetSelectedPath(), W("t/b"));
    ASSERT_TRUE(WaitFor([&] { return tree->PendingListings() == 0; }));
}

TEST(FolderListViewTest, CaptionOverTheTreeInTheLoadedTranslation)
{
    CWinApp app{u"Varkel"};
    CAppStringTable& strings = CAppStringTable::GetInstance();
    struct Case
    {
        const char16_t* text; // null: the default
        QString shown;
    };
    // The default comes first, before any translation has been loaded into the table, which both
    // cases share.
    const Case cases[] = {{nullptr, QStringLiteral("Folder List")},
                          {u"Список папок", QString::fromUtf8("Список папок")}};
    for (const Case& c : cases)
    {
        if (c.text)
        {
            // A translation file with the key, loaded as a language change loads it.
            QTemporaryDir dir;
            const WString file = dir.filePath(QStringLiteral("ru.lng")).toStdU16String();
            // Store, save, reset, load, in this order: the reset drops the stored text, so the
            // caption can get it only from the file.
            strings.SetStoredString(u"IDS_EXPLORER_TREE_FOLDER_LIST", c.text);
            ASSERT_TRUE(strings.SaveToFile(file));
            strings.ResetToDefaults();
            ASSERT_TRUE(strings.LoadFromFile(file));
        }
        auto* view = new CGUI_ExplorerTree;
        ASSERT_TRUE(view->Create(nullptr, 0, nullptr));
        view->resize(240, 100);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_EQ(view->GetCaption()->text(), c.shown);
        EXPECT_EQ(view->GetCaption()->geometry(), QRect(0, 0, 240, 19));
        // The tree takes what the caption leaves: 100 - 19 = 81 pixels, starting at 19.
        EXPECT_EQ(view->GetTree()->geometry(), QRect(0, 19, 240, 81));
        const QImage image = view->grab().toImage();
        SaveTestImage(image, QStringLiteral("folder-list-view"));
        // Copies the caption's strip alone, so that the rows of the tree below cannot satisfy the
        // check.
        EXPECT_TRUE(ImageHasContent(image.copy(0, 0, 240, 19))) << "the caption text is drawn";
        view->DestroyWindow();
        // Deferred deletions wait for an event loop, and none runs here; delivering them now
        // removes this view before the next case makes its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The string table is one instance for the whole process, so a translation left in it would
    // show up in later tests.
    strings.ResetToDefaults();
}

TEST(FolderListViewTest, ADocumentRefreshedWithTheTreeAsItsOnlyViewLeavesTheTreeAsItWas)
{
    CWinApp app{u"Varkel"};
    TempTree folders;
    folders.Folder("t/a");
    // The document goes with its last view.
    auto* doc = new CDocument;
    auto* view = new CGUI_ExplorerTree;
    ASSERT_TRUE(view->Create(nullptr, 0, nullptr));
    doc->AddView(view);
    view->resize(240, 300);
    view->show();
    CShellTreeCtrl* tree = view->GetTree();
    // Gives the tree a selection to lose; without one the comparison after the refresh would say
    // nothing.
    ASSERT_TRUE(tree->TunnelToPath(Utf8ToWide(folders.Path("t/a"))));
    // A job ending refreshes its document: the tree keeps its selection.
    doc->UpdateAllViews(nullptr);
    // Handles queued events too, so a change that the refresh merely posted would also be seen by
    // the check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->GetSelectedPath(), Utf8ToWide(folders.Path("t/a")));
    ASSERT_TRUE(WaitFor([&] { return tree->PendingListings() == 0; }));
    view->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
