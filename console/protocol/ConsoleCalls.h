// The console calls the hook library makes, exported by the console host
// that loads it (varkel-conhost): our own stand-ins of the console
// functions of the same names, over the host's terminal screen. They keep
// the shapes and rules of those functions where the hook relies on them:
// buffer coordinates, inclusive rectangles, a window that must lie inside
// the buffer and a buffer at least as large as the window. The console has
// one output and one input, so no call takes a handle.
//
// The host runs the calls under its screen lock; they may be made from any
// thread.
#pragma once

#include "console/protocol/ConsoleTypes.h"

#include <algorithm>
#include <string_view>

extern "C" {

BOOL GetConsoleScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO* info);
// Reads the buffer rectangle `region` into `buffer` (bufferSize cells a
// row, starting at bufferCoord). The part of the region outside the buffer
// is left out, and `region` says what was read; a region wholly outside
// fails.
BOOL ReadConsoleOutputW(CHAR_INFO* buffer, COORD bufferSize, COORD bufferCoord,
                        SMALL_RECT* region);
// Queues key and mouse records as the terminal input they stand for;
// `written` says how many were taken (fewer when the input queue is full).
BOOL WriteConsoleInputW(const INPUT_RECORD* records, DWORD count, DWORD* written);
// Moves or sizes the window: absolute coordinates, or deltas for each edge.
BOOL SetConsoleWindowInfo(BOOL absolute, const SMALL_RECT* window);
BOOL SetConsoleScreenBufferSize(COORD size);
COORD GetLargestConsoleWindowSize();
BOOL GetConsoleCursorInfo(CONSOLE_CURSOR_INFO* info);
// The console window's id (messages are posted to it), never 0.
DWORD GetConsoleWindow();
// The title into `title` (with a terminator, cut to fit); its full length.
DWORD GetConsoleTitleW(WChar* title, DWORD size);
// Posts a message to the console window (as PostMessageW).
BOOL PostConsoleMessage(DWORD window, UINT message, DWORD wParam, DWORD lParam);

// What the console has besides those calls, in the host's own terms.
// A descriptor that becomes readable when new output reached the screen;
// a wait that wins on it resets it.
int GetConsoleOutputEvent();
// A descriptor that becomes readable, and stays so, once the program has
// let the hook run.
int GetConsoleGoAheadEvent();
// The shell's current folder into `folder` (with a terminator, cut to
// fit); its length, or 0 when it is not known (or deleted).
DWORD GetConsoleShellFolder(WChar* folder, DWORD size);
// The character that erases the shell's pending input line, or 0.
WChar GetConsoleLineKillChar();
// The instance the console's named objects are named under
// (ConsoleBlocks.h) into `instance` (with a terminator, cut to fit); its
// length, or 0 before the program gave it.
DWORD GetConsoleObjectInstance(WChar* instance, DWORD size);
// The runtime folder the console's FIFOs are in (RuntimeFolder.h), the
// same way.
DWORD GetConsoleRuntimeFolder(WChar* folder, DWORD size);
}

// How the calls that answer a text fill their buffer: the text cut to fit,
// with a terminator; the answer is the text's whole length.
inline DWORD CopyConsoleText(std::u16string_view text, WChar* target, DWORD size)
{
    if (target && size > 0)
    {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::copy_n(text.begin(), n, target);
        target[n] = 0;
    }
    return DWORD(text.size());
}
