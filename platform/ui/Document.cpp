/*
 * Links a document with its views and carries it from opening to closing. AddView and RemoveView
 * keep both sides of the link in step and report to OnChangedViewList, which either retitles the
 * frames or, once the last view is gone, closes an auto-delete document. OnCloseDocument destroys
 * the frames, empties the document and may delete it, so callers must not touch it afterwards.
 * Saving runs from SaveModified through DoFileSave and DoSave to OnSaveDocument.
 */
#include "platform/ui/Document.h"

#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views are not deleted here, only left without a document instead of with a dangling pointer.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    m_viewList.clear();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const WString& title)
{
    // A title is shown in frames, tabs and the window list: an address in
    // it never shows its password.
    m_strTitle = StripUrlPassword(title);
    UpdateFrameCounts();
}

void CDocument::SetPathName(const WString& path, bool)
{
    m_strPathName = path;
    // "/home/me/a.txt" has its last slash at 8, so the title is "a.txt"; a path without a slash is
    // used whole.
    const size_t slash = path.rfind(u'/');
    SetTitle(slash == WString::npos ? path : path.substr(slash + 1));
}

void CDocument::AddView(CView* pView)
{
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    // If this was the other document's last view, that document may close and delete itself here.
    if (pView->m_pDocument && pView->m_pDocument != this)
        pView->m_pDocument->RemoveView(pView);
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    const auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
    // Must stay the last step: the call may delete this document.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return GetFirstPosition(m_viewList);
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    return GetAtPositionAndAdvance(m_viewList, rPosition);
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A copy: an update may add or close views.
    const std::vector<CView*> views = m_viewList;
    // The lookup skips views closed by an earlier update; views added meanwhile are not visited.
    for (CView* view : views)
        if (view != pSender &&
            std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
            view->OnUpdate(pSender, lHint, pHint);
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.empty() && m_bAutoDelete)
    {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    // Collected first without duplicates, so a frame holding several views is retitled once.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList)
        if (CFrameWnd* frame = view->GetParentFrame();
            frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    for (CFrameWnd* frame : frames)
        frame->OnUpdateFrameTitle(true);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    // Cleared after DeleteContents, so that a change flagged while emptying does not leave a new
    // document modified.
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const WChar*)
{
    // The base version ignores the path and reads nothing; loading is up to an override.
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const WChar*)
{
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    // Closing frames removes their views; the document must outlive that.
    const bool autoDelete = m_bAutoDelete;
    // With the flag off, losing the last view in the loop does not bring OnChangedViewList back
    // into this method.
    m_bAutoDelete = false;
    while (!m_viewList.empty())
    {
        CView* view = m_viewList.front();
        if (CFrameWnd* frame = view->GetParentFrame())
        {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        }
        else
            view->DestroyWindow();
        // A view whose window would not go is let go of.
        if (!m_viewList.empty() && m_viewList.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    // Called here and not left to the destructor, where a derived class's override would no longer
    // be reached.
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    WString name = m_strPathName;
    const size_t slash = name.rfind(u'/');
    if (slash != WString::npos)
        name = name.substr(slash + 1);
    if (name.empty())
        name = m_strTitle.empty() ? WString(u"Untitled") : m_strTitle;
    CWinApp* app = AfxGetApp();
    // No question is asked once the session is ending; true lets the closing go on, and the log
    // records the loss.
    if (app && app->IsEndingSession())
    {
        LogLine(u"The session ended: the changes to " +
                    (m_strPathName.empty() ? name : m_strPathName) + u" were not saved",
                LOG_ERROR);
        return true;
    }
    switch (AfxMessageBox(u"Save changes to " + name + u"?", MB_YESNOCANCEL | MB_ICONEXCLAMATION))
    {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave();
    default:
        return true;
    }
}

bool CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    // A view in another frame keeps the document open, so there is nothing to ask yet.
    for (CView* view : m_viewList)
        if (view->GetParentFrame() != pFrame)
            return true;
    return SaveModified();
}

bool CDocument::DoSave(const WChar* lpszPathName, bool bReplace)
{
    // The path and title change only after a successful save.
    if (!lpszPathName || !*lpszPathName || !OnSaveDocument(lpszPathName))
        return false;
    if (bReplace)
        SetPathName(lpszPathName);
    return true;
}

bool CDocument::DoFileSave()
{
    // An unnamed document passes null, which DoSave refuses; SaveModified then answers false, as
    // for Cancel.
    return DoSave(m_strPathName.empty() ? nullptr : m_strPathName.c_str());
}

bool CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return true;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
