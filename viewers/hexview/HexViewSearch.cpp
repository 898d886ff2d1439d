// The hex editor's find and replace for the viewer's find dialog, and the
// marks the viewer's bookmarks leave in the margin.
//
// Text is found as the text control finds it, over the document's
// characters (one per byte, so offsets are bytes). A hexadecimal sequence is
// compared with the bytes themselves: read as characters, a byte that is no
// character of the page (0x80 in 1252, any byte from 0x80 in UTF-8) could
// never be found. An empty find text finds the next byte that differs from
// the one at the caret.
#include "viewers/hexview/HexViewCore.h"

#include "base/SEHelpExactStrCheck.h"
#include "viewers/textview/DocumentSearch.h"

#include <algorithm>
#include <cstring>

bool HexViewCore::FindBytes(const std::vector<uint8_t>& pattern, uint64_t from, bool up,
                            uint64_t& start)
{
    const size_t m = pattern.size();
    if (m == 0)
        return false;
    std::vector<uint8_t> buffer(size_t(kFindBlock) + m);
    if (!up)
    {
        // Blocks forward; the last m - 1 bytes of one lead the next, so a
        // match across two blocks is found.
        uint64_t position = from, bufferStart = from;
        size_t carried = 0;
        while (position < m_size)
        {
            const uint64_t n = ReadBytes(position, buffer.data() + carried, kFindBlock);
            // A file cut short reads as zeros from the cut on: nothing there
            // is searched.
            if (n == 0 || m_pDoc->GetSequence().HasSourceChanged())
                break;
            const size_t total = carried + size_t(n);
            const auto found = std::search(buffer.begin(), buffer.begin() + ptrdiff_t(total),
                                           pattern.begin(), pattern.end());
            if (found != buffer.begin() + ptrdiff_t(total))
            {
                start = bufferStart + uint64_t(found - buffer.begin());
                return true;
            }
            const size_t keep = std::min(m - 1, total);
            std::memmove(buffer.data(), buffer.data() + total - keep, keep);
            bufferStart += total - keep;
            carried = keep;
            position += n;
        }
        return false;
    }
    // Blocks backward; the first m - 1 bytes of a block follow the one
    // before it. A match ends at `from` at the latest.
    std::vector<uint8_t> after;
    uint64_t end = std::min(from, m_size);
    while (end > 0)
    {
        const uint64_t blockStart = end > kFindBlock ? end - kFindBlock : 0;
        const size_t n = size_t(ReadBytes(blockStart, buffer.data(), end - blockStart));
        if (m_pDoc->GetSequence().HasSourceChanged())
            break;
        std::copy(after.begin(), after.end(), buffer.begin() + ptrdiff_t(n));
        const size_t total = n + after.size();
        const auto found = std::find_end(buffer.begin(), buffer.begin() + ptrdiff_t(total),
                                         pattern.begin(), pattern.end());
        if (found != buffer.begin() + ptrdiff_t(total))
        {
            start = blockStart + uint64_t(found - buffer.begin());
            return true;
        }
        after.assign(buffer.begin(), buffer.begin() + ptrdiff_t(std::min(m - 1, total)));
        end = blockStart;
    }
    return false;
}

bool HexViewCore::FindDifferentByte(uint64_t from, bool up, uint64_t& at)
{
    if (m_size == 0)
        return false;
    std::vector<uint8_t> block(kFindBlock);
    if (!up)
    {
        if (from >= m_size)
            return false;
        const uint8_t first = ByteAt(from);
        for (uint64_t position = from; position < m_size;)
        {
            const uint64_t n = ReadBytes(position, block.data(), kFindBlock);
            if (n == 0 || m_pDoc->GetSequence().HasSourceChanged())
                break;
            for (uint64_t i = 0; i < n; ++i)
                if (block[size_t(i)] != first)
                {
                    at = position + i;
                    return true;
                }
            position += n;
        }
        return false;
    }
    // At the end there is no byte at the caret: the last one stands for it.
    const uint64_t origin = std::min(from, m_size - 1);
    const uint8_t first = ByteAt(origin);
    for (uint64_t end = origin; end > 0;)
    {
        const uint64_t blockStart = end > kFindBlock ? end - kFindBlock : 0;
        const uint64_t n = ReadBytes(blockStart, block.data(), end - blockStart);
        if (m_pDoc->GetSequence().HasSourceChanged())
            break;
        for (uint64_t i = n; i-- > 0;)
            if (block[size_t(i)] != first)
            {
                at = blockStart + i;
                return true;
            }
        end = blockStart;
    }
    return false;
}

bool HexViewCore::FindMatch(const FindReplaceRequest& request, uint64_t from, bool up,
                            uint64_t& start, uint64_t& end)
{
    if (request.patternKind == FIND_HEX_DIGITS)
    {
        SEHelpExactStrCheck matcher;
        if (!SetupExactStrCheck(matcher, request))
            return false;
        std::vector<uint8_t> pattern(matcher.GetPattern(),
                                     matcher.GetPattern() + matcher.GetPatternLength());
        if (!FindBytes(pattern, from, up, start))
            return false;
        end = start + pattern.size();
        return true;
    }
    FindReplaceRequest r = request;
    r.startOffset = int64_t(std::min(from, m_size));
    r.searchUp = up;
    r.selectMatch = false;
    TextSelection current;
    current.anchor = current.selectionEnd = current.caret = from;
    const DocumentSearchResult found = DocumentFind(*m_pDoc, r, current);
    if (!found.found)
        return false;
    start = found.matchStart;
    end = found.matchEnd;
    return true;
}

void HexViewCore::ShowSearchSelection(uint64_t start, uint64_t end, bool up)
{
    m_selectionKind = 1;
    m_selStart = up ? end : start;
    m_selEnd = up ? start : end;
    m_caret = up ? start : end;
    BringIntoView(m_caret, true);
    Redraw();
    ApplyViewSettings();
}

bool HexViewCore::Find(FindReplaceRequest& request, uint64_t* matchLength)
{
    if (!m_bHasDocument)
        return false;
    const uint64_t origin =
        request.startOffset == -1
            ? m_caret
            : std::min(uint64_t(std::max<int64_t>(request.startOffset, 0)), m_size);
    SEHelpExactStrCheck matcher;
    uint64_t start = 0, end = 0;
    bool found = false;
    if (!SetupExactStrCheck(matcher, request))
    {
        found = FindDifferentByte(origin, request.searchUp, start);
        end = start + 1;
    }
    else
        found = FindMatch(request, origin, request.searchUp, start, end);
    // A file cut short or replaced while it was searched: what was found
    // may lie in bytes it no longer has.
    if (!found || m_pDoc->GetSequence().HasSourceChanged())
        return false;
    if (matchLength)
        *matchLength = end - start;
    if (request.selectMatch)
        ShowSearchSelection(start, end, request.searchUp);
    request.startOffset = int64_t(request.searchUp ? end : start);
    return true;
}

bool HexViewCore::Replace(FindReplaceRequest& request, bool onlyOne)
{
    if (IsReadOnly() || !m_bHasDocument || m_pDoc->GetSequence().HasSourceChanged())
        return false;
    SEHelpExactStrCheck matcher;
    if (!SetupExactStrCheck(matcher, request))
        return false;
    const bool up = request.searchUp;
    uint64_t origin = request.startOffset == -1
                          ? m_caret
                          : std::min(uint64_t(std::max<int64_t>(request.startOffset, 0)), m_size);
    if (request.startOffset == -1 && HasSelection())
    {
        // A selected match (what the last find selected) is the one replaced.
        uint64_t low = 0, high = 0;
        NormalizedSelection(low, high);
        origin = up ? std::max(high, origin) : std::min(low, origin);
    }
    const WString& replacement = request.replaceText;
    uint64_t replaced = 0, lastStart = 0, lastEnd = 0, lastInserted = 0;
    uint64_t from = origin;
    m_pDoc->GetSequence().BreakMerge();
    for (;;)
    {
        uint64_t start = 0, end = 0;
        if (!FindMatch(request, from, up, start, end) || m_pDoc->GetSequence().HasSourceChanged())
            break;
        const uint64_t inserted =
            m_pDoc->ReplaceAt(start, replacement.data(), replacement.size(), end - start);
        m_pDoc->GetSequence().BreakMerge();
        AfterBytesChanged();
        ++replaced;
        lastStart = start;
        lastEnd = end;
        lastInserted = inserted;
        if (onlyOne)
            break;
        if (up)
        {
            // What lies before the match did not move.
            if (start == end && start == 0)
                break;
            from = start == end ? start - 1 : start;
        }
        else
        {
            from = start + inserted + (start == end && inserted == 0 ? 1 : 0);
            if (from > m_size)
                break;
        }
    }
    if (replaced > 0)
    {
        if (request.selectMatch)
        {
            m_selectionKind = 1;
            m_selStart = up ? lastStart + lastInserted : lastStart;
            m_selEnd = up ? lastStart : lastStart + lastInserted;
            m_caret = m_selEnd;
            UpdateBars();
            BringIntoView(m_caret, true);
            Redraw();
            ApplyViewSettings();
            Notify(kHexNotifySelChange);
        }
        request.startOffset = int64_t(up ? lastEnd : lastStart);
    }
    if (request.selectMatch)
        Notify(kHexNotifyChange);
    return replaced > 0;
}

// ---------------------------------------------------------------------------
// Marks.

void HexViewCore::ClearMarks()
{
    m_rowMarks.clear();
    m_offsetMarks.clear();
}

void HexViewCore::MarkOffset(uint64_t offset)
{
    m_offsetMarks[offset] = 0;
}

void HexViewCore::SetRowMark(uint64_t row, int image)
{
    if (image < 0)
        m_rowMarks.erase(row);
    else
        m_rowMarks[row] = image;
}

int HexViewCore::FindRowMark(uint64_t row) const
{
    const auto found = m_rowMarks.find(row);
    return found == m_rowMarks.end() ? -1 : found->second;
}

bool HexViewCore::RebuildRowMarks()
{
    m_rowMarks.clear();
    bool added = false;
    for (const auto& [offset, image] : m_offsetMarks)
        added = m_rowMarks.emplace(offset / m_nBytePerRow, image).second || added;
    m_marksBytePerRow = m_nBytePerRow;
    return added;
}

std::vector<uint64_t> HexViewCore::PurgeMarks()
{
    // Every removed offset is reported, however many a row held.
    std::vector<uint64_t> removed;
    for (auto it = m_offsetMarks.begin(); it != m_offsetMarks.end();)
    {
        if (m_rowMarks.count(it->first / m_nBytePerRow) == 0)
        {
            removed.push_back(it->first);
            it = m_offsetMarks.erase(it);
        }
        else
            ++it;
    }
    return removed;
}
