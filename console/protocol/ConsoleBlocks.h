// The table of the console-sharing blocks and their names.
//
// Every named object of one console is named from a prefix and the
// console's instance: the console process id in lower-case hexadecimal, "_"
// and 128 random bits in hexadecimal ("Termlet2_params_" +
// "1a2c_5f0e..."), so that nobody can make a console's names before the
// program does; a block's mutex and events append "_mutex", "_req_event"
// and "_resp_event" to the block's name. The eleven blocks come in
// protocol order, which is also the order both sides keep them in; the
// three after them, and the window's FIFO, hold what the console process
// had of its own.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct ConsoleBlockLayout
{
    const WChar* prefix;
    uint32_t recordSize;
    uint32_t count;
    bool hasRequest;
    bool hasResponse;
};

enum ConsoleBlock : size_t
{
    kBlockParams,
    kBlockConsoleInfo,
    kBlockCursorInfo,
    kBlockConsoleBuffer,
    kBlockCopyInfo,
    kBlockPasteInfo,
    kBlockMouseEvent,
    kBlockNewSize,
    kBlockScrollPos,
    kBlockDirectoryText,
    kBlockDirectoryLength,
    kConsoleBlockCount
};

extern const ConsoleBlockLayout kConsoleBlocks[kConsoleBlockCount];

// The console's title (written by the host), the last copied selection
// (hook to program) and the text arena.
extern const ConsoleBlockLayout kTitleBlock;
extern const ConsoleBlockLayout kClipboardBlock;
extern const ConsoleBlockLayout kArenaBlock;
// The FIFO of messages posted to the console window.
constexpr const WChar* kConsoleWindowPrefix = u"Termlet2_consoleWindow_";

// "%x" of the id: lower-case hexadecimal, no leading zeros, no radix mark.
WString FormatProcessId(DWORD processId);
// A new instance of the console process: FormatProcessId, "_" and the
// random part; empty when the system gave no random bits.
WString MakeConsoleInstance(DWORD processId);
// Whether the text can be an instance (hexadecimal digits and "_" only,
// not empty, not long): what a console is told is checked before it names
// anything by it.
bool IsConsoleInstance(WStringView instance);
// prefix + instance.
WString ConsoleObjectName(const WChar* prefix, const WString& instance);
// prefix + FormatProcessId: an instance of the id alone (tests).
WString ConsoleObjectName(const WChar* prefix, DWORD processId);

constexpr const WChar* kMutexSuffix = u"_mutex";
constexpr const WChar* kRequestSuffix = u"_req_event";
constexpr const WChar* kResponseSuffix = u"_resp_event";
