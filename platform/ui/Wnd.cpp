/*
 * Joins a Qt widget to a window handle: the constructor registers the object under a handle,
 * messages sent to that handle arrive in WindowProc, and OnWndMsg sorts them into commands,
 * notifications and message map entries. Parents, frames and descendants are found by walking Qt's
 * widget tree and keeping the widgets that are also live CWnd objects. A null m_hWnd marks a
 * window as ended, and FromWidget then stops finding it although the C++ object and its widget may
 * still exist. DestroyWindow brings that state about in a fixed order: messages first, then
 * handles and timers, then PostNcDestroy.
 */
#include "platform/ui/Wnd.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Placement.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd()
{
    EnsureGuiMessageQueue();
    m_hWnd = RegisterWindowHandle(this);
}

CWnd::~CWnd()
{
    ReleaseHandle();
}

void CWnd::ReleaseHandle()
{
    // Timers go before the handle, so none is left to send WM_TIMER to a handle already
    // unregistered. A second call finds nothing to do, which lets a destructor run it after
    // DestroyWindow.
    m_timers.clear();
    if (m_hWnd)
        UnregisterWindowHandle(m_hWnd);
    m_hWnd = nullptr;
}

QWidget* CWnd::GetWidget() const
{
    // CWnd and QWidget are separate bases of the same object, so this is a cast across to the
    // sibling. It finds the widget only once construction has reached the class that joins both; a
    // null result is not kept, and the next call tries again.
    if (!m_pWidget)
        m_pWidget = dynamic_cast<QWidget*>(const_cast<CWnd*>(this));
    return m_pWidget;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    return dynamic_cast<CWnd*>(GetHandleTarget(hWnd));
}

QWidget* GetMainWindowWidget()
{
    CWnd* main = CWnd::FromHandle(GetMainWindowHandle());
    return main ? main->GetWidget() : nullptr;
}

CWnd* CWnd::FromWidget(const QWidget* pWidget)
{
    CWnd* wnd = dynamic_cast<CWnd*>(const_cast<QWidget*>(pWidget));
    // A window whose handle has ended counts as no window, even while its widget is still in the
    // tree.
    return wnd && wnd->m_hWnd ? wnd : nullptr;
}

CWnd* CWnd::FromWidgetOrAncestor(const QWidget* pWidget)
{
    for (const QWidget* w = pWidget; w; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}

bool CWnd::Create(CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // The id and the parent are set before WM_CREATE goes out, so that an OnCreate handler can
    // already use GetDlgCtrlID and GetParent. Qt hides a widget when its parent changes; showing
    // it again is left to the caller.
    m_nID = int(nID);
    if (pParentWnd && pParentWnd->GetWidget())
        GetWidget()->setParent(pParentWnd->GetWidget());
    return SendCreate(pParentWnd, pContext);
}

bool CWnd::SendCreate(CWnd* pParentWnd, void* lpCreateParams)
{
    // Lives on the stack, so a WM_CREATE handler may read it during the call but must not keep the
    // pointer.
    CREATESTRUCT cs;
    cs.lpCreateParams = lpCreateParams;
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    if (SendMessage(WM_CREATE, 0, LPARAM(&cs)) == -1)
    {
        // The window did get a handle from its constructor, so a refused creation takes the full
        // way down, WM_DESTROY included.
        DestroyWindow();
        return false;
    }
    return true;
}

bool CWnd::DestroyWindow()
{
    // A call from inside a WM_DESTROY handler of this window, or after its end, stops here. The
    // flag is not reset, so a window is destroyed at most once.
    if (!m_hWnd || m_bDestroying)
        return false;
    m_bDestroying = true;
    // Windows inside first learn of it after this one, as they would on
    // Windows; collected before anything runs, since handlers may close more.
    std::vector<QPointer<QWidget>> inside;
    for (QWidget* w : GetWidget()->findChildren<QWidget*>())
        if (FromWidget(w))
            inside.emplace_back(w);
    ::SendMessage(m_hWnd, WM_DESTROY);
    // The QPointer turns null when a handler deleted the widget, and FromWidget answers null when
    // the handle ended meanwhile; both kinds are passed over.
    for (const QPointer<QWidget>& w : inside)
        if (CWnd* wnd = w ? FromWidget(w) : nullptr)
        {
            ::SendMessage(wnd->m_hWnd, WM_DESTROY);
            // Inner windows lose their handle and timers here but get no PostNcDestroy, which is
            // called just for the window being destroyed.
            wnd->ReleaseHandle();
        }
    // A handler may have destroyed this window already (a document closing
    // with its last view closes its frames).
    if (!m_hWnd)
        return true;
    // From here on m_hWnd is null, so PostNcDestroy can use the widget but can no longer send
    // messages to the window.
    ReleaseHandle();
    PostNcDestroy();
    return true;
}

void CWnd::PostNcDestroy()
{
    GetWidget()->hide();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, bool bDeep)
{
    // Without bDeep only direct child widgets are looked at: a window inside a plain layout widget
    // is then missed.
    const auto options = bDeep ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly;
    // Handles are collected before the first send, because a handler may destroy windows or change
    // the tree while it would still be walked.
    std::vector<HWND> handles;
    for (QWidget* w : GetWidget()->findChildren<QWidget*>(QString(), options))
        if (CWnd* wnd = FromWidget(w))
            handles.push_back(wnd->m_hWnd);
    for (HWND h : handles)
        ::SendMessage(h, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    if (!m_hWnd)
        return 0;
    auto& timer = m_timers[nIDEvent];
    if (!timer)
    {
        timer = std::make_unique<QTimer>();
        // The timer keeps the handle, not the object, so each tick looks the window up anew.
        const HWND hWnd = m_hWnd;
        QObject::connect(timer.get(), &QTimer::timeout,
                         [hWnd, nIDEvent] { ::SendMessage(hWnd, WM_TIMER, nIDEvent, 0); });
    }
    // Starting a running QTimer begins its interval again, so setting id 1 at 500 ms and then at
    // 200 ms leaves one timer ticking every 200 ms.
    timer->start(int(nElapse));
    return nIDEvent;
}

bool CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return m_timers.erase(nIDEvent) != 0;
}

CWnd* CWnd::GetParent() const
{
    // Plain Qt widgets in between, such as a splitter, are skipped, so the answer can be several
    // widget levels up.
    return FromWidgetOrAncestor(GetWidget()->parentWidget());
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (QWidget* w = GetWidget()->parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CFrameWnd*>(FromWidget(w)))
            return frame;
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    // Starts with the window itself, which stays the answer only if it is a frame and no other
    // frame lies around it; each further step replaces it by the next frame out.
    CFrameWnd* top = dynamic_cast<CFrameWnd*>(const_cast<CWnd*>(this));
    for (CFrameWnd* f = GetParentFrame(); f; f = f->GetParentFrame())
        top = f;
    return top;
}

void CWnd::SetWindowText(const WString& text)
{
    GetWidget()->setWindowTitle(QString::fromStdU16String(text));
}

WString CWnd::GetWindowText() const
{
    return GetWidget()->windowTitle().toStdU16String();
}

bool CWnd::ShowWindow(int nCmdShow)
{
    QWidget* w = GetWidget();
    // Read before the switch, since the answer is the visibility before the call.
    const bool wasVisible = w->isVisible();
    switch (UINT(nCmdShow))
    {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->showNormal();
        break;
    default:
        w->show();
        break;
    }
    return wasVisible;
}

bool CWnd::IsWindowVisible() const
{
    // Qt counts a widget as visible only when its ancestors are shown too.
    return GetWidget()->isVisible();
}

void CWnd::SetFocus()
{
    GetWidget()->setFocus(Qt::OtherFocusReason);
}

bool CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const
{
    return ::GetWindowPlacement(GetWidget(), lpwndpl);
}

bool CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl)
{
    return ::SetWindowPlacement(GetWidget(), lpwndpl);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND)
    {
        // An unhandled command answers false, and WindowProc then passes the message to
        // DefWindowProc.
        if (!OnCommand(wParam, lParam))
            return false;
        *pResult = 1;
        return true;
    }
    if (message == WM_NOTIFY)
    {
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result))
            return false;
        *pResult = result;
        return true;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message);
    if (!entry)
        return false;
    // Message map handlers take their parameters from this one structure, whatever the message.
    AFX_MSGCALL call;
    call.wParam = wParam;
    call.lParam = lParam;
    *pResult = entry->pfn(this, call);
    return true;
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

bool CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the command id, the high word the notification code: 0x00010064 is id 100
    // with code 1, an accelerator. Id 0 names no command and is left unhandled.
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    if (nID == 0)
        return false;
    if (nCode == 0 || nCode == 1)
    {
        // A menu item, key or toolbar button that became disabled since it
        // was last shown does nothing.
        CCmdUI state;
        state.m_nID = nID;
        // The update handlers are asked at the moment of the command, along the same route the
        // command itself will take. A disabled command still counts as handled, so DefWindowProc
        // does not see it.
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled)
            return true;
        // Menu and accelerator codes both become CN_COMMAND, so one handler serves both. Other
        // codes come from controls and are routed as they are, without the enabled check.
        nCode = CN_COMMAND;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

bool CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return false;
    AFX_NOTIFY notify;
    notify.pResult = pResult;
    notify.pNMHDR = header;
    // Packs the low 16 bits of the notification code under WM_NOTIFY in the high word. Code -2
    // with WM_NOTIFY 0x4E gives 0x004EFFFE, which cannot be mistaken for a command code of the
    // same number.
    return OnCmdMsg(UINT(header->idFrom), int(MAKELONG(WORD(header->code), WM_NOTIFY)), &notify,
                    nullptr);
}
