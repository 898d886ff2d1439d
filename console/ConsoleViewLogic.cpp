/*
 * Turns console data and user input into plain values the view can act on, keeping no state
 * between calls. For drawing, cell attributes become colours and neighbouring cells of equal
 * colours become runs. For input, pixels become cells or a console size, and buttons and keys
 * become records and decisions, with the settings supplying the scroll page and the Scroll Lock
 * rule. For folders, paths are checked for characters that can't be typed before they are quoted
 * into shell text, and a title can be parsed back into a folder.
 */
#include "console/ConsoleViewLogic.h"

#include "platform/Utf8.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <string>

// Attributes 0x1E take text colour 14 and background colour 1. Transparency is decided by the
// colour's value, not its index, so any table entry holding 0 lets the view's background through.
CellColors GetCellColors(WORD attributes, const ConsoleSettingsSet& settings)
{
    const COLORREF* table = settings.consoleSettings.consoleColors;
    const FontSettings& font = settings.appearanceSettings.fontSettings;
    CellColors colors;
    colors.text = font.bUseColor ? font.crFontColor : table[attributes & 0x0F];
    colors.background = table[(attributes >> 4) & 0x0F];
    colors.transparent = colors.background == 0;
    return colors;
}

namespace
{
bool SameColors(const CellColors& a, const CellColors& b)
{
    return a.transparent == b.transparent && a.text == b.text &&
           (a.transparent || a.background == b.background);
}
} // namespace

std::vector<CellRun> BuildRowRuns(const CHAR_INFO* cells, int columns,
                                  const ConsoleSettingsSet& settings)
{
    std::vector<CellRun> runs;
    for (int column = 0; column < columns; ++column)
    {
        const CHAR_INFO& cell = cells[column];
        const CellColors colors = GetCellColors(cell.Attributes, settings);
        // A run grows only while the colours stay equal, so each change starts a new one at the
        // current column. A row of no columns gives no runs.
        if (runs.empty() || !SameColors(runs.back().colors, colors))
        {
            CellRun run;
            run.column = column;
            run.colors = colors;
            runs.push_back(std::move(run));
        }
        CellRun& run = runs.back();
        ++run.cells;
        // One double-width character adds two to the cell count but one character to the text, so
        // the text length can't stand for the run's width. A null character becomes a blank, or
        // the text after it would move left.
        if (!(cell.Attributes & COMMON_LVB_TRAILING_BYTE))
            run.text.push_back(cell.UnicodeChar ? cell.UnicodeChar : u' ');
    }
    return runs;
}

// Division truncates towards zero, so a point less than one cell left of the grid still lands in
// the window's first column. Cell sizes below 1 are raised to 1 to avoid dividing by zero.
COORD ClientToCell(int x, int y, const ConsoleInfo& info, DWORD bufferColumns, DWORD columns,
                   const ConsoleGeometry& geometry)
{
    const int width = std::max(1, geometry.charWidth);
    const int height = std::max(1, geometry.charHeight);
    int column = info.srWindow.Left + (x - geometry.insideBorder) / width;
    int row = info.srWindow.Top + (y - geometry.insideBorder) / height;
    // With 80 columns, column -1 of row 3 becomes column 79 of row 2. This must come before the
    // clamps, which bring a wide buffer's last column back inside the window and row -1 back to 0.
    if (column < 0)
    {
        const DWORD lastColumns = bufferColumns != 0 ? bufferColumns : columns;
        column = int(lastColumns) - 1;
        --row;
    }
    column = std::min<int>(column, info.srWindow.Right);
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // doesn't allow.
    row = std::clamp<int>(row, 0, std::max<int>(0, info.srWindow.Bottom));
    return COORD{SHORT(std::max(0, column)), SHORT(row)};
}

ConsoleSize ConsoleSizeFromPixels(int width, int height, const ConsoleGeometry& geometry)
{
    const int charWidth = std::max(1, geometry.charWidth);
    const int charHeight = std::max(1, geometry.charHeight);
    // The border is taken off both sides and a partial cell is dropped: 805 pixels with a border
    // of 2 and 10-pixel characters leave 801, so 80 columns.
    const int columns = (width - 2 * geometry.insideBorder) / charWidth;
    const int rows = (height - 2 * geometry.insideBorder) / charHeight;
    // The limit is applied while the values are still signed, as a negative count converted to
    // DWORD would become huge.
    return {DWORD(std::max(1, rows)), DWORD(std::max(1, columns))};
}

int ScrollDelta(int code, int thumbPosition, int currentPosition, int page)
{
    switch (code)
    {
    case SB_LINEUP:
        return -1;
    case SB_LINEDOWN:
        return 1;
    case SB_PAGEUP:
        return -page;
    case SB_PAGEDOWN:
        return page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return thumbPosition - currentPosition;
    default:
        return 0;
    }
}

int ScrollPage(const ConsoleSettingsSet& settings, DWORD windowExtent)
{
    const DWORD rows = settings.behaviorSettings.scrollSettings.dwPageScrollRows;
    return int(rows != 0 ? rows : windowExtent);
}

namespace
{
struct LabelRow
{
    uint32_t base;
    const char* key;
};

// Combinations are tested from most to fewest keys, since Alt+Ctrl would also match when Shift is
// held. The bases lie 12 apart, leaving room for one row of twelve labels each.
LabelRow GetLabelRow(bool alt, bool ctrl, bool shift)
{
    if (alt && shift && ctrl)
        return {897, "IDS_CONSOLE_ALT_SHIFT_CTRL_LABEL_BASE"};
    if (alt && ctrl)
        return {873, "IDS_CONSOLE_ALT_CTRL_LABEL_BASE"};
    if (alt && shift)
        return {861, "IDS_CONSOLE_ALT_SHIFT_LABEL_BASE"};
    if (shift && ctrl)
        return {885, "IDS_CONSOLE_SHIFT_CTRL_LABEL_BASE"};
    if (ctrl)
        return {849, "IDS_CONSOLE_CTRL_LABEL_BASE"};
    if (shift)
        return {837, "IDS_CONSOLE_SHIFT_LABEL_BASE"};
    if (alt)
        return {825, "IDS_CONSOLE_ALT_LABEL_BASE"};
    return {813, "IDS_CONSOLE_LABEL_BASE"};
}
} // namespace

// Item 7 with modifiers 0x4 is Ctrl+F8: id 849 + 7 = 856 and a key ending in _F8. An item outside
// 0 to 11 gives id 0 and an empty key.
ConsoleLabelChoice ChooseConsoleFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                          bool latchedCtrl, bool latchedShift)
{
    if (item < 0 || item > 11)
        return {};
    const bool alt = (modifiers & 0x3) != 0 || latchedAlt;
    const bool ctrl = (modifiers & 0xC) != 0 || latchedCtrl;
    const bool shift = (modifiers & 0x10) != 0 || latchedShift;
    const LabelRow row = GetLabelRow(alt, ctrl, shift);
    return {row.base + uint32_t(item),
            Utf8ToWide(std::string(row.key) + "_F" + std::to_string(item + 1))};
}

ConsoleMouseRecord MakeConsoleMouseRecord(ConsoleMouseAction action, DWORD button, DWORD held)
{
    switch (action)
    {
    case ConsoleMouseAction::Press:
        return {button, 0};
    case ConsoleMouseAction::DoubleClick:
        return {button, DOUBLE_CLICK};
    case ConsoleMouseAction::Release:
        return {0, 0};
    // With buttons 0x6 held, the expression leaves 0x2. With none held it gives 0, a plain move.
    case ConsoleMouseAction::Move:
        // Left before right before middle before the X buttons: the lowest
        // bit held.
        return {held & (~held + 1), MOUSE_MOVED};
    }
    return {};
}

ConsoleKeyDecision FilterConsoleKey(WORD vk, const ConsoleKeyState& keys,
                                    const ConsoleSettingsSet& settings, bool shellInFront,
                                    DWORD rows, DWORD columns)
{
    using Action = ConsoleKeyAction;
    // Alt+Enter would switch a console to full screen, and Alt+Space open
    // its window menu: neither has a meaning here.
    if (keys.alt && (vk == VK_RETURN || vk == VK_SPACE))
        return {Action::Drop};
    // Scrolling is decided before the clipboard keys and whatever program is in front. Shift and
    // Ctrl aren't looked at here, and keys other than these six go on to the tests below.
    if (settings.hotKeys.bUseScrollLock && keys.scrollLock)
    {
        const int page = ScrollPage(settings, rows);
        switch (vk)
        {
        case VK_PRIOR:
            return {Action::Scroll, 0, -page};
        case VK_NEXT:
            return {Action::Scroll, 0, page};
        case VK_UP:
            return {Action::Scroll, 0, -1};
        case VK_DOWN:
            return {Action::Scroll, 0, 1};
        case VK_LEFT:
            return {Action::Scroll, -1, 0};
        case VK_RIGHT:
            return {Action::Scroll, 1, 0};
        default:
            break;
        }
    }
    (void)columns;
    if (!(keys.shift || keys.ctrl) || !shellInFront)
        return {Action::Forward};
    // The order settles overlaps: Ctrl+Shift+Insert matches this test first and pastes, though it
    // would also match the copy test.
    if ((keys.shift && vk == VK_INSERT) || (keys.ctrl && vk == 'V'))
        return {Action::Paste};
    if ((keys.ctrl && vk == VK_INSERT) || (keys.ctrl && vk == 'C'))
        return {Action::Copy};
    if ((keys.shift && vk == VK_DELETE) || (keys.ctrl && vk == 'X'))
        return {Action::Drop};
    return {Action::Forward};
}

WString QuoteShellWord(const WString& text)
{
    WString quoted = u"'";
    for (WChar c : text)
    {
        // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote
        // added and the word reopened: it's becomes 'it'\''s'.
        if (c == u'\'')
            quoted += u"'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back(u'\'');
    return quoted;
}

// Control characters are refused because quoting doesn't help once text is typed: a line break
// would act as Enter. An empty path is refused too.
bool IsTypeablePath(const WString& path)
{
    for (size_t i = 0; i < path.size(); ++i)
    {
        const WChar c = path[i];
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            return false;
        // A lone surrogate stands for a byte that is no UTF-8.
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= path.size() || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF)
                return false;
            // Steps over the low half of a valid pair, which the next turn would otherwise reject
            // as a lone surrogate.
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
    }
    return !path.empty();
}

// /home/me gives cd -- '/home/me/', and the root keeps its single slash. No line break is added,
// so the line isn't entered by itself.
WString BuildChangeDirectoryLine(const WString& folder)
{
    if (folder.empty() || folder.front() != u'/' || !IsTypeablePath(folder))
        return WString();
    WString withSlash = folder;
    if (withSlash.back() != u'/')
        withSlash.push_back(u'/');
    return u"cd -- " + QuoteShellWord(withSlash);
}

std::vector<WString> BuildDroppedPathsText(const std::vector<WString>& paths, size_t maxChars)
{
    std::vector<WString> pieces;
    WString piece;
    for (const WString& path : paths)
    {
        if (!IsTypeablePath(path))
            continue;
        const WString word = QuoteShellWord(path);
        if (!piece.empty() && piece.size() + 1 + word.size() > maxChars)
        {
            // The blank between the words goes with the piece before.
            piece.push_back(u' ');
            pieces.push_back(std::move(piece));
            // A moved-from string has no guaranteed content, so it is emptied before the next word
            // is added.
            piece.clear();
        }
        if (!piece.empty())
            piece.push_back(u' ');
        piece += word;
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

bool ParseFarTitle(const WString& title, WString& folder)
{
    static const WString kEnd = u"} - far";
    // The shortest match has 8 characters, an opening brace and the 7 of the ending, and yields an
    // empty folder. The length test also keeps the subtraction below from wrapping around.
    if (title.size() < 1 + kEnd.size() || title.front() != u'{')
        return false;
    const WString tail = title.substr(title.size() - kEnd.size());
    for (size_t i = 0; i < tail.size(); ++i)
    {
        // Only A to Z are lowered, so kEnd has to stay in lower case to match.
        const WChar c = tail[i] >= u'A' && tail[i] <= u'Z' ? WChar(tail[i] + 32) : tail[i];
        if (c != kEnd[i])
            return false;
    }
    // For {/tmp} - Far, 12 - 1 - 7 leaves the 4 characters /tmp. The folder is left untouched when
    // the title doesn't match.
    folder = title.substr(1, title.size() - 1 - kEnd.size());
    return true;
}
