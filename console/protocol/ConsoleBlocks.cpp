#include "console/protocol/ConsoleBlocks.h"

#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/TextArena.h"

const ConsoleBlockLayout kConsoleBlocks[kConsoleBlockCount] = {
    {u"Termlet2_params_", sizeof(ConsoleParams), 1, true, false},
    {u"Termlet2_consoleInfo_", sizeof(ConsoleInfo), 1, true, false},
    {u"Termlet2_cursorInfo_", sizeof(CursorInfo), 1, true, false},
    {u"Termlet2_consoleBuffer_", sizeof(ConsoleBuffer), kConsoleBufferCells, true, false},
    {u"Termlet2_consoleCopyInfo_", sizeof(ConsoleCopyInfo), 1, true, true},
    {u"Termlet2_consolePasteInfo_", sizeof(ConsolePasteInfo), 1, true, true},
    {u"Termlet2_formatMouseEvent_", sizeof(ConsoleMouseEvent), 1, true, true},
    {u"Termlet2_newConsoleSize_", sizeof(NewConsoleSize), 1, true, false},
    {u"Termlet2_newScrollPos_", sizeof(NewScrollPos), 1, true, false},
    {u"Termlet2_setCurrentDirectory_", sizeof(CurrentDirectoryText), 1, true, true},
    {u"Termlet2_setCurrentDirectoryLen_", sizeof(CurrentDirectoryLength), 1, true, true},
};

const ConsoleBlockLayout kTitleBlock = {u"Termlet2_consoleTitle_", sizeof(ConsoleTitle), 1, false,
                                      false};
const ConsoleBlockLayout kClipboardBlock = {u"Termlet2_consoleClipboard_", sizeof(ConsoleClipboard),
                                          1, false, false};
const ConsoleBlockLayout kArenaBlock = {u"Termlet2_textArena_", 1, kTextArenaBytes, false, false};

WString FormatProcessId(DWORD processId)
{
    static const char16_t digits[] = u"0123456789abcdef";
    WString text;
    do
    {
        text.insert(text.begin(), digits[processId & 0xF]);
        processId >>= 4;
    } while (processId != 0);
    return text;
}

WString ConsoleObjectName(const WChar* prefix, DWORD processId)
{
    return WString(prefix) + FormatProcessId(processId);
}
