/*
 * Turns a document's bytes into rows of address, hex and character text, and keeps the scroll
 * position, caret and selection that belong to them. Changes raise flags: m_bRelayout for
 * geometry, m_bReload for a moved window, a cleared m_bWindowValid for bytes that can no longer be
 * reused. PreparePaint settles them in that order, since the layout decides how many rows to load,
 * and then gives each visible row a cached text for GetRowEntry to hand out. Offsets and rows
 * convert through m_nBytePerRow, so a new row length shifts every row and needs a new layout.
 */
#include "viewers/hexview/HexViewCore.h"

#include "base/CharClasses.h"
#include "base/CodePageConverter.h"
#include "base/LogManager.h"
#include "base/TypedSorts.h"
#include "viewers/textview/TextViewLine.h"

#include <algorithm>
#include <cstring>

namespace
{
// The places a vertical bar has once the last row's number no longer fits 31 bits; each place then
// stands for many rows.
constexpr int64_t kScaledRange = 0x7FFF;
constexpr uint64_t k31Bits = 0x7FFFFFFF;
constexpr WChar kHexDigits[] = u"0123456789ABCDEF";

// The two digits of each byte as two UTF-16 units in memory order, so that
// a row is written a pair at a time.
const std::array<uint32_t, 256>& HexPairs()
{
    // Built once, on the first call. Copying the digits as memory keeps their order on any byte
    // order: 0x3A is stored as "3" followed by "A".
    static const std::array<uint32_t, 256> pairs = []
    {
        std::array<uint32_t, 256> table{};
        for (size_t b = 0; b < 256; ++b)
        {
            const WChar digits[2] = {kHexDigits[b >> 4], kHexDigits[b & 0xF]};
            std::memcpy(&table[b], digits, sizeof(uint32_t));
        }
        return table;
    }();
    return pairs;
}
} // namespace

HexColors DefaultHexColors()
{
    // The plain numbers are greys, black and white, equal in all three channels, so channel order
    // matters only for the two colours made with RGB.
    HexColors c{};
    c[HXC_BACK] = 0xFFFFFF;
    c[HXC_TEXT] = 0;
    c[HXC_READONLY_BACK] = 0xF0F0F0;
    c[HXC_DISABLED_TEXT] = 0x6D6D6D;
    c[HXC_SEL_TEXT] = 0xFFFFFF;
    c[HXC_SEL_BACK] = RGB(0, 120, 215);
    c[HXC_DISABLED_SEL_TEXT] = 0xFFFFFF;
    c[HXC_DISABLED_SEL_BACK] = 0xA0A0A0;
    c[HXC_MARGIN_BACK] = 0xF0F0F0;
    c[HXC_MARGIN_LIGHT] = 0xFFFFFF;
    c[HXC_ROW_NUMBER_TEXT] = RGB(43, 145, 175);
    c[HXC_ROW_NUMBER_BACK] = 0xFFFFFF;
    c[HXC_CARET_FRAME] = 0;
    return c;
}

uint32_t HexAddressDigits(uint64_t size)
{
    // The bounds are exclusive: 0xFFFF bytes already take six digits.
    if (size < 0xFFFF)
        return 4;
    if (size < 0xFFFFFF)
        return 6;
    if (size < 0xFFFFFFFFull)
        return 8;
    // Above 32 bits the width grows one digit at a time: 0xFFFFFFFF bytes take nine. The loop ends
    // at 15 because n = 16 would shift a 64-bit value by 64, which is undefined.
    for (uint32_t n = 9; n <= 15; ++n)
        if (size < (uint64_t(1) << (4 * n)) - 1)
            return n;
    return 16;
}

// Counts whole character cells, takes off the address with its gap and the margin, and divides by
// the cells a byte needs: three in hex, one as a character. At 800 pixels, 8 per character, no
// margin and four digits, 100 - 5 = 95 cells hold 95 / 4 = 23 bytes. A window too narrow for one
// byte still gets 1, since callers divide by the result.
uint32_t FitBytesPerRow(int clientWidth, int charWidth, int marginWidth, bool showAddress,
                        bool showHex, bool showAscii, uint32_t digits)
{
    const int64_t width = std::max(charWidth, 1);
    int64_t columns = clientWidth / width;
    if (showAddress)
        columns -= int64_t(digits) + 1;
    columns -= marginWidth / width;
    const int64_t perByte = (showHex ? 3 : 0) + (showAscii ? 1 : 0);
    if (perByte != 0)
        columns /= perByte;
    return uint32_t(std::clamp<int64_t>(columns, 1, 0x100000));
}

HexScrollBar MakeVerticalBar(uint64_t rows, int visibleRows, uint64_t topRow)
{
    HexScrollBar bar;
    const uint64_t maxRow = rows ? rows - 1 : 0;
    const uint64_t seen = uint64_t(std::max(visibleRows, 1));
    // Everything fits, so the bar keeps its default position and page with a range of 1.
    if (maxRow + 1 < seen)
    {
        bar.max = 1;
        return bar;
    }
    bar.page = int64_t(seen - 1);
    bar.enabled = true;
    if (maxRow > k31Bits)
    {
        bar.max = kScaledRange;
        // For 2^32 rows a place stands for 4294967295 / 32767 = 131076 rows, so top row 1310760
        // sits at place 10. The division rounds down, which can push the quotient past the range;
        // the minimum holds it there.
        bar.pos = int64_t(std::min<uint64_t>(topRow / (maxRow / kScaledRange), kScaledRange));
    }
    else
    {
        bar.max = int64_t(maxRow);
        bar.pos = int64_t(topRow);
    }
    return bar;
}

uint64_t RowOfThumb(const HexScrollBar& bar, uint64_t rows, int64_t track)
{
    const uint64_t maxRow = rows ? rows - 1 : 0;
    track = std::clamp<int64_t>(track, 0, bar.max);
    // Both tests are needed: a small file whose last row is exactly 0x7FFF has the same range as a
    // scaled bar, but one place per row.
    if (bar.max != kScaledRange || maxRow <= k31Bits)
        return std::min<uint64_t>(uint64_t(track), maxRow);
    // The thumb's last place is the last page, whatever the scale lost.
    if (track >= kScaledRange + 1 - bar.page)
        return maxRow - uint64_t(bar.page) + 1;
    // Undoes the scaling of MakeVerticalBar with the same divisor: place 10 of 2^32 rows is row
    // 1310760 again.
    return std::min<uint64_t>(uint64_t(track) * (maxRow / kScaledRange), maxRow);
}

// The document object exists from the start, so queries test m_bHasDocument and not the pointer.
// The character table comes after the reset because it depends on the document's code page.
HexViewCore::HexViewCore() : m_pDoc(std::make_unique<TextDocument>(false))
{
    m_pDoc->ResetEmpty();
    m_rowCache.resize(kRowCacheEntries);
    FillShownChars();
    MeasureRowNumberWidth();
}

HexViewCore::~HexViewCore() = default;

void HexViewCore::GetClientSize(int& width, int& height) const
{
    width = 800;
    height = 600;
}

bool HexViewCore::IsModified() const
{
    return m_bHasDocument && m_pDoc->IsModified();
}

bool HexViewCore::CanUndo() const
{
    return m_bHasDocument && m_pDoc->GetSequence().CanUndo();
}

bool HexViewCore::CanRedo() const
{
    return m_bHasDocument && m_pDoc->GetSequence().CanRedo();
}

void HexViewCore::SetEnabled(bool enabled)
{
    m_bEnabled = enabled;
    InvalidateWindow();
    Redraw();
}

void HexViewCore::SetDisplayFlags(uint32_t flags)
{
    m_displayFlags = flags;
    m_bRelayout = true;
    Redraw();
}

// An index out of range is ignored. Nothing is redrawn here; the new colour shows at the next
// paint.
void HexViewCore::SetColor(HexColor index, uint32_t value)
{
    if (index < HXC_COUNT)
        m_colors[index] = value;
}

uint32_t HexViewCore::BackgroundColor() const
{
    return IsReadOnly() ? m_colors[HXC_READONLY_BACK] : m_colors[HXC_BACK];
}

uint32_t HexViewCore::TextColor() const
{
    return m_bEnabled ? m_colors[HXC_TEXT] : m_colors[HXC_DISABLED_TEXT];
}

// Only marks the layout as stale: the margin and every column to its right move at the next
// Layout.
void HexViewCore::SetMarkImageWidth(int width)
{
    m_markImageWidth = std::max(width, 0);
    m_bRelayout = true;
}

void HexViewCore::SetFontMetrics(int charWidth, int lineHeight)
{
    // A font without size still takes one pixel: nothing divides by zero.
    m_charWidth = std::max(charWidth, 1);
    m_lineHeight = std::max(lineHeight, 1);
    MeasureRowNumberWidth();
    m_bRelayout = true;
    InvalidateWindow();
}

int HexViewCore::GetMarginWidth() const
{
    return MarginWidth(m_displayFlags & (HXD_MARK_IMAGES | HXD_ROW_NUMBERS), m_markImageWidth,
                       m_rowNumberWidth);
}

// Measures the number of the last row, counted from 1: 1000 bytes at 16 a row give 62 + 1 = 63.
// The width depends on size, row length and font, so a change to one of them calls for a new
// measurement.
void HexViewCore::MeasureRowNumberWidth()
{
    m_rowNumberWidth = MeasureText(LineNumberText(m_size / m_nBytePerRow + 1));
}

// Counts full rows only. 100 bytes at 16 a row give 6 full rows and the answer 5, although row 6
// holds the last 4 bytes; users of this value add that row themselves. With less than one full row
// the answer is 0.
uint64_t HexViewCore::MaxRow() const
{
    const uint64_t rows = m_size / m_nBytePerRow;
    return rows ? rows - 1 : 0;
}

// Clearing m_bWindowValid as well is what forces a complete read. With m_bReload alone,
// LoadByteWindow would reuse the bytes the old and new windows share, which is right after a
// scroll but not after the bytes changed.
void HexViewCore::InvalidateWindow()
{
    m_bWindowValid = false;
    m_bReload = true;
}

// ---------------------------------------------------------------------------
// Layout and scroll bars.

void HexViewCore::ApplyViewSettings()
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    const uint32_t before = m_nBytePerRow;
    // The fit uses the margin as measured for the old row length, because the row numbers' width
    // itself depends on the row length. It is measured again below when the length changes.
    m_nBytePerRow = FitBytesPerRow(width, m_charWidth, GetMarginWidth(), m_bShowAddress, m_bShowHex,
                                   m_bShowAscii, HexAddressDigits(m_size));
    // The caret leaves columns that are no longer shown.
    if ((m_caretArea == kHexAreaHigh || m_caretArea == kHexAreaLow) && !m_bShowHex)
        m_caretArea = m_bShowAscii ? kHexAreaAscii : kHexAreaAddress;
    else if (m_caretArea == kHexAreaAscii && !m_bShowAscii)
        m_caretArea = m_bShowHex ? kHexAreaHigh : kHexAreaAddress;
    else if (m_caretArea == kHexAreaAddress && !m_bShowAddress && (m_bShowHex || m_bShowAscii))
        m_caretArea = m_bShowHex ? kHexAreaHigh : kHexAreaAscii;
    if (before != m_nBytePerRow)
    {
        MeasureRowNumberWidth();
        // Rows hold other bytes now: the marks follow their offsets.
        if (!m_offsetMarks.empty())
            RebuildRowMarks();
    }
    m_bRelayout = true;
    Layout();
    RecreateCaret();
    PlaceCaret();
    Redraw();
}

// Ignores the window's width; what does not fit is reached through the horizontal bar. The next
// ApplyViewSettings, such as on a resize, fits the row to the window again.
void HexViewCore::SetFixedRowLength()
{
    m_nBytePerRow = 32;
    m_bRelayout = true;
    Layout();
    PlaceCaret();
    Redraw();
}

void HexViewCore::OnSize()
{
    ApplyViewSettings();
}

void HexViewCore::Layout()
{
    const int digits = int(HexAddressDigits(m_size));
    // Each column starts where the one before it ends, and a hidden column takes no width. With
    // margin 20, 8 pixels per character, four digits and 16 bytes a row, address, hex and
    // characters start at 20, 60 and 444. m_hpos counts characters and shifts all three left
    // together.
    m_addressX = GetMarginWidth() - int(m_hpos) * m_charWidth;
    m_hexX = m_addressX + (m_bShowAddress ? (digits + 1) * m_charWidth : 0);
    m_asciiX = m_hexX + (m_bShowHex ? 3 * int(m_nBytePerRow) * m_charWidth : 0);
    int width = 0, height = 0;
    GetClientSize(width, height);
    // Rounds down, so a row cut off at the bottom edge is not counted.
    m_visibleRows = std::max(height, 0) / m_lineHeight;
    // A place given from outside (a remembered position) starts a row.
    m_nTopIndex -= m_nTopIndex % m_nBytePerRow;
    // Runs after the row count and the aligned top are known, as it may still pull the top back.
    // The reload flag is then set in any case, so that PreparePaint loads bytes for the final
    // position.
    UpdateBars();
    m_bRelayout = false;
    m_bReload = true;
}

void HexViewCore::UpdateBars()
{
    const uint64_t rows = m_size / m_nBytePerRow;
    const uint64_t maxRow = MaxRow();
    const uint64_t seen = uint64_t(std::max(m_visibleRows, 1));
    if (maxRow + 1 < seen)
    {
        if (m_nTopIndex != 0)
        {
            m_nTopIndex = 0;
            m_bReload = true;
            PlaceCaret();
        }
    }
    else
    {
        // The last rows fill the window: the top goes no further down.
        const int64_t lastTop = int64_t(maxRow) - int64_t(seen) + 2;
        const uint64_t topRow = m_nTopIndex / m_nBytePerRow;
        // With 100 bytes at 16 a row and four visible rows, MaxRow is 5 and lastTop 3: rows 3 to 6
        // then fill the window, including the partly filled last one.
        if (int64_t(topRow) > lastTop)
        {
            m_nTopIndex = uint64_t(std::max<int64_t>(lastTop, 0)) * m_nBytePerRow;
            m_bReload = true;
        }
    }
    m_vbar = MakeVerticalBar(rows, m_visibleRows, m_nTopIndex / m_nBytePerRow);

    int width = 0, height = 0;
    GetClientSize(width, height);
    // The horizontal bar counts character cells, not pixels, the same unit as m_hpos.
    const int64_t total = (m_bShowAddress ? int64_t(HexAddressDigits(m_size)) + 1 : 0) +
                          (m_bShowHex ? 3 * int64_t(m_nBytePerRow) : 0) +
                          (m_bShowAscii ? int64_t(m_nBytePerRow) : 0);
    m_hbar = HexScrollBar();
    m_hbar.max = total;
    m_hbar.page = std::min<int64_t>(width / m_charWidth + 1, total + 1);
    m_hbar.visible = total * m_charWidth >= width;
    m_hbar.enabled = m_hbar.visible;
    m_hbar.pos = m_hpos;
    UpdateScrollBars();
}

// Accepts any offset, even one inside a row; the pending Layout moves it back to the row's start
// and away from beyond the last page.
void HexViewCore::SetTop(uint64_t offset)
{
    m_nTopIndex = std::min(offset, m_size);
    m_bRelayout = true;
    m_bReload = true;
}

// The size itself is a valid caret place: it lies just after the last byte. The view does not
// scroll along; BringIntoView does that.
void HexViewCore::SetCaret(uint64_t offset)
{
    m_caret = std::min(offset, m_size);
}

void HexViewCore::SetCaretArea(uint32_t area)
{
    m_caretArea = std::min<uint32_t>(area, kHexAreaLow);
}

void HexViewCore::SetSelection(uint64_t start, uint64_t end)
{
    // One missing end clears both, so a half-set selection cannot arise here. A start after the
    // end is kept as given, because the pair also records the direction; readers put it in order
    // themselves.
    if (start == kNone || end == kNone)
    {
        m_selStart = m_selEnd = kNone;
        return;
    }
    m_selStart = std::min(start, m_size);
    m_selEnd = std::min(end, m_size);
}

void HexViewCore::BringIntoView(uint64_t offset, bool force)
{
    const uint64_t window = uint64_t(std::max(m_visibleRows, 1)) * m_nBytePerRow;
    bool moved = false;
    // The first test protects the second, whose unsigned difference would wrap for an offset above
    // the window.
    if (offset < m_nTopIndex || offset - m_nTopIndex >= window)
    {
        const uint64_t row = offset / m_nBytePerRow;
        const uint64_t third = uint64_t(std::max(m_visibleRows, 0) / 3);
        // Puts the row a third of the way down to leave context above it: with 30 visible rows,
        // row 100 gets top row 90. Near the file's end Layout pulls the top back so that the
        // window stays full.
        m_nTopIndex = (row > third ? row - third : 0) * m_nBytePerRow;
        moved = true;
    }
    if (moved || force)
    {
        m_bRelayout = true;
        m_bReload = true;
        Layout();
        PlaceCaret();
        Redraw();
    }
}

void HexViewCore::VScroll(uint32_t code, int64_t track, bool keepCaret)
{
    // The page size, the limits and the bar below come from the layout, so a pending one has to be
    // done first.
    if (m_bRelayout)
        Layout();
    const uint64_t oldTop = m_nTopIndex;
    const uint64_t oldCaret = m_caret;
    const uint64_t maxRow = MaxRow();
    const int64_t page = std::max(m_visibleRows - 1, 0);
    uint64_t topRow = m_nTopIndex / m_nBytePerRow;
    switch (code)
    {
    case HXS_LINEUP:
        if (topRow > 0)
            --topRow;
        break;
    case HXS_LINEDOWN:
        // The same limit as lastTop in UpdateBars: MaxRow 5 and four visible rows give 5 - 3 + 1 =
        // 3.
        if (int64_t(topRow) < int64_t(maxRow) - page + 1)
            ++topRow;
        break;
    case HXS_PAGEUP:
        // At the top there is nothing left to scroll, so the key takes the caret to the first byte
        // instead.
        if (m_nTopIndex == 0)
            m_caret = 0;
        else
            topRow = topRow > uint64_t(m_visibleRows) ? topRow - uint64_t(m_visibleRows) : 0;
        break;
    case HXS_PAGEDOWN:
        // Steps one row less than the window holds, so the last row of the old page becomes the
        // first of the new one. The result may lie past the last page, which UpdateBars corrects.
        topRow = std::min<uint64_t>(topRow + uint64_t(page), maxRow);
        break;
    case HXS_THUMBTRACK:
        topRow = RowOfThumb(m_vbar, m_size / m_nBytePerRow, track);
        break;
    default:
        break;
    }
    m_nTopIndex = topRow * m_nBytePerRow;
    m_bReload = true;
    UpdateBars();
    // Compares the top after UpdateBars has limited it, so the caret moves by what was really
    // scrolled. That is a whole number of rows, which keeps its column unless the file's start or
    // end stops it.
    if (keepCaret && m_nTopIndex != oldTop)
    {
        // The caret keeps its place in the window.
        if (m_nTopIndex > oldTop)
            m_caret = std::min(m_size, m_caret + (m_nTopIndex - oldTop));
        else
            m_caret -= std::min(m_caret, oldTop - m_nTopIndex);
    }
    PlaceCaret();
    RedrawFrames(RowOf(oldCaret), RowOf(m_caret));
    Redraw();
}

void HexViewCore::HScroll(uint32_t code, int64_t track)
{
    if (m_bRelayout)
        Layout();
    int64_t pos = m_hpos;
    switch (code)
    {
    case HXS_LINEUP:
        --pos;
        break;
    case HXS_LINEDOWN:
        ++pos;
        break;
    case HXS_PAGEUP:
        pos -= m_hbar.page;
        break;
    case HXS_PAGEDOWN:
        pos += m_hbar.page;
        break;
    default:
        pos = track;
        break;
    }
    // Limiting comes before the comparison, so a step against either end counts as no change and
    // costs no layout or redraw.
    pos = std::clamp<int64_t>(pos, 0, m_hbar.max);
    if (pos == m_hpos)
        return;
    m_hpos = pos;
    // The columns' x positions include m_hpos, so a sideways scroll needs a layout although the
    // rows stay the same.
    m_bRelayout = true;
    Layout();
    Redraw();
    PlaceCaret();
}

void HexViewCore::ScrollRows(int64_t rows, bool keepCaret)
{
    // Goes through single line steps so that the limits and the caret's movement are those of
    // VScroll; steps beyond an end leave the top where it is.
    for (int64_t i = 0; i < std::abs(rows); ++i)
        VScroll(rows < 0 ? HXS_LINEUP : HXS_LINEDOWN, 0, keepCaret);
}

// ---------------------------------------------------------------------------
// The byte window and the row cache.

void HexViewCore::FillShownChars()
{
    // Each byte alone in the page: a lead byte of a page of several bytes
    // per character is no character by itself.
    const uint32_t page = m_pDoc->GetCodePage();
    CodePageConverter converter;
    const bool open = converter.Open(page);
    for (int b = 0; b < 256; ++b)
    {
        // The fallback when the page's converter does not open: ASCII stands for itself and the
        // upper half counts as undecodable.
        WChar c = b < 0x80 ? WChar(b) : 0xFFFD;
        if (open)
        {
            const char byte = char(b);
            WString wide;
            converter.ToWide(std::string_view(&byte, 1), wide);
            c = wide.size() == 1 ? wide[0] : WChar(0xFFFD);
        }
        m_decodedChars[size_t(b)] = c;
        // Control codes, the soft hyphen, zero-width and direction marks, surrogate halves and
        // undecodable bytes show as a dot, so that every byte fills one cell. m_decodedChars keeps
        // the real character, because a tab drawn as a dot must still count as white space.
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD || c == 0xAD ||
                             (c >= 0x200B && c <= 0x200F) || (c >= 0xD800 && c <= 0xDFFF);
        m_shownChars[size_t(b)] = control ? u'.' : c;
    }
}

bool HexViewCore::IsWordByte(uint8_t byte) const
{
    const WChar c = m_decodedChars[byte];
    return c == u'_' || (c != 0xFFFD && IsAlnumW(c));
}

// Gives 1 for word characters, 0 for white space and 2 for the rest: "A" is 1, a tab 0, a comma 2.
// The decoded character decides, not the one shown.
int HexViewCore::ByteClass(uint8_t byte) const
{
    if (IsWordByte(byte))
        return 1;
    const WChar c = m_decodedChars[byte];
    const bool space = c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0;
    return space ? 0 : 2;
}

// Answers the count asked for, cut at the file's end, even when the document delivers less; the
// shortfall is filled with zeros, so callers find no stale bytes in their buffer.
uint64_t HexViewCore::ReadBytes(uint64_t offset, uint8_t* buffer, uint64_t count)
{
    if (offset >= m_size)
        return 0;
    count = std::min(count, m_size - offset);
    const uint64_t got = m_pDoc->ReadBytes(offset, buffer, count);
    if (got < count)
        std::memset(buffer + got, 0, size_t(count - got));
    return count;
}

// An offset at or past the end gives 0, the same as a real zero byte, so a caller that must tell
// them apart checks the offset first.
uint8_t HexViewCore::ByteAt(uint64_t offset)
{
    uint8_t byte = 0;
    ReadBytes(offset, &byte, 1);
    return byte;
}

void HexViewCore::LoadByteWindow()
{
    if (!m_bShowHex && !m_bShowAscii)
        return;
    // Cached row texts were made from the old bytes, and their use counts go with them.
    for (HexRowEntry& entry : m_rowCache)
    {
        entry.row = HexRowEntry::kNoRow;
        entry.uses = 0;
    }
    const uint64_t start = std::min(m_nTopIndex, m_size);
    const uint64_t wanted = uint64_t(std::max(m_visibleRows, 0)) * m_nBytePerRow;
    const uint64_t length = std::min(wanted, m_size - start);
    // The buffers only grow, and resize keeps their content, which the move below relies on.
    // m_nCacheBufSize, not the vector's size, tells how much is valid.
    if (length > m_window.size())
    {
        m_window.resize(size_t(length));
        m_windowChars.resize(size_t(length));
    }
    const uint64_t oldStart = m_windowStart, oldEnd = m_windowStart + m_nCacheBufSize;
    const uint64_t end = start + length;
    if (m_bWindowValid && start == oldStart && length <= m_nCacheBufSize)
    {
        // Only shorter: what is needed is there already.
    }
    else if (m_bWindowValid && start < oldEnd && oldStart < end)
    {
        // A scroll by less than a window: the bytes both windows share move
        // into place and only those that came into view are read.
        const uint64_t keepFrom = std::max(start, oldStart), keepTo = std::min(end, oldEnd);
        // Source and target can overlap, which memmove allows and memcpy does not. Scrolling from
        // bytes 0 to 480 to bytes 32 to 512 moves 32 to 480 to the front and reads only the last
        // 32.
        std::memmove(m_window.data() + (keepFrom - start), m_window.data() + (keepFrom - oldStart),
                     size_t(keepTo - keepFrom));
        std::memmove(m_windowChars.data() + (keepFrom - start),
                     m_windowChars.data() + (keepFrom - oldStart),
                     size_t(keepTo - keepFrom) * sizeof(WChar));
        const auto readPart = [&](uint64_t from, uint64_t to)
        {
            if (from >= to)
                return;
            uint8_t* bytes = m_window.data() + (from - start);
            ReadBytes(from, bytes, to - from);
            for (uint64_t i = 0; i < to - from; ++i)
                m_windowChars[size_t(from - start + i)] = m_shownChars[bytes[i]];
        };
        // A scroll up leaves a gap in front of the kept bytes, a scroll down one behind them, and
        // a taller window may leave either; an empty gap reads nothing.
        readPart(start, keepFrom);
        readPart(keepTo, end);
    }
    else if (length > 0)
    {
        ReadBytes(start, m_window.data(), length);
        for (uint64_t i = 0; i < length; ++i)
            m_windowChars[size_t(i)] = m_shownChars[m_window[size_t(i)]];
    }
    m_windowStart = start;
    m_nCacheBufSize = length;
    m_bWindowValid = true;
    m_bReload = false;
}

bool HexViewCore::WindowByte(uint64_t offset, uint8_t& byte) const
{
    // An index outside the window draws a blank rather than reading past
    // the buffer.
    if (!m_bWindowValid || offset < m_windowStart || offset - m_windowStart >= m_nCacheBufSize)
        return false;
    byte = m_window[size_t(offset - m_windowStart)];
    return true;
}

// Expects entry.row to be set already and builds all three texts from it. They are full width even
// for the file's last row, so drawing over an old row leaves no remains.
void HexViewCore::BuildRowTexts(HexRowEntry& entry)
{
    const uint64_t rowStart = entry.row * m_nBytePerRow;
    const uint32_t digits = HexAddressDigits(m_size);
    entry.address.resize(digits);
    // Digits are filled from the right, four bits at a time: row 3 at 16 bytes a row starts at
    // 0x30 and reads "0030".
    uint64_t value = rowStart;
    for (uint32_t i = digits; i-- > 0; value >>= 4)
        entry.address[i] = kHexDigits[value & 0xF];
    const size_t n = m_nBytePerRow;
    entry.hex.resize(n * 3);
    entry.ascii.resize(n);
    WChar* hex = entry.hex.data();
    WChar* ascii = entry.ascii.data();
    // The bytes of the row that are there; the rest of the row is blank.
    const uint64_t end = std::min<uint64_t>(rowStart + n, std::max(rowStart, m_size));
    // Both branches leave j at the first byte not written, and the fills at the end blank
    // everything from there.
    size_t j = 0;
    if (m_bWindowValid && rowStart >= m_windowStart && end - m_windowStart <= m_nCacheBufSize)
    {
        const uint8_t* bytes = m_window.data() + (rowStart - m_windowStart);
        const WChar* chars = m_windowChars.data() + (rowStart - m_windowStart);
        const size_t count = size_t(end - rowStart);
        const auto& pairs = HexPairs();
        for (; j < count; ++j)
        {
            // Writes two characters at once into the byte's three cells; the third is the gap.
            std::memcpy(hex + 3 * j, &pairs[bytes[j]], sizeof(uint32_t));
            hex[3 * j + 2] = u' ';
        }
        std::copy(chars, chars + count, ascii);
    }
    else
    {
        // Part of the row outside the window: those bytes draw blank.
        for (; rowStart + j < end; ++j)
        {
            uint8_t byte = 0;
            if (!WindowByte(rowStart + j, byte))
                break;
            hex[3 * j] = kHexDigits[byte >> 4];
            hex[3 * j + 1] = kHexDigits[byte & 0xF];
            hex[3 * j + 2] = u' ';
            ascii[j] = m_windowChars[size_t(rowStart + j - m_windowStart)];
        }
    }
    std::fill(hex + 3 * j, hex + 3 * n, u' ');
    std::fill(ascii + j, ascii + n, u' ');
}

// Has to run before GetRowEntry in each paint, and answers how many rows there are to draw. Layout
// goes before the load because it fixes the top and the number of visible rows.
int HexViewCore::PreparePaint()
{
    if (m_bRelayout || m_bReload || !m_bWindowValid)
    {
        if (m_bRelayout)
            Layout();
        LoadByteWindow();
    }
    m_visibleEntries.clear();
    if (!m_bHasDocument)
        return 0;
    const uint64_t topRow = m_nTopIndex / m_nBytePerRow;
    // Unlike MaxRow this includes the row after the last full one. For 96 bytes at 16 a row it is
    // row 6, which is empty but holds the caret at the file's end.
    const uint64_t lastRow = m_size / m_nBytePerRow;
    if (topRow > lastRow)
        return 0;
    const int rows =
        int(std::min<uint64_t>(uint64_t(std::max(m_visibleRows, 0)), lastRow - topRow + 1));
    // More rows than entries: the cache grows to hold them all.
    if (size_t(rows) > m_rowCache.size())
        m_rowCache.resize(size_t(rows));
    std::vector<bool>& taken = m_takenScratch;
    taken.assign(m_rowCache.size(), false);
    // SIZE_MAX marks a visible row that has no cache entry yet.
    m_visibleEntries.assign(size_t(rows), SIZE_MAX);
    for (size_t e = 0; e < m_rowCache.size(); ++e)
    {
        HexRowEntry& entry = m_rowCache[e];
        // A use count of 0 means an empty entry. Rows still on screen keep their text and gain a
        // use, so a repaint without a reload builds nothing anew.
        if (entry.uses == 0 || entry.row < topRow || entry.row - topRow >= uint64_t(rows))
            continue;
        ++entry.uses;
        taken[e] = true;
        m_visibleEntries[size_t(entry.row - topRow)] = e;
    }
    // The other entries by use count, the least used first.
    std::vector<uint32_t>& uses = m_usesScratch;
    std::vector<uint32_t>& entries = m_entriesScratch;
    uses.clear();
    entries.clear();
    bool anyUsed = false;
    for (size_t e = 0; e < m_rowCache.size(); ++e)
        if (!taken[e])
        {
            uses.push_back(m_rowCache[e].uses);
            entries.push_back(uint32_t(e));
            anyUsed = anyUsed || m_rowCache[e].uses != 0;
        }
    // After a reload every entry is empty: they are in order already.
    if (anyUsed)
        SortKeysWithValues(uses.data(), entries.data(), uses.size());
    size_t next = 0;
    for (int r = 0; r < rows; ++r)
    {
        if (m_visibleEntries[size_t(r)] != SIZE_MAX)
            continue;
        // Not expected to happen: the cache has at least as many entries as there are visible
        // rows, and each entry kept above serves one of them.
        if (next >= entries.size())
        {
            ReportAssertion(u"nItemsNotInCache <= nSize", u"HexEditorVrk", __LINE__);
            break;
        }
        const size_t e = entries[next++];
        // The row number is set before the texts are built, since BuildRowTexts reads it.
        m_rowCache[e].row = topRow + uint64_t(r);
        m_rowCache[e].uses = 1;
        m_visibleEntries[size_t(r)] = e;
        // A new entry is made from the window's bytes; a kept one stays.
        BuildRowTexts(m_rowCache[e]);
    }
    return rows;
}

// A row without an entry gets a shared empty one, so the caller needs no check. The reference
// holds until the next PreparePaint, which may resize the cache or give the entry to another row.
const HexRowEntry& HexViewCore::GetRowEntry(int visibleIndex) const
{
    static const HexRowEntry kEmpty;
    if (visibleIndex < 0 || size_t(visibleIndex) >= m_visibleEntries.size() ||
        m_visibleEntries[size_t(visibleIndex)] == SIZE_MAX)
        return kEmpty;
    return m_rowCache[m_visibleEntries[size_t(visibleIndex)]];
}

int HexViewCore::SelectionColumn() const
{
    if (m_caretArea == kHexAreaHigh || m_caretArea == kHexAreaLow)
        return 2;
    return m_caretArea == kHexAreaAscii ? 1 : 0;
}

// Gives the selected columns of one row as from up to but not including to. In a plain selection
// of bytes 10 to 40 at 16 a row, row 0 has 10 to 16, row 1 has 0 to 16 and row 2 has 0 to 8.
bool HexViewCore::RowSelection(uint64_t row, uint32_t& from, uint32_t& to) const
{
    from = to = 0;
    if (!HasSelection())
        return false;
    const uint64_t rowStart = row * m_nBytePerRow;
    if (m_selectionKind == 2)
    {
        const uint64_t a = std::min(m_selStart, m_selEnd), b = std::max(m_selStart, m_selEnd);
        if (row < a / m_nBytePerRow || row > b / m_nBytePerRow)
            return false;
        // Kind 2 is a block: its two ends are corners, and each row between them, both included,
        // gets the same columns. Ends at 18 and 53 with 16 bytes a row give columns 2 to 5 in rows
        // 1 to 3.
        const uint32_t ca = uint32_t(m_selStart % m_nBytePerRow);
        const uint32_t cb = uint32_t(m_selEnd % m_nBytePerRow);
        from = std::min(ca, cb);
        to = std::max(ca, cb);
        return from < to;
    }
    uint64_t low = 0, high = 0;
    NormalizedSelection(low, high);
    const uint64_t rowEnd = rowStart + m_nBytePerRow;
    if (high <= rowStart || low >= rowEnd)
        return false;
    from = uint32_t(std::max(low, rowStart) - rowStart);
    to = uint32_t(std::min(high, rowEnd) - rowStart);
    return from < to;
}

void HexViewCore::NormalizedSelection(uint64_t& low, uint64_t& high) const
{
    if (!HasSelection())
    {
        // Without a selection both ends are the caret, an empty range that callers can treat as
        // the place to act on.
        low = high = std::min(m_caret, m_size);
        return;
    }
    low = std::min({m_selStart, m_selEnd, m_size});
    high = std::min(std::max(m_selStart, m_selEnd), m_size);
}

// Fills in the rectangle in every case and answers whether it lies wholly inside the client area,
// right of the margin.
bool HexViewCore::CaretRect(int& x, int& y, int& width, int& height) const
{
    const uint64_t row = m_caret / m_nBytePerRow;
    const uint64_t column = m_caret % m_nBytePerRow;
    const uint64_t topRow = m_nTopIndex / m_nBytePerRow;
    height = m_lineHeight;
    switch (m_caretArea)
    {
    case kHexAreaAddress:
        x = m_addressX;
        width = int(HexAddressDigits(m_size)) * m_charWidth;
        break;
    case kHexAreaAscii:
        x = m_asciiX + int(column) * m_charWidth;
        width = m_editMode == kHexInsert ? 2 : m_charWidth;
        break;
    default:
        // Each byte takes three cells, and the low digit sits one cell after the high one.
        x = m_hexX + 3 * int(column) * m_charWidth + (m_caretArea == kHexAreaLow ? m_charWidth : 0);
        width = m_charWidth;
        break;
    }
    // A caret above the top is handled first because the unsigned row difference would wrap. One
    // far below is placed just outside the window, which keeps the pixel value within an int even
    // in a huge file.
    if (m_caret < m_nTopIndex)
        y = -m_lineHeight;
    else if (row - topRow > uint64_t(m_visibleRows) + 1)
        y = (m_visibleRows + 1) * m_lineHeight;
    else
        y = int(row - topRow) * m_lineHeight;
    int clientWidth = 0, clientHeight = 0;
    GetClientSize(clientWidth, clientHeight);
    return x >= GetMarginWidth() && y >= 0 && x + width <= clientWidth &&
           y + height <= clientHeight;
}
