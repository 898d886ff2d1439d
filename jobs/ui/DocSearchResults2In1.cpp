#include "jobs/ui/DocSearchResults2In1.h"

#include "base/FolderText.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/PanelInterfaces.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/ui/FrameWnd.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CDocSearchResults2In1, CDocument)

namespace
{
CDocSearchResults* MakeInnerDocument()
{
    auto* doc = CreateObjectAs<CDocSearchResults>(RUNTIME_CLASS(CDocSearchResults));
    // Owned by the two-panel document, never closed by its views.
    doc->m_bAutoDelete = false;
    return doc;
}
} // namespace

CDocSearchResults2In1::CDocSearchResults2In1()
    : m_pLeft(MakeInnerDocument()), m_pRight(MakeInnerDocument())
{
    m_pLeft->m_pPeerDocument = m_pRight;
    m_pRight->m_pPeerDocument = m_pLeft;
    m_pLeft->m_pOwnerDocument = this;
    m_pRight->m_pOwnerDocument = this;
}

CDocSearchResults2In1::~CDocSearchResults2In1()
{
    delete m_pLeft;
    delete m_pRight;
}

bool CDocSearchResults2In1::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    m_pLeft->SetDocTemplate(m_pDocTemplate);
    m_pRight->SetDocTemplate(m_pDocTemplate);
    const bool left = m_pLeft->OnNewDocument();
    const bool right = m_pRight->OnNewDocument();
    return left && right;
}

void CDocSearchResults2In1::OnCloseDocument()
{
    // The panels' documents close the frame they share with this one; its
    // views going must not close (and delete) this document meanwhile.
    const bool autoDelete = m_bAutoDelete;
    m_bAutoDelete = false;
    m_pLeft->SetDocTemplate(nullptr);
    m_pRight->SetDocTemplate(nullptr);
    m_pLeft->OnCloseDocument();
    m_pRight->OnCloseDocument();
    m_bAutoDelete = autoDelete;
    CDocument::OnCloseDocument();
}

double CDocSearchResults2In1::GetSplitterPercent()
{
    auto* frame = dynamic_cast<IFrame2Columns*>(m_pFrame);
    const double* shares = frame ? frame->GetPaneShares() : nullptr;
    if (!shares)
        return 100;
    return std::clamp(shares[0] * 100, 0.0, 100.0);
}

void CDocSearchResults2In1::SetSplitterPercent(double percent)
{
    percent = std::clamp(percent, 0.0, 100.0);
    auto* frame = dynamic_cast<IFrame2Columns*>(m_pFrame);
    if (!frame)
        return;
    if (double* shares = frame->GetPaneShares())
    {
        shares[0] = percent / 100;
        shares[1] = 1 - percent / 100;
    }
    frame->RelayoutSplitter();
}

std::vector<IResultListDocument::ResultList> CDocSearchResults2In1::GetResultLists()
{
    std::vector<ResultList> lists;
    for (CDocSearchResults* doc : {m_pLeft, m_pRight})
    {
        ResultList list;
        // The folder shown is the one source of a listing whose result is
        // shown; a loaded results file of other paths shows no folder.
        if (doc->m_pResult && doc->m_vecPaths.size() == 1 &&
            MakeDisplayPath(doc->m_pResult->GetSearchPaths()) ==
                MakeDisplayPath(doc->m_vecPaths.front()))
            list.listedFolder = doc->m_vecPaths.front();
        list.document = doc;
        list.reloadColumnTitles = [doc] { doc->ReloadColumnTitles(); };
        lists.push_back(std::move(list));
    }
    return lists;
}
