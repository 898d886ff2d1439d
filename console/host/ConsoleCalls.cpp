// The console calls the host exports to the hook library it loads (the
// program's link exports exactly these, see ConsoleCalls.list).
#include "console/protocol/ConsoleCalls.h"

#include "console/host/ConsoleHost.h"
#include "platform/Utf8.h"


extern "C" {

// As in the calls below, a missing host is answered with a plain failure value and not a crash: 0,
// an empty size, or -1 for the events.
BOOL GetConsoleScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO* info)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host && info && host->GetScreenBufferInfo(*info);
}

// Only the host and the region are checked here; the buffer goes on to the screen as given.
BOOL ReadConsoleOutputW(CHAR_INFO* buffer, COORD bufferSize, COORD bufferCoord,
                        SMALL_RECT* region)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host && region && host->ReadOutput(buffer, bufferSize, bufferCoord, *region);
}

// Success only means that there is a host. Fewer records than `count` may have been taken, so a
// caller with more to send must compare `written`.
BOOL WriteConsoleInputW(const INPUT_RECORD* records, DWORD count, DWORD* written)
{
    ConsoleHost* host = ConsoleHost::Instance();
    const DWORD taken = host && records ? host->WriteInput(records, count) : 0;
    if (written)
        *written = taken;
    return host != nullptr;
}

BOOL SetConsoleWindowInfo(BOOL absolute, const SMALL_RECT* window)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host && window && host->SetWindowInfo(absolute != 0, *window);
}

BOOL SetConsoleScreenBufferSize(COORD size)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host && host->SetBufferSize(size);
}

COORD GetLargestConsoleWindowSize()
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? host->GetLargestWindowSize() : COORD{0, 0};
}

BOOL GetConsoleCursorInfo(CONSOLE_CURSOR_INFO* info)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host && info && host->GetCursorInfo(*info);
}

DWORD GetConsoleWindow()
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? host->GetWindow() : 0;
}

// The title is worked out at the time of the call, not read back from the shared title block, so
// it can be newer than what was published.
DWORD GetConsoleTitleW(WChar* title, DWORD size)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? CopyConsoleText(host->GetTitle(), title, size) : 0;
}

// `window` must be the host's own number, which is its process id; with another number nothing is
// handled and the call fails.
BOOL PostConsoleMessage(DWORD window, UINT message, DWORD wParam, DWORD lParam)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host && host->PostMessage(window, message, wParam, lParam);
}

// Set after a round of terminal output has reached the screen, and after a wheel message.
int GetConsoleOutputEvent()
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? host->OutputEvent() : -1;
}

int GetConsoleGoAheadEvent()
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? host->GoAheadEvent() : -1;
}

// Asked of the shell's process at each call, so it follows the shell's "cd". The text is empty
// before the shell has started.
DWORD GetConsoleShellFolder(WChar* folder, DWORD size)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? CopyConsoleText(host->GetShellFolder(), folder, size) : 0;
}

// 0 also stands for a host whose terminal is not open yet or already hung up.
WChar GetConsoleLineKillChar()
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? host->GetLineKillChar() : 0;
}

DWORD GetConsoleObjectInstance(WChar* instance, DWORD size)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? CopyConsoleText(host->GetObjectInstance(), instance, size) : 0;
}

// The host keeps this folder as UTF-8, unlike its other texts, hence the conversion before the
// copy.
DWORD GetConsoleRuntimeFolder(WChar* folder, DWORD size)
{
    ConsoleHost* host = ConsoleHost::Instance();
    return host ? CopyConsoleText(Utf8ToWide(host->GetRuntimeFolder()), folder, size) : 0;
}
}
