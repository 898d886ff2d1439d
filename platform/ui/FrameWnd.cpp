/*
 * Builds a window around an active view and passes commands, state updates and close requests
 * through it. LoadFrame sends the create message, whose handler makes the view; InitialUpdateFrame
 * then picks the active view, lets the views fill themselves and shows the frame. Command routing,
 * the title and the choice of document to close all start from m_pViewActive, which SetActiveView
 * changes and focus moves keep current. Actions send WM_COMMAND back to the frame, while a timer,
 * menu hooks and queued requests refresh their state. Those callbacks test m_hWnd first, since the
 * C++ object can outlive its window.
 */
#include "platform/ui/FrameWnd.h"

#include "base/LogManager.h"
#include "base/StringResources.h"
#include "base/Strings.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
constexpr int kIdleUpdateMs = 200;

// The nearest frame a widget lies in (the widget itself when it is one).
CFrameWnd* FrameOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromWidget(w)))
            return frame;
    return nullptr;
}
} // namespace

CFrameWnd::CFrameWnd()
{
    m_pIdleUpdateTimer = new QTimer(this);
    QObject::connect(m_pIdleUpdateTimer, &QTimer::timeout, this,
                     [this]
                     {
                         // Only an outermost frame refreshes on the timer: UpdateCommandUI
                         // searches all descendants, so it also reaches the tool bars of inner
                         // frames, which would otherwise be updated twice.
                         if (m_hWnd && isVisible() && !GetParentFrame())
                             UpdateCommandUI();
                     });
    m_pIdleUpdateTimer->start(kIdleUpdateMs);
}

CFrameWnd::~CFrameWnd()
{
    ReleaseHandle();
    // The active view points back at this frame, so the link is cut on both sides before the
    // frame's memory goes.
    if (m_pViewActive)
        m_pViewActive->m_pActiveIn = nullptr;
    m_pViewActive = nullptr;
}

bool CFrameWnd::LoadFrame(UINT nIDResource, DWORD, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    // The frame's title is the resource string's first part, as a window of
    // the resource's menu and icon is named after it.
    if (m_strTitle.empty())
    {
        // A resource "Editor\nText" gives the title "Editor"; without a line break find returns
        // npos and the whole string is taken. A title given through SetTitle beforehand is kept.
        const WString resource = LoadStringResource(nIDResource);
        m_strTitle = resource.substr(0, resource.find(u'\n'));
    }
    if (!SendCreate(pParentWnd, pContext))
        return false;
    // A title set during creation stays; otherwise the default one is built now, when the view and
    // its document can already be found.
    if (windowTitle().isEmpty())
        OnUpdateFrameTitle(true);
    return true;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    auto* context = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
    // Returning -1 makes the creation fail, as usual for WM_CREATE.
    return OnCreateClient(lpcs, context) ? 0 : -1;
}

bool CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (!pContext || pContext->m_pNewViewClass.IsEmpty())
        return true;
    // A view class the program does not have yet leaves the frame empty
    // (CreateView logs it); a view that fails to come up fails the frame.
    const bool known = pContext->m_pNewViewClass.Resolve() != nullptr;
    return CreateView(pContext) != nullptr || !known;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    const CRuntimeClass* viewClass = pContext ? pContext->m_pNewViewClass.Resolve() : nullptr;
    if (!viewClass)
    {
        LogLine(u"CreateView: no view class " +
                    AsciiToWide(pContext ? pContext->m_pNewViewClass.GetName() : ""),
                LOG_ERROR);
        return nullptr;
    }
    CWnd* view = CreateObjectAs<CWnd>(viewClass);
    if (!view)
    {
        LogLine(u"CreateView: " + AsciiToWide(viewClass->m_lpszClassName) +
                    u" is not a window made at run time",
                LOG_ERROR);
        return nullptr;
    }
    if (!view->Create(this, nID, pContext))
        return nullptr;
    // The first view fills the frame. Later ones are created and shown but leave the central
    // widget alone, because setCentralWidget would delete the one it replaces.
    if (!centralWidget())
        setCentralWidget(view->GetWidget());
    view->GetWidget()->show();
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, bool bNotify)
{
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    // Cleared before the old view is told, so code that asks for the active view during that call
    // gets null and not the view that is leaving.
    m_pViewActive = nullptr;
    if (pViewOld)
    {
        pViewOld->m_pActiveIn = nullptr;
        // The old view is told even when bNotify is false; that flag covers only the call to the
        // new view.
        pViewOld->OnActivateView(false, pViewNew, pViewOld);
    }
    m_pViewActive = pViewNew;
    if (!pViewNew)
        return;
    pViewNew->m_pActiveIn = this;
    if (bNotify)
        pViewNew->OnActivateView(true, pViewNew, pViewOld);
}

CFrameWnd* CFrameWnd::GetActiveFrame()
{
    return this;
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // A minimized frame needs SW_RESTORE, as merely showing it would leave it minimized.
    if (nCmdShow == -1)
        nCmdShow = isMinimized() ? int(SW_RESTORE) : int(SW_SHOW);
    ShowWindow(nCmdShow);
    raise();
    activateWindow();
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, bool bMakeVisible)
{
    CView* pView = nullptr;
    if (!GetActiveView())
    {
        // The first pane, else the first view, of this frame (not of frames
        // inside it).
        for (QWidget* w : findChildren<QWidget*>())
        {
            auto* view = dynamic_cast<CView*>(FromWidget(w));
            if (!view || view->GetParentFrame() != this)
                continue;
            // The first view found is kept until one with the id AFX_IDW_PANE_FIRST turns up. With
            // views of ids 5, AFX_IDW_PANE_FIRST and 7, the first is taken, the second replaces it
            // and the third changes nothing.
            if (!pView || (view->GetDlgCtrlID() == int(AFX_IDW_PANE_FIRST) &&
                           pView->GetDlgCtrlID() != int(AFX_IDW_PANE_FIRST)))
                pView = view;
        }
        if (pView)
            SetActiveView(pView, false);
    }
    if (bMakeVisible)
    {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, true);
        ActivateFrame(-1);
        // SetActiveView would return early for a view that is already active, so the view is
        // called directly. pView is null when the frame had an active view from the start, and
        // then nothing is sent.
        if (pView)
            pView->OnActivateView(true, pView, pView);
    }
    if (pDoc)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(true);
}

// With the document "a.txt" and the frame title "Editor" the window reads "a.txt - Editor"; with
// an empty frame title it reads "a.txt", and without a document "Editor".
void CFrameWnd::OnUpdateFrameTitle(bool bAddToTitle)
{
    WString title = m_strTitle;
    CDocument* doc = bAddToTitle ? GetActiveDocument() : nullptr;
    if (doc)
        title = m_strTitle.empty() ? doc->GetTitle() : doc->GetTitle() + u" - " + m_strTitle;
    SetWindowText(title);
}

void CFrameWnd::SetMessageText(const WString& text)
{
    CFrameWnd* top = GetTopLevelFrame();
    // Looked up as a direct child because QMainWindow::statusBar() would create a bar where there
    // is none, and a deep search could find the bar of an inner frame.
    QStatusBar* bar =
        top ? top->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (bar)
        bar->showMessage(QString::fromStdU16String(text));
}

// Offers the command to one target after another and stops at the first that takes it: the active
// view, this frame, the outermost frame, then the application.
bool CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return true;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return true;
    // The MDI frame that is routing through this child asks itself and the application next; going
    // on here would offer them the command twice.
    if (m_bInParentRoute)
        return false;
    // A command sent to an inner frame itself goes on to the outermost
    // frame's own handlers.
    CFrameWnd* top = GetTopLevelFrame();
    // The qualified call reaches only the handlers of the outermost frame. Its virtual OnCmdMsg
    // would start the whole route again and could come back to this child.
    if (top && top != this && top->CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

QAction* CFrameWnd::FindCommandAction(UINT nID) const
{
    const auto it = m_actions.find(nID);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* CFrameWnd::GetCommandAction(UINT nID)
{
    if (QAction* action = FindCommandAction(nID))
        return action;
    auto* action = new QAction(this);
    SetActionCommandId(action, nID);
    QObject::connect(action, &QAction::triggered, this,
                     [this, nID]
                     {
                         // Only the low 16 bits of the id travel in the message, so an id must fit
                         // in them: 0x12345 would arrive as 0x2345.
                         if (m_hWnd)
                             SendMessage(WM_COMMAND, MAKEWPARAM(WORD(nID), 0), 0);
                     });
    // Its shortcut works anywhere in the frame's window.
    addAction(action);
    // The map does not own the action; the frame does, as its QObject parent.
    m_actions.emplace(nID, action);
    return action;
}

void CFrameWnd::HookMenuUpdates(QMenu* pMenu)
{
    if (!pMenu)
        return;
    QObject::connect(pMenu, &QMenu::aboutToShow, this,
                     [this, menu = QPointer<QMenu>(pMenu)]
                     {
                         if (!menu || !m_hWnd)
                             return;
                         // The items are read each time the menu opens, so ones added after
                         // hooking are updated too.
                         for (QAction* action : menu->actions())
                         {
                             if (action->menu() || action->isSeparator() ||
                                 !GetActionCommandId(action))
                                 continue;
                             CActionCmdUI state(action);
                             state.DoUpdate(this, m_bAutoMenuEnable);
                         }
                     });
    // Submenus are hooked only if they exist at this moment. Hook a menu once, when it is
    // complete: a second call connects again and runs each update twice.
    for (QAction* action : pMenu->actions())
        if (action->menu())
            HookMenuUpdates(action->menu());
}

void CFrameWnd::HookMenuUpdates(QMenuBar* pMenuBar)
{
    if (!pMenuBar)
        return;
    for (QAction* action : pMenuBar->actions())
        if (action->menu())
            HookMenuUpdates(action->menu());
}

void CFrameWnd::AddIndicator(UINT nID, QLabel* pLabel)
{
    m_indicators.emplace_back(nID, pLabel);
}

void CFrameWnd::UpdateCommandUI()
{
    if (!m_hWnd)
        return;
    for (QToolBar* bar : findChildren<QToolBar*>())
    {
        if (!bar->isVisible())
            continue;
        // A bar inside an inner frame routes through that frame.
        CFrameWnd* owner = FrameOf(bar);
        if (!owner)
            continue;
        for (QAction* action : bar->actions())
        {
            if (!action->isVisible() || !GetActionCommandId(action))
                continue;
            CActionCmdUI state(action);
            state.DoUpdate(owner, owner->m_bAutoMenuEnable);
        }
    }
    for (const auto& [id, label] : m_indicators)
    {
        // The label is held by a QPointer, so one that has been deleted reads as null and is
        // skipped.
        if (!label || !label->isVisible())
            continue;
        CIndicatorCmdUI state(id, label);
        // With false, an indicator for which no target has a handler is not disabled
        // automatically, unlike a tool bar button.
        state.DoUpdate(this, false);
    }
}

void CFrameWnd::PostUpdateCommandUI()
{
    // Requests made before the event loop runs again collapse into one: three calls in a row give
    // a single update.
    if (m_bUpdatePending)
        return;
    m_bUpdatePending = true;
    QTimer::singleShot(0, this,
                       [this]
                       {
                           // Reset before the update, so that a request made by one of the update
                           // handlers is queued and not lost.
                           m_bUpdatePending = false;
                           UpdateCommandUI();
                       });
}

void CFrameWnd::OnFocusChanged(QWidget* pNow)
{
    CView* view = nullptr;
    // Climbs to the nearest enclosing view. When the focus goes nowhere, as when another program
    // becomes active, pNow is null and the active views stay as they are.
    for (QWidget* w = pNow; w && !view; w = w->parentWidget())
        view = dynamic_cast<CView*>(FromWidget(w));
    if (view)
        if (CFrameWnd* frame = view->GetParentFrame())
        {
            frame->SetActiveView(view);
            // A view of an inner frame has the focus: the outer frame's own
            // view (a pane's) is no longer the active one.
            CFrameWnd* top = frame->GetTopLevelFrame();
            if (top && top != frame && top->m_pViewActive)
                top->SetActiveView(nullptr, false);
        }
    if (CFrameWnd* frame = FrameOf(pNow))
        if (CFrameWnd* top = frame->GetTopLevelFrame())
            top->PostUpdateCommandUI();
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
    {
        // When saving is refused or cancelled nothing has been closed yet, so the program simply
        // goes on.
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(false);
        DestroyWindow();
        return;
    }
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return;
    // A document without m_bAutoDelete outlives its frames, so closing one just destroys the
    // window.
    if (doc && doc->m_bAutoDelete)
    {
        // The last frame of a document closes the document (and with it
        // this frame).
        bool otherFrame = false;
        // For a document shown in two frames, closing the first finds a view elsewhere and
        // destroys only that frame; closing the second finds none and closes the document.
        for (CView* view : doc->GetViews())
            otherFrame = otherFrame || view->GetParentFrame() != this;
        if (!otherFrame)
        {
            doc->OnCloseDocument();
            return;
        }
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    m_pIdleUpdateTimer->stop();
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
    {
        app->m_pMainWnd = nullptr;
        // Queued: Qt's quit first asks every visible window to close, and
        // this frame, still visible while it is destroyed, refuses Qt's
        // close (frames close through WM_CLOSE), which would cancel it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
}

void CFrameWnd::PostNcDestroy()
{
    hide();
    // The frame deletes itself, so it must be made with new. The deletion is deferred because
    // message handlers of this object may still be on the call stack.
    deleteLater();
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    // Closing is the frame's own decision (OnClose), made through WM_CLOSE.
    event->ignore();
    // Once the window handle is gone, a close from Qt is only refused and no message is sent.
    if (m_hWnd)
        SendMessage(WM_CLOSE);
}
