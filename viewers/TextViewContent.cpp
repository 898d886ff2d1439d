/*
 * Lets the viewer's find and bookmark code drive the text view core. Each method asks IsSearchable
 * before it touches m_pCore and otherwise does nothing or returns a neutral value. Offset marks
 * and line marks are separate: MarkOffset sets the former, LineHasMark reads the latter, and
 * FinishMarks has to run after marking to derive lines from offsets.
 */
#include "viewers/TextViewContent.h"

#include "viewers/textview/TextViewCore.h"

template <> bool CTextViewContent::Find(FindReplaceRequest& request, uint64_t& matchLength)
{
    if (!IsSearchable())
        return false;
    matchLength = 0;
    return m_pCore->Find(request, &matchLength) != 0;
}

template <> bool CTextViewContent::Replace(FindReplaceRequest& request, bool all)
{
    return IsSearchable() && m_pCore->Replace(request, all) != 0;
}

template <> uint64_t CTextViewContent::GetLength()
{
    // Characters, as the caret and the searches count.
    return IsSearchable() ? m_pCore->GetDocument().CharCount() : 0;
}

template <> int64_t CTextViewContent::GetCaretOffset()
{
    // -1 tells a missing caret apart from one at offset 0.
    return IsSearchable() ? int64_t(m_pCore->GetCaretOffset()) : -1;
}

template <> int64_t CTextViewContent::GetFirstVisibleOffset()
{
    return IsSearchable() ? int64_t(m_pCore->GetFirstVisibleOffset()) : -1;
}

template <> uint64_t CTextViewContent::GetCaretLine()
{
    return IsSearchable() ? m_pCore->GetCaretLine() : 0;
}

template <> bool CTextViewContent::LineHasMark(uint64_t line)
{
    return IsSearchable() && m_pCore->GetLineMark(line) != TextViewCore::kNoMark;
}

template <> std::vector<uint64_t> CTextViewContent::RemoveLineMarks(uint64_t line)
{
    std::vector<uint64_t> removed;
    if (!IsSearchable())
        return removed;
    m_pCore->SetLineMark(line, TextViewCore::kNoMark);
    // Room for every offset mark: a line may hold any number of them.
    removed.resize(m_pCore->GetOffsetMarkCount());
    // The call writes into the buffer and returns how many entries it used, and the vector shrinks
    // to that: with 5 marks and 2 dropped, from 5 to 2.
    removed.resize(m_pCore->DropUnmarkedOffsetMarks(removed.data(), removed.size()));
    return removed;
}

template <> void CTextViewContent::MarkOffset(uint64_t offset)
{
    if (IsSearchable())
        m_pCore->SetOffsetMark(offset, 0);
}

template <> void CTextViewContent::FinishMarks()
{
    if (IsSearchable())
        m_pCore->LineMarksFromOffsetMarks();
}

template <> void CTextViewContent::Refresh()
{
    if (!IsSearchable())
        return;
    bool handled = false;
    // Dispatch needs somewhere to put its handled flag; the answer is not used here.
    m_pCore->Dispatch(WM_USER + 35, 0, 0, handled);
}

template <> void CTextViewContent::GoToOffset(int64_t offset)
{
    if (!IsSearchable())
        return;
    // Negative offsets go to the start, as the cast would turn them into huge ones.
    m_pCore->SetCaretOffset(offset < 0 ? 0 : uint64_t(offset));
    m_pCore->Refresh();
}
