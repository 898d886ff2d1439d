/*
 * Sends command ids into a small MDI program and checks which link of the route ran, and how
 * update handlers set the state of menu items, shortcuts and tool bar buttons. The handlers of the
 * test windows write into the shared RouteLog(), which has to be cleared before each action whose
 * effect is read from it. Most tests open a document first, because without one there is no child
 * frame, view or document on the route.
 */
#include "platform/ui/CmdUI.h"
#include "tests/platform/ui/FrameworkFixture.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace
{
// Clears the shared log before sending, so the result holds just what this command caused; an
// empty result means that no handler ran. SendMessage returns after the handlers, and the log is
// returned as a copy that the next call's clear does not touch.
std::vector<std::string> Sent(CWnd* target, UINT id)
{
    RouteLog().clear();
    target->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    return RouteLog();
}
} // namespace

using Log = std::vector<std::string>;

TEST_F(FrameworkTest, ACommandGoesToTheFirstLinkOfTheRouteThatHandlesIt)
{
    ASSERT_NE(m_pTemplate->OpenDocumentFile(nullptr), nullptr);
    struct Case
    {
        UINT id;
        Log taken;
    };
    // Ranges overlap on purpose: 1001 lies in the range of all five links and the view wins as the
    // first, while 1002 is outside the view's range and falls to the document. 1010 and 1019 are
    // the two ends of one range, both included.
    const Case cases[] = {
        {1001, {"view 1001"}},
        {1002, {"document 1002"}},
        {1003, {"child frame 1003"}},
        {1004, {"main frame 1004"}},
        {1005, {"application 1005"}},
        {1006, {}}, // nobody: ignored
        {1010, {"child frame 1010"}},
        {1019, {"child frame 1019"}},
        {1020, {}}, // disabled by the view's update handler: not run
        {1021, {"main frame 1021"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sent(m_pMain, c.id), c.taken) << c.id;
}

TEST_F(FrameworkTest, WithoutAChildTheRouteIsTheMainFrameThenTheApplication)
{
    // No document is open here, so 1001 and 1003, which a view or child frame would take, fall to
    // the main frame.
    EXPECT_EQ(Sent(m_pMain, 1001), Log{"main frame 1001"});
    EXPECT_EQ(Sent(m_pMain, 1005), Log{"application 1005"});
    EXPECT_EQ(Sent(m_pMain, 1003), Log{"main frame 1003"});
    // A command sent to a child frame itself ends with the main frame's own
    // handlers and the application.
    CDocument* doc = m_pTemplate->OpenDocumentFile(nullptr);
    CMDIChildWnd* child = m_pMain->MDIGetActive();
    ASSERT_NE(child, nullptr);
    // The child frame handles 1002 too, yet its document is asked before the frame's own handlers.
    EXPECT_EQ(Sent(child, 1002), Log{"document 1002"});
    EXPECT_EQ(Sent(child, 1004), Log{"main frame 1004"});
    EXPECT_EQ(Sent(child, 1005), Log{"application 1005"});
    ASSERT_NE(doc, nullptr);
}

TEST_F(FrameworkTest, UpdateHandlersAlongTheRouteDecideTheState)
{
    ASSERT_NE(m_pTemplate->OpenDocumentFile(nullptr), nullptr);
    struct Case
    {
        UINT id;
        bool enabled;
        int check;
    };
    const Case cases[] = {
        {1001, true, 0},  // handled, no update handler
        {1006, false, 0}, // nobody handles it
        {1015, true, 0},  // a range of the child frame
        {1020, false, 0}, // the view disables what the main frame would do
        {1021, true, 1},  // the main frame checks its own
        {1022, true, 0},  // the application enables one without a handler
    };
    for (const Case& c : cases)
    {
        // A new object for each id, since the enabled and checked state of the last one would
        // otherwise carry over.
        CCmdUI state;
        state.m_nID = c.id;
        state.DoUpdate(m_pMain, true);
        EXPECT_EQ(state.m_bEnabled, c.enabled) << c.id;
        EXPECT_EQ(state.m_nCheck, c.check) << c.id;
    }
    // Asking for a state must not run the command: 1001 has a handler in every link, yet none of
    // them may have written to the log.
    EXPECT_TRUE(RouteLog().empty());
}

TEST_F(FrameworkTest, APaneViewWithTheFocusComesFirst)
{
    CDocument* doc = m_pTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // A view docked in the main frame, as the program's panes are.
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CTestView);
    auto* pane = dynamic_cast<CTestView*>(m_pMain->CreateView(&context, 164));
    ASSERT_NE(pane, nullptr);
    // Pane and child view are the same class and log their m_name, so a name of its own tells them
    // apart.
    pane->m_name = "pane";
    m_pMain->addDockWidget(Qt::RightDockWidgetArea,
                           [&]
                           {
                               auto* dock = new QDockWidget(QStringLiteral("Document"), m_pMain);
                               dock->setWidget(pane);
                               return dock;
                           }());
    pane->setFocusPolicy(Qt::StrongFocus);
    QApplication::setActiveWindow(m_pMain);
    // Qt gives a widget the keyboard focus only while its window is active, so this wait has to
    // come before setFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pMain));

    pane->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pMain->GetActiveView() == pane; }));
    EXPECT_EQ(Sent(m_pMain, 1001), Log{"pane 1001"});
    // The child's route still follows.
    EXPECT_EQ(Sent(m_pMain, 1003), Log{"child frame 1003"});

    CTestView* childView = ViewOf(doc);
    childView->setFocusPolicy(Qt::StrongFocus);
    childView->setFocus();
    // Once the focus is in the child's view, the main frame has no active view of its own, and
    // 1001 goes through the child again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pMain->GetActiveView() == nullptr; }));
    EXPECT_EQ(Sent(m_pMain, 1001), Log{"view 1001"});
}

TEST_F(FrameworkTest, AClickAShortcutAndCodeReachTheSameHandler)
{
    ASSERT_NE(m_pTemplate->OpenDocumentFile(nullptr), nullptr);
    QMenu* menu = m_pMain->menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction* four = m_pMain->GetCommandAction(1004);
    four->setText(QStringLiteral("Four"));
    four->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    menu->addAction(four);
    QAction* disabled = m_pMain->GetCommandAction(1020);
    disabled->setText(QStringLiteral("Disabled"));
    disabled->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    menu->addAction(disabled);
    m_pMain->HookMenuUpdates(m_pMain->menuBar());
    QApplication::setActiveWindow(m_pMain);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pMain));

    // The menu, as a user opens it: its update handlers run first.
    QMenuBar* bar = m_pMain->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    EXPECT_TRUE(four->isEnabled());
    EXPECT_FALSE(disabled->isEnabled());
    RouteLog().clear();
    // A click on a disabled entry runs nothing and leaves the menu open, so the next click can
    // still hit the entry for 1004.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(disabled).center());
    EXPECT_TRUE(RouteLog().empty());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(four).center());
    EXPECT_EQ(RouteLog(), Log{"main frame 1004"});
    // An open popup menu takes the keyboard, so the shortcuts below are tried only after it has
    // closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));

    RouteLog().clear();
    QTest::keyClick(m_pMain, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(RouteLog(), Log{"main frame 1004"});
    RouteLog().clear();
    QTest::keyClick(m_pMain, Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(RouteLog().empty());

    EXPECT_EQ(Sent(m_pMain, 1004), Log{"main frame 1004"});
    // Sent by code, 1020 passes no QAction that could hold it back; the route itself has to
    // respect the view's update handler.
    EXPECT_EQ(Sent(m_pMain, 1020), Log{});
}

TEST_F(FrameworkTest, VisibleToolBarButtonsFollowTheirUpdateHandlers)
{
    QToolBar* bar = m_pMain->addToolBar(QStringLiteral("Standard"));
    QAction* checked = m_pMain->GetCommandAction(1021);
    QAction* orphan = m_pMain->GetCommandAction(1006);
    bar->addAction(checked);
    bar->addAction(orphan);
    // The button starts enabled, which makes the change awaited below the work of the update:
    // nobody handles 1006, so it is disabled, and the main frame checks 1021.
    EXPECT_TRUE(orphan->isEnabled());
    // The idle timer, not a call of the test, brings the buttons in line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !orphan->isEnabled() && checked->isChecked(); }));
    EXPECT_EQ(GetActionCommandId(checked), 1021u);
    EXPECT_EQ(m_pMain->FindCommandAction(1021), checked);
    // Looking up an id that never got an action gives null; unlike GetCommandAction(), the lookup
    // makes none.
    EXPECT_EQ(m_pMain->FindCommandAction(4242), nullptr);
}
