#include "viewers/HexViewContent.h"

#include "viewers/hexview/HexViewCore.h"

bool CHexViewContent::Find(FindReplaceRequest& request, uint64_t& matchLength)
{
    matchLength = 0;
    if (!IsSearchable())
        return false;
    return m_pHex->Find(request, &matchLength);
}

bool CHexViewContent::Replace(FindReplaceRequest& request, bool all)
{
    return IsSearchable() && m_pHex->Replace(request, !all);
}

uint64_t CHexViewContent::GetLength()
{
    return IsSearchable() ? m_pHex->GetSize() : 0;
}

int64_t CHexViewContent::GetCaretOffset()
{
    return IsSearchable() ? int64_t(m_pHex->GetCaret()) : -1;
}

int64_t CHexViewContent::GetFirstVisibleOffset()
{
    return IsSearchable() ? int64_t(m_pHex->GetTop()) : -1;
}

uint64_t CHexViewContent::GetCaretLine()
{
    return IsSearchable() ? m_pHex->GetCaret() / m_pHex->GetBytesPerRow() : 0;
}

bool CHexViewContent::LineHasMark(uint64_t line)
{
    return IsSearchable() && m_pHex->FindRowMark(line) >= 0;
}

std::vector<uint64_t> CHexViewContent::RemoveLineMarks(uint64_t line)
{
    if (!IsSearchable())
        return {};
    m_pHex->SetRowMark(line, -1);
    return m_pHex->PurgeMarks();
}

void CHexViewContent::MarkOffset(uint64_t offset)
{
    if (IsSearchable())
        m_pHex->MarkOffset(offset);
}

void CHexViewContent::FinishMarks()
{
    if (IsSearchable())
        m_pHex->RebuildRowMarks();
}

void CHexViewContent::Refresh()
{
    if (!IsSearchable())
        return;
    m_pHex->BringIntoView(m_pHex->GetCaret(), true);
    m_pHex->ApplyViewSettings();
}

void CHexViewContent::GoToOffset(int64_t offset)
{
    if (!IsSearchable())
        return;
    m_pHex->SetCaret(offset < 0 ? 0 : uint64_t(offset));
    m_pHex->BringIntoView(m_pHex->GetCaret(), true);
    m_pHex->ApplyViewSettings();
}
