// The main window's commands that open two-panel file-manager windows.
#include "mainframe/frame/MainFrame.h"

#include "app/ui/VarkelDocManager.h"
#include "base/Strings.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "platform/ui/View.h"

namespace
{
// The root stands for the system drive's root a new window opens on.
constexpr WChar kStartFolder[] = u"/";

// A panel can hold several folders, so they travel as one joined text, which the callers hand to
// OpenPath. A null document gives an empty text.
WString JoinedFolders(const CDocSearchResults* doc)
{
    return doc ? JoinWithSemicolons(doc->m_vecPaths) : WString();
}
} // namespace

void CMainFrame::OnFilesExplorer()
{
    CVarkelDocManager* docs = GetVarkelDocManager();
    if (!docs)
        return;
    WString left = kStartFolder;
    WString right = kStartFolder;
    CView* view = GetActiveViewAnywhere();
    CDocument* active = view ? view->GetDocument() : nullptr;
    auto* results = dynamic_cast<CDocSearchResults*>(active);
    // With no results document active, the left panel of the active two-panel window stands in. If
    // that is missing too, both sides keep the start folder.
    if (!results)
        if (auto* twoPanel = dynamic_cast<CDocSearchResults2In1*>(GetActiveResultsDocument()))
            results = twoPanel->GetLeftDocument();
    if (results)
    {
        // The active document's folders go to the left panel and its peer's to the right, with no
        // check of which side each was on. Without a peer the right panel stays on "/".
        left = JoinedFolders(results);
        if (results->m_pPeerDocument)
            right = JoinedFolders(results->m_pPeerDocument);
    }

    auto* doc = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager());
    if (!doc)
        return;
    doc->SetSplitterPercent(50);
    doc->GetRightDocument()->OpenPath(right);
    doc->GetLeftDocument()->OpenPath(left);
}

void CMainFrame::OnNewFileManager()
{
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->OpenNewFilesManager();
}

bool CMainFrame::OpenFilesWindowLike(CDocument* pDocument)
{
    // Either the two-panel document or one of its panels will do: a panel leads to its pair
    // through m_pOwnerDocument. A panel with no owner leaves pair null, and the method returns
    // false before opening a window.
    auto* pair = dynamic_cast<CDocSearchResults2In1*>(pDocument);
    if (!pair)
        if (auto* results = dynamic_cast<CDocSearchResults*>(pDocument))
            pair = results->m_pOwnerDocument;
    CVarkelDocManager* docs = GetVarkelDocManager();
    if (!pair || !docs)
        return false;
    const WString left = JoinedFolders(pair->GetLeftDocument());
    const WString right = JoinedFolders(pair->GetRightDocument());
    const double percent = pair->GetSplitterPercent();
    auto* doc = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager());
    if (!doc)
        return false;
    doc->SetSplitterPercent(percent);
    // A panel without folders gives an empty text, so its copy opens on "/" instead.
    doc->GetRightDocument()->OpenPath(right.empty() ? WString(kStartFolder) : right);
    doc->GetLeftDocument()->OpenPath(left.empty() ? WString(kStartFolder) : left);
    return true;
}
