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
#include <QGridLayout>
#include <QMdiArea>
#include <QScreen>
#include <QTabBar>
#include <QResizeEvent>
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

// The MDI area keeps room for its tab strip above the windows even while
// the strip is hidden (it lays the strip out from its size hint after every
// resize). In full screen the area leaves the layout and lies over the whole
// middle with that room above the window's top edge, so the windows begin
// at the screen's edge.
class CFullScreenArea : public QObject
{
public:
    CFullScreenArea(QWidget* middle, QMdiArea* area, int room)
        : QObject(middle), m_middle(middle), m_area(area), m_room(room)
    {
        if (auto* grid = qobject_cast<QGridLayout*>(middle->layout()))
        {
            grid->removeWidget(area);
            m_grid = grid;
        }
        middle->installEventFilter(this);
        Place();
    }
    ~CFullScreenArea() override
    {
        // Back into its cell between the pane side bars.
        if (m_grid && m_area)
            m_grid->addWidget(m_area, 1, 1);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_middle && (event->type() == QEvent::Resize ||
                                    event->type() == QEvent::LayoutRequest))
            Place();
        return false;
    }

private:
    void Place()
    {
        if (m_area && m_middle)
            m_area->setGeometry(0, -m_room, m_middle->width(), m_middle->height() + m_room);
    }

    QPointer<QWidget> m_middle;
    QPointer<QMdiArea> m_area;
    QPointer<QGridLayout> m_grid;
    int m_room;
};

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
    delete saved.area.data();
    if (QMdiArea* area = GetMdiArea(); area && centralWidget() && area->parentWidget() == centralWidget())
        saved.area = new CFullScreenArea(centralWidget(), area, tabs ? tabs->sizeHint().height() : 0);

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

    delete saved.area.data();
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
    // The area lays its tab strip out again, with its room.
    if (QMdiArea* area = GetMdiArea())
    {
        QResizeEvent resize(area->size(), area->size());
        QCoreApplication::sendEvent(area, &resize);
    }
    PlaceNewWindowTab();
    setUpdatesEnabled(true);
    m_bLayoutSwitching = 0;
}
