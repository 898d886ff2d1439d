/*
 * Ties a view to its document and its frame over its lifetime. Creation attaches it to the
 * document named in the create context, commands it doesn't handle pass on to that document, and
 * destruction undoes both links.
 */
#include "platform/ui/View.h"

#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"

#include <QApplication>

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

// Unlinks again what OnDestroy may not have, so that a view deleted directly leaves no dangling
// pointer in its frame.
CView::~CView()
{
    ReleaseHandle();
    if (m_pActiveIn)
        m_pActiveIn->m_pViewActive = nullptr;
    m_pActiveIn = nullptr;
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

bool CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return true;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    update();
}

void CView::OnActivateView(bool bActivate, CView*, CView*)
{
    // Focus already on a control inside the view stays there.
    if (bActivate && isActiveWindow() && !isAncestorOf(QApplication::focusWidget()) &&
        QApplication::focusWidget() != this)
        SetFocus();
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    // The create parameter must be null or point to a CCreateContext, as the cast checks nothing.
    auto* context = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    if (m_pActiveIn)
        m_pActiveIn->SetActiveView(nullptr, false);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::PostNcDestroy()
{
    hide();
    // Deletion waits for the event loop, so the view must be allocated with new.
    deleteLater();
}
