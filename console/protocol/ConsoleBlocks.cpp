/*
 * Holds the fixed layout of the shared console blocks and builds the names they are opened under.
 * A process id becomes hexadecimal text, a random part joins it to make an instance, and a prefix
 * in front of that gives an object's name. Nothing here creates or opens a block.
 */
#include "console/protocol/ConsoleBlocks.h"

#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/TextArena.h"
#include "platform/RandomText.h"
#include "platform/Utf8.h"

// Rows are matched to ConsoleBlock by position alone, so a reordered or missing row gives a block
// another one's name and size.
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
// Counted in bytes, hence a record size of 1.
const ConsoleBlockLayout kArenaBlock = {u"Termlet2_textArena_", 1, kTextArenaBytes, false, false};

WString FormatProcessId(DWORD processId)
{
    static const char16_t digits[] = u"0123456789abcdef";
    WString text;
    // Testing after the first digit makes id 0 yield "0" rather than an empty text; 0x1a2c yields
    // c, 2, a, 1, each put in front.
    do
    {
        text.insert(text.begin(), digits[processId & 0xF]);
        processId >>= 4;
    } while (processId != 0);
    return text;
}

WString MakeConsoleInstance(DWORD processId)
{
    const std::string random = RandomHexText(16);
    // An id without its random part would be guessable, so the caller gets an empty text, which
    // IsConsoleInstance rejects.
    if (random.empty())
        return WString();
    return FormatProcessId(processId) + u"_" + Utf8ToWide(random);
}

bool IsConsoleInstance(WStringView instance)
{
    // A made instance has at most 8 + 1 + 32 = 41 characters, well within 64.
    if (instance.empty() || instance.size() > 64)
        return false;
    for (const WChar c : instance)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || c == u'_'))
            return false;
    return true;
}

WString ConsoleObjectName(const WChar* prefix, const WString& instance)
{
    return WString(prefix) + instance;
}

WString ConsoleObjectName(const WChar* prefix, DWORD processId)
{
    return ConsoleObjectName(prefix, FormatProcessId(processId));
}
