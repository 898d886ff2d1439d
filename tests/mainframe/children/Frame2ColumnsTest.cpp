/*
 * Drives the two-panel file window through the real main window and checks column widths, the
 * active view, the focus and the folders listed. The usual path is to create folders in m_tree,
 * open a window over them with OpenWindow, focus a panel, send keys through Key and read the
 * outcome back from the frame. Index 0 stands for the left column, panel and pane, index 1 for the
 * right. Key types into whatever widget has the focus, so a test must place the focus before it
 * types. Time for the splitter steps comes from s_now, which the tests advance by hand.
 */
#include "tests/mainframe/children/TwoPanelFixture.h"

#include "base/FilePaths.h"
#include "base/Strings.h"
#include "filemanager/lists/ui/ListCtrl4Base.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "mainframe/commands/FunctionKeys.h"
#include "platform/Utf8.h"
#include "tests/harness/QtTestHarness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <cmath>
#include <filesystem>

namespace
{
// Reads the live width from the splitter, in pixels. The tests treat 0 as a collapsed panel.
int Width(CFrame2Columns* frame, int column)
{
    return frame->GetSplitter()->GetColumnWidth(column);
}

// The focus usually sits on a widget inside the view, and isAncestorOf does not count a widget as
// its own ancestor, so the view itself is compared separately. With no view or no focused widget
// the answer is false.
bool HasFocusIn(CView* view)
{
    QWidget* focus = QApplication::focusWidget();
    return view && focus && (focus == view || view->isAncestorOf(focus));
}
} // namespace

TEST_F(TwoPanelTest, NewWindowHoldsTwoPanelsOverTheTwoDocumentsAndOpensMaximised)
{
    // No window is open yet, so this also checks that Ctrl+M works without a two-panel window to
    // receive it.
    Key(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(Frames().size(), 1u);
    CFrame2Columns* frame = ActiveFrame();
    ASSERT_NE(frame, nullptr);
    CDocSearchResults2In1* doc = frame->GetTwoPanelDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_pFrame, frame);
    ASSERT_NE(frame->GetPanel(0), nullptr);
    ASSERT_NE(frame->GetPanel(1), nullptr);
    // These compare pointers: each panel must show the very document that the two-panel document
    // holds for its side, not an equal one.
    EXPECT_EQ(frame->GetPanel(0)->GetDocument(), doc->GetLeftDocument());
    EXPECT_EQ(frame->GetPanel(1)->GetDocument(), doc->GetRightDocument());
    EXPECT_TRUE(frame->IsClientCreated());
    EXPECT_TRUE(frame->GetMdiSubWindow()->isMaximized());
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(0));
    // An empty window: the left panel across the window, nothing listed.
    EXPECT_EQ(Width(frame, 1), 0);
    EXPECT_GT(Width(frame, 0), 0);
    EXPECT_TRUE(doc->GetLeftDocument()->m_vecPaths.empty());
    EXPECT_TRUE(doc->GetRightDocument()->m_vecPaths.empty());

    // Closing the window closes the two-panel document with it.
    CDocTemplate* files = m_docs->GetTemplateAt(kFilesManagerTemplate);
    // The count of one beforehand gives the empty check after closing its meaning; without it the
    // test would also pass if the document had never been registered.
    ASSERT_EQ(files->GetDocuments().size(), 1u);
    frame->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_TRUE(files->GetDocuments().empty());
    EXPECT_TRUE(Frames().empty());
}

// Traces 92 presses: 21 at 1 pixel, 51 at 2 and 20 at 3 move the splitter 21 + 102 + 60 = 183
// pixels to the right of where it started.
TEST_F(TwoPanelTest, HeldCtrlRightMovesTheSplitterInAcceleratingSteps)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    frame->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    // Moving the splitter only shifts pixels from one column to the other, so this sum has to be
    // the same after the run.
    const int total = Width(frame, 0) + Width(frame, 1);
    const int start = Width(frame, 0);
    struct Run
    {
        int presses, step;
    } runs[] = {{21, 1}, {51, 2}, {20, 3}};
    int expected = start;
    for (const Run& run : runs)
        for (int i = 0; i < run.presses; ++i)
        {
            // The clock must move between presses by less than the 100 ms at which the steps start
            // over. 30 ms imitates a key that repeats while held.
            s_now += 30;
            Key(Qt::Key_Right, Qt::ControlModifier);
            expected += run.step;
            // Checked after every press, so a failure names the step size and the press at which
            // the run went wrong.
            ASSERT_EQ(Width(frame, 0), expected) << run.step << " " << i;
        }
    EXPECT_EQ(Width(frame, 0) + Width(frame, 1), total);
    // A pause starts again at one pixel, and Ctrl+Left goes back.
    s_now += 150;
    // The gap of 150 ms is past the 100 ms limit, so this press moves 1 pixel instead of the 3
    // reached above.
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Width(frame, 0), expected - 1);
    // The weights follow the columns.
    const double* weights = frame->GetPaneShares();
    // The share is a fraction of the whole: the left width divided by the total, within a
    // thousandth.
    EXPECT_NEAR(weights[0], double(Width(frame, 0)) / total, 0.001);
}

TEST_F(TwoPanelTest, KeysHeldForTenSecondsNeverMakeAColumnNegative)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    frame->GetPanel(0)->SetFocus();
    const int total = Width(frame, 0) + Width(frame, 1);
    // The order matters: Left first collapses column 0, so Right then has to bring it back from
    // zero and cross the whole window until column 1 is collapsed.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right})
    {
        // Ten seconds at 30 ms a press make 334 presses in each direction, more than the splitter
        // needs to reach the edge. The remaining presses check that pushing against the edge
        // changes nothing.
        for (int ms = 0; ms < 10000; ms += 30)
        {
            s_now += 30;
            Key(key, Qt::ControlModifier);
            ASSERT_GE(Width(frame, 0), 0);
            ASSERT_GE(Width(frame, 1), 0);
        }
        // The column on the side the key points to must end at exactly 0, and the other one then
        // holds the full total.
        EXPECT_EQ(Width(frame, key == Qt::Key_Left ? 0 : 1), 0);
        EXPECT_EQ(Width(frame, 0) + Width(frame, 1), total);
    }
    // Both panels come back.
    frame->GetTwoPanelDocument()->SetSplitterPercent(50);
    EXPECT_GT(Width(frame, 0), 100);
    EXPECT_GT(Width(frame, 1), 100);
}

// Each key is pressed twice: the first press gives one panel the full width, the second restores
// the split of 40 to 60.
TEST_F(TwoPanelTest, CtrlF1AndCtrlF2ShowOnePanelAcrossTheWindowAndBack)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    frame->GetTwoPanelDocument()->SetSplitterPercent(40);
    frame->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    const int total = Width(frame, 0) + Width(frame, 1);
    const int left = Width(frame, 0);
    struct Case
    {
        Qt::Key key;
        // The panel that stays visible. Ctrl+F1 collapses the left panel and so shows 1, Ctrl+F2
        // collapses the right one and shows 0.
        int shown;
    } cases[] = {{Qt::Key_F1, 1}, {Qt::Key_F2, 0}};
    for (const Case& c : cases)
    {
        Key(c.key, Qt::ControlModifier);
        EXPECT_EQ(Width(frame, c.shown), total) << c.shown;
        EXPECT_EQ(Width(frame, 1 - c.shown), 0) << c.shown;
        // Collapsing must also move the active view and the focus to the panel still visible. For
        // Ctrl+F1 that is a real change, as the left panel had the focus before.
        EXPECT_EQ(frame->GetActiveView(), frame->GetPane(c.shown));
        EXPECT_TRUE(HasFocusIn(frame->GetPane(c.shown)));
        Key(c.key, Qt::ControlModifier);
        // One pixel of tolerance allows for rounding when the weights are turned back into whole
        // widths.
        EXPECT_NEAR(Width(frame, 0), left, 1) << c.shown;
        // The saved weights must keep the split from before the collapse. If the collapsed layout
        // were saved instead, the value here would be 0 or 1 and not 0.4.
        EXPECT_NEAR(frame->GetSavedColumnWeights()[0], 0.4, 0.01);
    }
}

TEST_F(TwoPanelTest, FunctionKeyCommandsTakeTheHeldModifiersAndAltDigitsAreAccepted)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    frame->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    const int total = Width(frame, 0) + Width(frame, 1);
    // A plain F1 sent to the window while Ctrl is held is Ctrl+F1.
    const ModifierSource previous = SetModifierSource([]() -> BYTE { return FCONTROL; });
    // The command carries only the key, so the frame has to ask the modifier source whether Ctrl
    // is down. Sending it directly also bypasses the key handling that the other tests go through.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_FKEY_FIRST), 0), 0);
    // Put back before the checks, because the source is shared by the whole process and would
    // otherwise make later commands look as if Ctrl were held.
    SetModifierSource(previous);
    EXPECT_EQ(Width(frame, 1), total);
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(1));
    // Alt+1..4 and the column-view command are taken and change nothing.
    for (UINT id : {59409u, 59408u, 59410u, 59411u, 32957u})
    {
        // A true result means that the frame handled the command itself. The right panel was left
        // alone across the window above, so any change of layout would show in its width.
        EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
        EXPECT_EQ(Width(frame, 1), total) << id;
    }
}

TEST_F(TwoPanelTest, TabSwitchesPanelsAndExpandsACollapsedOne)
{
    MakeTwoFolders();
    m_tree.File("l/a.txt");
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    frame->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    // Tab is sent from inside the left panel, so the first press must go right and the second must
    // come back.
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(1));
    EXPECT_TRUE(HasFocusIn(frame->GetPane(1)));
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(0));

    // The left panel alone, then Tab towards the collapsed right one.
    Key(Qt::Key_F2, Qt::ControlModifier);
    ASSERT_EQ(Width(frame, 1), 0);
    // Tab cannot leave the focus in a panel without width, so it has to widen the right column
    // before moving there.
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(1));
    EXPECT_GT(Width(frame, 1), 1);
    EXPECT_TRUE(HasFocusIn(frame->GetPane(1)));
}

TEST_F(TwoPanelTest, DriveMenusChooseTheirPanelAndGiveTheFocusBack)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    CViewPicturesList* left = frame->GetPanel(0);
    CViewPicturesList* right = frame->GetPanel(1);
    left->SetFocus();
    QCoreApplication::processEvents();
    // Nothing opens on screen: the fixture's handler records each call in m_driveMenus. Alt+F1
    // asks for the left panel, Alt+F2 for the right one, and Ctrl+Space for the panel that has the
    // focus, here the left.
    Key(Qt::Key_F1, Qt::AltModifier);
    Key(Qt::Key_F2, Qt::AltModifier);
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(m_driveMenus.size(), 3u);
    EXPECT_EQ(m_driveMenus[0].target, left);
    EXPECT_EQ(m_driveMenus[1].target, right);
    EXPECT_EQ(m_driveMenus[2].target, left);
    for (const DrivesMenuCall& call : m_driveMenus)
    {
        // The focused panel is reported apart from the target, so it stays the left one even in
        // the call for the right panel's menu.
        EXPECT_EQ(call.focused, left);
        EXPECT_FALSE(call.noPreselect);
    }
    EXPECT_EQ(frame->GetActiveView(), left);
    EXPECT_TRUE(HasFocusIn(left));

    // With the left panel collapsed, Alt+F1 falls back on the right one.
    Key(Qt::Key_F1, Qt::ControlModifier);
    ASSERT_EQ(Width(frame, 0), 0);
    // Drops the three earlier calls so that index 0 below is the call made with the left panel
    // collapsed.
    m_driveMenus.clear();
    Key(Qt::Key_F1, Qt::AltModifier);
    ASSERT_EQ(m_driveMenus.size(), 1u);
    EXPECT_EQ(m_driveMenus[0].target, right);
    EXPECT_EQ(frame->GetActiveView(), right);
}

TEST_F(TwoPanelTest, CtrlF12OpensTheFocusedItemsFolderInTheOtherPanel)
{
    m_tree.Folder("a/b");
    m_tree.File("a/b/file.txt");
    m_tree.Folder("r");
    m_tree.File("r/keep.txt");
    CFrame2Columns* frame = OpenWindow(W("a/b"), W("r"));
    ASSERT_NE(frame, nullptr);
    CViewPicturesList* left = frame->GetPanel(0);
    CViewPicturesList* right = frame->GetPanel(1);
    const int32_t row = RowOf(left, "file.txt");
    ASSERT_GE(row, 0);
    // The focused item decides which folder is opened, so it is set explicitly and its path is
    // confirmed before the key is sent.
    left->SetFocusedItemNumber(row);
    left->SetFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(left->GetFocusedItemPath(), W("a/b/file.txt"));
    Key(Qt::Key_F12, Qt::ControlModifier);
    // For the item a/b/file.txt the right panel must leave "r" and list a/b, while the left panel
    // keeps its folder, the active view and the focus.
    EXPECT_TRUE(WaitListing(right, W("a/b")));
    EXPECT_EQ(frame->GetActiveView(), left);
    EXPECT_TRUE(HasFocusIn(left));
    EXPECT_EQ(Listed(left), W("a/b"));

    // An item directly under the root: the other panel opens "/".
    left->NavigateTo(u"/");
    ASSERT_TRUE(WaitListing(left, u"/"));
    // This part relies on the machine having an entry named "tmp" directly under the root.
    const int32_t top = RowOf(left, "tmp");
    ASSERT_GE(top, 0);
    left->SetFocusedItemNumber(top);
    // Confirms the edge case: the folder part of such a path is "/" itself and not an empty
    // string.
    ASSERT_EQ(GetPathFolder(left->GetFocusedItemPath()), u"/");
    left->SetFocus();
    Key(Qt::Key_F12, Qt::ControlModifier);
    EXPECT_TRUE(WaitListing(right, u"/"));
    EXPECT_EQ(frame->GetActiveView(), left);
}

// Navigation has to act on the panel it is called on and not on the active one. The left panel is
// active here, so a mix-up would replace its listing instead.
TEST_F(TwoPanelTest, APanelSentToAFolderByItsOwnBarListsItWhileTheOtherHadTheFocus)
{
    m_tree.Folder("l");
    m_tree.File("l/left.txt");
    m_tree.Folder("r");
    m_tree.File("r/keep.txt");
    m_tree.Folder("other");
    m_tree.File("other/other.txt");
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    CViewPicturesList* left = frame->GetPanel(0);
    CViewPicturesList* right = frame->GetPanel(1);
    left->SetFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->GetActiveView(), left);
    right->NavigateTo(W("other"));
    EXPECT_TRUE(WaitListing(right, W("other")));
    EXPECT_GE(RowOf(right, "other.txt"), 0);
    // The left panel must still list its own folder and file after the right one has moved.
    EXPECT_EQ(Listed(left), W("l"));
    EXPECT_GE(RowOf(left, "left.txt"), 0);
}

TEST_F(TwoPanelTest, CtrlEOpensANewWindowOverTheSameTwoFolders)
{
    MakeTwoFolders();
    m_tree.File("l/one.txt");
    m_tree.File("r/two.txt");
    CFrame2Columns* first = OpenWindow(W("l"), W("r"));
    ASSERT_NE(first, nullptr);
    first->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    // Ctrl+E takes both folders from the active window, which is why a panel of the first window
    // is focused beforehand.
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(Frames().size(), 2u);
    CFrame2Columns* second = ActiveFrame();
    ASSERT_NE(second, nullptr);
    // Guards the checks below: if no new window had become active, they would pass against the
    // first one.
    ASSERT_NE(second, first);
    EXPECT_TRUE(WaitListing(second->GetPanel(0), W("l")));
    EXPECT_TRUE(WaitListing(second->GetPanel(1), W("r")));
    // The new window is split in half, unlike an empty new window, which gives the left panel the
    // full width.
    EXPECT_NEAR(second->GetTwoPanelDocument()->GetSplitterPercent(), 50, 0.5);
    EXPECT_GT(RowOf(second->GetPanel(0), "one.txt"), -1);
    EXPECT_GT(RowOf(second->GetPanel(1), "two.txt"), -1);
}

// With no window open there are no folders to take over, so both panels fall back on "/" and both
// must be visible.
TEST_F(TwoPanelTest, CtrlEWithoutAResultsDocumentShowsTheRootInBothPanels)
{
    Key(Qt::Key_E, Qt::ControlModifier);
    CFrame2Columns* frame = ActiveFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(WaitListing(frame->GetPanel(0), u"/"));
    EXPECT_TRUE(WaitListing(frame->GetPanel(1), u"/"));
    EXPECT_GT(Width(frame, 0), 0);
    EXPECT_GT(Width(frame, 1), 0);

    // The new-window button after the tabs does what Ctrl+E does.
    ASSERT_TRUE(m_main->m_wndNewWindowTab);
    // The first window is focused before the click, so the button is tried while a two-panel
    // window is active. Both of its panels list the root, which the second window then has to show
    // as well.
    frame->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    m_main->m_wndNewWindowTab->click();
    ASSERT_EQ(Frames().size(), 2u);
    CFrame2Columns* second = ActiveFrame();
    ASSERT_NE(second, frame);
    EXPECT_TRUE(WaitListing(second->GetPanel(0), u"/"));
    EXPECT_TRUE(WaitListing(second->GetPanel(1), u"/"));
}

TEST_F(TwoPanelTest, CtrlEOverAFolderListOf50PathsOpensThatList)
{
    std::vector<WString> folders;
    for (int i = 0; i < 50; ++i)
    {
        m_tree.Folder("f" + std::to_string(i));
        m_tree.File("f" + std::to_string(i) + "/in.txt");
        folders.push_back(W("f" + std::to_string(i)));
    }
    m_tree.Folder("r");
    m_tree.File("r/keep.txt");
    // The 50 folders travel as one string joined with semicolons, which is opened like a single
    // path.
    const WString joined = JoinWithSemicolons(folders);
    // Opened step by step instead of through OpenWindow, because the test waits for the jobs to
    // end and then compares the document's paths, not the left panel's listing.
    auto* doc = dynamic_cast<CDocSearchResults2In1*>(m_docs->OpenNewFilesManager());
    ASSERT_NE(doc, nullptr);
    doc->SetSplitterPercent(50);
    doc->GetRightDocument()->OpenPath(W("r"));
    doc->GetLeftDocument()->OpenPath(joined);
    ASSERT_TRUE(WaitIdle());
    CFrame2Columns* first = FrameOf(doc);
    first->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    Key(Qt::Key_E, Qt::ControlModifier);
    CFrame2Columns* second = ActiveFrame();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    ASSERT_TRUE(WaitIdle());
    // The new document must hold one entry, the joined string, and not 50 separate ones.
    const std::vector<WString> expected = {joined};
    EXPECT_EQ(second->GetTwoPanelDocument()->GetLeftDocument()->m_vecPaths, expected);
    EXPECT_TRUE(WaitListing(second->GetPanel(1), W("r")));
}

TEST_F(TwoPanelTest, AFolderThatVanishedGivesAnEmptyListing)
{
    m_tree.Folder("gone");
    m_tree.File("gone/x.txt");
    m_tree.Folder("r");
    m_tree.File("r/keep.txt");
    CFrame2Columns* first = OpenWindow(W("gone"), W("r"));
    ASSERT_NE(first, nullptr);
    // Removed after the first window has listed it, so Ctrl+E hands the new window a path that no
    // longer exists.
    std::filesystem::remove_all(m_tree.Path("gone"));
    first->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    Key(Qt::Key_E, Qt::ControlModifier);
    CFrame2Columns* second = ActiveFrame();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    // The left panel cannot be checked with WaitListing, since a listing without entries hands the
    // panel no result to compare with. Waiting for the jobs to end is enough here.
    ASSERT_TRUE(WaitIdle());
    QCoreApplication::processEvents();
    // RowOf gives -1 both for a model without this name and for a panel without a model, so either
    // outcome is accepted.
    EXPECT_EQ(RowOf(second->GetPanel(0), "x.txt"), -1);
    EXPECT_TRUE(WaitListing(second->GetPanel(1), W("r")));
    EXPECT_TRUE(second->m_hWnd != nullptr);
}

TEST_F(TwoPanelTest, SplitterPercentLaysTheColumnsOut)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    CDocSearchResults2In1* doc = frame->GetTwoPanelDocument();
    doc->SetSplitterPercent(30);
    const int total = Width(frame, 0) + Width(frame, 1);
    // 30 percent goes to the left column and 70 to the right, each within a pixel of rounding.
    EXPECT_NEAR(Width(frame, 0), total * 0.3, 1);
    EXPECT_NEAR(Width(frame, 1), total * 0.7, 1);
    EXPECT_DOUBLE_EQ(doc->GetSplitterPercent(), 30);
    EXPECT_FALSE(frame->IsInLayout());

    // A document without a frame has no splitter to ask, so it reports 100 and setting a
    // percentage leaves that unchanged.
    CDocSearchResults2In1 alone;
    EXPECT_EQ(alone.GetSplitterPercent(), 100);
    alone.SetSplitterPercent(30);
    EXPECT_EQ(alone.GetSplitterPercent(), 100);
}

TEST_F(TwoPanelTest, ResizingToOnePixelAndBackKeepsBothPanelsAndTheWeights)
{
    MakeTwoFolders();
    m_tree.File("l/a.txt");
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    frame->GetTwoPanelDocument()->SetSplitterPercent(30);
    // Saved weights of a toggle.
    frame->GetPanel(0)->SetFocus();
    // The first press collapses the right panel and the second restores it, which leaves 0.3 as
    // the saved left weight for the check at the end.
    Key(Qt::Key_F2, Qt::ControlModifier);
    Key(Qt::Key_F2, Qt::ControlModifier);
    const QSize size = m_main->size();
    // At this size the columns have next to no pixels to share. If the weights were recomputed
    // from such widths, the split of 30 to 70 would be lost when the window grows again.
    m_main->resize(1, size.height());
    QCoreApplication::processEvents();
    EXPECT_GE(Width(frame, 0), 0);
    EXPECT_GE(Width(frame, 1), 0);
    m_main->resize(size);
    QCoreApplication::processEvents();
    const int total = Width(frame, 0) + Width(frame, 1);
    EXPECT_GT(total, 200);
    // Compared with the new total and not with the old width, since only the proportion has to
    // survive.
    EXPECT_NEAR(Width(frame, 0), total * 0.3, 2);
    EXPECT_NEAR(frame->GetSavedColumnWeights()[0], 0.3, 0.01);
    // Both panels still take keys: Tab goes right and back.
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(1));
    Key(Qt::Key_Tab);
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(0));
    Key(Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(Width(frame, 1), total);
}

TEST_F(TwoPanelTest, ScreenshotTwoPanelsWithTheLeftOneFocused)
{
    m_tree.Folder("left/sub");
    m_tree.Folder("right");
    for (int i = 0; i < 12; ++i)
    {
        // The sizes differ from file to file, from 0 up to 1100 bytes, so the rows do not all look
        // alike.
        m_tree.File("left/file-" + std::to_string(i) + ".txt", std::string(size_t(i) * 100, 'x'));
        m_tree.File("right/doc-" + std::to_string(i) + ".md");
    }
    CFrame2Columns* frame = OpenWindow(W("left"), W("right"));
    ASSERT_NE(frame, nullptr);
    CViewPicturesList* left = frame->GetPanel(0);
    CViewPicturesList* right = frame->GetPanel(1);
    CListCtrl4Shell* list = left->GetShellList();
    const int32_t row = RowOf(left, "file-3.txt");
    ASSERT_GE(row, 0);
    QAbstractItemView* view = list->GetView();
    left->SetFocus();
    QCoreApplication::processEvents();
    const QRect rowRect = list->GetRowRect(row);
    ASSERT_FALSE(rowRect.isEmpty());
    // The click goes to the viewport because row rectangles are in its coordinates. The 40 pixels
    // move it from the row's edge onto its content.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rowRect.left() + 40, rowRect.center().y()));
    QCoreApplication::processEvents();
    ASSERT_EQ(left->GetFocusedItemNumber(), row);
    // Insert selects the row and moves the focus on, so the row shows as
    // selected only.
    Key(Qt::Key_Insert);
    // Gives the view time to repaint before the window is grabbed.
    QTest::qWait(50);

    const QImage image = m_main->grab().toImage();
    SaveTestImage(image, QStringLiteral("two-panel-window"));

    // The two halves: non-blank, meeting near the middle.
    const QRect leftRect(left->mapTo(m_main, QPoint(0, 0)), left->size());
    const QRect rightRect(right->mapTo(m_main, QPoint(0, 0)), right->size());
    EXPECT_TRUE(ImageHasContent(image.copy(leftRect)));
    EXPECT_TRUE(ImageHasContent(image.copy(rightRect)));
    const int middle =
        frame->GetSplitter()->mapTo(m_main, QPoint(0, 0)).x() + frame->GetSplitter()->width() / 2;
    // The 12 pixels leave room for the splitter bar and the frames around the panels.
    EXPECT_NEAR(leftRect.right(), middle, 12);
    EXPECT_NEAR(rightRect.left(), middle, 12);

    const QColor selected = ColorFromColorRef(list->GetColors().selected);
    // Counts the pixels that match the selection colour exactly. The bounds are inclusive because
    // QRect's right() and bottom() name the last pixel inside the rectangle.
    auto countSelected = [&](const QRect& area)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixelColor(x, y) == selected ? 1 : 0;
        return n;
    };
    const QRect shownRow(view->viewport()->mapTo(m_main, rowRect.topLeft()), rowRect.size());
    // The row is clipped to the left panel, as its rectangle may be wider than the visible part.
    // The right panel must not show the selection colour at all.
    EXPECT_GT(countSelected(shownRow.intersected(leftRect)), 20);
    EXPECT_EQ(countSelected(rightRect), 0);
}
