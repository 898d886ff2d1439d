// The caret and the selection: navigation steps over a line's character
// classes, the movement keys, and the mouse (click, Shift-click, Alt-drag
// block selection, margin line selection, double click, automatic scrolling).
#include "viewers/textview/TextViewCore.h"

#include "base/LogManager.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cwctype>

namespace
{

// A character in these ranges attaches to the one before it, so DefaultCharClasses gives it no
// stop. U+200D, the zero width joiner, counts too, so the caret does not halt in front of it.
bool IsCombiningMark(WChar c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D;
}

// Counts the line end: 2 for CR LF, 1 for a lone break character, 0 for none. "ab\r\n" has size 4
// and a break of 2, which leaves ReadLine a content length of 2. The n >= 2 test keeps a lone LF
// from reading before the start of the string.
uint64_t LineBreakLength(const WString& text)
{
    const size_t n = text.size();
    if (n == 0)
        return 0;
    const WChar last = text[n - 1];
    if (last == u'\n')
        return n >= 2 && text[n - 2] == u'\r' ? 2 : 1;
    return last == u'\r' || last == 0x2028 || last == 0x2029 || last == 0x85 ? 1 : 0;
}

} // namespace

// Gives one class byte per character, so classes and text share their indexes. kCharStop is
// independent of the other two bits, while white and word exclude each other. Punctuation gets
// neither, and that zero kind forms runs of its own in WordLeft and WordRight.
void DefaultCharClasses(const WString& text, std::vector<uint8_t>& classes)
{
    classes.assign(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const WChar c = text[i];
        uint8_t value = 0;
        // Only a low surrogate that follows a high one loses its stop; an unpaired one keeps it,
        // so the caret can still reach it.
        const bool lowSurrogate =
            c >= 0xDC00 && c <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        if (!lowSurrogate && !IsCombiningMark(c))
            value |= kCharStop;
        if (c == u'\t' || std::iswspace(wint_t(c)))
            value |= kCharWhite;
        else if (c == u'_' || std::iswalnum(wint_t(c)))
            value |= kCharWord;
        classes[i] = value;
    }
}

// Turns the distance outside the text area into a signed step that grows with distance: 10 gives
// 1, -20 gives -2 and 50 gives 5. At 1 to 3 pixels it steps only on ticks divisible by 5.
int AutoScrollStep(int d, uint32_t tick)
{
    const int magnitude = d < 0 ? -d : d;
    int step = 0;
    if (magnitude > 48)
        step = 5;
    else if (magnitude > 16)
        step = 2;
    else if (magnitude > 3)
        step = 1;
    else if (magnitude > 0)
        step = tick % 5 == 0 ? 1 : 0;
    return d < 0 ? -step : step;
}

// Treats each character as one cell of m_avgCharWidth. With a width of 8, x = 21 gives index 2
// with 5 pixels left over; twice 5 reaches 8, so trailing is set and callers place the caret at 3.
// An empty or unreadable line answers 0 and false.
void TextViewCore::HitLineX(uint64_t line, int x, uint64_t& index, bool& trailing)
{
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    index = 0;
    trailing = false;
    if (!ReadLine(line, span, text, classes, length) || length == 0)
        return;
    const int width = std::max(1, m_avgCharWidth);
    index = uint64_t(std::max(0, x) / width);
    // Beyond the last cell the answer is the last character, trailing, so callers land at the end
    // of the content and before the line break.
    if (index >= length)
    {
        index = length - 1;
        trailing = true;
        return;
    }
    trailing = (std::max(0, x) % width) * 2 >= width;
}

// Text and classes include the line break, but contentLength does not, so callers that stop at
// contentLength never put the caret inside CR LF. On false the outputs must not be used.
bool TextViewCore::ReadLine(uint64_t line, LineSpan& span, WString& text,
                            std::vector<uint8_t>& classes, uint64_t& contentLength)
{
    if (!m_pTextDoc->LineFromNumber(line, span))
        return false;
    ReadLineText(line, span, text);
    LineCharClasses(line, text, classes);
    contentLength = text.size() - LineBreakLength(text);
    return true;
}

bool TextViewCore::CharLeft()
{
    VARKEL_ASSERT(m_nCursorOffset <= m_pTextDoc->size());
    m_movedToPrevLine = false;
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (!ReadLine(m_caretLine, span, text, classes, length))
    {
        m_movedToPrevLine = true;
        return false;
    }
    bool moved = false;
    if (m_nCursorOffset > span.charStart)
    {
        uint64_t index = std::min<uint64_t>(m_nCursorOffset - span.charStart, text.size());
        // The index drops before it is tested, so the caret moves by at least one. With "e"
        // followed by U+0301 and the caret after both, index 1 has no stop and the caret lands at
        // 0.
        while (index > 0 && !(classes[size_t(--index)] & kCharStop))
        {
        }
        m_nCursorOffset = span.charStart + index;
        moved = true;
    }
    else if (m_caretLine > 0)
    {
        LineSpan previous;
        WString previousText;
        uint64_t previousLength = 0;
        if (ReadLine(m_caretLine - 1, previous, previousText, classes, previousLength))
        {
            m_nCursorOffset = previous.charStart + previousLength;
            m_movedToPrevLine = true;
            moved = true;
        }
    }
    VARKEL_ASSERT(m_nCursorOffset <= m_pTextDoc->size());
    return moved;
}

// Mirror of CharLeft: steps to the next stop, and from the end of the content goes straight to the
// next line's start without entering the line break.
bool TextViewCore::CharRight()
{
    m_movedToNextLine = false;
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (!ReadLine(m_caretLine, span, text, classes, length))
    {
        m_movedToNextLine = true;
        return false;
    }
    const uint64_t index = m_nCursorOffset - span.charStart;
    if (index < length)
    {
        uint64_t next = index + 1;
        while (next < length && !(classes[size_t(next)] & kCharStop))
            ++next;
        m_nCursorOffset = span.charStart + next;
        return true;
    }
    if (m_caretLine + 1 < LineCount())
    {
        LineSpan following;
        // Requiring a start beyond the caret means a reported line change has moved the caret
        // forward.
        if (m_pTextDoc->LineFromNumber(m_caretLine + 1, following) &&
            following.charStart > m_nCursorOffset)
        {
            m_nCursorOffset = following.charStart;
            m_movedToNextLine = true;
            return true;
        }
    }
    return false;
}

// Skips back over one run of a single kind, with blanks as a run of their own. In "foo bar" the
// caret goes from 7 to 4, then 3, then 0. At the line's start CharLeft takes over and crosses to
// the previous line.
bool TextViewCore::WordLeft()
{
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (!ReadLine(m_caretLine, span, text, classes, length) || m_nCursorOffset <= span.charStart)
        return CharLeft();
    uint64_t index = std::min<uint64_t>(m_nCursorOffset - span.charStart, text.size());
    const uint8_t kind = classes[size_t(index - 1)] & (kCharWord | kCharWhite);
    while (index > 0 && (classes[size_t(index - 1)] & (kCharWord | kCharWhite)) == kind)
        --index;
    m_nCursorOffset = span.charStart + index;
    return true;
}

// Skips one run forward: in "foo bar" from 0 to 3, then 4, then 7. The run ends at the content
// length, and from there CharRight crosses to the next line.
bool TextViewCore::WordRight()
{
    m_movedToNextLine = false;
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (!ReadLine(m_caretLine, span, text, classes, length))
        return false;
    uint64_t index = m_nCursorOffset - span.charStart;
    if (index >= length)
        return CharRight();
    const uint8_t kind = classes[size_t(index)] & (kCharWord | kCharWhite);
    while (index < length && (classes[size_t(index)] & (kCharWord | kCharWhite)) == kind)
        ++index;
    m_nCursorOffset = span.charStart + index;
    return true;
}

// Moves by a signed number of lines and sets m_caretLine itself, which the other steps here leave
// alone. It returns false when the offset stays the same, which KeyDown uses to detect that the
// caret is stuck at the first or last line.
bool TextViewCore::LineDown(int64_t lines)
{
    const uint64_t count = LineCount();
    if (count == 0)
        return false;
    const int64_t target = std::clamp<int64_t>(int64_t(m_caretLine) + lines, 0, int64_t(count - 1));
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (!ReadLine(uint64_t(target), span, text, classes, length))
        return false;
    uint64_t index = 0;
    bool trailing = false;
    // Aims at the remembered x and not the current one, so passing through a short line does not
    // lose the column.
    HitLineX(uint64_t(target), m_rememberedX, index, trailing);
    index = std::min(index + (trailing ? 1 : 0), length);
    const uint64_t before = m_nCursorOffset;
    m_nCursorOffset = span.charStart + index;
    m_caretLine = uint64_t(target);
    return m_nCursorOffset != before;
}

// Toggles between two places: from elsewhere to column 0, and from column 0 to the first character
// that is not white. In "    x" repeated calls alternate between 0 and 4. A line of blanks stops
// at its content end.
void TextViewCore::LineStart()
{
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (!ReadLine(m_caretLine, span, text, classes, length))
        return;
    if (m_nCursorOffset != span.charStart)
    {
        m_nCursorOffset = span.charStart;
        return;
    }
    uint64_t index = 0;
    while (index < length && (classes[size_t(index)] & kCharWhite))
        ++index;
    m_nCursorOffset = span.charStart + index;
}

void TextViewCore::LineEnd()
{
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (ReadLine(m_caretLine, span, text, classes, length))
        m_nCursorOffset = span.charStart + length;
}

// An unhandled key returns false before FinishMove, leaving the selection untouched. A handled key
// returns true even if the caret could not move, and without Shift it still collapses the
// selection.
bool TextViewCore::KeyDown(WORD key, bool ctrl, bool shift)
{
    // The zero case avoids an unsigned wrap when there are no lines.
    const uint64_t lastLine = LineCount() > 0 ? LineCount() - 1 : 0;
    bool trailing = false;
    switch (key)
    {
    case VK_LEFT:
        if (ctrl)
            WordLeft();
        else if (!CharLeft() && m_movedToPrevLine)
            LineDown(-1);
        break;
    case VK_RIGHT:
        trailing = true;
        if (ctrl)
            WordRight();
        else if (!CharRight() && m_movedToNextLine)
            LineDown(1);
        break;
    // Ctrl scrolls the view by a line and leaves the caret's offset as it is.
    case VK_UP:
        if (ctrl)
            ScrollBy(0, -1);
        else if (!LineDown(-1) && m_caretLine == 0)
            LineStart();
        break;
    // On the last line, a LineDown that changes nothing sends the caret to the end of that line.
    case VK_DOWN:
        if (ctrl)
            ScrollBy(0, 1);
        else if (!LineDown(1) && m_caretLine == lastLine)
            LineEnd();
        break;
    // With Ctrl the page keys move nothing but still run FinishMove. The minimum of 1 makes a page
    // at least one line in a very low window.
    case VK_PRIOR:
        if (!ctrl)
            LineDown(-int64_t(std::max(1, m_visibleLines)));
        break;
    case VK_NEXT:
        if (!ctrl && !LineDown(int64_t(std::max(1, m_visibleLines))) && m_caretLine == lastLine)
            LineEnd();
        break;
    case VK_HOME:
        if (ctrl)
            m_nCursorOffset = 0;
        else
            LineStart();
        break;
    case VK_END:
        if (ctrl)
            m_nCursorOffset = DocumentEnd();
        else
            LineEnd();
        break;
    default:
        return false;
    }
    FinishMove(key, ctrl, shift, trailing || m_movedToNextLine);
    return true;
}

// Common tail of the handled keys. Shift moves only m_selEnd, so the selection grows from its
// anchor; otherwise both ends collapse onto the caret.
void TextViewCore::FinishMove(WORD key, bool ctrl, bool shift, bool trailing)
{
    if (shift)
        m_selEnd = m_nCursorOffset;
    else
        m_selAnchor = m_selEnd = m_nCursorOffset;
    const bool vertical = key == VK_UP || key == VK_DOWN;
    // Saved before ComputeCaretX and put back for Up and Down, so a run of these keys keeps its
    // target column. The page keys do not count as vertical here.
    const int remembered = m_rememberedX;
    ComputeCaretX(trailing);
    if (vertical)
        m_rememberedX = remembered;
    // Bringing the caret back into view after Ctrl+Up or Ctrl+Down could undo the scroll just
    // made.
    if (!(vertical && ctrl))
        KeepCaretVisible(m_caretX, m_caretLine);
    // Cleared after each key because steps such as LineStart do not reset them, and a stale
    // m_movedToNextLine would set trailing for the next key.
    m_movedToPrevLine = m_movedToNextLine = false;
    DropLayouts();
    Redraw();
    PlaceCaret();
    Notify(TVN_SELCHANGE);
}

// Maps a point in the window to a line, a document offset and an x within the text. Points outside
// are clamped, so a drag beyond the edges still finds a position.
void TextViewCore::HitTest(int x, int y, uint64_t& line, uint64_t& offset, int& textX)
{
    int width = 0;
    int height = 0;
    GetClientSize(width, height);
    const int lineHeight = std::max(1, m_lineHeight);
    // Counts whole rows only, and at least one: a height of 100 with rows of 16 gives 96, so the
    // lowest y is 95, in row 5.
    const int textHeight = std::max(lineHeight, height / lineHeight * lineHeight);
    const int clampedX = std::clamp(x - GetMarginWidth(), 0, std::max(0, width - 1));
    const int clampedY = std::clamp(y, 0, textHeight - 1);
    const uint64_t count = LineCount();
    line = uint64_t(m_firstLine) + uint64_t(clampedY / lineHeight);
    if (line >= count)
        line = count > 0 ? count - 1 : 0;
    // Adds the columns scrolled off to the left, so textX is measured from the line's start:
    // column 3 at width 8 adds 24.
    textX = clampedX + int(m_firstColumn) * m_avgCharWidth;
    offset = 0;
    LineSpan span;
    if (!m_pTextDoc->LineFromNumber(line, span))
        return;
    uint64_t index = 0;
    bool trailing = false;
    HitLineX(line, textX, index, trailing);
    offset = std::min(span.charStart + index + (trailing ? 1 : 0), DocumentEnd());
}

// Starts a drag and sets m_mouseMode, which MouseMove reads: 1 selects text, 2 selects lines from
// the margin, 3 selects a block; MouseUp returns it to 0.
void TextViewCore::MouseDown(int x, int y, bool shift, bool alt)
{
    m_pointerX = x;
    m_pointerY = y;
    const int margin = GetMarginWidth();
    if (x < margin)
    {
        uint64_t line =
            uint64_t(m_firstLine) + uint64_t(std::max(0, y) / std::max(1, m_lineHeight));
        if (LineCount() > 0 && line >= LineCount())
            line = LineCount() - 1;
        if (m_firstColumn != 0)
        {
            m_firstColumn = 0;
            UpdateScrollBars();
        }
        LineSpan span;
        if (m_pTextDoc->LineFromNumber(line, span))
        {
            // The first line's range stays fixed for the whole margin drag, and MouseMove uses it
            // to keep that line selected in either direction.
            m_marginStart = span.charStart;
            m_marginEnd = std::min(span.charStart + span.charLength, DocumentEnd());
        }
        else
            m_marginStart = m_marginEnd = 0;
        m_selAnchor = m_nCursorOffset = m_marginStart;
        m_selEnd = m_marginEnd;
        m_selectionKind = 1;
        m_mouseMode = 2;
        ComputeCaretX(false);
    }
    else
    {
        uint64_t line = 0;
        uint64_t offset = 0;
        int textX = 0;
        HitTest(x, y, line, offset, textX);
        if (shift)
            m_selEnd = m_nCursorOffset = offset;
        else
            m_selAnchor = m_selEnd = m_nCursorOffset = offset;
        if (alt)
        {
            m_mouseMode = 3;
            // The block starts with both corners at the same point; MouseMove then moves the
            // second one.
            SetBlockSelection(line, textX, line, textX);
        }
        else
        {
            m_mouseMode = 1;
            m_selectionKind = 1;
        }
        ComputeCaretX(false);
    }
    DropLayouts();
    Redraw();
    PlaceCaret();
    Notify(TVN_SELCHANGE);
}

void TextViewCore::MouseMove(int x, int y)
{
    // Stored even with no drag under way, since AutoScrollTick replays the last position.
    m_pointerX = x;
    m_pointerY = y;
    if (m_mouseMode == 0)
        return;
    const int margin = GetMarginWidth();
    // Leaving the margin turns a line drag into a text drag, and returning to the margin does not
    // turn it back.
    if (m_mouseMode == 2 && x >= margin)
        m_mouseMode = 1;
    int width = 0;
    int height = 0;
    GetClientSize(width, height);
    const int lineHeight = std::max(1, m_lineHeight);
    const int textBottom = height / lineHeight * lineHeight;
    const bool outside = x < margin || x >= width || y < 0 || y >= textBottom;
    // Acts only when the pointer crosses the edge. AutoScrollTick calls this method too, so a
    // reset on each call would hold the tick count at zero.
    if (outside && !m_pointerOutside)
    {
        m_scrollTicks = 0;
        StartAutoScroll();
    }
    else if (!outside && m_pointerOutside)
        StopAutoScroll();
    m_pointerOutside = outside;

    uint64_t line = 0;
    uint64_t offset = 0;
    int textX = 0;
    HitTest(x, y, line, offset, textX);
    const uint64_t before = m_selEnd;
    if (m_mouseMode == 2)
    {
        LineSpan span;
        if (m_pTextDoc->LineFromNumber(line, span))
        {
            // Dragging above the first line swaps the anchor to its far end so that it stays
            // selected. If it spans 100 to 120 and the pointer reaches a line starting at 60, the
            // selection runs from 120 back to 60.
            if (offset < m_marginStart)
            {
                m_selAnchor = m_marginEnd;
                m_selEnd = span.charStart;
            }
            else
            {
                m_selAnchor = m_marginStart;
                m_selEnd = std::min(span.charStart + span.charLength, DocumentEnd());
            }
        }
    }
    else
        m_selEnd = offset;
    m_nCursorOffset = offset;
    if (m_mouseMode == 3)
        SetBlockSelection(m_blockAnchorLine, m_blockAnchorX, line, textX);
    ComputeCaretX(false);
    if (m_selEnd != before)
    {
        DropLayouts();
        Redraw();
    }
    PlaceCaret();
    if (m_selEnd != before)
        Notify(TVN_SELCHANGE);
}

// Scrolls by a step for each axis, then replays the pointer so the selection follows the text that
// moved under it. False means there was no step to make or ScrollBy refused.
bool TextViewCore::AutoScrollTick()
{
    int width = 0;
    int height = 0;
    GetClientSize(width, height);
    const int margin = GetMarginWidth();
    const int textBottom = height / std::max(1, m_lineHeight) * std::max(1, m_lineHeight);
    // The +1 makes the first pixel outside count as 1: at a width of 300, x = 300 gives 1.
    const int dx = m_pointerX < margin   ? m_pointerX - margin
                   : m_pointerX >= width ? m_pointerX - width + 1
                                         : 0;
    const int dy = m_pointerY < 0             ? m_pointerY
                   : m_pointerY >= textBottom ? m_pointerY - textBottom + 1
                                              : 0;
    const int columns = AutoScrollStep(dx, m_scrollTicks);
    const int lines = AutoScrollStep(dy, m_scrollTicks);
    // Counted before the early return, so the slow pace near the edge advances on ticks that
    // scroll nothing.
    ++m_scrollTicks;
    if ((columns == 0 && lines == 0) || !ScrollBy(columns, lines))
        return false;
    MouseMove(m_pointerX, m_pointerY);
    return true;
}

// After a margin drag the caret moves to the selection's end, because MouseDown and MouseMove left
// it elsewhere. The selection itself stays.
void TextViewCore::MouseUp()
{
    if (m_mouseMode == 2)
    {
        m_nCursorOffset = m_selEnd;
        ComputeCaretX(false);
        PlaceCaret();
    }
    if (m_pointerOutside)
        StopAutoScroll();
    m_pointerOutside = false;
    m_mouseMode = 0;
}

// Grows a selection both ways from the current caret offset; x serves only to rule out the margin.
// In "foo bar" with the caret at 5 it selects 4 to 7, and with the caret at 3, just after "foo",
// it selects 0 to 3.
void TextViewCore::DoubleClick(int x)
{
    LineSpan span;
    WString text;
    std::vector<uint8_t> classes;
    uint64_t length = 0;
    if (x < GetMarginWidth() || !ReadLine(m_caretLine, span, text, classes, length))
        return;
    uint64_t start = std::min(m_nCursorOffset - span.charStart, length);
    while (start > 0 && (classes[size_t(start - 1)] & kCharWord))
        --start;
    uint64_t end = std::min(m_nCursorOffset - span.charStart, length);
    while (end < length && (classes[size_t(end)] & kCharWord))
        ++end;
    m_selAnchor = span.charStart + start;
    m_selEnd = span.charStart + end;
    // Not on a word: the one character there, but never past the text.
    if (m_selEnd == m_selAnchor)
        m_selEnd = std::min(m_selAnchor + 1, DocumentEnd());
    m_nCursorOffset = m_selEnd;
    ComputeCaretX(true);
    DropLayouts();
    Redraw();
    PlaceCaret();
    Notify(TVN_SELCHANGE);
}
