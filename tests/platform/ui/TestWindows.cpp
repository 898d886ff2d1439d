/*
 * Implements the test document, view, frames and application whose message maps form the command
 * route. Each command handler passes its link's name and the id to Record(), which appends one
 * line to the log that RouteLog() hands out, so a test can read who ran and in what order. Update
 * handlers change only the CCmdUI they get and leave the log alone. The remaining overrides note
 * their arguments or count calls before they go on to the base class.
 */
#include "tests/platform/ui/TestWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QPainter>

// Built on the first call and shared by all callers; the reference lets a test clear it between
// commands.
std::vector<std::string>& RouteLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace
{
// Record("view", 1001) appends "view 1001", the exact text the tests compare with.
void Record(const std::string& link, UINT nID)
{
    RouteLog().push_back(link + " " + std::to_string(nID));
}
} // namespace

void FlushDeletes()
{
    // The null receiver means every object with a pending deferred delete, so the caller need not
    // run an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND_RANGE(1001, 1002, &CTestDoc::OnRoute)
END_MESSAGE_MAP()

bool CTestDoc::OnOpenDocument(const WChar* lpszPathName)
{
    // The && stops at a matching path, so the base class never sees it. The path must not be null,
    // as a string is built from it.
    return WString(lpszPathName).find(u"unreadable") == WString::npos &&
           CDocument::OnOpenDocument(lpszPathName);
}

bool CTestDoc::OnSaveDocument(const WChar* lpszPathName)
{
    // Noted before the base class saves, so the path is kept even when saving fails.
    m_strSaved = lpszPathName;
    return CDocument::OnSaveDocument(lpszPathName);
}

void CTestDoc::OnRoute(UINT nID)
{
    Record("document", nID);
}

IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
ON_COMMAND_RANGE(1001, 1001, &CTestView::OnRoute)
ON_UPDATE_COMMAND_UI(1020, &CTestView::OnUpdateDisabled)
END_MESSAGE_MAP()

void CTestView::OnInitialUpdate()
{
    ++m_nInitialUpdates;
    CView::OnInitialUpdate();
}

void CTestView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    ++m_nUpdates;
    m_pLastSender = pSender;
    m_lLastHint = lHint;
    CView::OnUpdate(pSender, lHint, pHint);
}

void CTestView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 235));
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 90));
    // A view without a document, such as a docked pane, paints an empty title.
    const WString title = GetDocument() ? GetDocument()->GetTitle() : WString();
    painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(m_name) + ": " + QString::fromStdU16String(title));
}

void CTestView::OnRoute(UINT nID)
{
    Record(m_name, nID);
}

void CTestView::OnUpdateDisabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(false);
}

// The gap between the two ranges lets 1004 to 1009 pass on to the main frame and the application.
IMPLEMENT_DYNCREATE(CTestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTestChild, CMDIChildWnd)
ON_COMMAND_RANGE(1001, 1003, &CTestChild::OnRoute)
ON_COMMAND_RANGE(1010, 1019, &CTestChild::OnRoute)
END_MESSAGE_MAP()

void CTestChild::OnRoute(UINT nID)
{
    Record("child frame", nID);
}

IMPLEMENT_DYNCREATE(CTestMain, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CTestMain, CMDIFrameWnd)
ON_COMMAND_RANGE(1001, 1004, &CTestMain::OnRoute)
ON_COMMAND_RANGE(1020, 1021, &CTestMain::OnRoute)
ON_UPDATE_COMMAND_UI(1021, &CTestMain::OnUpdateChecked)
END_MESSAGE_MAP()

void CTestMain::OnRoute(UINT nID)
{
    Record("main frame", nID);
}

void CTestMain::OnUpdateChecked(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(1);
}

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND_RANGE(1001, 1005, &CTestApp::OnRoute)
ON_UPDATE_COMMAND_UI(1022, &CTestApp::OnUpdateEnabled)
END_MESSAGE_MAP()

void CTestApp::OnRoute(UINT nID)
{
    Record("application", nID);
}

void CTestApp::OnUpdateEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
}
