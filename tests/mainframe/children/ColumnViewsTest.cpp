// A two-panel window's column showing the folder tree and a panel again,
// and keys typed into a console inside the window.
#include "tests/mainframe/children/TwoPanelFixture.h"

#include "app/ui/PaneViewInterfaces.h"
#include "filemanager/tree/ui/ShellTreeCtrl.h"
#include "mainframe/children/GUI_ExplorerTree.h"
#include "platform/CommandIds.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QTest>

namespace
{
struct CommandState
{
    bool enabled = false;
    bool radio = false;
    int check = 0;
};

// Sends a temporary command object to the target, as a menu update would, and returns the flags
// found on it afterwards. The values are in the order of CommandState's fields.
CommandState StateOf(CCmdTarget* target, UINT nID)
{
    CCmdUI state;
    state.m_nID = nID;
    state.DoUpdate(target, true);
    return {state.m_bEnabled, state.m_bRadio, state.m_nCheck};
}

// A console as the window sees it: a view that is marked as one and notes
// the keys that reach it.
class ConsoleStandIn : public QWidget, public IConsolePaneView
{
public:
    // A child added to a window that is already visible stays hidden until it is shown, and no
    // layout places this one, hence the fixed geometry and the show().
    explicit ConsoleStandIn(QWidget* parent) : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(0, 0, 100, 40);
        show();
    }
    void SetPaneConsole(bool) override {}
    void ChooseDrive() override {}
    std::vector<int> keys;

protected:
    // Ctrl+E arrives as two presses, Control and then E; only the second is noted. The event is
    // not passed to QWidget, which would ignore it and let it travel on to the parent.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Control)
            keys.push_back(event->key());
    }
};
} // namespace

TEST_F(TwoPanelTest, ShowFolderTreeTakesTheActiveColumnAndFileListGivesItBack)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    CView* right = frame->GetPane(1);
    // Kept for comparison: the document must survive both changes of view.
    CDocument* leftDoc = frame->GetPane(0)->GetDocument();
    ASSERT_NE(leftDoc, nullptr);
    // The commands below act on the active column, so the left one is made active first.
    frame->SetActiveView(frame->GetPane(0));
    const int leftWidth = frame->GetSplitter()->GetColumnWidth(0);
    const int rightWidth = frame->GetSplitter()->GetColumnWidth(1);
    // 32948 is the command checked while the active column shows a panel, 32958 the one checked
    // while it shows the tree.
    EXPECT_TRUE(StateOf(frame, 32948).radio && StateOf(frame, 32948).check);
    EXPECT_FALSE(StateOf(frame, 32958).check);

    frame->SendMessage(WM_COMMAND, ID_SHOW_FOLDER_TREE, 0);
    QCoreApplication::processEvents();
    // The pane has to be fetched again, since the column now holds a different view; the cast also
    // proves its type.
    auto* tree = dynamic_cast<CGUI_ExplorerTree*>(frame->GetPane(0));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(frame->GetActiveView(), tree);
    EXPECT_EQ(tree->GetDocument(), leftDoc);
    EXPECT_EQ(frame->GetSplitter()->GetColumnWidth(0), leftWidth);
    EXPECT_EQ(frame->GetSplitter()->GetColumnWidth(1), rightWidth);
    // The other column is left alone.
    EXPECT_EQ(frame->GetPane(1), right);
    EXPECT_TRUE(StateOf(frame, 32958).check);
    EXPECT_FALSE(StateOf(frame, 32948).check);
    ASSERT_NE(tree->GetTree(), nullptr);
    EXPECT_TRUE(tree->isVisible());
    const QImage shot = tree->grab().toImage();
    SaveTestImage(shot, QStringLiteral("two-panel-folder-tree-column"));
    EXPECT_EQ(tree->GetCaption()->text(), QStringLiteral("Folder List"));
    EXPECT_GT(tree->GetTree()->model()->rowCount(), 0);

    // Shown already: nothing is made again.
    frame->SendMessage(WM_COMMAND, ID_SHOW_FOLDER_TREE, 0);
    // Comparing pointers shows that the same view is still there, not an equal new one.
    EXPECT_EQ(frame->GetPane(0), tree);

    frame->SendMessage(WM_COMMAND, ID_SHOW_FILE_LIST, 0);
    QCoreApplication::processEvents();
    CViewPicturesList* panel = frame->GetPanel(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetDocument(), leftDoc);
    EXPECT_EQ(frame->GetActiveView(), panel);
    // The columns keep their proportions.
    const int left = frame->GetSplitter()->GetColumnWidth(0);
    const int rightNow = frame->GetSplitter()->GetColumnWidth(1);
    // Compares the left column's share of the width, not its pixels: with 800 pixels in all, 0.01
    // allows a shift of 8. The casts avoid integer division, which would give 0.
    EXPECT_NEAR(double(left) / (left + rightNow), double(leftWidth) / (leftWidth + rightWidth),
                0.01);
    EXPECT_EQ(frame->GetPane(1), right);
    // The panel is a new view, so it must fill itself with the left folder again.
    EXPECT_TRUE(WaitListing(panel, W("l")));
    EXPECT_TRUE(StateOf(frame, 32948).check);
}

TEST_F(TwoPanelTest, ConsoleKeysReachTheConsoleAndNoShortcut)
{
    MakeTwoFolders();
    CFrame2Columns* frame = OpenWindow(W("l"), W("r"));
    ASSERT_NE(frame, nullptr);
    auto* console = new ConsoleStandIn(frame);
    WaitIdle();
    console->setFocus();
    QCoreApplication::processEvents();
    // Without the focus the keys would go elsewhere and the checks below would say nothing about
    // the console.
    ASSERT_EQ(QApplication::focusWidget(), console);
    // Ctrl+E (a new window), Ctrl+U (a console window), F3.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_E, Qt::ControlModifier},
        {Qt::Key_U, Qt::ControlModifier},
        {Qt::Key_F3, Qt::NoModifier},
    };
    for (const auto& [key, modifiers] : keys)
        Key(key, modifiers);
    // All three keys arrived in order, and the counts below show that none of them opened a window
    // as well.
    EXPECT_EQ(console->keys, (std::vector<int>{Qt::Key_E, Qt::Key_U, Qt::Key_F3}));
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(m_main->GetMdiArea()->subWindowList().size(), 1);

    // In a panel the same key opens a window.
    frame->GetPanel(0)->SetFocus();
    QCoreApplication::processEvents();
    Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(Frames().size(), 2u);
    // Deleting a child also removes it from its parent, so the frame will not delete it again.
    delete console;
}
