// The records of the console-sharing blocks, byte for byte the same in the
// program, the console host and the hook library: one record per block
// (ConsoleBlocks.h names them), plus the records of the blocks and the FIFO
// that stand in for what the console process had of its own (its title,
// its clipboard, its window's message queue).
//
// Every text that crosses between the processes lies in the console's text
// arena (TextArena.h); a record holds its offset there, never 0, where the
// console process's address stood.
#pragma once

#include "console/protocol/ConsoleTypes.h"

#include <cstddef>

// Block 1: start parameters and what the hook found. Both sides read and
// write its words without the block's lock: always whole, through
// LoadShared and StoreShared.
struct ConsoleParams
{
    DWORD dwConsoleThreadId = 0;
    DWORD dwOwnerProcessId = 0;
    DWORD dwOutputDelay = 0;
    DWORD dwRefreshInterval = 0;
    DWORD dwRows = 0;
    DWORD dwColumns = 0;
    DWORD dwBufferRows = 0;
    DWORD dwBufferColumns = 0;
    DWORD dwMaxRows = 0;
    DWORD dwMaxColumns = 0;
    DWORD hwndConsole = 0;
    DWORD dwHookThreadId = 0;
};

// Block 2, 3 and 4 hold the console's own shapes.
using ConsoleInfo = CONSOLE_SCREEN_BUFFER_INFO;
using CursorInfo = CONSOLE_CURSOR_INFO;
using ConsoleBuffer = CHAR_INFO;
constexpr DWORD kConsoleBufferCells = 40000;

// Block 5: the rectangle to copy and how.
struct ConsoleCopyInfo
{
    COORD coordStart;
    COORD coordEnd;
    uint8_t bNoWrap = 0;
    uint8_t bTrimSpaces = 0;
    uint16_t wReserved = 0;
    DWORD dwNewlineKind = 0; // 1: "\n", anything else "\r\n"
};

// Block 6: the text to type.
struct ConsolePasteInfo
{
    DWORD pText = 0;
};

// Block 7.
using ConsoleMouseEvent = MOUSE_EVENT_RECORD;

// Block 8: the new window size; the hook writes back what it became.
struct NewConsoleSize
{
    DWORD dwRows = 0;
    DWORD dwColumns = 0;
    DWORD dwEdge = 0;
};

// Block 9: a move of the window inside the buffer.
struct NewScrollPos
{
    int32_t nColumnDelta = 0;
    int32_t nRowDelta = 0;
};

// Blocks 10 and 11: a folder text, published by the hook (with its length)
// or asked for by the program (length 0).
struct CurrentDirectoryText
{
    DWORD pText = 0;
};

struct CurrentDirectoryLength
{
    DWORD dwLength = 0;
};

// The console's title, as the host keeps it.
constexpr size_t kConsoleTitleChars = 1022;
struct ConsoleTitle
{
    DWORD dwLength = 0;
    WChar szTitle[kConsoleTitleChars] = {};
};

// The text of the last selection copy, until the program takes it.
struct ConsoleClipboard
{
    DWORD dwOffset = 0;
    DWORD dwLength = 0;
};

// One message posted to the console window (its FIFO). Keys carry the
// virtual key, the control-key state and the text the keyboard made;
// WM_MOUSEWHEEL carries the wheel delta in the high word of wParam and the
// cell under the pointer (column low, row high, window cells) in lParam.
constexpr size_t kConsoleMessageTextChars = 7;
struct ConsoleWindowMessage
{
    DWORD message = 0;
    DWORD wParam = 0;
    DWORD lParam = 0;
    DWORD dwControlKeyState = 0;
    WORD wTextLength = 0;
    WChar text[kConsoleMessageTextChars] = {};
};

// Whole-word access to words the other process changes at any time.
inline DWORD LoadShared(const DWORD& word)
{
    return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
}
inline void StoreShared(DWORD& word, DWORD value)
{
    __atomic_store_n(&word, value, __ATOMIC_RELEASE);
}

// The layouts both deliverables rely on.
static_assert(sizeof(COORD) == 4 && sizeof(SMALL_RECT) == 8 && sizeof(CHAR_INFO) == 4);
static_assert(sizeof(KEY_EVENT_RECORD) == 16 && sizeof(MOUSE_EVENT_RECORD) == 16);
static_assert(sizeof(INPUT_RECORD) == 20 && offsetof(INPUT_RECORD, Event) == 4);
static_assert(sizeof(ConsoleParams) == 48);
static_assert(offsetof(ConsoleParams, dwConsoleThreadId) == 0 &&
              offsetof(ConsoleParams, dwOwnerProcessId) == 4 &&
              offsetof(ConsoleParams, dwOutputDelay) == 8 &&
              offsetof(ConsoleParams, dwRefreshInterval) == 12 &&
              offsetof(ConsoleParams, dwRows) == 16 && offsetof(ConsoleParams, dwColumns) == 20 &&
              offsetof(ConsoleParams, dwBufferRows) == 24 &&
              offsetof(ConsoleParams, dwBufferColumns) == 28 &&
              offsetof(ConsoleParams, dwMaxRows) == 32 &&
              offsetof(ConsoleParams, dwMaxColumns) == 36 &&
              offsetof(ConsoleParams, hwndConsole) == 40 &&
              offsetof(ConsoleParams, dwHookThreadId) == 44);
static_assert(sizeof(ConsoleInfo) == 22);
static_assert(offsetof(ConsoleInfo, dwSize) == 0 && offsetof(ConsoleInfo, dwCursorPosition) == 4 &&
              offsetof(ConsoleInfo, wAttributes) == 8 && offsetof(ConsoleInfo, srWindow) == 10 &&
              offsetof(ConsoleInfo, dwMaximumWindowSize) == 18);
static_assert(sizeof(CursorInfo) == 8 && offsetof(CursorInfo, bVisible) == 4);
static_assert(sizeof(ConsoleBuffer) * kConsoleBufferCells == 160000);
static_assert(sizeof(ConsoleCopyInfo) == 16);
static_assert(offsetof(ConsoleCopyInfo, coordStart) == 0 &&
              offsetof(ConsoleCopyInfo, coordEnd) == 4 &&
              offsetof(ConsoleCopyInfo, bNoWrap) == 8 &&
              offsetof(ConsoleCopyInfo, bTrimSpaces) == 9 &&
              offsetof(ConsoleCopyInfo, wReserved) == 10 &&
              offsetof(ConsoleCopyInfo, dwNewlineKind) == 12);
static_assert(sizeof(ConsolePasteInfo) == 4);
static_assert(sizeof(ConsoleMouseEvent) == 16 &&
              offsetof(ConsoleMouseEvent, dwMousePosition) == 0 &&
              offsetof(ConsoleMouseEvent, dwButtonState) == 4 &&
              offsetof(ConsoleMouseEvent, dwControlKeyState) == 8 &&
              offsetof(ConsoleMouseEvent, dwEventFlags) == 12);
static_assert(sizeof(NewConsoleSize) == 12 && offsetof(NewConsoleSize, dwColumns) == 4 &&
              offsetof(NewConsoleSize, dwEdge) == 8);
static_assert(sizeof(NewScrollPos) == 8 && offsetof(NewScrollPos, nRowDelta) == 4);
static_assert(sizeof(CurrentDirectoryText) == 4 && sizeof(CurrentDirectoryLength) == 4);
static_assert(sizeof(ConsoleTitle) == 2048 && offsetof(ConsoleTitle, szTitle) == 4);
static_assert(sizeof(ConsoleClipboard) == 8 && offsetof(ConsoleClipboard, dwLength) == 4);
static_assert(sizeof(ConsoleWindowMessage) == 32 &&
              offsetof(ConsoleWindowMessage, dwControlKeyState) == 12 &&
              offsetof(ConsoleWindowMessage, wTextLength) == 16 &&
              offsetof(ConsoleWindowMessage, text) == 18);
