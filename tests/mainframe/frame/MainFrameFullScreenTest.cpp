// Full screen over the real main window: the keys, what shows while it is
// on, and what comes back when it goes off, down to each pane's state.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "mainframe/frame/FrameSingleChild.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/View.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>

#include <map>

namespace main_frame_full_screen_test
{
namespace
{
// Turns full screen on and off through key presses and WM_COMMAND messages, then compares what
// shows and what is restored with values recorded beforehand. SetUp opens the frame with one child
// whose view fills itself with kContent, and gives that view the focus. Press, Check and Ask drive
// and query the switch, ExpectBare looks for leftover bars and panes, and StateOf reduces a pane
// to one of three states that can be compared across a switch or a restart. Values are recorded
// after the event queue has run, because the layout settles there.
const QColor kContent(40, 160, 90);

// A child view that paints itself in one colour, so the grab shows where
// the child's content begins.
class CFullScreenTestView : public CView
{
    DECLARE_DYNCREATE(CFullScreenTestView)
protected:
    // Fills the whole of rect() whatever region the event names, so a pixel of another colour in a
    // grab belongs to something lying over or beside the view.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kContent);
    }
};
// Lets the frame create the view from the class pointer in the create context, without knowing the
// type.
IMPLEMENT_DYNCREATE(CFullScreenTestView, CView)

class MainFrameFullScreenTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
        // use m_pFrame without a check of their own.
        ASSERT_NE(OpenFrame(900, 600), nullptr);
        Activate();
        auto* child = CreateObjectAs<CFrameSingleChild>(CRuntimeClass::FromName("CFrameSingleChild"));
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CFullScreenTestView);
        // The null test comes first because the class is looked up by name, and a failed lookup or
        // creation must end here and not in a call through null.
        ASSERT_TRUE(child && child->LoadFrame(0, 0, m_pFrame, &context));
        child->SetTitle(u"Content");
        child->InitialUpdateFrame(nullptr, true);
        // With the focus in the view, a key from Press starts at the innermost widget and has to
        // be picked up by the frame from there.
        if (CView* view = child->GetActiveView())
            view->SetFocus();
        QCoreApplication::processEvents();
    }

    // Sets the active window inside Qt and also asks the window system for it; Qt matches window
    // shortcuts only in the active window. The events run last so that the focus change has
    // arrived before a key is sent.
    void Activate()
    {
        QApplication::setActiveWindow(m_pFrame);
        m_pFrame->activateWindow();
        QCoreApplication::processEvents();
    }

    // The key as the user presses it, to whatever has the focus.
    void Press(bool ctrlF11)
    {
        Activate();
        // With no focus widget the key goes to the frame itself, so a switch that left nothing
        // focused can still be undone by key.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_pFrame;
        if (ctrlF11)
            QTest::keyClick(target, Qt::Key_F11, Qt::ControlModifier);
        else
            QTest::keyClick(target, Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }

    // Returns the check mark that the frame's update handler gives command 33750: 1 in full
    // screen, 0 outside it. A command nobody handles fails the expectation.
    int Check()
    {
        CCmdUI state;
        state.m_nID = 33750;
        EXPECT_TRUE(state.DoUpdate(m_pFrame, true));
        return state.m_nCheck;
    }

    LRESULT Ask(UINT code)
    {
        NMPAYLOAD nm = MakeNotify(nullptr, 0, code);
        // Neither 0 nor 1, the two answers the callers expect, so a handler that reports success
        // without writing a result is noticed.
        LRESULT result = -7;
        EXPECT_TRUE(m_pFrame->OnNotify(0, LPARAM(&nm), &result));
        return result;
    }

    // Nothing but the child's content shows: no bar, pane, side bar,
    // status bar or tab strip.
    void ExpectBare()
    {
        // The checks here are non-fatal, so one run names each bar and pane that is still visible
        // and not just the first.
        for (QToolBar* bar : m_pFrame->GetCommandBars())
            EXPECT_FALSE(bar->isVisible()) << bar->objectName().toStdString();
        if (QWidget* menu = m_pFrame->menuWidget())
        {
            EXPECT_FALSE(menu->isVisible());
        }
        for (const auto& pane : m_pFrame->GetPaneManager().GetPanes())
            EXPECT_FALSE(pane->IsVisible()) << pane->m_nID;
        for (auto side : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                          Qt::BottomDockWidgetArea})
        {
            QWidget* bar = m_pFrame->GetPaneManager().GetSideBar(side);
            // A side without a bar is as bare as one whose bar is hidden.
            EXPECT_TRUE(!bar || !bar->isVisible());
        }
        EXPECT_FALSE(m_pFrame->GetStatusBarWidget()->isVisible());
        if (QTabBar* tabs = m_pFrame->GetMdiArea()->findChild<QTabBar*>())
        {
            EXPECT_FALSE(tabs->isVisible());
        }
    }

    CDockingPane* Pane(UINT id) { return m_pFrame->FindPane(id); }
};

// Each pane's state as the full-screen switch sees it.
enum class PaneState
{
    Shown,
    AutoHidden,
    Closed,
};
// The auto-hide flag is tested first because an auto-hidden pane's dock is hidden too and would
// otherwise count as Closed. isHidden tells whether the dock itself was hidden, whatever the
// visibility of its parents.
PaneState StateOf(const CDockingPane* pane)
{
    if (pane->m_bAutoHide)
        return PaneState::AutoHidden;
    return pane->m_pDock->isHidden() ? PaneState::Closed : PaneState::Shown;
}

TEST_F(MainFrameFullScreenTest, EitherKeyTogglesAndEverythingComesBackAsItWas)
{
    struct Case
    {
        bool maximized;
        bool ctrlF11;
    };
    // The four cases share one frame, so each sets up its panes and window again over what the
    // case before left behind.
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message() << (c.maximized ? "maximised" : "normal") << " with "
                                        << (c.ctrlF11 ? "Ctrl+F11" : "Shift+Alt+Enter"));
        CDockingPaneManager& panes = m_pFrame->GetPaneManager();
        // Different calls on different panes give a mixture to restore. The resulting states are
        // recorded below and not assumed here.
        panes.ShowPane(Pane(ID_PANE_DOCUMENT));
        panes.SetAutoHide(Pane(ID_PANE_FOLDERS), true);
        panes.ClosePane(Pane(ID_PANE_OUTPUT));
        panes.ShowPane(Pane(ID_PANE_CONSOLE));
        if (c.maximized)
            m_pFrame->showMaximized();
        else
        {
            m_pFrame->showNormal();
            m_pFrame->setGeometry(60, 50, 880, 560);
        }
        // A pane slid out takes its room from the middle, and the way back
        // from full screen leaves it folded: the middle is compared with
        // none out.
        panes.Collapse();
        // Lets the new geometry and pane arrangement settle; values taken earlier could differ
        // from those after the way back for no fault of the switch.
        QCoreApplication::processEvents();
        const QRect before = m_pFrame->geometry();
        std::map<UINT, PaneState> states;
        for (const auto& pane : panes.GetPanes())
            states[pane->m_nID] = StateOf(pane.get());
        const bool statusShown = m_pFrame->GetStatusBarWidget()->isVisible();
        QTabBar* tabs = m_pFrame->GetMdiArea()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        const bool tabsShown = tabs->isVisible();
        // The viewport excludes the room the tab strip takes, so this rectangle changes if either
        // a pane or the strip comes back with another size.
        const QRect viewport = m_pFrame->GetMdiArea()->viewport()->geometry();

        Press(c.ctrlF11);
        // Fatal, since the next key press would otherwise enter full screen instead of leaving it
        // and turn the later checks upside down.
        ASSERT_TRUE(m_pFrame->m_bFullScreen);
        EXPECT_TRUE(m_pFrame->isFullScreen());
        // The full screen geometry is expected, not just the part a maximised window gets beside a
        // task bar.
        EXPECT_EQ(m_pFrame->geometry(), m_pFrame->screen()->geometry());
        EXPECT_EQ(Check(), 1);
        EXPECT_EQ(Ask(1171), 1);
        EXPECT_EQ(Ask(1170), 0);
        ExpectBare();

        // The other key leaves as well.
        Press(!c.ctrlF11);
        ASSERT_FALSE(m_pFrame->m_bFullScreen);
        QCoreApplication::processEvents();
        EXPECT_EQ(Check(), 0);
        EXPECT_EQ(Ask(1171), 0);
        // The window must return to the state it came from: a maximised one maximised, a normal
        // one normal.
        EXPECT_EQ(m_pFrame->isMaximized(), c.maximized);
        EXPECT_EQ(m_pFrame->geometry(), before);
        EXPECT_EQ(m_pFrame->GetStatusBarWidget()->isVisible(), statusShown);
        for (const auto& pane : panes.GetPanes())
            EXPECT_EQ(StateOf(pane.get()), states[pane->m_nID]) << pane->m_nID;
        EXPECT_TRUE(m_pFrame->GetCommandBar(128)->isVisible());
        EXPECT_EQ(tabs->isVisible(), tabsShown);
        EXPECT_EQ(m_pFrame->GetMdiArea()->viewport()->geometry(), viewport);
    }
}

TEST_F(MainFrameFullScreenTest, TheGrabShowsTheChildsContentFromTheTopEdge)
{
    // A command message takes the place of a key here, so the result does not depend on focus or
    // on an active window.
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(33750, 0), 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_pFrame->m_bFullScreen);
    QMdiArea* area = m_pFrame->GetMdiArea();
    // The middle may reach the top only after some layout events, so wait until its origin maps to
    // y 0 in the frame. A timeout prints the y it stopped at.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->viewport()->mapTo(m_pFrame, QPoint()).y() == 0; }))
        << area->viewport()->mapTo(m_pFrame, QPoint()).y();
    QCoreApplication::processEvents();
    const QImage image = m_pFrame->grab().toImage();
    SaveTestImage(image, QStringLiteral("full-screen"));
    // The first rows are the content's colour: no caption, bar or tab
    // strip above it.
    const QRect top(image.width() / 4, 2, image.width() / 2, 6);
    // QColor::rgb() carries an opaque alpha byte, and the mask removes it: (40, 160, 90) is
    // 0xFF28A05A and becomes 0x28A05A. The set must hold that colour alone.
    EXPECT_EQ(ColoursIn(image, top), std::set<QRgb>{kContent.rgb() & 0xFFFFFF})
        << ColoursIn(image, top).size();
}

TEST_F(MainFrameFullScreenTest, ClosingInFullScreenSavesTheNormalLayout)
{
    m_pFrame->showNormal();
    m_pFrame->setGeometry(70, 60, 800, 500);
    QCoreApplication::processEvents();
    WINDOWPLACEMENT normal{};
    // The qualified name calls CWnd's own version even if the frame class overrides it.
    ASSERT_TRUE(m_pFrame->CWnd::GetWindowPlacement(&normal));
    std::map<UINT, PaneState> states;
    for (const auto& pane : m_pFrame->GetPaneManager().GetPanes())
        states[pane->m_nID] = StateOf(pane.get());
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(33594, 0), 0);
    ASSERT_TRUE(m_pFrame->m_bFullScreen);
    // The frame is destroyed while still full screen, so what it saves must come from the layout
    // kept aside and not from what is on the screen.
    CloseFrame();

    // Clears the store and reads the file again, so the values below come from disk and not from
    // memory left by the closed frame.
    LoadSettings(m_path);
    // Read before the next OpenFrame, which resizes the window; that is also why only the stored
    // rectangle is compared and not the new frame's geometry.
    const WINDOWPLACEMENT stored = CProgramOptions::GetInstance().m_mainFramePlacement;
    EXPECT_EQ(stored.rcNormalPosition.left, normal.rcNormalPosition.left);
    EXPECT_EQ(stored.rcNormalPosition.top, normal.rcNormalPosition.top);
    EXPECT_EQ(stored.rcNormalPosition.right, normal.rcNormalPosition.right);
    EXPECT_EQ(stored.rcNormalPosition.bottom, normal.rcNormalPosition.bottom);
    EXPECT_EQ(stored.showCmd, normal.showCmd);
    ASSERT_NE(OpenFrame(900, 600), nullptr);
    EXPECT_FALSE(m_pFrame->isFullScreen());
    for (const auto& pane : m_pFrame->GetPaneManager().GetPanes())
        EXPECT_EQ(StateOf(pane.get()), states[pane->m_nID]) << pane->m_nID;
    EXPECT_TRUE(m_pFrame->GetCommandBar(128)->isVisible());
    EXPECT_TRUE(m_pFrame->GetStatusBarWidget()->isVisible());
    // The adjacent literals form one section name. The full-screen layout has a section of its
    // own, apart from the normal one, and a pane entry must have been written there.
    const WString text = GetProfileStore().GetProfileString(u"FullScreenMode-Settings\\FullScreenMode-"
                                                            u"NormalLayout\\FullScreenMode-DockingPane",
                                                            u"Pane164");
    EXPECT_FALSE(text.empty());
}

TEST_F(MainFrameFullScreenTest, ManyQuickTogglesEndWhereTheyBegan)
{
    CDockingPaneManager& panes = m_pFrame->GetPaneManager();
    for (const auto& pane : panes.GetPanes())
        panes.ClosePane(pane.get());
    m_pFrame->showNormal();
    m_pFrame->setGeometry(40, 40, 700, 450);
    QCoreApplication::processEvents();
    const QRect before = m_pFrame->geometry();
    // Even rounds send 33750 and odd rounds 33594, and both toggle. Fifty toggles are an even
    // number, so the last one leaves full screen. The loop runs no event round between them, so a
    // switch cannot count on the previous one having settled.
    for (int i = 0; i < 50; ++i)
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(i % 2 ? 33594 : 33750, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_pFrame->m_bFullScreen);
    EXPECT_EQ(m_pFrame->geometry(), before);
    for (const auto& pane : panes.GetPanes())
        EXPECT_EQ(StateOf(pane.get()), PaneState::Closed) << pane->m_nID;

    // From a minimised window it comes up full screen, and back to normal.
    m_pFrame->showMinimized();
    QCoreApplication::processEvents();
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(33750, 0), 0);
    EXPECT_TRUE(m_pFrame->isFullScreen());
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(33750, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_pFrame->isFullScreen());
    EXPECT_FALSE(m_pFrame->isMinimized());
    EXPECT_EQ(m_pFrame->geometry(), before);
}

// Run with two screens side by side (the offscreen platform's
// configuration file): the window lying mostly on the second covers it.
TEST_F(MainFrameFullScreenTest, TwoScreensTheWindowsOwnScreenIsCovered)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "the platform offers one screen (run by the two-screen test entry)";
    QScreen* second = screens[1];
    const QRect area = second->geometry();
    m_pFrame->showNormal();
    // A window 600 wide that starts 100 to the left of the second screen has 100 columns on the
    // first and 500 on the second. With that screen's left edge at 800 it spans 700 to 1299.
    m_pFrame->setGeometry(area.left() - 100, area.top() + 50, 600, 400);
    QCoreApplication::processEvents();
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(33750, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pFrame->geometry(), area);
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(33750, 0), 0);
}
} // namespace
} // namespace main_frame_full_screen_test
