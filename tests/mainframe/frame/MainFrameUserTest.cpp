// The main window used as a user uses it: keys and buttons reaching their
// handlers, panes sliding out and in, pane views made once, the find pane,
// the search bar's history lists and a picture of the whole window.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/ui/PaneViewInterfaces.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "mainframe/frame/ViewFindFile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/View.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// A child window's view that takes every function-key command.
class CFrameTestView : public CView
{
    DECLARE_DYNCREATE(CFrameTestView)
public:
    // Takes the focus by click as well as by Tab, so that keys can be sent to it like to a real
    // list.
    CFrameTestView() { setFocusPolicy(Qt::StrongFocus); }
    // Command ids in order of arrival, repeats included, so a test can check both which command
    // came and how often.
    std::vector<UINT> m_commands;

protected:
    void OnFKey(UINT nID) { m_commands.push_back(nID); }
    void OnUpdateFKey(CCmdUI* pCmdUI) { pCmdUI->Enable(true); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(250, 250, 235));
        painter.drawText(rect(), Qt::AlignCenter, windowTitle());
    }
    DECLARE_MESSAGE_MAP()
};
// The second range holds a single id: it sends the files explorer command to OnFKey too, so Ctrl+E
// shows up in m_commands beside the function keys.
IMPLEMENT_DYNCREATE(CFrameTestView, CView)
BEGIN_MESSAGE_MAP(CFrameTestView, CView)
ON_COMMAND_RANGE(ID_FKEY_FIRST, ID_FKEY_ALL_F12, &CFrameTestView::OnFKey)
ON_COMMAND_RANGE(ID_VIEW_FILES_EXPLORER, ID_VIEW_FILES_EXPLORER, &CFrameTestView::OnFKey)
ON_UPDATE_COMMAND_UI_RANGE(ID_FKEY_FIRST, ID_FKEY_ALL_F12, &CFrameTestView::OnUpdateFKey)
END_MESSAGE_MAP()

// The output pane's view, as the viewers' part will bring it.
int g_outputViews = 0;
// Text from every output view since SetUp, joined together. A text published twice would appear
// twice here.
WString g_published;
class CViewOutput : public CView, public IOutputPaneView
{
    DECLARE_DYNCREATE(CViewOutput)
public:
    CViewOutput()
    {
        // Counted in the constructor, so a test sees both that nothing is made too early and that
        // a pane shown again keeps its view.
        ++g_outputViews;
        setFocusPolicy(Qt::StrongFocus);
    }
    void Publish(const WString& text, int) override { g_published += text; }
};
IMPLEMENT_DYNCREATE(CViewOutput, CView)

// The folder tree, recording what it is asked to show.
std::vector<WString> g_selected;
// Stays -1 until a tree gets its initial update, then holds the frame's m_bSuppressFolderTreeSync
// as it was at that moment.
int g_syncFlagAtCreation = -1;
class CViewExplorerTree : public CView, public IFolderTreeView
{
    DECLARE_DYNCREATE(CViewExplorerTree)
public:
    bool SelectFolder(const WString& path) override
    {
        // Every request is kept, so a test can tell one selection from several, and none from one.
        g_selected.push_back(path);
        return true;
    }
    void OnInitialUpdate() override
    {
        // The flag has to be read here, while the view is being made, because the frame has put it
        // back to 0 by the time the test can look.
        if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            g_syncFlagAtCreation = frame->m_bSuppressFolderTreeSync;
        CView::OnInitialUpdate();
    }
};
IMPLEMENT_DYNCREATE(CViewExplorerTree, CView)

// A find dialog with one field; F3 counts.
int g_finds = 0;
class CFrameTestFindDlg : public CDialog, public IFindFileDialog
{
    DECLARE_DYNCREATE(CFrameTestFindDlg)
public:
    CFrameTestFindDlg()
    {
        auto* layout = new QVBoxLayout(this);
        m_pEdit = new QLineEdit(this);
        layout->addWidget(m_pEdit);
        // The find tests rely on the width of 300: one pane must be at least that wide, the other
        // is made narrower to force scrolling.
        setMinimumSize(300, 400);
        // Focus given to the dialog as a whole ends up in the field.
        setFocusProxy(m_pEdit);
    }
    void OnFind() override { ++g_finds; }
    QLineEdit* m_pEdit;

protected:
    // As the program's find dialog does: its first field takes the focus
    // whenever the dialog shows, the first time while it is being made.
    void showEvent(QShowEvent* e) override
    {
        CDialog::showEvent(e);
        m_pEdit->setFocus();
    }
};
IMPLEMENT_DYNCREATE(CFrameTestFindDlg, CDialog)

// On X11 a line edit claims Ctrl+E (end of line), Ctrl+F, Ctrl+D and more
// before any shortcut; the offscreen platform's fields claim none of them.
// This filter claims every key for the field it watches, as X11 would.
class ClaimEveryKey : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        // Accepting ShortcutOverride tells Qt that the field wants the key as plain typing, so the
        // shortcut is passed over and the key arrives as a normal key press. Returning false still
        // lets the field see the event itself.
        if (pEvent->type() == QEvent::ShortcutOverride)
            pEvent->accept();
        return false;
    }
};

bool HasFocusInside(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, hence the separate comparison. With no focus
    // widget at all the answer is false.
    return focus && (focus == widget || widget->isAncestorOf(focus));
}
} // namespace

// Opens a real main window with test views in its panes. The frame must be open before OpenChild,
// which uses m_pFrame as the parent.
class MainFrameUserTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // These globals outlive a test, so counts and texts from the one before must be dropped
        // here.
        g_outputViews = 0;
        g_published.clear();
        g_selected.clear();
        g_finds = 0;
        // Set before any frame opens, so the find view makes the test dialog when its pane is
        // first shown.
        CViewFindFile::s_pszDialogClass = "CFrameTestFindDlg";
    }

    CMainFrame* OpenActiveFrame()
    {
        CMainFrame* frame = OpenFrame();
        if (!frame)
            return nullptr;
        frame->activateWindow();
        // Qt gives keyboard focus to widgets of the active window, so tests that send keys or
        // check focus must wait for this. A window that does not become active in time counts as a
        // failure and yields null.
        return QTest::qWaitForWindowActive(frame) ? frame : nullptr;
    }

    CFrameSingleChild* OpenChild(const WString& title)
    {
        auto* child = CreateObjectAs<CFrameSingleChild>(RUNTIME_CLASS(CFrameSingleChild));
        CCreateContext context;
        // The view class is handed over directly, without a document template, so the child has a
        // view but no document.
        context.m_pNewViewClass = RUNTIME_CLASS(CFrameTestView);
        if (!child->LoadFrame(0, 0, m_pFrame, &context))
            return nullptr;
        child->SetTitle(title);
        // Runs after the title is set and makes the child visible; the null stands for the absent
        // document.
        child->InitialUpdateFrame(nullptr, true);
        // The view paints its own window title, which gives each child different content in the
        // window picture.
        if (CView* view = child->GetActiveView())
            view->setWindowTitle(QString::fromStdU16String(title));
        return child;
    }
};

TEST_F(MainFrameUserTest, CtrlF5KeyAndF5ButtonWithCtrlHeldReachTheCtrlF5Handler)
{
    CMainFrame* frame = OpenActiveFrame();
    ASSERT_NE(frame, nullptr);
    CFrameSingleChild* child = OpenChild(u"Files");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->GetMdiSubWindow()->isMaximized());
    auto* view = dynamic_cast<CFrameTestView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    // Commands are looked for from the focused window, so the view must hold the focus before the
    // key is sent.
    view->setFocus();
    QCoreApplication::processEvents();

    QTest::keyClick(view, Qt::Key_F5, Qt::ControlModifier);
    ASSERT_EQ(view->m_commands, std::vector<UINT>{33588});

    // The bar's F5 button, clicked while Ctrl is held.
    const ModifierSource previous = SetModifierSource([]() -> BYTE { return FCONTROL; });
    // Refreshes the button first, since a disabled button would swallow the click.
    frame->UpdateCommandUI();
    // The button belongs to plain F5, 33552. With Ctrl reported, the click must arrive as 33588,
    // the same id the Ctrl+F5 key gave.
    QWidget* button = frame->GetCommandBar(220)->widgetForAction(frame->GetCommandAction(33552));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    SetModifierSource(previous);
    EXPECT_EQ(view->m_commands, (std::vector<UINT>{33588, 33588}));

    // Without modifiers the button is plain F5.
    QTest::mouseClick(button, Qt::LeftButton);
    // With the old source back the same button sends its own id, so the view has received 33588,
    // 33588 and 33552 in that order.
    EXPECT_EQ(view->m_commands.back(), 33552u);
}

TEST_F(MainFrameUserTest, TableKeysReachTheWindowFromTheBarFieldsAndEditingKeysStayThere)
{
    CMainFrame* frame = OpenActiveFrame();
    ASSERT_NE(frame, nullptr);
    CFrameSingleChild* child = OpenChild(u"Files");
    ASSERT_NE(child, nullptr);
    auto* view = dynamic_cast<CFrameTestView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    ClaimEveryKey claim;
    // The two combo boxes are cast to their common base so that one loop can run the same keys
    // through both fields.
    for (QComboBox* combo : {static_cast<QComboBox*>(frame->GetSearchCombo()),
                             static_cast<QComboBox*>(frame->GetProjectCombo())})
    {
        ASSERT_NE(combo, nullptr);
        QLineEdit* edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr);
        edit->installEventFilter(&claim);
        // Both rounds share one view, so the commands of the first field must not count for the
        // second.
        view->m_commands.clear();
        edit->setFocus();
        ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
        QTest::keyClicks(edit, QStringLiteral("quokka"));
        // Puts the cursor at 0. If Ctrl+E were taken as end of line it would jump to 6, so the
        // position checked below tells the two apart.
        QTest::keyClick(edit, Qt::Key_Home);
        // Ctrl+E opens the files explorer, not the end of the line.
        QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(view->m_commands, std::vector<UINT>{32955});
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_EQ(edit->text(), QStringLiteral("quokka"));
        // Ctrl+Right moves by word, Ctrl+A selects the field's text.
        QTest::keyClick(edit, Qt::Key_Right, Qt::ControlModifier);
        // The text is a single word of six letters, so one word to the right of 0 is 6.
        EXPECT_EQ(edit->cursorPosition(), 6);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(edit->selectedText(), QStringLiteral("quokka"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_TRUE(edit->text().isEmpty());
        // Still the one command from Ctrl+E: none of the editing keys reached the view.
        EXPECT_EQ(view->m_commands, std::vector<UINT>{32955});
    }
}

TEST_F(MainFrameUserTest, SideButtonSlidesThePaneOutAndAClickElsewhereCollapsesIt)
{
    // The intro text must be in the options before the pane first shows, because the output view
    // is made, and the text published, at that point.
    CProgramOptions::GetInstance().m_bUseHello = 1;
    CProgramOptions::GetInstance().m_strIntroText = u"Welcome\n";
    CMainFrame* frame = OpenActiveFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(OpenChild(u"Files"), nullptr);
    CDockingPane* pane = frame->FindPane(131);
    QWidget* panel = frame->GetPaneManager().GetSlideOutPanel();
    EXPECT_EQ(g_outputViews, 0); // nothing made before the pane shows

    // The second round shows that the pane can be opened again after collapsing and that it reuses
    // the view: the count stays at 1.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        QTest::mouseClick(pane->m_pSideButton, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }));
        EXPECT_TRUE(HasFocusInside(panel));
        EXPECT_EQ(g_outputViews, 1);
        // It lies along the bottom edge, below the middle, which gave it
        // the room: it covers nothing the middle shows.
        ASSERT_TRUE(WaitFor(
            [&]
            {
                // Both positions are taken in the frame's coordinates. QRect::bottom() is the last
                // row inside, so a middle at y 100 with height 500 has bottom 599 and the panel
                // must start at 600.
                const QRect middle(frame->GetMdiArea()->mapTo(frame, QPoint(0, 0)),
                                   frame->GetMdiArea()->size());
                return panel->mapTo(frame, QPoint(0, 0)).y() == middle.bottom() + 1;
            }));

        QTest::mouseClick(frame->GetMdiArea()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(WaitFor([&] { return !panel->isVisible(); }));
        // Collapsing hides the panel but does not pin the pane; it is still in auto-hide mode for
        // the next round.
        EXPECT_TRUE(pane->IsAutoHidden());
    }
    // The text appears once after two rounds, so showing the pane again did not publish it again.
    EXPECT_EQ(g_published, u"Welcome\n");
    // The options are a single shared object, so the setting is undone for later tests.
    CProgramOptions::GetInstance().m_bUseHello = 0;
    EXPECT_NE(frame->GetOutputView(), nullptr);
    EXPECT_EQ(frame->GetConsolePaneView(), nullptr); // no console class yet

    // "Auto Hide" in the pane's menu pins it.
    bool checkedBefore = false;
    // Both start at the opposite of what is expected, so the checks after the menu fail if the
    // timer's code never got to set them.
    bool floatingEnabled = true;
    // ShowPaneContextMenu returns after the menu has closed. The timer fires in the menu's own
    // event loop, the one place from which the test can inspect the open menu and choose from it.
    QTimer::singleShot(0, frame,
                       [&]
                       {
                           QMenu* menu = frame->GetPaneContextMenu();
                           ASSERT_NE(menu, nullptr);
                           QAction* autoHide = nullptr;
                           for (QAction* action : menu->actions())
                           {
                               if (GetActionCommandId(action) == ID_PANE_AUTO_HIDE)
                                   autoHide = action;
                               if (GetActionCommandId(action) == ID_PANE_FLOATING)
                                   floatingEnabled = action->isEnabled();
                           }
                           ASSERT_NE(autoHide, nullptr);
                           checkedBefore = autoHide->isChecked();
                           // Chosen by keyboard as a user would: Return triggers the active item
                           // and closes the menu.
                           menu->setActiveAction(autoHide);
                           QTest::keyClick(menu, Qt::Key_Return);
                       });
    frame->ShowPaneContextMenu(pane, pane->m_pSideButton->mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(checkedBefore);
    EXPECT_FALSE(floatingEnabled);
    EXPECT_FALSE(pane->IsAutoHidden());
    ASSERT_TRUE(WaitFor([&] { return pane->m_pDock->isVisible(); }));
    EXPECT_EQ(frame->dockWidgetArea(pane->m_pDock), Qt::BottomDockWidgetArea);
    // Once pinned, the pane is a dock in the bottom area and has no side button. The view count
    // below shows that it moved there without being made again.
    EXPECT_FALSE(pane->m_pSideButton);
    EXPECT_EQ(g_outputViews, 1);
}

TEST_F(MainFrameUserTest, FindPaneTakesTheFocusF3PressesFindAndEscLeaves)
{
    CMainFrame* frame = OpenActiveFrame();
    ASSERT_NE(frame, nullptr);
    CFrameSingleChild* child = OpenChild(u"Files");
    ASSERT_NE(child, nullptr);
    CDockingPane* pane = frame->FindPane(288);
    // One click: the dialog made on the way takes the focus before it is in
    // the pane, which must not count as a click elsewhere.
    QTest::mouseClick(pane->m_pSideButton, Qt::LeftButton);
    QWidget* panel = frame->GetPaneManager().GetSlideOutPanel();
    ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }));
    auto* view = dynamic_cast<CViewFindFile*>(frame->GetFindFileView());
    ASSERT_NE(view, nullptr);
    auto* dialog = dynamic_cast<CFrameTestFindDlg*>(view->GetDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->m_pEdit->hasFocus(); }));
    // One more turn of events, so that a collapse set off by the focus change would have happened
    // before the panel is checked again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    // Wide enough for the dialog: nothing to scroll sideways.
    EXPECT_GE(view->width(), 300);
    EXPECT_FALSE(view->GetScrollArea()->horizontalScrollBar()->isVisible());
    // The dialog asks for the view to work for: not its own pane's view,
    // which has the focus now, but the window's.
    ASSERT_EQ(frame->GetActiveViewAnywhere(), view);
    // Sends the frame the notification as if it came from the dialog. The reply is a view pointer
    // packed into an LRESULT, compared with the child's view.
    NMPAYLOAD ask = MakeNotify(dialog->m_hWnd, 0, 1154);
    EXPECT_EQ(::SendMessage(frame->m_hWnd, ask), LRESULT(child->GetActiveView()));

    // The bar's F3 button (and its key) follow the focus on the next turn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->GetCommandAction(33550)->isEnabled());
    QTest::keyClick(dialog->m_pEdit, Qt::Key_F3);
    // F3 went to the dialog's OnFind, exactly once for one key press.
    EXPECT_EQ(g_finds, 1);
    QTest::keyClick(dialog->m_pEdit, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !panel->isVisible(); }));
    EXPECT_FALSE(dialog->m_pEdit->hasFocus());
    // The panel is hidden by now, so isVisible would be false either way. isVisibleTo asks whether
    // the dialog would show if its view did, which a cancelled dialog would not.
    EXPECT_TRUE(dialog->isVisibleTo(view)); // Esc did not cancel the dialog
}

TEST_F(MainFrameUserTest, FindViewScrollsADialogLargerThanItself)
{
    CMainFrame* frame = OpenActiveFrame();
    ASSERT_NE(frame, nullptr);
    CDockingPane* pane = frame->FindPane(288);
    // Pins the pane first, because resizeDocks works on docks in the layout and not on a slide-out
    // panel.
    frame->GetPaneManager().SetAutoHide(pane, false);
    // The dialog's minimum width is 300, so at about 190 it cannot fit and the view must scroll
    // instead of squeezing it.
    frame->resizeDocks({pane->m_pDock}, {190}, Qt::Horizontal);
    auto* view = dynamic_cast<CViewFindFile*>(frame->GetFindFileView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    EXPECT_LT(view->width(), 300);
    EXPECT_GE(view->GetDialog()->GetWidget()->width(), 300);
    ASSERT_TRUE(WaitFor([&] { return view->GetScrollArea()->horizontalScrollBar()->isVisible(); }));
}

TEST_F(MainFrameUserTest, SearchHistoryListsTheHistoryAndTheClearTextOnceLast)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    СXTComboBoxExError* combo = frame->GetSearchCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->width(), 280);
    const QString clear = QStringLiteral("... Clear search history ...");
    struct Case
    {
        const char* name;
        // Goes into a map keyed by the text, so the order written here is lost: beta, alpha is
        // listed as alpha, beta, which puts the current text beta at index 1.
        std::vector<WString> history;
        WString current;
        QStringList items;
        int selected;
    };
    const Case cases[] = {
        {"current in the history", {u"beta", u"alpha"}, u"beta", {"alpha", "beta", clear}, 1},
        {"current not in it", {u"alpha"}, u"zeta", {"alpha", clear}, -1},
        {"clear text in the history",
         {u"... Clear search history ...", u"a"},
         u"a",
         {clear, "a"},
         -1},
        {"empty", {}, u"", {clear}, -1},
    };
    CProgramOptions& options = CProgramOptions::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The options are shared by all cases, so the entries of the previous one are removed
        // first.
        options.m_mapSearchHistory.clear();
        for (const WString& text : c.history)
            options.m_mapSearchHistory[text] = u"";
        options.m_strSearchString = c.current;
        frame->FillSearchHistoryCombo();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        if (std::string(c.name) == "clear text in the history")
        {
            // The clear text sorts first in the map; it is listed once, last.
            EXPECT_EQ(items, (QStringList{"a", clear}));
            // In the map the clear text comes before "a", but the list moves it to the end, so "a"
            // is selected at 0 and not at 1.
            EXPECT_EQ(combo->currentIndex(), 0);
            continue;
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(combo->currentIndex(), c.selected);
        // The text is shown even when no entry matches: "zeta" stands in the field while the index
        // is -1.
        EXPECT_EQ(combo->currentText(), QString::fromStdU16String(c.current));
    }
}

TEST_F(MainFrameUserTest, PathHistorySelectsTheEntryAndShowsItInTheFolderTree)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    // The folder tree is made with folder sync held off.
    frame->GetPaneManager().SlideOut(frame->FindPane(302));
    frame->GetPaneManager().Collapse();
    ASSERT_NE(frame->GetFolderTreeView(), nullptr);
    EXPECT_EQ(g_syncFlagAtCreation, 1);
    EXPECT_EQ(frame->m_bSuppressFolderTreeSync, 0);
    СXTComboBoxExError* combo = frame->GetProjectCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->width(), 400);

    const WString home = m_dir.path().toStdU16String();
    struct Case
    {
        const char* name;
        std::vector<WString> history;
        // The entry asked for, which may lie outside the history: 7 with two entries falls back to
        // entry 0, and an empty history selects nothing.
        int index;
        int selected;
        WString shown; // in the edit and the tree; empty: the tree untouched
    };
    const Case cases[] = {
        {"second entry", {home, u"//[10.0.0.1-10.0.0.9]"}, 1, 1, u"//[10.0.0.1-10.0.0.9]"},
        {"index beyond the list", {home, u"/usr"}, 7, 0, home},
        {"empty history", {}, 0, -1, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CProgramOptions::GetInstance().ResetProjectHistoryTo(c.history);
        // Cleared just before the fill, so that what is recorded comes from this call.
        g_selected.clear();
        frame->FillPathHistoryCombo(c.index);
        // The list is the history plus one row to clear it: two entries give three rows, an empty
        // history gives one.
        ASSERT_EQ(combo->count(), int(c.history.size()) + 1);
        EXPECT_EQ(combo->itemText(combo->count() - 1), QStringLiteral("Clear history..."));
        EXPECT_EQ(combo->currentIndex(), c.selected);
        // Stops before the last row, which is the clear text and not a path.
        for (int i = 0; i + 1 < combo->count(); ++i)
            EXPECT_FALSE(combo->itemIcon(i).isNull()) << i; // the IP range too
        if (c.shown.empty())
        {
            EXPECT_TRUE(g_selected.empty());
            continue;
        }
        EXPECT_EQ(combo->currentText(), QString::fromStdU16String(c.shown));
        // The tree is asked exactly once, for the selected entry and with the same text as the
        // field shows.
        EXPECT_EQ(g_selected, std::vector<WString>{c.shown});
    }
}

TEST_F(MainFrameUserTest, WindowPictureShowsMenuBarsKeysAndSideButtons)
{
    CMainFrame* frame = OpenActiveFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(OpenChild(u"First window"), nullptr);
    ASSERT_NE(OpenChild(u"Second window"), nullptr);
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage image = frame->grab().toImage();
    // The picture is measured in device pixels: at a ratio of 2, a window of 1280 by 800 gives
    // 2560 by 1600.
    ASSERT_EQ(image.size(), QSize(1280, 800) * image.devicePixelRatio());
    SaveTestImage(image, QStringLiteral("mainframe"));

    // Widgets sit at different depths in the frame, so their corners are mapped to the frame's
    // coordinates before cutting them out of the picture.
    auto regionOf = [frame](QWidget* widget)
    { return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size()); };
    struct Region
    {
        const char* name;
        QWidget* widget;
    };
    CDockingPaneManager& panes = frame->GetPaneManager();
    const Region regions[] = {
        {"menu", frame->menuBar()},
        {"file edit row", frame->GetCommandBar(351)},
        {"standard", frame->GetCommandBar(128)},
        {"drive row", frame->GetCommandBar(353)},
        {"project", frame->GetCommandBar(32877)},
        {"function keys", frame->GetCommandBar(220)},
        {"left side", panes.GetSideBar(Qt::LeftDockWidgetArea)},
        {"right side", panes.GetSideBar(Qt::RightDockWidgetArea)},
        {"bottom side", panes.GetSideBar(Qt::BottomDockWidgetArea)},
        {"tabs", frame->GetMdiArea()},
    };
    for (const Region& r : regions)
    {
        SCOPED_TRACE(r.name);
        // Checked before regionOf, which would dereference a null widget; a hidden one would be
        // cut from a place where something else is drawn.
        ASSERT_NE(r.widget, nullptr);
        ASSERT_TRUE(r.widget->isVisible());
        const QRect rect = regionOf(r.widget);
        EXPECT_TRUE(ImageHasContent(image.copy(rect))) << rect.x() << "," << rect.y();
    }
    // Both children are still open side by side in the MDI area, so the second did not replace the
    // first.
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 2);
}
