#include "viewers/TextViewContent.h"

#include "viewers/textview/TextViewCore.h"

bool CTextViewContent::Find(FindReplaceRequest& request, uint64_t& matchLength)
{
    if (!IsSearchable())
        return false;
    matchLength = 0;
    return m_pView->Find(request, &matchLength) != 0;
}

bool CTextViewContent::Replace(FindReplaceRequest& request, bool all)
{
    return IsSearchable() && m_pView->Replace(request, all) != 0;
}

uint64_t CTextViewContent::GetLength()
{
    // Characters, as the caret and the searches count.
    return IsSearchable() ? m_pView->GetDocument().CharCount() : 0;
}

int64_t CTextViewContent::GetCaretOffset()
{
    return IsSearchable() ? int64_t(m_pView->GetCaretOffset()) : -1;
}

int64_t CTextViewContent::GetFirstVisibleOffset()
{
    return IsSearchable() ? int64_t(m_pView->GetFirstVisibleOffset()) : -1;
}

uint64_t CTextViewContent::GetCaretLine()
{
    return IsSearchable() ? m_pView->GetCaretLine() : 0;
}

bool CTextViewContent::LineHasMark(uint64_t line)
{
    return IsSearchable() && m_pView->GetLineMark(line) != TextViewCore::kNoMark;
}

std::vector<uint64_t> CTextViewContent::RemoveLineMarks(uint64_t line)
{
    std::vector<uint64_t> removed;
    if (!IsSearchable())
        return removed;
    m_pView->SetLineMark(line, TextViewCore::kNoMark);
    // Room for every offset mark: a line may hold any number of them.
    removed.resize(m_pView->GetOffsetMarkCount());
    removed.resize(m_pView->DropUnmarkedOffsetMarks(removed.data(), removed.size()));
    return removed;
}

void CTextViewContent::MarkOffset(uint64_t offset)
{
    if (IsSearchable())
        m_pView->SetOffsetMark(offset, 0);
}

void CTextViewContent::FinishMarks()
{
    if (IsSearchable())
        m_pView->LineMarksFromOffsetMarks();
}

void CTextViewContent::Refresh()
{
    if (!IsSearchable())
        return;
    bool handled = false;
    m_pView->Dispatch(WM_USER + 35, 0, 0, handled);
}

void CTextViewContent::GoToOffset(int64_t offset)
{
    if (!IsSearchable())
        return;
    m_pView->SetCaretOffset(offset < 0 ? 0 : uint64_t(offset));
    m_pView->Refresh();
}
