// What the console view decides without a window: the colours of a cell
// and the runs a row is drawn in, the cell under a point, the console size
// a window holds, scroll steps, the function-key labels, the mouse records,
// which keys the view keeps for itself, and how folders travel between the
// console, the view and the main window.
#pragma once

#include "console/ConsoleSettings.h"
#include "console/protocol/ConsoleRecords.h"

#include <cstdint>
#include <vector>

// Lock bits of a control-key state.
constexpr DWORD kNumLockOn = 0x0020;
constexpr DWORD kScrollLockOn = 0x0040;
constexpr DWORD kCapsLockOn = 0x0080;

struct CellColors
{
    COLORREF text = 0;
    COLORREF background = 0;
    // A table colour of 0 behind a cell lets the view's background show.
    bool transparent = false;
};

// Low 4 bits the text colour, bits 4 to 7 the background, from the
// console's table; the font colour replaces the text colour when in use.
CellColors GetCellColors(WORD attributes, const ConsoleSettingsSet& settings);

// Cells of one row drawn with one call: equal colours, the text of every
// cell but the second halves of double-width characters, which only count.
struct CellRun
{
    int column = 0;
    int cells = 0;
    WString text;
    CellColors colors;
};
std::vector<CellRun> BuildRowRuns(const CHAR_INFO* cells, int columns,
                                  const ConsoleSettingsSet& settings);

// The grid's geometry in the view.
struct ConsoleGeometry
{
    int insideBorder = 0;
    int charWidth = 1;
    int charHeight = 1;
};

// The cell under a client point: window-relative, wrapped to the previous
// row when left of the grid, clamped to the window.
COORD ClientToCell(int x, int y, const ConsoleInfo& info, DWORD bufferColumns, DWORD columns,
                   const ConsoleGeometry& geometry);

struct ConsoleSize
{
    DWORD rows = 0;
    DWORD columns = 0;
};
// The rows and columns a client area holds (scroll bars already taken
// off); never less than 1 x 1, even for a window smaller than its borders.
ConsoleSize ConsoleSizeFromPixels(int width, int height, const ConsoleGeometry& geometry);

// Scroll-bar codes.
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
// The rows (or columns) a scroll code moves by; 0 moves nothing.
int ScrollDelta(int code, int thumbPosition, int currentPosition, int page);
// A page: the page_scroll_rows setting, else the window's extent.
int ScrollPage(const ConsoleSettingsSet& settings, DWORD windowExtent);

// The label of a function key: its string resource and string-table key
// ("IDS_CONSOLE_CTRL_LABEL_BASE_F8"); each key has a key of its own so a
// translation can name each one. Modifiers as the bar passes them (bits 0-1
// Alt, 2-3 Ctrl, 4 Shift); latched flags count as held.
struct ConsoleLabelChoice
{
    uint32_t id = 0;
    WString key;
};
ConsoleLabelChoice ChooseConsoleFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                          bool latchedCtrl, bool latchedShift);

// The mouse record of a button event.
enum class ConsoleMouseAction
{
    Press,
    Release,
    DoubleClick,
    Move,
};
struct ConsoleMouseRecord
{
    DWORD buttonState = 0;
    DWORD eventFlags = 0;
};
// button: the button pressed or released (FROM_LEFT_1ST_BUTTON_PRESSED,
// RIGHTMOST_BUTTON_PRESSED, FROM_LEFT_2ND_BUTTON_PRESSED, 8, 16); held:
// every button down, of which a move reports the first.
ConsoleMouseRecord MakeConsoleMouseRecord(ConsoleMouseAction action, DWORD button, DWORD held);

// What becomes of a key pressed in the view.
enum class ConsoleKeyAction
{
    Forward, // to the console
    Drop,    // nowhere
    Scroll,  // scrolls the console's window (the deltas)
    Paste,   // the clipboard is typed
    Copy,    // the selection is copied
};
struct ConsoleKeyDecision
{
    ConsoleKeyAction action = ConsoleKeyAction::Forward;
    int columnDelta = 0;
    int rowDelta = 0;
};
struct ConsoleKeyState
{
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool scrollLock = false;
};
// shellInFront: the shell itself, not a program it started, owns the
// console (only then are the clipboard keys the view's).
ConsoleKeyDecision FilterConsoleKey(WORD vk, const ConsoleKeyState& keys,
                                    const ConsoleSettingsSet& settings, bool shellInFront,
                                    DWORD rows, DWORD columns);

// Shell words.
// The text as one single-quoted word ("'" as '\'').
WString QuoteShellWord(const WString& text);
// Whether a path can be typed at all: no control characters, no bytes
// that are not UTF-8 (they would reach the shell as other characters).
bool IsTypeablePath(const WString& path);
// The typed line that makes a shell enter a local folder:
// cd -- '<folder>/' ; empty for folders that cannot be typed or that the
// shell cannot enter (network and FTP addresses, paths inside archives).
WString BuildChangeDirectoryLine(const WString& folder);
// Dropped paths as quoted words separated by one blank, in pieces of at
// most maxChars (a word is never split); paths that cannot be typed are
// left out.
std::vector<WString> BuildDroppedPathsText(const std::vector<WString>& paths, size_t maxChars);

// A Far file manager title, "{folder} - Far" in any case: the folder.
bool ParseFarTitle(const WString& title, WString& folder);
