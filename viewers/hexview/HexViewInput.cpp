// The hex editor's pointer and navigation keys: hit test, presses, drags,
// double clicks, the wheel, and the caret's steps by nibble, character,
// row, page and word.
#include "viewers/hexview/HexViewCore.h"

#include "platform/VirtualKeys.h"

#include <algorithm>
#include <vector>

// Turns a point into a byte offset and a column area. On false, in the margin, above the rows or
// right of the columns, caret and area are left unset. The character width and line height must be
// known, as both are divided by.
bool HexViewCore::HitTest(int x, int y, uint64_t& caret, uint32_t& area) const
{
    if (x < GetMarginWidth() || y < 0)
        return false;
    // Columns are counted from where the columns are drawn, so that a
    // margin that is no whole number of characters does not shift them.
    const int64_t w = m_charWidth;
    // Rounds down for a negative m_addressX too, so shift stays between 0 and w - 1. With w = 8,
    // an m_addressX of -5 gives first = -1 and shift = 3; plain division would give 0 and -5.
    const int64_t first = m_addressX >= 0 ? m_addressX / w : -((w - 1 - m_addressX) / w);
    const int64_t shift = m_addressX - first * w;
    const int64_t c = (x - shift) / w;
    const int64_t r = y / m_lineHeight;
    // The column of the blank before the first hex pair. Without addresses that blank falls one
    // column before m_addressX, hence the -1.
    const int64_t f = (m_bShowAddress ? int64_t(HexAddressDigits(m_size)) : -1) + first;
    const uint64_t rowStart = m_nTopIndex + uint64_t(r) * m_nBytePerRow;
    const int64_t hexPart = m_bShowHex ? 3 * int64_t(m_nBytePerRow) : 0;
    if (c < f)
    {
        caret = rowStart;
        area = kHexAreaAddress;
    }
    else if (m_bShowHex && c < f + hexPart)
    {
        int64_t at = c - f;
        // A blank between two pairs belongs to the pair after it.
        if (at % 3 == 0)
            ++at;
        caret = rowStart + uint64_t(at / 3);
        area = at % 3 == 1 ? kHexAreaHigh : kHexAreaLow;
    }
    else if (m_bShowAscii && c < f + hexPart + int64_t(m_nBytePerRow) + 1)
    {
        int64_t at = c - f - hexPart;
        // One blank leads the characters, and a point on it counts as the first of them.
        if (at == 0)
            ++at;
        caret = rowStart + uint64_t(at - 1);
        area = kHexAreaAscii;
    }
    else
        return false;
    // Points after the last byte land on the end of the file, where the caret may stand to append.
    caret = std::min(caret, m_size);
    return true;
}

// Only the marking goes; the bytes are not touched.
void HexViewCore::RemoveSelection()
{
    if (!HasSelection())
        return;
    m_selStart = m_selEnd = kNone;
    Redraw();
}

void HexViewCore::MouseDown(int x, int y, bool shift, bool alt)
{
    if (!m_bHasDocument)
        return;
    // The hit test relies on the layout's measures, so a stale layout is renewed first.
    if (m_bRelayout)
        Layout();
    const uint64_t oldCaret = m_caret;
    m_bPressPending = false;
    if (x < GetMarginWidth() && y >= 0)
    {
        // The margin selects its whole row.
        const uint64_t rowStart = m_nTopIndex + uint64_t(y / m_lineHeight) * m_nBytePerRow;
        // A row that starts exactly at the end is allowed: it is empty, but the caret can stand
        // there.
        if (rowStart > m_size)
            return;
        m_selectionKind = 1;
        m_selStart = rowStart;
        // The last row may be short: with 16 bytes a row and a size of 40, the row at 32 selects
        // 32 to 40 and puts the caret at 40.
        m_selEnd = std::min(m_size, rowStart + m_nBytePerRow);
        m_caret = std::min(m_size, rowStart + m_nBytePerRow - 1);
        BringIntoView(m_caret, false);
        PlaceCaret();
        RedrawFrames(RowOf(oldCaret), RowOf(m_caret));
        Redraw();
        return;
    }
    // With Alt held the selection is a block of columns, kind 2; otherwise it is a plain run of
    // bytes.
    m_selectionKind = alt ? 2 : 1;
    uint64_t caret = 0;
    uint32_t area = 0;
    const bool hit = HitTest(x, y, caret, area);
    if (hit)
    {
        m_caret = caret;
        m_caretArea = area;
    }
    if (shift)
    {
        m_selStart = m_caret;
        if (hit)
            m_selEnd = std::min(m_size, m_caret + (area == kHexAreaAscii ? 0 : 1));
        else
            m_selEnd = m_caret;
        Redraw();
    }
    else
    {
        // A drag that follows starts the selection at this byte.
        m_bPressPending = true;
        m_pressCaret = m_caret;
        RemoveSelection();
    }
    if (hit)
    {
        RecreateCaret();
        PlaceCaret();
    }
    RedrawFrames(RowOf(oldCaret), RowOf(m_caret));
}

// A press becomes a selection only at the first move with the button down, so a plain click leaves
// none.
void HexViewCore::MouseMove(int x, int y, bool leftDown)
{
    if (!m_bHasDocument || !leftDown)
        return;
    if (m_bPressPending)
    {
        m_bPressPending = false;
        m_selStart = m_selEnd = m_pressCaret;
        m_bCaptured = true;
    }
    if (!m_bCaptured || !HasSelection())
        return;
    int width = 0, height = 0;
    GetClientSize(width, height);
    const uint64_t oldCaret = m_caret;
    // A drag above or below the window scrolls by a line, and y is then pulled back inside so that
    // the hit test finds the first or last row shown.
    if (y < 0)
    {
        VScroll(HXS_LINEUP, 0, true);
        y = 0;
    }
    else if (y >= height)
    {
        VScroll(HXS_LINEDOWN, 0, true);
        y = std::max(height - 1, 0);
    }
    uint64_t caret = 0;
    uint32_t area = 0;
    // A pointer over the margin is moved to the margin's right edge, as HitTest refuses points
    // inside the margin.
    if (!HitTest(std::max(x, GetMarginWidth()), y, caret, area))
        return;
    m_caret = caret;
    // The end lies one past the byte under the pointer, so that byte is included: a drag from 10
    // to 20 ends at 21. Over the addresses the selection stops at the row's start.
    const uint64_t end = std::min(m_size, caret + (area == kHexAreaAddress ? 0 : 1));
    if (end != m_selEnd)
    {
        m_selEnd = end;
        Redraw();
    }
    PlaceCaret();
    RedrawFrames(RowOf(oldCaret), RowOf(m_caret));
}

void HexViewCore::MouseUp()
{
    m_bPressPending = false;
    m_bCaptured = false;
}

void HexViewCore::DoubleClick()
{
    if (!m_bHasDocument)
        return;
    // The word around the caret, read back and forward in blocks.
    std::vector<uint8_t> block(kWordBlock);
    uint64_t start = m_caret;
    while (start > 0)
    {
        const uint64_t from = start > kWordBlock ? start - kWordBlock : 0;
        const uint64_t n = ReadBytes(from, block.data(), start - from);
        uint64_t i = n;
        while (i > 0 && IsWordByte(block[size_t(i - 1)]))
            --i;
        start = from + i;
        // A byte that ends the word was met inside the block when i > 0; otherwise the word may go
        // on in the block before. The test for n == 0 keeps a read that gives nothing from looping
        // forever.
        if (i > 0 || n == 0)
            break;
    }
    uint64_t end = m_caret;
    while (end < m_size)
    {
        const uint64_t n = ReadBytes(end, block.data(), kWordBlock);
        uint64_t i = 0;
        while (i < n && IsWordByte(block[size_t(i)]))
            ++i;
        end += i;
        if (i < n || n == 0)
            break;
    }
    m_selectionKind = 1;
    m_selStart = start;
    // With no word byte on either side, the single byte at the caret is selected, or nothing at
    // the end of the file.
    m_selEnd = end == start ? std::min(m_size, start + 1) : end;
    m_caret = end;
    BringIntoView(m_caret, false);
    Redraw();
    ApplyViewSettings();
}

// Only the sign of delta counts: each call scrolls by one line step, however large the turn.
void HexViewCore::Wheel(int delta)
{
    if (!m_bHasDocument)
        return;
    VScroll(delta > 0 ? HXS_LINEUP : HXS_LINEDOWN, 0, false);
}

// Only the sign of step counts, while rows gives the number of rows. In the hex columns a step is
// one digit: right from an upper digit stays on the byte, left from it goes to the lower digit of
// the byte before. The address column has no steps.
void HexViewCore::MoveCaret(int step, int64_t rows)
{
    if (m_caretArea == kHexAreaAddress)
        return;
    const uint64_t oldCaret = m_caret;
    if (m_caretArea == kHexAreaAscii)
    {
        if (step < 0)
            m_caret -= std::min<uint64_t>(m_caret, 1);
        else if (step > 0)
            ++m_caret;
    }
    else if (m_caretArea == kHexAreaHigh)
    {
        if (step > 0)
            m_caretArea = kHexAreaLow;
        else if (step < 0 && m_caret > 0)
        {
            --m_caret;
            m_caretArea = kHexAreaLow;
        }
    }
    else if (step > 0)
    {
        ++m_caret;
        m_caretArea = kHexAreaHigh;
    }
    else if (step < 0)
        m_caretArea = kHexAreaHigh;
    if (rows < 0)
        m_caret -= std::min<uint64_t>(m_caret, uint64_t(-rows) * m_nBytePerRow);
    else if (rows > 0)
        m_caret += uint64_t(rows) * m_nBytePerRow;
    m_caret = std::min(m_caret, m_size);
    if (m_caret != oldCaret)
    {
        // The bytes the window holds, counting at least one row. With 20 rows of 16 and the top at
        // 0, a caret reaching 320 scrolls down a line; BringIntoView then deals with larger jumps.
        const uint64_t window = uint64_t(std::max(m_visibleRows, 1)) * m_nBytePerRow;
        if (m_caret < m_nTopIndex)
            VScroll(HXS_LINEUP, 0, false);
        else if (m_caret - m_nTopIndex >= window)
            VScroll(HXS_LINEDOWN, 0, false);
    }
    BringIntoView(m_caret, false);
    RecreateCaret();
    PlaceCaret();
}

// Goes back over the run of bytes that share the class of the byte before the caret and stops at
// its first byte. A run that fills a whole block is followed into the block before.
void HexViewCore::WordLeft()
{
    if (m_caret == 0)
        return;
    std::vector<uint8_t> block(kWordBlock);
    const int kind = ByteClass(ByteAt(m_caret - 1));
    while (m_caret > 0)
    {
        const uint64_t from = m_caret > kWordBlock ? m_caret - kWordBlock : 0;
        const uint64_t n = ReadBytes(from, block.data(), m_caret - from);
        uint64_t i = n;
        while (i > 0 && ByteClass(block[size_t(i - 1)]) == kind)
            --i;
        m_caret = from + i;
        if (i > 0 || n == 0)
            break;
    }
    BringIntoView(m_caret, false);
}

// The mirror of WordLeft, but the class is that of the byte at the caret, and the caret stops on
// the first byte of another class or at the end of the file.
void HexViewCore::WordRight()
{
    if (m_caret >= m_size)
        return;
    std::vector<uint8_t> block(kWordBlock);
    const int kind = ByteClass(ByteAt(m_caret));
    while (m_caret < m_size)
    {
        const uint64_t n = ReadBytes(m_caret, block.data(), kWordBlock);
        uint64_t i = 0;
        while (i < n && ByteClass(block[size_t(i)]) == kind)
            ++i;
        m_caret += i;
        if (i < n || n == 0)
            break;
    }
    BringIntoView(m_caret, false);
}

// Returns false for a key it does not use. A key it knows gives true even when nothing could be
// done, such as Delete in a read-only view.
bool HexViewCore::KeyDown(uint32_t key, bool ctrl, bool shift)
{
    if (!m_bHasDocument)
        return false;
    if (m_bRelayout)
        Layout();
    const uint64_t before = m_caret;
    const bool navigation = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
                            key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END;
    bool extend = false;
    if (navigation)
    {
        if (shift)
        {
            extend = true;
            // The start is fixed before the caret moves and kept while a selection exists, so
            // repeated Shift keys extend it from the same place.
            if (!HasSelection())
                m_selStart = m_caret;
        }
        else
            RemoveSelection();
    }
    switch (key)
    {
    case VK_LEFT:
        if (ctrl)
            WordLeft();
        else
            MoveCaret(-1, 0);
        break;
    case VK_RIGHT:
        if (ctrl)
            WordRight();
        else
            MoveCaret(1, 0);
        break;
    case VK_UP:
        if (ctrl)
            VScroll(HXS_LINEUP, 0, false);
        else
            MoveCaret(0, -1);
        break;
    case VK_DOWN:
        if (ctrl)
            VScroll(HXS_LINEDOWN, 0, false);
        else
            MoveCaret(0, 1);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        VScroll(key == VK_PRIOR ? HXS_PAGEUP : HXS_PAGEDOWN, 0, true);
        m_caret = std::min(m_caret, m_size);
        PlaceCaret();
        break;
    case VK_HOME:
        if (ctrl)
        {
            m_caret = 0;
            m_nTopIndex = 0;
            m_bReload = true;
            UpdateBars();
        }
        else
            m_caret -= m_caret % m_nBytePerRow;
        // A page row's start or end is entered at the upper digit, so that typing begins with a
        // whole byte.
        if (m_caretArea == kHexAreaLow)
            m_caretArea = kHexAreaHigh;
        BringIntoView(m_caret, false);
        PlaceCaret();
        break;
    case VK_END:
        if (ctrl)
        {
            m_caret = m_size;
            VScroll(HXS_PAGEDOWN, 0, false);
            BringIntoView(m_caret, false);
        }
        else
        {
            // The last byte of the row, or the end of the file if that comes first: with 16 bytes
            // a row, 37 goes to 47, but to 40 in a file of 40 bytes.
            m_caret = std::min(m_size, m_caret - m_caret % m_nBytePerRow + m_nBytePerRow - 1);
            if (m_caretArea == kHexAreaLow)
                m_caretArea = kHexAreaHigh;
            BringIntoView(m_caret, false);
        }
        PlaceCaret();
        break;
    case VK_TAB:
        if (m_caretArea == kHexAreaAddress)
            break;
        // Tab goes from the hex digits to the characters and then to the next control; Shift+Tab
        // goes the other way. When no sibling takes the focus, the caret goes to the upper hex
        // digit.
        if (!shift)
        {
            if (m_caretArea == kHexAreaAscii)
            {
                if (!FocusSibling(true))
                    m_caretArea = kHexAreaHigh;
            }
            else
                m_caretArea = kHexAreaAscii;
        }
        else if (m_caretArea == kHexAreaAscii)
            m_caretArea = kHexAreaHigh;
        else if (!FocusSibling(false))
            m_caretArea = kHexAreaHigh;
        RecreateCaret();
        PlaceCaret();
        Redraw();
        break;
    case VK_INSERT:
        if (ctrl || shift || m_bDrive || m_editMode == kHexReadOnly)
            break;
        // Switches between the two writing modes only; read-only mode is left through SetEditMode,
        // which also frees the sequence.
        m_editMode = m_editMode == kHexInsert ? kHexOverwrite : kHexInsert;
        RemoveSelection();
        RecreateCaret();
        PlaceCaret();
        NotifyChange();
        break;
    case VK_DELETE:
        if (IsReadOnly())
            break;
        if (HasSelection())
            Clear();
        else if (m_caret >= m_size)
            Beep();
        else if (DeleteRange(m_caret, 1))
        {
            PlaceCaret();
            Redraw();
            NotifyChange();
        }
        break;
    case 'Z':
    case VK_F1 + 10:
        // Without Ctrl the key is reported as unused.
        if (!ctrl)
            return false;
        Undo();
        break;
    case 'Y':
    case VK_F1 + 9:
        if (!ctrl)
            return false;
        Redo();
        break;
    default:
        return false;
    }
    // The selection's end is set once the caret has moved. In the hex columns Shift+Right from the
    // upper digit of byte 10 only reaches its lower digit, so the end is put at 11 to take the
    // whole byte. End also adds one, as it stops on the row's last byte.
    if (extend)
    {
        uint64_t end = m_caret;
        const bool hex = m_caretArea == kHexAreaHigh || m_caretArea == kHexAreaLow;
        if (((key == VK_RIGHT || key == VK_DOWN) && hex) || key == VK_END)
            end = std::min(m_size, m_caret + 1);
        m_selEnd = end;
        Redraw();
    }
    RedrawFrames(RowOf(before), RowOf(m_caret));
    return true;
}
