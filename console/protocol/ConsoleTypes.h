// The console's data shapes as the Windows console calls have them: cell
// coordinates, rectangles, cells, screen-buffer and cursor information and
// input records. The console-sharing records carry them byte for byte, so
// their sizes and field offsets are fixed (checked in ConsoleRecords.h).
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

using BOOL = int32_t;
using SHORT = int16_t;

struct COORD
{
    SHORT X = 0;
    SHORT Y = 0;
};

// Inclusive on every side: Right and Bottom are the last column and row.
struct SMALL_RECT
{
    SHORT Left = 0;
    SHORT Top = 0;
    SHORT Right = 0;
    SHORT Bottom = 0;
};

struct CHAR_INFO
{
    WChar UnicodeChar = u' ';
    WORD Attributes = 0;
};

struct CONSOLE_SCREEN_BUFFER_INFO
{
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes = 0;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};

struct CONSOLE_CURSOR_INFO
{
    DWORD dwSize = 0;
    BOOL bVisible = 0;
};

struct KEY_EVENT_RECORD
{
    BOOL bKeyDown = 0;
    WORD wRepeatCount = 0;
    WORD wVirtualKeyCode = 0;
    WORD wVirtualScanCode = 0;
    WChar UnicodeChar = 0;
    DWORD dwControlKeyState = 0;
};

struct MOUSE_EVENT_RECORD
{
    COORD dwMousePosition;
    DWORD dwButtonState = 0;
    DWORD dwControlKeyState = 0;
    DWORD dwEventFlags = 0;
};

struct INPUT_RECORD
{
    WORD EventType = 0;
    union
    {
        KEY_EVENT_RECORD KeyEvent;
        MOUSE_EVENT_RECORD MouseEvent;
    } Event{};
};

// Cell attributes: foreground colour in bits 0-3, background in 4-7, each
// an index into the console's 16 colours (blue, green, red, intensity).
constexpr WORD FOREGROUND_BLUE = 0x0001;
constexpr WORD FOREGROUND_GREEN = 0x0002;
constexpr WORD FOREGROUND_RED = 0x0004;
constexpr WORD FOREGROUND_INTENSITY = 0x0008;
constexpr WORD BACKGROUND_BLUE = 0x0010;
constexpr WORD BACKGROUND_INTENSITY = 0x0080;
// The two halves of a double-width character.
constexpr WORD COMMON_LVB_LEADING_BYTE = 0x0100;
constexpr WORD COMMON_LVB_TRAILING_BYTE = 0x0200;
constexpr WORD COMMON_LVB_REVERSE_VIDEO = 0x4000;
constexpr WORD COMMON_LVB_UNDERSCORE = 0x8000;
// Light grey on black.
constexpr WORD kDefaultCellAttributes = 0x0007;

// Input record kinds.
constexpr WORD KEY_EVENT = 0x0001;
constexpr WORD MOUSE_EVENT = 0x0002;

// Control-key state bits of key and mouse records.
constexpr DWORD RIGHT_ALT_PRESSED = 0x0001;
constexpr DWORD LEFT_ALT_PRESSED = 0x0002;
constexpr DWORD RIGHT_CTRL_PRESSED = 0x0004;
constexpr DWORD LEFT_CTRL_PRESSED = 0x0008;
constexpr DWORD SHIFT_PRESSED = 0x0010;

// Mouse buttons and event flags.
constexpr DWORD FROM_LEFT_1ST_BUTTON_PRESSED = 0x0001;
constexpr DWORD RIGHTMOST_BUTTON_PRESSED = 0x0002;
constexpr DWORD FROM_LEFT_2ND_BUTTON_PRESSED = 0x0004;
constexpr DWORD MOUSE_MOVED = 0x0001;
constexpr DWORD DOUBLE_CLICK = 0x0002;
constexpr DWORD MOUSE_WHEELED = 0x0004;

// The window edge a resize drags (0: none).
constexpr DWORD WMSZ_LEFT = 1;
constexpr DWORD WMSZ_RIGHT = 2;
constexpr DWORD WMSZ_TOP = 3;
constexpr DWORD WMSZ_TOPLEFT = 4;
constexpr DWORD WMSZ_TOPRIGHT = 5;
constexpr DWORD WMSZ_BOTTOM = 6;
constexpr DWORD WMSZ_BOTTOMLEFT = 7;
constexpr DWORD WMSZ_BOTTOMRIGHT = 8;

// Messages posted to the console window.
constexpr UINT kConsoleMsgClose = 0x0010;      // WM_CLOSE
constexpr UINT kConsoleMsgKeyDown = 0x0100;    // WM_KEYDOWN
constexpr UINT kConsoleMsgKeyUp = 0x0101;      // WM_KEYUP
constexpr UINT kConsoleMsgChar = 0x0102;       // WM_CHAR
constexpr UINT kConsoleMsgSysKeyDown = 0x0104; // WM_SYSKEYDOWN
constexpr UINT kConsoleMsgMouseWheel = 0x020A; // WM_MOUSEWHEEL
