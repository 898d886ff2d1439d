// Full screen: the main window alone on its monitor, without caption,
// command bars, panes, the MDI tab strip or the status bar. The normal
// arrangement is written under the "FullScreenMode-" sections of the
// settings in the same forms as the normal layout, and read back on leaving.
#include "mainframe/frame/MainFrame.h"

#include "base/ProfileStore.h"
#include "base/Strings.h"
#include "mainframe/frame/DockingPanes.h"
#include "platform/ui/CmdUI.h"

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QTabBar>
#include <QWindow>

namespace
{
constexpr WChar kBarsSection[] = u"FullScreenMode-CommandBarsState";
constexpr WChar kBarsEntry[] = u"MainWindow";
constexpr WChar kPaneSection[] =
    u"FullScreenMode-Settings\\FullScreenMode-NormalLayout\\FullScreenMode-DockingPane";
// The normal layout's version of the bars' state.
constexpr int kBarsStateVersion = 1;

// Pane state bits.
constexpr int kPaneAutoHidden = 1;
constexpr int kPaneClosed = 2;
constexpr int kPaneFocused = 4;

QTabBar* TabStrip(QMdiArea* area)
{
    return area ? area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The screen that holds the middle of the window (the nearest when none
// does, as a window partly off every screen would).
QScreen* ScreenOf(const QWidget* window)
{
    const QPoint centre = window->frameGeometry().center();
    if (QScreen* screen = QGuiApplication::screenAt(centre))
        return screen;
    QScreen* nearest = window->screen();
    qint64 best = -1;
    for (QScreen* screen : QGuiApplication::screens())
    {
        const QPoint d = screen->geometry().center() - centre;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || distance < best)
        {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}
} // namespace

void CMainFrame::OnFullScreen()
{
    if (m_bLayoutSwitching)
        return;
    if (m_bFullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void CMainFrame::OnUpdateFullScreen(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(m_bFullScreen ? 1 : 0);
}

void CMainFrame::EnterFullScreen()
{
    if (m_bFullScreen || !m_hWnd)
        return;
    m_bFullScreen = 1;
    m_bLayoutSwitching = 1;
    setUpdatesEnabled(false);
    FullScreenSaved& saved = m_fullScreenSaved;
    CProfileStore& profile = GetProfileStore();

    // The tab strip is hidden, not taken away: the windows stay tabbed.
    QTabBar* tabs = TabStrip(GetMdiArea());
    saved.tabs = tabs && !tabs->isHidden();
    if (tabs)
        tabs->hide();
    if (m_wndNewWindowTab)
        m_wndNewWindowTab->hide();

    const QByteArray state = saveState(kBarsStateVersion);
    profile.WriteProfileBinary(kBarsSection, kBarsEntry,
                               reinterpret_cast<const BYTE*>(state.constData()),
                               UINT(state.size()));
    saved.bars.clear();
    for (QToolBar* bar : m_vecBars)
        if (!bar->isHidden())
        {
            saved.bars.emplace_back(bar);
            bar->hide();
        }
    QWidget* menu = menuWidget();
    saved.menu = menu && !menu->isHidden();
    if (menu)
        menu->hide();

    profile.WriteProfileString(kPaneSection, nullptr, nullptr);
    m_vecFullScreenBars.clear();
    if (m_paneManager)
    {
        for (const auto& [key, value] : m_paneManager->SaveState())
            profile.WriteProfileString(kPaneSection, key.c_str(), value.c_str());
        const QWidget* focus = QApplication::focusWidget();
        for (const auto& pane : m_paneManager->GetPanes())
        {
            int bits = 0;
            if (pane->m_bAutoHide)
                bits |= kPaneAutoHidden;
            else if (!pane->m_pDock || pane->m_pDock->isHidden())
                bits |= kPaneClosed;
            if (focus && pane->m_pContent && pane->m_pContent->isAncestorOf(focus))
                bits |= kPaneFocused;
            m_vecFullScreenBars.push_back(int(pane->m_nID));
            m_vecFullScreenBars.push_back(bits);
            m_paneManager->ClosePane(pane.get());
        }
    }

    saved.statusBar = m_wndStatusBar && !m_wndStatusBar->isHidden();
    if (m_wndStatusBar)
        m_wndStatusBar->hide();

    saved.maximized = isMaximized();
    m_rcFullScreenSaved = saved.maximized || isMinimized() ? normalGeometry() : geometry();
    if (QScreen* screen = ScreenOf(this))
    {
        if (QWindow* window = windowHandle())
            window->setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    setUpdatesEnabled(true);
    m_bLayoutSwitching = 0;
}

void CMainFrame::LeaveFullScreen()
{
    if (!m_bFullScreen)
        return;
    m_bFullScreen = 0;
    m_bLayoutSwitching = 1;
    setUpdatesEnabled(false);
    FullScreenSaved& saved = m_fullScreenSaved;
    CProfileStore& profile = GetProfileStore();

    if (QTabBar* tabs = TabStrip(GetMdiArea()); tabs && saved.tabs)
        tabs->show();

    std::vector<BYTE> state;
    if (profile.GetProfileBinary(kBarsSection, kBarsEntry, state) && !state.empty())
        restoreState(QByteArray(reinterpret_cast<const char*>(state.data()),
                                qsizetype(state.size())),
                     kBarsStateVersion);
    for (const QPointer<QToolBar>& bar : saved.bars)
        if (bar)
            bar->show();
    saved.bars.clear();
    if (QWidget* menu = menuWidget(); menu && saved.menu)
        menu->show();

    if (m_paneManager)
    {
        std::vector<std::pair<WString, WString>> entries;
        for (const auto& pane : m_paneManager->GetPanes())
        {
            const WString key = u"Pane" + UIntToStr(pane->m_nID);
            WString value = profile.GetProfileString(kPaneSection, key.c_str());
            if (!value.empty())
                entries.emplace_back(key, std::move(value));
        }
        m_paneManager->LoadState(entries);
        for (size_t i = 0; i + 1 < m_vecFullScreenBars.size(); i += 2)
        {
            CDockingPane* pane = FindPane(UINT(m_vecFullScreenBars[i]));
            const int bits = m_vecFullScreenBars[i + 1];
            if (!pane)
                continue; // gone since: nothing to put back
            if (bits & kPaneClosed)
                m_paneManager->ClosePane(pane);
            else if (bits & kPaneAutoHidden)
            {
                m_paneManager->SetAutoHide(pane, true);
                if (m_paneManager->GetSlidOutPane() == pane)
                    m_paneManager->Collapse();
            }
            else if (!pane->m_bAutoHide && pane->m_pDock)
                pane->m_pDock->show();
        }
    }
    m_vecFullScreenBars.clear();

    if (saved.maximized)
        showMaximized();
    else
    {
        showNormal();
        if (m_rcFullScreenSaved.isValid())
            setGeometry(m_rcFullScreenSaved);
    }
    if (m_wndStatusBar)
        m_wndStatusBar->setVisible(saved.statusBar);
    PlaceNewWindowTab();
    setUpdatesEnabled(true);
    m_bLayoutSwitching = 0;
}
