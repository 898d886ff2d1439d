/*
 * Feeds the shell's output to a libvterm terminal, shows the result as a console buffer of
 * 16-colour cells, and turns console key and mouse records into terminal input. Rows before
 * ScreenTop() come from m_scrollback, the next m_windowRows from libvterm's screen, and rows after
 * those read as blank. Output enters through Write, during which libvterm calls back with lines
 * leaving the top and with title, cursor and mouse mode changes. Keys and mouse events go through
 * libvterm's encoders, whose bytes leave by OnOutput and m_input. Nothing here takes a lock, so
 * calls on one object must be serialised by its user.
 */
#include "console/host/ConsoleScreen.h"

#include "console/protocol/ConsolePalette.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// The terminal key a virtual key stands for, or VTERM_KEY_NONE.
VTermKey KeyOf(WORD vk)
{
    switch (vk)
    {
    case VK_BACK:
        return VTERM_KEY_BACKSPACE;
    case VK_TAB:
        return VTERM_KEY_TAB;
    case VK_RETURN:
        return VTERM_KEY_ENTER;
    case VK_ESCAPE:
        return VTERM_KEY_ESCAPE;
    case VK_PRIOR:
        return VTERM_KEY_PAGEUP;
    case VK_NEXT:
        return VTERM_KEY_PAGEDOWN;
    case VK_END:
        return VTERM_KEY_END;
    case VK_HOME:
        return VTERM_KEY_HOME;
    case VK_LEFT:
        return VTERM_KEY_LEFT;
    case VK_UP:
        return VTERM_KEY_UP;
    case VK_RIGHT:
        return VTERM_KEY_RIGHT;
    case VK_DOWN:
        return VTERM_KEY_DOWN;
    case VK_INSERT:
        return VTERM_KEY_INS;
    case VK_DELETE:
        return VTERM_KEY_DEL;
    default:
        // VTERM_KEY_FUNCTION counts from 1, hence the + 1: VK_F5 gives function key 5. Anything
        // else has no terminal key and is typed by its character, if it has one.
        if (vk >= VK_F1 && vk <= VK_F12)
            return VTermKey(VTERM_KEY_FUNCTION(vk - VK_F1 + 1));
        return VTERM_KEY_NONE;
    }
}

// Left and right Alt fold into one bit, as do left and right Ctrl, because the terminal does not
// tell them apart. Other bits of the key state are dropped.
int ModifiersOf(DWORD keyState)
{
    int mod = VTERM_MOD_NONE;
    if (keyState & SHIFT_PRESSED)
        mod |= VTERM_MOD_SHIFT;
    if (keyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
        mod |= VTERM_MOD_ALT;
    if (keyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED))
        mod |= VTERM_MOD_CTRL;
    return mod;
}

// Terminal colour order (red is bit 0) to the console's (blue is bit 0).
WORD FromAnsiIndex(int index)
{
    // Bits 0 and 2 change places; green (bit 1) and intensity (bit 3) stay. Terminal red 1 becomes
    // 4, bright red 9 becomes 12, and yellow 3 becomes 6.
    return WORD((index & 0x8) | ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2));
}
int ToAnsiIndex(WORD index)
{
    return FromAnsiIndex(index & 0xF); // the swap is its own inverse
}

// Takes the palette entry with the least squared distance; on a tie the lower index stays, since
// the test is strict. Palette entries hold red in the low byte, then green, then blue.
WORD NearestConsoleColour(uint8_t red, uint8_t green, uint8_t blue)
{
    WORD best = 0;
    long bestDistance = LONG_MAX;
    for (WORD i = 0; i < 16; ++i)
    {
        const long r = long(kConsolePalette[i] & 0xFF) - red;
        const long g = long((kConsolePalette[i] >> 8) & 0xFF) - green;
        const long b = long((kConsolePalette[i] >> 16) & 0xFF) - blue;
        const long distance = r * r + g * g + b * b;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Whether the parameters of a private mode sequence ("?1;69") name `mode`.
bool HasPrivateMode(const std::string& parameters, std::string_view mode)
{
    // Whole parameters are compared, so "69" is found in "?1;69" but not in "?169". For "?1;69"
    // the first pass compares "1" (start 1, end 2) and the second "69" (start 3, end 5).
    if (parameters.empty() || parameters[0] != '?')
        return false;
    size_t start = 1;
    while (start <= parameters.size())
    {
        size_t end = parameters.find(';', start);
        if (end == std::string::npos)
            end = parameters.size();
        if (std::string_view(parameters).substr(start, end - start) == mode)
            return true;
        start = end + 1;
    }
    return false;
}

// Filled by position, so the order must stay that of VTermScreenCallbacks. Damage and cursor moves
// need no callback because readers ask the terminal for its cells and cursor each time.
const VTermScreenCallbacks kCallbacks = {
    nullptr, // damage
    nullptr, // moverect
    nullptr, // movecursor
    nullptr, // settermprop, set below
    nullptr, // bell
    nullptr, // resize
    nullptr, // sb_pushline, set below
    nullptr, // sb_popline, set below
};
} // namespace

// Impossible sizes are clamped here, where SetWindow and SetBufferSize refuse them. The order
// matters: the window is settled first, then the buffer's columns, then its rows, each limit using
// the values before it, and the buffer never ends up smaller than the window.
ConsoleScreen::ConsoleScreen(int rows, int columns, int bufferRows, int bufferColumns)
{
    m_windowColumns = std::clamp(columns, 1, kLargestColumns);
    m_windowRows = std::clamp(rows, 1, kLargestRows);
    // The columns win: when the window has too many cells, rows are given up.
    m_windowRows = std::min<int>(m_windowRows, int(kMaxWindowCells / m_windowColumns));
    // Zero or less asks for a buffer as wide as the window.
    m_bufferColumns =
        bufferColumns > 0 ? std::clamp(bufferColumns, m_windowColumns, kMaxBufferSide)
                          : m_windowColumns;
    // The terminal spans the full buffer width, so its cell limit is window rows times buffer
    // columns.
    m_bufferColumns = std::max<int>(
        m_windowColumns, std::min<int64_t>(m_bufferColumns, kMaxTerminalCells / m_windowRows));
    m_bufferRows = bufferRows > 0 ? std::clamp(bufferRows, m_windowRows, kMaxBufferSide)
                                  : m_windowRows;
    m_bufferRows = std::max<int>(m_windowRows,
                                 std::min<int64_t>(m_bufferRows, kMaxBufferCells / m_bufferColumns));

    // The terminal is as tall as the window but as wide as the buffer. Moving the window sideways
    // is then only a change of view, and lines wrap at the buffer's edge.
    m_vterm = vterm_new(m_windowRows, m_bufferColumns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &ConsoleScreen::OnOutput, this);
    m_screen = vterm_obtain_screen(m_vterm);
    // Set before the reset, so that the properties the reset reports, such as a visible cursor,
    // reach OnTermProp.
    SetCallbacks();
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
}

ConsoleScreen::~ConsoleScreen()
{
    vterm_free(m_vterm);
}

// Picks the callback table for the present sizes, so it has to run again whenever the window rows,
// the buffer rows or the emptiness of the scrollback change. Lines still stored keep the
// scrollback table in use even when the buffer has no room for more, so that a growing terminal
// can take them back. The tables are static because libvterm keeps the pointer, not a copy.
void ConsoleScreen::SetCallbacks()
{
    static const VTermScreenCallbacks withScrollback = []
    {
        VTermScreenCallbacks c = kCallbacks;
        c.settermprop = &ConsoleScreen::OnTermProp;
        c.sb_pushline = &ConsoleScreen::OnPushLine;
        c.sb_popline = &ConsoleScreen::OnPopLine;
        return c;
    }();
    // Without a scrollback the terminal would still build every line that
    // leaves the top for nobody.
    static const VTermScreenCallbacks withoutScrollback = []
    {
        VTermScreenCallbacks c = kCallbacks;
        c.settermprop = &ConsoleScreen::OnTermProp;
        return c;
    }();
    const bool scrollback = m_bufferRows > m_windowRows || !m_scrollback.empty();
    vterm_screen_set_callbacks(m_screen, scrollback ? &withScrollback : &withoutScrollback, this);
}

// Receives encoded keys and mouse reports, and also the terminal's answers to queries in the
// shell's output, so m_input can be called from within Write. With no m_input set the bytes are
// dropped.
void ConsoleScreen::OnOutput(const char* bytes, size_t size, void* user)
{
    auto* self = static_cast<ConsoleScreen*>(user);
    if (self->m_input)
        self->m_input(bytes, size);
}

int ConsoleScreen::OnTermProp(VTermProp prop, VTermValue* value, void* user)
{
    auto* self = static_cast<ConsoleScreen*>(user);
    switch (prop)
    {
    case VTERM_PROP_CURSORVISIBLE:
        self->m_cursorVisible = value->boolean != 0;
        break;
    case VTERM_PROP_MOUSE:
        self->m_mouseMode = value->number;
        break;
    case VTERM_PROP_TITLE:
        // The serial goes up for each title reported, even one with the same text, so a reader can
        // notice a title being set again by comparing numbers.
        self->m_title = value->string ? value->string : "";
        ++self->m_titleSerial;
        break;
    default:
        break;
    }
    // Nonzero accepts the change. libvterm does not store a property its user refused, so this
    // also has to be returned for properties ignored here.
    return 1;
}

// Keeps only the first code point of a cell; combining characters after it are lost. The leading
// and trailing marks of wide characters are left to the callers, which have the neighbouring cell
// at hand.
CHAR_INFO ConsoleScreen::ToCell(const VTermScreenCell& cell) const
{
    CHAR_INFO out;
    const uint32_t c = cell.chars[0];
    // Characters outside the 16-bit plane do not fit a cell.
    out.UnicodeChar = c == 0 ? u' ' : c > 0xFFFF ? WChar(0xFFFD) : WChar(c);

    // Defaults become the console's 7 on 0, the first 16 indexed colours map exactly, and the rest
    // go through RGB to the nearest palette entry. The colour is taken by value because the
    // conversion rewrites it in place.
    const auto colour = [this](VTermColor colour, WORD fallback, bool isDefault) -> WORD
    {
        if (isDefault)
            return fallback;
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16)
            return FromAnsiIndex(colour.indexed.idx);
        vterm_screen_convert_color_to_rgb(m_screen, &colour);
        return NearestConsoleColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
    };
    WORD fore = colour(cell.fg, 7, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    WORD back = colour(cell.bg, 0, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    // Bold shows as the bright form of the eight plain colours.
    if (cell.attrs.bold && fore < 8)
        fore |= FOREGROUND_INTENSITY;
    // Swapped after bold is applied, so the brightness moves with the text colour: bold reversed
    // red on black has fore 12 and back 0, which gives attributes 0xC0.
    if (cell.attrs.reverse)
        std::swap(fore, back);
    out.Attributes = WORD(fore | (back << 4));
    if (cell.attrs.underline)
        out.Attributes |= COMMON_LVB_UNDERSCORE;
    return out;
}

// libvterm calls this as a line leaves the top of its screen. Returning 0 says the line was not
// kept.
int ConsoleScreen::OnPushLine(int cols, const VTermScreenCell* cells, void* user)
{
    auto* self = static_cast<ConsoleScreen*>(user);
    if (self->m_bufferRows - self->m_windowRows <= 0)
        return 0;
    std::vector<CHAR_INFO> line(size_t(std::max(cols, 0)), CHAR_INFO{u' ', kDefaultCellAttributes});
    for (int col = 0; col < cols; ++col)
    {
        if (cells[col].chars[0] == uint32_t(-1))
            continue; // the trailing half, written with its leading one
        line[size_t(col)] = self->ToCell(cells[col]);
        // A console shows a wide character as two cells holding the same character, one marked
        // leading and one trailing. The bounds test covers a wide character in the last column,
        // which has no second cell.
        if (cells[col].width == 2 && col + 1 < cols)
        {
            line[size_t(col)].Attributes |= COMMON_LVB_LEADING_BYTE;
            line[size_t(col) + 1] = line[size_t(col)];
            line[size_t(col) + 1].Attributes = WORD(
                (line[size_t(col)].Attributes & ~COMMON_LVB_LEADING_BYTE) | COMMON_LVB_TRAILING_BYTE);
        }
    }
    self->m_scrollback.push_back(std::move(line));
    self->TrimScrollback();
    return 1;
}

// The reverse of OnPushLine: a terminal growing taller asks for the newest stored line, and 0
// tells it there is none.
int ConsoleScreen::OnPopLine(int cols, VTermScreenCell* cells, void* user)
{
    auto* self = static_cast<ConsoleScreen*>(user);
    if (self->m_scrollback.empty())
        return 0;
    const std::vector<CHAR_INFO> line = std::move(self->m_scrollback.back());
    self->m_scrollback.pop_back();
    for (int col = 0; col < cols; ++col)
    {
        VTermScreenCell& cell = cells[col];
        cell = VTermScreenCell{};
        // The line may have been stored when the terminal was narrower; columns it lacks come back
        // blank.
        const CHAR_INFO source = size_t(col) < line.size() ? line[size_t(col)]
                                                           : CHAR_INFO{u' ', kDefaultCellAttributes};
        // libvterm marks the second half of a wide character with -1, and an empty cell with 0.
        if (source.Attributes & COMMON_LVB_TRAILING_BYTE)
            cell.chars[0] = uint32_t(-1);
        else
            cell.chars[0] = source.UnicodeChar == u' ' ? 0 : source.UnicodeChar;
        cell.width = (source.Attributes & COMMON_LVB_LEADING_BYTE) ? 2 : 1;
        // Default colours come back as plain indexed ones. Bold and reverse need no flags, since
        // ToCell already worked them into these colours.
        vterm_color_indexed(&cell.fg, uint8_t(ToAnsiIndex(source.Attributes & 0xF)));
        vterm_color_indexed(&cell.bg, uint8_t(ToAnsiIndex((source.Attributes >> 4) & 0xF)));
        cell.attrs.underline = (source.Attributes & COMMON_LVB_UNDERSCORE) ? 1 : 0;
    }
    return 1;
}

// Stored lines and the terminal's rows together must fit the buffer: 300 buffer rows with a 25-row
// window leave room for 275 lines. The oldest are dropped first.
void ConsoleScreen::TrimScrollback()
{
    const size_t capacity = size_t(std::max(0, m_bufferRows - m_windowRows));
    while (m_scrollback.size() > capacity)
        m_scrollback.pop_front();
}

void ConsoleScreen::SetTerminalSize(int rows, int columns)
{
    // Set first: lines the terminal pushes or takes back while it resizes
    // count against the scrollback of the new size.
    m_windowRows = rows;
    m_bufferColumns = columns;
    // Needed before the resize too: shrinking the window of a buffer that had no spare rows
    // creates scrollback room, and the lines pushed out by the resize must find the callback in
    // place. The second call follows any change in whether lines are stored.
    SetCallbacks();
    vterm_set_size(m_vterm, rows, columns);
    SetCallbacks();
    TrimScrollback();
    // Called last, when the terminal and scrollback already have the new size.
    if (m_resize)
        m_resize(rows, columns);
}

// Returns how many leading bytes Write may leave out; 0 means none. Nothing is changed here.
size_t ConsoleScreen::ScrolledOutput(const char* bytes, size_t size) const
{
    // Lines are left out only where leaving them out changes nothing: no
    // scrollback keeps them, scrolling moves the whole screen, the cursor
    // stands on the last row, they and the screenful of lines after them
    // are plain text that changes no state and moves the cursor only down
    // (so that screenful scrolls everything before it away), and the first
    // line kept goes back to the first column (so everything after it
    // lands where it would have).
    if (!m_skipScrolledOutput || m_bufferRows != m_windowRows || m_scanState != ScanState::Ground ||
        m_marginsSet || m_leftRightMargins)
        return 0;
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &cursor);
    if (cursor.row != m_windowRows - 1)
        return 0;
    // Only the leading run of plain bytes is considered; the first escape, non-ASCII byte or other
    // control ends it.
    size_t plain = 0;
    while (plain < size)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[plain]);
        if ((c < 0x20 || c > 0x7E) && c != '\n' && c != '\r' && c != '\t' && c != '\b')
            break;
        ++plain;
    }
    // Cut after the line feed that has a screenful of plain lines after it.
    size_t feeds = 0;
    size_t cut = plain;
    while (cut > 0)
    {
        if (bytes[cut - 1] == '\n' && ++feeds == size_t(m_windowRows) + 1)
            break;
        --cut;
    }
    if (cut == 0)
        return 0;
    // The carriage return must come before the first kept line feed. Otherwise the column that
    // line ends in could depend on the text left out.
    const char* firstKept = static_cast<const char*>(std::memchr(bytes + cut, '\n', plain - cut));
    if (!firstKept || !std::memchr(bytes + cut, '\r', size_t(firstKept - (bytes + cut))))
        return 0;
    return cut;
}

// Follows escape sequences beside libvterm, just far enough for ScrolledOutput to know whether a
// sequence is open and whether margins are set. The state lives in members, so a sequence split
// between two writes is still followed.
void ConsoleScreen::Scan(const char* bytes, size_t size)
{
    // Where it is unsure what the terminal makes of a byte, the scan stays
    // inside the sequence: output is then not left out, which is safe.
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (m_scanState)
        {
        case ScanState::Ground:
            if (c == 0x1B)
                m_scanState = ScanState::Escape;
            break;
        case ScanState::Escape:
            // Controls inside an escape sequence are carried out and leave
            // it going.
            if (c == '[')
            {
                m_csi.clear();
                m_scanState = ScanState::Csi;
            }
            else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X')
                m_scanState = ScanState::String;
            else if (c >= 0x20 && c <= 0x2F)
                m_scanState = ScanState::EscapeIntermediate;
            else if (c >= 0x30 && c <= 0x7E)
            {
                if (c == 'c') // a full reset
                    m_marginsSet = m_leftRightMargins = false;
                m_scanState = ScanState::Ground;
            }
            break;
        case ScanState::EscapeIntermediate:
            if (c == 0x1B)
                m_scanState = ScanState::Escape;
            else if (c >= 0x30 && c <= 0x7E)
                m_scanState = ScanState::Ground;
            break;
        case ScanState::Csi:
            if (c >= 0x20 && c <= 0x3F)
            {
                // The limit bounds what an endless sequence can store.
                if (m_csi.size() < 64)
                    m_csi.push_back(char(c));
            }
            else if (c >= 0x40 && c <= 0x7E)
            {
                // "5;20r" sets scrolling margins and a bare "r" clears them. The test of the first
                // character keeps out private forms such as "?1r", which are not about margins.
                // Margins naming the whole screen also count as set, which merely turns skipping
                // off.
                if (c == 'r' && (m_csi.empty() || (m_csi[0] >= '0' && m_csi[0] <= ';')))
                    m_marginsSet = !m_csi.empty();
                else if (c == 'p' && m_csi == "!")
                    m_marginsSet = m_leftRightMargins = false; // a soft reset
                else if ((c == 'h' || c == 'l') && HasPrivateMode(m_csi, "69"))
                    m_leftRightMargins = c == 'h';
                m_scanState = ScanState::Ground;
            }
            else if (c == 0x1B)
                m_scanState = ScanState::Escape;
            break;
        case ScanState::String:
            if (c == 0x07)
                m_scanState = ScanState::Ground;
            else if (c == 0x1B)
                m_scanState = ScanState::StringEscape;
            break;
        case ScanState::StringEscape:
            m_scanState = c == '\\' ? ScanState::Ground : ScanState::String;
            break;
        }
    }
}

void ConsoleScreen::Write(const char* bytes, size_t size)
{
    // Taken before the output is processed, since scrolled lines move ScreenTop(). A window that
    // stood at the screen follows it; one moved back to older lines is judged by the cursor below.
    const bool live = m_windowTop == ScreenTop();
    const size_t skipped = ScrolledOutput(bytes, size);
    m_skippedOutput += skipped;
    bytes += skipped;
    size -= skipped;
    // The bytes left out hold no escape and were checked in the Ground state, so the scan loses
    // nothing by not seeing them.
    Scan(bytes, size);
    vterm_input_write(m_vterm, bytes, size);
    // Output brings the window back to the cursor, as a console does.
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &cursor);
    const int cursorRow = ScreenTop() + cursor.row;
    // With 25 rows, ScreenTop() at 100 and the window moved back to 90, rows 90 to 114 show. A
    // cursor on terminal row 5 is buffer row 105 and leaves the window there; on row 20 it is
    // buffer row 120 and brings the window to 100.
    if (live || cursorRow < m_windowTop || cursorRow >= m_windowTop + m_windowRows)
        m_windowTop = ScreenTop();
    m_windowTop = std::clamp(m_windowTop, 0, m_bufferRows - m_windowRows);
}

// Positions are in buffer rows, so the cursor's terminal row is shifted by ScreenTop(). The
// window's right and bottom are inclusive: 80 by 25 at row 100 ends at column 79, row 124. The
// attributes are the fixed default, not the shell's current colours.
CONSOLE_SCREEN_BUFFER_INFO ConsoleScreen::GetInfo() const
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    info.dwSize = COORD{SHORT(m_bufferColumns), SHORT(m_bufferRows)};
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &cursor);
    info.dwCursorPosition = COORD{SHORT(cursor.col), SHORT(ScreenTop() + cursor.row)};
    info.wAttributes = kDefaultCellAttributes;
    info.srWindow = SMALL_RECT{SHORT(m_windowLeft), SHORT(m_windowTop),
                               SHORT(m_windowLeft + m_windowColumns - 1),
                               SHORT(m_windowTop + m_windowRows - 1)};
    info.dwMaximumWindowSize = COORD{SHORT(std::min(m_bufferColumns, kLargestColumns)),
                                     SHORT(std::min(m_bufferRows, kLargestRows))};
    return info;
}

CONSOLE_CURSOR_INFO ConsoleScreen::GetCursorInfo() const
{
    // The size, a percentage of the cell, is constant; only visibility follows the shell.
    return CONSOLE_CURSOR_INFO{25, m_cursorVisible ? 1 : 0};
}

// The row is a buffer row and must not be negative, which ReadOutput ensures. The result is always
// m_bufferColumns cells, blank where nothing is stored.
void ConsoleScreen::ReadRow(int row, std::vector<CHAR_INFO>& cells) const
{
    const CHAR_INFO blank{u' ', kDefaultCellAttributes};
    cells.assign(size_t(m_bufferColumns), blank);
    const int top = ScreenTop();
    if (row < top)
    {
        const std::vector<CHAR_INFO>& line = m_scrollback[size_t(row)];
        // A stored line keeps the width it was pushed with, so it may be shorter or longer than
        // the buffer is now.
        std::copy_n(line.begin(), std::min(line.size(), cells.size()), cells.begin());
        return;
    }
    if (row >= top + m_windowRows)
        return;
    VTermScreenCell cell;
    for (int col = 0; col < m_bufferColumns; ++col)
    {
        if (!vterm_screen_get_cell(m_screen, VTermPos{row - top, col}, &cell) ||
            cell.chars[0] == uint32_t(-1))
            continue;
        cells[size_t(col)] = ToCell(cell);
        if (cell.width == 2 && col + 1 < m_bufferColumns)
        {
            cells[size_t(col)].Attributes |= COMMON_LVB_LEADING_BYTE;
            cells[size_t(col) + 1] = cells[size_t(col)];
            cells[size_t(col) + 1].Attributes =
                WORD((cells[size_t(col)].Attributes & ~COMMON_LVB_LEADING_BYTE) |
                     COMMON_LVB_TRAILING_BYTE);
            // The trailing half was just written, so its column is passed over.
            ++col;
        }
    }
}

bool ConsoleScreen::ReadOutput(CHAR_INFO* buffer, COORD bufferSize, COORD bufferCoord,
                               SMALL_RECT& region) const
{
    if (!buffer || bufferSize.X <= 0 || bufferSize.Y <= 0 || bufferCoord.X < 0 ||
        bufferCoord.Y < 0 || bufferCoord.X >= bufferSize.X || bufferCoord.Y >= bufferSize.Y)
        return false;
    // The part of the region inside the buffer and inside the destination.
    const int left = std::max<int>(region.Left, 0);
    const int top = std::max<int>(region.Top, 0);
    int right = std::min<int>(region.Right, m_bufferColumns - 1);
    int bottom = std::min<int>(region.Bottom, m_bufferRows - 1);
    // Also limited by the room after bufferCoord: with an 80-wide destination, X 10 and left 5,
    // the last column read is at most 5 + 70 - 1 = 74.
    right = std::min(right, left + (bufferSize.X - bufferCoord.X) - 1);
    bottom = std::min(bottom, top + (bufferSize.Y - bufferCoord.Y) - 1);
    // Nothing in common: the region and the destination are left untouched.
    if (right < left || bottom < top)
        return false;
    std::vector<CHAR_INFO> cells;
    for (int row = top; row <= bottom; ++row)
    {
        ReadRow(row, cells);
        CHAR_INFO* target =
            buffer + size_t(bufferCoord.Y + row - top) * size_t(bufferSize.X) + bufferCoord.X;
        std::copy(cells.begin() + left, cells.begin() + right + 1, target);
    }
    // Tells the caller which cells were really read, after clipping.
    region = SMALL_RECT{SHORT(left), SHORT(top), SHORT(right), SHORT(bottom)};
    return true;
}

// All checks come before the first change, so a refused window leaves everything as it was.
bool ConsoleScreen::SetWindow(bool absolute, const SMALL_RECT& window)
{
    int64_t left = window.Left;
    int64_t top = window.Top;
    int64_t right = window.Right;
    int64_t bottom = window.Bottom;
    // A relative window moves each edge by its own amount: {0, 1, 0, 1} scrolls down one row,
    // while {0, 0, 0, -5} takes five rows off the bottom.
    if (!absolute)
    {
        left += m_windowLeft;
        top += m_windowTop;
        right += m_windowLeft + m_windowColumns - 1;
        bottom += m_windowTop + m_windowRows - 1;
    }
    const int64_t width = right - left + 1;
    const int64_t height = bottom - top + 1;
    if (left < 0 || top < 0 || right >= m_bufferColumns || bottom >= m_bufferRows || width < 1 ||
        height < 1 || width > kLargestColumns || height > kLargestRows ||
        width * height > kMaxWindowCells || height * m_bufferColumns > kMaxTerminalCells)
        return false;
    // Only the height concerns the terminal. The width is a view onto its columns, so changing it
    // resizes nothing.
    if (height != m_windowRows)
        SetTerminalSize(int(height), m_bufferColumns);
    m_windowColumns = int(width);
    m_windowLeft = int(left);
    m_windowTop = std::clamp(int(top), 0, m_bufferRows - m_windowRows);
    return true;
}

// The buffer cannot be made smaller than the window; a caller that wants that has to shrink the
// window first.
bool ConsoleScreen::SetBufferSize(COORD size)
{
    if (size.X < m_windowColumns || size.Y < m_windowRows || size.X > kMaxBufferSide ||
        size.Y > kMaxBufferSide || int64_t(size.X) * size.Y > kMaxBufferCells ||
        int64_t(size.X) * m_windowRows > kMaxTerminalCells)
        return false;
    // Set before the terminal is resized, because SetTerminalSize uses it to choose callbacks and
    // trim the scrollback.
    m_bufferRows = size.Y;
    if (size.X != m_bufferColumns)
        SetTerminalSize(m_windowRows, size.X);
    // SetTerminalSize does not run when only the rows changed, so the scrollback is fitted here.
    // Trimming comes first, as the choice of callbacks looks at whether lines are left.
    TrimScrollback();
    SetCallbacks();
    // The window stays inside the buffer.
    m_windowLeft = std::clamp(m_windowLeft, 0, m_bufferColumns - m_windowColumns);
    m_windowTop = std::clamp(m_windowTop, 0, m_bufferRows - m_windowRows);
    return true;
}

void ConsoleScreen::TypeChar(uint32_t c, int modifiers)
{
    vterm_keyboard_unichar(m_vterm, c, VTermModifier(modifiers));
}

// Key releases send nothing. A character in the record takes precedence over its virtual key,
// which is used only when the character is 0.
void ConsoleScreen::TypeKey(const KEY_EVENT_RECORD& key)
{
    if (!key.bKeyDown)
        return;
    const int mod = ModifiersOf(key.dwControlKeyState);
    // A count of 0 still types once, and the upper limit bounds the input one record can make.
    const int repeat = std::clamp<int>(key.wRepeatCount, 1, 1024);
    for (int i = 0; i < repeat; ++i)
    {
        const WChar c = key.UnicodeChar;
        if (c == 0)
        {
            const VTermKey k = KeyOf(key.wVirtualKeyCode);
            if (k != VTERM_KEY_NONE)
                vterm_keyboard_key(m_vterm, k, VTermModifier(mod));
            continue;
        }
        // A character outside the 16-bit plane arrives as two records, so its first half waits in
        // a member for the next. Any other character after it discards it.
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            m_pendingHighSurrogate = c;
            continue;
        }
        const WChar high = m_pendingHighSurrogate;
        m_pendingHighSurrogate = 0;
        // 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A second half with no
        // first is either an escaped byte (0xDCE9 sends 0xE9) or becomes U+FFFD. Only Alt is
        // passed on, since Shift and Ctrl already had their effect on the text.
        if (c >= 0xDC00 && c <= 0xDFFF)
        {
            if (high != 0)
                TypeChar(0x10000 + ((uint32_t(high) - 0xD800) << 10) + (c - 0xDC00),
                         mod & VTERM_MOD_ALT);
            else if (c >= 0xDC80 && c <= 0xDCFF && m_input)
            {
                // A byte of a name that is not UTF-8: typed as that byte, so
                // the name reaches the shell as it is on the disk.
                const char byte = char(c - 0xDC00);
                m_input(&byte, 1);
            }
            else
                TypeChar(0xFFFD, mod & VTERM_MOD_ALT);
            continue;
        }
        // Characters that have a key are sent as that key, so that the terminal encodes them with
        // their modifiers and its current modes.
        if (c == u'\r')
            vterm_keyboard_key(m_vterm, VTERM_KEY_ENTER, VTermModifier(mod));
        else if (c == 0x08 || c == 0x7F)
            vterm_keyboard_key(m_vterm, VTERM_KEY_BACKSPACE, VTermModifier(mod));
        else if (c == u'\t')
            vterm_keyboard_key(m_vterm, VTERM_KEY_TAB, VTermModifier(mod));
        else if (c == 0x1B)
            vterm_keyboard_key(m_vterm, VTERM_KEY_ESCAPE, VTermModifier(mod));
        else if (c < 0x20)
            // Made with Ctrl already: typed as it is, with Alt alone.
            TypeChar(c, mod & VTERM_MOD_ALT);
        else
            TypeChar(c, mod);
    }
}

// A named key goes by its virtual key alone and its text is ignored; otherwise Enter with the text
// "\\r" would be typed twice.
void ConsoleScreen::PressKey(WORD virtualKey, DWORD keyState, WStringView text)
{
    const int mod = ModifiersOf(keyState);
    const VTermKey k = KeyOf(virtualKey);
    if (k != VTERM_KEY_NONE)
    {
        vterm_keyboard_key(m_vterm, k, VTermModifier(mod));
        return;
    }
    if (text.empty())
    {
        // Ctrl with a letter the keyboard made no text for.
        if ((mod & VTERM_MOD_CTRL) && virtualKey >= 'A' && virtualKey <= 'Z')
            TypeChar(uint32_t(virtualKey - 'A' + 'a'), mod);
        return;
    }
    // Passing each unit through TypeKey joins surrogate pairs and restores escaped bytes in the
    // text.
    for (WChar c : text)
    {
        KEY_EVENT_RECORD key;
        key.bKeyDown = 1;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = virtualKey;
        key.UnicodeChar = c;
        key.dwControlKeyState = keyState;
        TypeKey(key);
    }
}

void ConsoleScreen::TypeMouse(const MOUSE_EVENT_RECORD& mouse)
{
    if (m_mouseMode == 0)
        return;
    // The terminal knows only its own screen, so a buffer row is made relative to ScreenTop(). An
    // event over the scrollback or below the screen is dropped.
    const int row = mouse.dwMousePosition.Y - ScreenTop();
    const int col = mouse.dwMousePosition.X;
    if (row < 0 || row >= m_windowRows || col < 0 || col >= m_bufferColumns)
        return;
    const VTermModifier mod = VTermModifier(ModifiersOf(mouse.dwControlKeyState));
    // Moved first, because libvterm reports a button at the position it last got.
    vterm_mouse_move(m_vterm, row, col, mod);
    if (mouse.dwEventFlags & MOUSE_WHEELED)
    {
        // The high word is a signed turn: 0xFF88 is -120, towards the user, sent as button 5.
        // Wheel buttons are pressed and never released.
        const auto delta = int16_t(mouse.dwButtonState >> 16);
        if (delta != 0)
            vterm_mouse_button(m_vterm, delta > 0 ? 4 : 5, true, mod);
        return;
    }
    static const struct
    {
        DWORD bit;
        int button;
    } buttons[] = {{FROM_LEFT_1ST_BUTTON_PRESSED, 1},
                   {FROM_LEFT_2ND_BUTTON_PRESSED, 2},
                   {RIGHTMOST_BUTTON_PRESSED, 3}};
    // Only buttons that differ from the last event are reported. Going from 1 to 3 changes bit 2,
    // the rightmost button, so button 3 is pressed and button 1 sends nothing.
    for (const auto& b : buttons)
        if ((mouse.dwButtonState ^ m_mouseButtons) & b.bit)
            vterm_mouse_button(m_vterm, b.button, (mouse.dwButtonState & b.bit) != 0, mod);
    m_mouseButtons = mouse.dwButtonState & 0xFFFF;
}

// A program that asked for the mouse gets the turn as input; otherwise the window moves over the
// buffer and the shell is told nothing.
void ConsoleScreen::Wheel(int delta, int column, int row, DWORD keyState)
{
    if (delta == 0)
        return;
    if (m_mouseMode != 0)
    {
        MOUSE_EVENT_RECORD mouse;
        // The position counts from the window's corner, while TypeMouse expects buffer
        // coordinates.
        mouse.dwMousePosition = COORD{SHORT(std::clamp(m_windowLeft + column, 0, SHRT_MAX)),
                                      SHORT(std::clamp(m_windowTop + row, 0, SHRT_MAX))};
        // The turn is narrowed to 16 bits before the shift, so it fits the high word TypeMouse
        // reads it from, sign included.
        mouse.dwButtonState = DWORD(uint16_t(int16_t(std::clamp(delta, -32768, 32767)))) << 16;
        mouse.dwControlKeyState = keyState;
        mouse.dwEventFlags = MOUSE_WHEELED;
        TypeMouse(mouse);
        return;
    }
    // Three rows a notch, towards older lines when turned away.
    const int64_t rows = -int64_t(delta) * 3 / 120;
    // A turn of 120 moves 3 rows up and -240 moves 6 down. A turn of 30 divides to 0, so one row
    // is used instead and small turns still move the window. The clamp stops it at either end of
    // the buffer.
    const int64_t top = std::clamp<int64_t>(m_windowTop + (rows != 0 ? rows : (delta > 0 ? -1 : 1)),
                                            0, m_bufferRows - m_windowRows);
    m_windowTop = int(top);
}
