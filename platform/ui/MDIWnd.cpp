#include "platform/ui/MDIWnd.h"

#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

// The sub-window that holds a child frame. Its close button asks the frame
// (WM_CLOSE), which decides; it tells the frame when it goes first.
class CMDIChildSubWindow : public QMdiSubWindow
{
public:
    explicit CMDIChildSubWindow(CMDIChildWnd* pChild) : m_pChild(pChild)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWidget(pChild);
    }
    ~CMDIChildSubWindow() override
    {
        if (m_pChild)
            m_pChild->m_pSubWindow = nullptr;
    }
    void Release() { m_pChild = nullptr; }

protected:
    // Separate windows are a passing arrangement: maximising one of them
    // brings the tabs back.
    void changeEvent(QEvent* event) override
    {
        QMdiSubWindow::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && isMaximized())
            if (auto* frame = m_pChild ? m_pChild->GetMDIFrame() : nullptr)
                frame->UseTabbedView();
    }

    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (m_pChild && m_pChild->m_hWnd)
            m_pChild->SendMessage(WM_CLOSE);
    }

private:
    CMDIChildWnd* m_pChild;
};

namespace
{
CMDIChildWnd* ChildOf(const QMdiSubWindow* sub)
{
    return sub ? dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub->widget())) : nullptr;
}
} // namespace

CMDIFrameWnd::CMDIFrameWnd()
{
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_pMdiArea->setTabsClosable(true);
    m_pMdiArea->setTabsMovable(true);
    m_pMdiArea->setDocumentMode(true);
    setCentralWidget(m_pMdiArea);
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* sub) { OnSubWindowActivated(sub); });
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    // The current sub-window stays current while another window (a dialog,
    // a floating pane) has the focus.
    return ChildOf(m_pMdiArea->currentSubWindow());
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* pChild)
{
    if (pChild && pChild->GetMdiSubWindow())
        m_pMdiArea->setActiveSubWindow(pChild->GetMdiSubWindow());
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> children;
    for (QMdiSubWindow* sub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (CMDIChildWnd* child = ChildOf(sub))
            children.push_back(child);
    return children;
}

void CMDIFrameWnd::UseTabbedView()
{
    // Switching maximises the windows, which asks for the switch again.
    if (m_bSwitchingView || m_pMdiArea->viewMode() == QMdiArea::TabbedView)
        return;
    m_bSwitchingView = true;
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_bSwitchingView = false;
    OnMdiViewModeChanged();
}

void CMDIFrameWnd::UseWindowView()
{
    if (m_pMdiArea->viewMode() == QMdiArea::SubWindowView)
        return;
    m_pMdiArea->setViewMode(QMdiArea::SubWindowView);
    OnMdiViewModeChanged();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

bool CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return true;
    if (CMDIChildWnd* child = MDIGetActive())
    {
        const bool saved = child->m_bInParentRoute;
        child->m_bInParentRoute = true;
        const bool handled = child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        child->m_bInParentRoute = saved;
        if (handled)
            return true;
    }
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* pSubWindow)
{
    // Null only says that the application lost the focus; the current tab
    // stays what it was.
    if (!pSubWindow && m_pMdiArea->currentSubWindow())
        return;
    // Tabs show their windows maximised. The area maximises a window it
    // activates only when the window before it was maximised, so after the
    // current tab's window closed, the next one (and every tab clicked
    // after it) would come up in its small normal frame.
    if (pSubWindow && m_pMdiArea->viewMode() == QMdiArea::TabbedView &&
        !pSubWindow->isMaximized())
        pSubWindow->showMaximized();
    CMDIChildWnd* previous = ChildOf(m_pLastActive);
    CMDIChildWnd* next = ChildOf(pSubWindow);
    m_pLastActive = pSubWindow;
    if (previous != next)
    {
        if (previous)
            previous->OnMDIActivate(false, next, previous);
        if (next)
            next->OnMDIActivate(true, next, previous);
    }
    PostUpdateCommandUI();
}

CMDIChildWnd::CMDIChildWnd()
{
    // The outermost frame updates the bars for every frame inside it.
    m_pIdleUpdateTimer->stop();
}

CMDIChildWnd::~CMDIChildWnd()
{
    ReleaseHandle();
    // Deleted by itself: the empty sub-window goes too.
    if (m_pSubWindow)
    {
        m_pSubWindow->Release();
        m_pSubWindow->deleteLater();
    }
}

QMdiSubWindow* CMDIChildWnd::GetMdiSubWindow() const
{
    return m_pSubWindow;
}

bool CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext)
{
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(pParentWnd);
    if (!mdi)
        if (CWinApp* app = AfxGetApp())
            mdi = dynamic_cast<CMDIFrameWnd*>(static_cast<CWnd*>(app->m_pMainWnd));
    if (!mdi || !mdi->m_hWnd)
        return false;
    // A new window comes as a tab, also after the windows were arranged.
    mdi->UseTabbedView();
    m_pSubWindow = new CMDIChildSubWindow(this);
    mdi->GetMdiArea()->addSubWindow(m_pSubWindow);
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, mdi, pContext);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return dynamic_cast<CMDIFrameWnd*>(GetParentFrame());
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* mdi = GetMDIFrame())
        mdi->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    if (m_pSubWindow)
        m_pSubWindow->showMaximized();
}

void CMDIChildWnd::MDIRestore()
{
    if (m_pSubWindow)
        m_pSubWindow->showNormal();
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    if (!m_pSubWindow)
        return;
    show();
    if (nCmdShow == int(SW_SHOWNORMAL) || nCmdShow == int(SW_RESTORE))
        m_pSubWindow->showNormal();
    else
        m_pSubWindow->showMaximized();
    MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameTitle(bool bAddToTitle)
{
    CDocument* doc = bAddToTitle ? GetActiveDocument() : nullptr;
    const WString title = doc ? doc->GetTitle() : m_strTitle;
    SetWindowText(title);
    if (m_pSubWindow)
        m_pSubWindow->setWindowTitle(QString::fromStdU16String(title));
}

void CMDIChildWnd::OnMDIActivate(bool bActivate, CWnd*, CWnd*)
{
    if (CView* view = GetActiveView())
        view->OnActivateView(bActivate, bActivate ? view : nullptr, bActivate ? nullptr : view);
}

void CMDIChildWnd::PostNcDestroy()
{
    QMdiSubWindow* sub = m_pSubWindow;
    if (!sub)
    {
        CFrameWnd::PostNcDestroy();
        return;
    }
    if (QMdiArea* area = sub->mdiArea())
        area->removeSubWindow(sub);
    sub->hide();
    sub->deleteLater();
}
