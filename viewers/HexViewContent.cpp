/*
 * Lets the viewer's find and bookmark code drive the hex editor core. Each method asks
 * IsSearchable before it touches m_pCore and otherwise does nothing or returns a neutral value.
 * MarkOffset is called for single offsets; FinishMarks rebuilds the row marks afterwards.
 */
#include "viewers/HexViewContent.h"

#include "viewers/hexview/HexViewCore.h"

template <> bool CHexViewContent::Find(FindReplaceRequest& request, uint64_t& matchLength)
{
    matchLength = 0;
    if (!IsSearchable())
        return false;
    return m_pCore->Find(request, &matchLength);
}

template <> bool CHexViewContent::Replace(FindReplaceRequest& request, bool all)
{
    // The core's flag runs the other way round: replacing all passes false.
    return IsSearchable() && m_pCore->Replace(request, !all);
}

template <> uint64_t CHexViewContent::GetLength()
{
    return IsSearchable() ? m_pCore->GetSize() : 0;
}

template <> int64_t CHexViewContent::GetCaretOffset()
{
    return IsSearchable() ? int64_t(m_pCore->GetCaret()) : -1;
}

template <> int64_t CHexViewContent::GetFirstVisibleOffset()
{
    return IsSearchable() ? int64_t(m_pCore->GetTop()) : -1;
}

template <> uint64_t CHexViewContent::GetCaretLine()
{
    // With 16 bytes to a row, a caret at byte 40 is on row 2, counted from 0.
    return IsSearchable() ? m_pCore->GetCaret() / m_pCore->GetBytesPerRow() : 0;
}

template <> bool CHexViewContent::LineHasMark(uint64_t line)
{
    return IsSearchable() && m_pCore->FindRowMark(line) >= 0;
}

template <> std::vector<uint64_t> CHexViewContent::RemoveLineMarks(uint64_t line)
{
    if (!IsSearchable())
        return {};
    // -1 clears the row: LineHasMark takes only values from 0 up as a mark.
    m_pCore->SetRowMark(line, -1);
    return m_pCore->PurgeMarks();
}

template <> void CHexViewContent::MarkOffset(uint64_t offset)
{
    if (IsSearchable())
        m_pCore->MarkOffset(offset);
}

template <> void CHexViewContent::FinishMarks()
{
    if (IsSearchable())
        m_pCore->RebuildRowMarks();
}

template <> void CHexViewContent::Refresh()
{
    if (!IsSearchable())
        return;
    m_pCore->BringIntoView(m_pCore->GetCaret(), true);
    m_pCore->ApplyViewSettings();
}

template <> void CHexViewContent::GoToOffset(int64_t offset)
{
    if (!IsSearchable())
        return;
    // A negative offset goes to the start; cast directly, -1 would become the largest 64-bit
    // offset.
    m_pCore->SetCaret(offset < 0 ? 0 : uint64_t(offset));
    m_pCore->BringIntoView(m_pCore->GetCaret(), true);
    m_pCore->ApplyViewSettings();
}
