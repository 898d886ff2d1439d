#include "filemanager/lists/SelectionBlocks.h"

#include "base/LogManager.h"

#include <algorithm>

namespace
{
// The source name the list's consistency checks are reported under.
const WChar kAssertSource[] = u"ListCtrl4Base";
} // namespace

uint64_t CSelectionBlocks::GetSelectedCount() const
{
    uint64_t count = 0;
    for (const SelectedBlock& block : m_vecSelectedBlocks)
        count += block.nIndexEnd - block.nIndexBegin;
    return count;
}

size_t CSelectionBlocks::FirstEndingFrom(uint32_t row) const
{
    auto it = std::lower_bound(m_vecSelectedBlocks.begin(), m_vecSelectedBlocks.end(), row,
                               [](const SelectedBlock& b, uint32_t r) { return b.nIndexEnd < r; });
    return static_cast<size_t>(it - m_vecSelectedBlocks.begin());
}

size_t CSelectionBlocks::FirstStartingAfter(uint32_t row) const
{
    auto it =
        std::upper_bound(m_vecSelectedBlocks.begin(), m_vecSelectedBlocks.end(), row,
                         [](uint32_t r, const SelectedBlock& b) { return r < b.nIndexBegin; });
    return static_cast<size_t>(it - m_vecSelectedBlocks.begin());
}

bool CSelectionBlocks::IsItemSelected(uint32_t row)
{
    if (m_bSelectionLock)
        return false;
    const size_t after = FirstStartingAfter(row);
    return after > 0 && row < m_vecSelectedBlocks[after - 1].nIndexEnd;
}

bool CSelectionBlocks::CutToCount(uint32_t& first, uint32_t& end, uint32_t count)
{
    first = std::min(first, count);
    end = std::min(end, count);
    return first < end;
}

bool CSelectionBlocks::AddSelectionRange(uint32_t first, uint32_t end, uint32_t count)
{
    if (m_bSelectionLock || !CutToCount(first, end, count))
        return false;
    Lock lock(*this);
    // Every block from the one that holds or ends at first up to the last one
    // that starts at or before end is united with the range: touching blocks
    // merge.
    const size_t lo = FirstEndingFrom(first);
    const size_t hi = FirstStartingAfter(end);
    if (lo >= hi)
    {
        m_vecSelectedBlocks.insert(m_vecSelectedBlocks.begin() + static_cast<ptrdiff_t>(lo),
                                   SelectedBlock{first, end});
        return true;
    }
    SelectedBlock merged{std::min(first, m_vecSelectedBlocks[lo].nIndexBegin),
                         std::max(end, m_vecSelectedBlocks[hi - 1].nIndexEnd)};
    m_vecSelectedBlocks[lo] = merged;
    m_vecSelectedBlocks.erase(m_vecSelectedBlocks.begin() + static_cast<ptrdiff_t>(lo + 1),
                              m_vecSelectedBlocks.begin() + static_cast<ptrdiff_t>(hi));
    return true;
}

bool CSelectionBlocks::RemoveSelectionRange(uint32_t first, uint32_t end, uint32_t count)
{
    if (m_bSelectionLock || !CutToCount(first, end, count))
        return false;
    Lock lock(*this);
    // The blocks that overlap [first, end): those that end after first and
    // start before end.
    const size_t lo = FirstEndingFrom(first + 1);
    const size_t hi = FirstStartingAfter(end - 1);
    if (lo >= hi)
        return true;
    const SelectedBlock head = m_vecSelectedBlocks[lo];
    const SelectedBlock tail = m_vecSelectedBlocks[hi - 1];
    SelectedBlocks kept;
    if (head.nIndexBegin < first)
        kept.push_back({head.nIndexBegin, first});
    if (end < tail.nIndexEnd)
        kept.push_back({end, tail.nIndexEnd});
    auto from = m_vecSelectedBlocks.begin() + static_cast<ptrdiff_t>(lo);
    auto to = m_vecSelectedBlocks.begin() + static_cast<ptrdiff_t>(hi);
    // Replace in place where the sizes allow, so a split inside one block
    // moves the tail once.
    const size_t removed = hi - lo;
    if (kept.size() <= removed)
    {
        std::copy(kept.begin(), kept.end(), from);
        m_vecSelectedBlocks.erase(from + static_cast<ptrdiff_t>(kept.size()), to);
    }
    else
    {
        *from = kept[0];
        m_vecSelectedBlocks.insert(from + 1, kept[1]);
    }
    return true;
}

bool CSelectionBlocks::ToggleItemSelection(uint32_t row, bool toggle, uint32_t count)
{
    if (m_bSelectionLock || row >= count)
        return false;
    const bool selected = IsItemSelected(row);
    if (!toggle)
    {
        Lock lock(*this);
        m_vecSelectedBlocks.clear();
        if (!selected)
            m_vecSelectedBlocks.push_back({row, row + 1});
        return true;
    }
    if (selected)
        return RemoveSelectionRange(row, row + 1, count);
    AddSelectionRange(row, row + 1, count);
    if (m_vecSelectedBlocks.empty())
        ReportAssertion(u"0 < vecSelectedBlocks.size()", kAssertSource, __LINE__);
    return true;
}

bool CSelectionBlocks::SelectAll(uint32_t first, uint32_t count)
{
    if (m_bSelectionLock)
        return false;
    Lock lock(*this);
    SelectedBlocks all;
    if (first < count)
        all.push_back({first, count});
    if (all == m_vecSelectedBlocks)
        return false;
    m_vecSelectedBlocks = std::move(all);
    return true;
}

bool CSelectionBlocks::InvertSelection(uint32_t count)
{
    if (m_bSelectionLock)
        return false;
    Lock lock(*this);
    // The gaps are written over the blocks they come from: gap i goes to a
    // slot at or before block i, which has been read by then. Half a million
    // blocks are inverted without a second vector of fresh pages.
    uint32_t from = 0;
    size_t out = 0;
    for (size_t i = 0; i < m_vecSelectedBlocks.size(); ++i)
    {
        const SelectedBlock block = m_vecSelectedBlocks[i];
        const uint32_t begin = std::min(block.nIndexBegin, count);
        if (from < begin)
            m_vecSelectedBlocks[out++] = {from, begin};
        from = std::max(from, std::min(block.nIndexEnd, count));
    }
    m_vecSelectedBlocks.resize(out);
    if (from < count)
        m_vecSelectedBlocks.push_back({from, count});
    return true;
}

bool CSelectionBlocks::Clear()
{
    if (m_bSelectionLock)
        return false;
    m_vecSelectedBlocks.clear();
    return true;
}

bool CSelectionBlocks::ClipToCount(uint32_t count)
{
    if (m_bSelectionLock || count == UINT32_MAX)
        return false;
    // The first block that reaches beyond the last row.
    const size_t cut = FirstEndingFrom(count + 1);
    if (cut >= m_vecSelectedBlocks.size())
        return false;
    if (m_vecSelectedBlocks[cut].nIndexBegin < count)
    {
        m_vecSelectedBlocks[cut].nIndexEnd = count;
        m_vecSelectedBlocks.resize(cut + 1);
    }
    else
        m_vecSelectedBlocks.resize(cut);
    return true;
}
