// CDocSearchResults2In1: the document of the results and file-manager
// windows, two results documents for the two panels of its frame. It makes
// both, links them (each knows the other and this one), gives them its
// template and closes and deletes them with itself. For the document
// manager it is a result-list document: its two panels' lists.
#pragma once

#include "app/ui/VarkelDocManager.h"
#include "platform/ui/Document.h"

class CDocSearchResults;
class CFrameWnd;

class CDocSearchResults2In1 : public CDocument, public IResultListDocument
{
    DECLARE_DYNCREATE(CDocSearchResults2In1)
public:
    CDocSearchResults2In1();
    ~CDocSearchResults2In1() override;

    bool OnNewDocument() override;
    void OnCloseDocument() override;

    // The first pane's share of the frame in percent, 0..100; 100 without
    // a two-column frame.
    double GetSplitterPercent();
    // Clamped to 0..100; lays the splitter out again.
    void SetSplitterPercent(double percent);

    std::vector<ResultList> GetResultLists() override;

    CDocSearchResults* GetLeftDocument() const { return m_pLeft; }
    CDocSearchResults* GetRightDocument() const { return m_pRight; }

    // Set by the frame that shows the document.
    CFrameWnd* m_pFrame = nullptr;

private:
    CDocSearchResults* m_pLeft = nullptr;
    CDocSearchResults* m_pRight = nullptr;
};
