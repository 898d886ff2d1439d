// The frame's smaller duties: made by class name, its timers and held
// activation, the status bar, the new-window button, the pane menu of a
// docked pane, pane views made again after they are dropped, the child
// frame's drive key, the openers, the slider and the active document.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/ui/PaneViewInterfaces.h"
#include "app/ui/VarkelDocManager.h"
#include "platform/CommandIds.h"
#include "mainframe/frame/DocumentOpeners.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace
{
// Counts ChooseDrive calls. It is a global because the frame makes the console view itself from
// its runtime class, so a test has no chance to hand the view a counter.
int g_driveMenus = 0;
// Both bases matter: CView lets a child frame host it, and IConsolePaneView is the interface
// through which the drive menu is asked for.
class CFrameTestConsole : public CView, public IConsolePaneView
{
    DECLARE_DYNCREATE(CFrameTestConsole)
public:
    CFrameTestConsole() { setFocusPolicy(Qt::StrongFocus); }
    void SetPaneConsole(bool) override {}
    void ChooseDrive() override { ++g_driveMenus; }
};
IMPLEMENT_DYNCREATE(CFrameTestConsole, CView)

class CFrameTestResultsDoc : public CDocument,
                             public IResultListDocument,
                             public IResultsJobDocument
{
    DECLARE_DYNCREATE(CFrameTestResultsDoc)
public:
    std::vector<ResultList> GetResultLists() override { return {}; }
    // A number unlike the ~0 that GetActiveJobId gives when no results document is active, so the
    // two answers cannot be confused.
    uint64_t GetJobId() const override { return 4242; }
};
IMPLEMENT_DYNCREATE(CFrameTestResultsDoc, CDocument)

class CFrameTestPlainView : public CView
{
    DECLARE_DYNCREATE(CFrameTestPlainView)
public:
    CFrameTestPlainView() { setFocusPolicy(Qt::StrongFocus); }
    // Command ids in the order they reached the view, so a test can check both which command came
    // and that it came once.
    std::vector<UINT> m_commands;
    // Adds nothing of its own: the command goes on to CView, whose message map lookup leads to
    // OnAny.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        return CView::OnCommand(wParam, lParam);
    }

protected:
    // Mapped with ON_COMMAND_RANGE although the range is a single id, because a range handler is
    // passed the id and a plain command handler is not.
    void OnAny(UINT nID) { m_commands.push_back(nID); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFrameTestPlainView, CView)
BEGIN_MESSAGE_MAP(CFrameTestPlainView, CView)
ON_COMMAND_RANGE(ID_VIEW_FILES_EXPLORER, ID_VIEW_FILES_EXPLORER, &CFrameTestPlainView::OnAny)
END_MESSAGE_MAP()

CFrameSingleChild* OpenChild(CMainFrame* frame, const CRuntimeClass* viewClass,
                             CDocument* doc = nullptr)
{
    // Made by class name, so the child frame's class has to be registered in the test program; if
    // it is not, the null check below ends the helper.
    auto* child = CreateObjectAs<CFrameSingleChild>(CRuntimeClass::FromName("CFrameSingleChild"));
    CCreateContext context;
    // The context must be filled before LoadFrame, which takes the view class and the document
    // from it. A null document is allowed and is what most callers pass.
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = doc;
    if (!child || !child->LoadFrame(0, 0, frame, &context))
        return nullptr;
    // Comes after LoadFrame because the view has to exist before it can get its first update. The
    // true asks for the child to be made visible.
    child->InitialUpdateFrame(doc, true);
    return child;
}

// Runs the pane menu and picks the item with that command; answers the
// menu's state as it was shown.
struct MenuState
{
    // Read with operator[], so a command the menu lacks reads as false. An EXPECT_TRUE on an entry
    // therefore also proves that the item is in the menu.
    std::map<UINT, bool> checked;
    std::map<UINT, bool> enabled;
};
MenuState PickPaneMenu(CMainFrame* frame, CDockingPane* pane, UINT nChoice)
{
    MenuState state;
    // Queued before the menu is opened, since ShowPaneContextMenu has to run the menu to its end
    // before it returns. The shot then fires inside that call, while the locals it captures by
    // reference are still alive; queued afterwards it would find no menu.
    QTimer::singleShot(0, frame,
                       [&]
                       {
                           QMenu* menu = frame->GetPaneContextMenu();
                           if (!menu)
                               return;
                           QAction* pick = nullptr;
                           for (QAction* action : menu->actions())
                           {
                               const UINT id = GetActionCommandId(action);
                               // The states are copied before anything is picked, so they describe
                               // the pane as it was before the chosen command changed it.
                               state.checked[id] = action->isChecked();
                               state.enabled[id] = action->isEnabled();
                               if (id == nChoice)
                                   pick = action;
                           }
                           if (pick)
                           {
                               // The item is made current and confirmed with Return, so the
                               // command runs the way a keyboard user would start it. Without a
                               // match the menu is closed instead, or the caller would wait on it.
                               menu->setActiveAction(pick);
                               QTest::keyClick(menu, Qt::Key_Return);
                           }
                           else
                               menu->close();
                       });
    frame->ShowPaneContextMenu(pane, frame->mapToGlobal(QPoint(100, 100)));
    return state;
}
} // namespace

TEST_F(MainFrameTest, MadeByClassNameWithItsTimersAndHeldActivation)
{
    const CRuntimeClass* byName = CRuntimeClass::FromName("CMainFrame");
    ASSERT_NE(byName, nullptr);
    // This frame is constructed but never loaded, which shows the values the constructor alone
    // sets: still starting up, and no position in the search history.
    std::unique_ptr<CMainFrame> unused(CreateObjectAs<CMainFrame>(byName));
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(unused->m_bStartingUp, 1);
    EXPECT_EQ(unused->m_nSearchHistoryIndex, -1);
    unused.reset();

    // Read before the event loop runs: a slow start may already have seen
    // the one-shot timer fire.
    CMainFrame* frame = LoadFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_nTimerPoll, 3u);
    EXPECT_EQ(frame->m_nTimerRestoreDocuments, 2u);
    ASSERT_EQ(ShowFrame(), frame);
    // The restore timer is a one-shot: its id falls from 2 to 0 once it has fired. WaitFor keeps
    // events running so that it can.
    EXPECT_TRUE(WaitFor([&] { return frame->m_nTimerRestoreDocuments == 0; }));

    // While starting up, activation does nothing.
    frame->hide();
    // The flag is raised by hand on a frame that has finished starting, so the same hidden window
    // can be activated once with the flag and once without it.
    frame->m_bStartingUp = 1;
    frame->ActivateFrame();
    EXPECT_TRUE(frame->isHidden());
    frame->m_bStartingUp = 0;
    frame->ActivateFrame();
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(MainFrameTest, StatusBarHoldsTheMessageAndTheFourIndicators)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    QStatusBar* bar = frame->statusBar();
    ASSERT_EQ(bar, frame->GetStatusBarWidget());
    EXPECT_EQ(bar->objectName(), QStringLiteral("59393"));
    QStringList texts;
    // Starts below zero so that a first label at x = 0 would still pass. Each later label must lie
    // further right, which fixes the order of the indicators on screen and not just their
    // presence.
    int lastX = -1;
    for (const char* id : {"59140", "59137", "59138", "59139"})
    {
        auto* label = bar->findChild<QLabel*>(QString::fromLatin1(id));
        ASSERT_NE(label, nullptr) << id;
        texts << label->text();
        EXPECT_GT(label->geometry().x(), lastX) << id;
        lastX = label->geometry().x();
    }
    EXPECT_EQ(texts, (QStringList{"OVR", "CAP", "NUM", "SCRL"}));
    frame->UpdateCommandUI();
    // The bar may hold other labels, so those whose text is not one of the four are passed over.
    // The indicators are expected to be disabled after a command update.
    for (QLabel* label : bar->findChildren<QLabel*>())
    {
        if (texts.contains(label->text()))
        {
            EXPECT_FALSE(label->isEnabled()) << label->text().toStdString();
        }
    }
    frame->SetMessageText(u"Searching...");
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Searching..."));
}

TEST_F(MainFrameTest, NewWindowButtonSendsItsCommandThroughTheActiveChild)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CFrameSingleChild* child = OpenChild(frame, RUNTIME_CLASS(CFrameTestPlainView));
    ASSERT_NE(child, nullptr);
    auto* view = dynamic_cast<CFrameTestPlainView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    QToolButton* button = frame->m_wndNewWindowTab;
    ASSERT_NE(button, nullptr);
    // The button is placed after the child's tab exists, so its appearance is awaited; a click on
    // a hidden button would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return button->isVisible(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    // The view's map accepts one id, ID_VIEW_FILES_EXPLORER, so this checks the whole way from
    // button to view and also that the id has the value 32955. One entry means one click sent one
    // command.
    EXPECT_EQ(view->m_commands, std::vector<UINT>{32955});
}

// With more tabs than the bar holds, the button stays beside the bar and
// covers no tab; with few it follows the last tab.
TEST_F(MainFrameTest, NewWindowButtonNeverCoversATab)
{
    // A narrow frame, so that twelve long titles cannot fit and the bar has to scroll.
    CMainFrame* frame = OpenFrame(640, 480);
    ASSERT_NE(frame, nullptr);
    QToolButton* button = frame->m_wndNewWindowTab;
    ASSERT_NE(button, nullptr);
    QTabBar* tabs = nullptr;
    for (int count = 1; count <= 12; ++count)
    {
        SCOPED_TRACE(count);
        CFrameSingleChild* child = OpenChild(frame, RUNTIME_CLASS(CFrameTestPlainView));
        ASSERT_NE(child, nullptr);
        child->SetTitle(u"A window with a rather long title " +
                        Utf8ToWide(std::to_string(count)));
        // SetTitle alone changes the child's title; this call carries it on to the tab, whose
        // width then moves the button.
        child->OnUpdateFrameTitle(true);
        QCoreApplication::processEvents();
        // Direct children only, so that a tab bar nested deeper in the window is not taken for the
        // one beside the button.
        tabs = button->parentWidget()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(tabs, nullptr);
        ASSERT_TRUE(WaitFor([&] { return button->isVisible() && tabs->count() == count; }));
        const QRect place = button->geometry();
        EXPECT_LE(place.right(), button->parentWidget()->width());
        for (int i = 0; i < tabs->count(); ++i)
        {
            // tabRect is in the bar's own coordinates and the button's geometry in the parent's,
            // so the rectangle is shifted first. Clipping to the bar then drops tabs scrolled out
            // of view: with a bar spanning 0 to 500, a tab at 520 to 700 becomes empty and cannot
            // clash with a button at 505.
            const QRect tab = tabs->tabRect(i).translated(tabs->pos()) & tabs->geometry();
            EXPECT_FALSE(tab.intersects(place)) << "tab " << i;
        }
        // Nor the bar's scroll buttons.
        for (const QToolButton* arrow :
             tabs->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        {
            // Tab bars keep their scroll buttons as hidden children while the tabs fit, and a
            // hidden one may have a stale place, so it is skipped.
            if (!arrow->isHidden())
            {
                EXPECT_FALSE(arrow->geometry().translated(tabs->pos()).intersects(place));
            }
        }
        if (count == 1)
        {
            // With one tab in a 640 pixel frame the button must start left of 320; pinned to the
            // right edge it would fail here.
            EXPECT_LT(place.x(), frame->width() / 2) << "the button follows the only tab";
        }
    }
    SaveTestImage(frame->grab().toImage(), QStringLiteral("new-window-button-many-tabs"));
}

// A tab whose title changes later (a window names its folder once it has
// listed it) takes the button along, longer or shorter.
TEST_F(MainFrameTest, NewWindowButtonFollowsATitleChange)
{
    CMainFrame* frame = OpenFrame(900, 480);
    ASSERT_NE(frame, nullptr);
    QToolButton* button = frame->m_wndNewWindowTab;
    ASSERT_NE(button, nullptr);
    CFrameSingleChild* child = OpenChild(frame, RUNTIME_CLASS(CFrameTestPlainView));
    ASSERT_NE(child, nullptr);
    QTabBar* tabs = button->parentWidget()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(tabs, nullptr);
    const auto followsTheTab = [&]
    {
        // Where the last tab ends, in the parent's coordinates. If the bar starts at 0 and the tab
        // ends at 200, the button may stand from 200 to 208, so it neither overlaps the tab nor
        // drifts away from it.
        const int end = tabs->x() + tabs->tabRect(tabs->count() - 1).right();
        return button->isVisible() && button->x() >= end && button->x() <= end + 8;
    };
    // Long, short, long again: the button has to move left as well as right.
    for (const char16_t* title : {u"A window with a long title", u"/", u"Another long title here"})
    {
        child->SetTitle(title);
        child->OnUpdateFrameTitle(true);
        EXPECT_TRUE(WaitFor(followsTheTab)) << WideToUtf8(title);
    }
}

TEST_F(MainFrameTest, PaneMenuFloatsDocksAndHidesADockedPane)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CDockingPane* pane = frame->FindPane(ID_PANE_OUTPUT);
    // Pins the pane open first, because an auto-hidden pane has Floating and Dockable disabled, as
    // the end of this test shows.
    frame->GetPaneManager().SetAutoHide(pane, false);

    MenuState state = PickPaneMenu(frame, pane, ID_PANE_FLOATING);
    EXPECT_TRUE(state.checked[ID_PANE_DOCKABLE]);
    EXPECT_FALSE(state.checked[ID_PANE_AUTO_HIDE]);
    EXPECT_TRUE(state.enabled[ID_PANE_FLOATING]);
    EXPECT_TRUE(pane->IsFloating());
    // Choosing Floating does two things: it takes the pane out of its dock and sets the option
    // that keeps it from docking again. Choosing Dockable below clears that option.
    EXPECT_TRUE(pane->m_nOptions & CDockingPane::kNoDocking);

    state = PickPaneMenu(frame, pane, ID_PANE_DOCKABLE);
    EXPECT_TRUE(state.checked[ID_PANE_FLOATING]);
    EXPECT_FALSE(pane->m_nOptions & CDockingPane::kNoDocking);

    PickPaneMenu(frame, pane, ID_PANE_HIDE);
    // Hide is more than collapsing to the side: the dock is hidden, auto hide is off and no side
    // button is left to bring the pane back.
    EXPECT_TRUE(pane->m_pDock->isHidden());
    EXPECT_FALSE(pane->IsAutoHidden());
    EXPECT_FALSE(pane->m_pSideButton);

    // The menu of an auto-hidden pane offers only Auto Hide and Hide.
    CDockingPane* other = frame->FindPane(ID_PANE_CONSOLE);
    state = PickPaneMenu(frame, other, 0);
    EXPECT_TRUE(state.checked[ID_PANE_AUTO_HIDE]);
    EXPECT_FALSE(state.enabled[ID_PANE_FLOATING]);
    EXPECT_FALSE(state.enabled[ID_PANE_DOCKABLE]);
    EXPECT_TRUE(state.enabled[ID_PANE_HIDE]);
}

TEST_F(MainFrameTest, PaneViewIsMadeAgainAfterItsContentIsDropped)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CDockingPaneManager& panes = frame->GetPaneManager();
    CDockingPane* pane = frame->FindPane(ID_PANE_SIMPLE_SEARCH);
    // Sliding the pane out is what creates its view; collapsing and sliding out again must give
    // the same object.
    panes.SlideOut(pane);
    CView* first = frame->GetFindFileView();
    ASSERT_NE(first, nullptr);
    panes.Collapse();
    panes.SlideOut(pane);
    EXPECT_EQ(frame->GetFindFileView(), first); // made once
    panes.Collapse();

    frame->DestroyPaneContent(pane);
    EXPECT_EQ(frame->GetFindFileView(), nullptr);
    // Objects released with deleteLater are destroyed only when their deferred delete event is
    // delivered, so those events are sent by hand before the pane is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panes.SlideOut(pane);
    // Checked for not being null and not against the first pointer, since a new view may be given
    // the freed address.
    EXPECT_NE(frame->GetFindFileView(), nullptr);
    // The document pane's view is made by its class's name: a program that
    // lacks the class (whether the viewer library's object holding it is
    // linked depends on what else the program uses) leaves the pane empty,
    // and it answers null.
    const bool viewerLinked = CRuntimeClass::FromName("CViewVarkelViewer") != nullptr;
    panes.SlideOut(frame->FindPane(ID_PANE_DOCUMENT));
    EXPECT_EQ(frame->GetDocumentPaneViewer() != nullptr, viewerLinked);
    EXPECT_EQ(frame->FindPane(ID_PANE_DOCUMENT)->GetView() != nullptr, viewerLinked);
}

TEST_F(MainFrameTest, CtrlSpaceInAConsoleWindowOpensItsDriveMenu)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the desktop does not grant
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CFrameSingleChild* child = OpenChild(frame, RUNTIME_CLASS(CFrameTestConsole));
    ASSERT_NE(child, nullptr);
    CView* view = child->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QCoreApplication::processEvents();
    // Reset just before the key press, so the count of one belongs to this press alone.
    g_driveMenus = 0;
    QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(g_driveMenus, 1);
}

TEST_F(MainFrameTest, ActiveResultsDocumentGivesItsJob)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetActiveResultsDocument(), nullptr);
    // With no results document active the job id is the largest 64-bit value, so callers can tell
    // it from a real id, and the job counts as not running.
    EXPECT_EQ(frame->GetActiveJobId(), ~uint64_t(0));
    EXPECT_FALSE(frame->IsJobRunning());

    auto* doc = new CFrameTestResultsDoc;
    CFrameSingleChild* child = OpenChild(frame, RUNTIME_CLASS(CFrameTestPlainView), doc);
    ASSERT_NE(child, nullptr);
    // The document is found through the active view, so the new child's view must be the active
    // one before the answers below mean anything.
    ASSERT_EQ(frame->GetActiveViewAnywhere(), child->GetActiveView());
    EXPECT_EQ(frame->GetActiveResultsDocument(), doc);
    EXPECT_EQ(frame->GetActiveJobId(), 4242u);
    // Having a job id is not the same as having a running job: 4242 belongs to the document, and
    // no such job was started.
    EXPECT_FALSE(frame->IsJobRunning());
    EXPECT_FALSE(frame->IsJobPaused());
    // The document goes with its last view when the frame closes.
}

TEST_F(MainFrameTest, OpenersNeedAPathAndADocumentManager)
{
    EXPECT_EQ(OpenFileInViewer(u"", ViewPosition()), nullptr);
    // The path is not empty here, so the null comes from there being no document manager to open
    // it with.
    EXPECT_EQ(OpenFileInViewer(u"/etc/hostname", ViewPosition()), nullptr);
    EXPECT_EQ(OpenFileInEditor(u"", ViewPosition()), nullptr);
}

TEST_F(MainFrameTest, ABarHoldingThePriorityCommandGetsTheSlider)
{
    CMainFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    auto* bar = new QToolBar(frame);
    // True means that the frame supplied a control of its own for this command. The bar becomes
    // the slider's parent, and so its owner.
    EXPECT_TRUE(frame->OnCreateControl(32785, bar));
    QSlider* slider = frame->m_wndPrioritySlider;
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->parentWidget(), bar);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 5);
    // The search combo only on the Standard bar; other commands get buttons.
    EXPECT_FALSE(frame->OnCreateControl(32775, bar));
    EXPECT_FALSE(frame->OnCreateControl(32971, bar));
    for (UINT id : {155u, 33313u, 33398u})
        EXPECT_TRUE(frame->OnCreateControl(id, bar)) << id;
    // The button's object name is built from the command id, here 155, which is how it can be
    // found again on a bar.
    EXPECT_NE(bar->findChild<QToolButton*>(QStringLiteral("SplitButton155")), nullptr);
}
