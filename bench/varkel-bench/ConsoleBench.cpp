// The embedded console from the command line: a hidden shell run through
// the console host and the hook, as the console view runs it.
//
//   console [--shell SHELL] --type TEXT   types TEXT and Enter at the idle
//                                         shell and prints the screen rows
//   console-throughput [--lines N]        `seq 1 N` through the console until
//                                         the shell is back, against script(1)
//                                         and a detached tmux session
//   console-echo [--keys N]               keys at an idle prompt to their echo
//                                         on the published screen: p50, p99
#include "bench/varkel-bench/Commands.h"
#include "console/ConsoleHandler.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The console beside this program's copies of the host and the hook.
ConsoleFolders BenchFolders()
{
    return ConsoleFolders{GetProgramPath(), GetProgramDir(), WString()};
}

// The window's rows as text, trailing blanks and trailing empty rows cut.
std::vector<std::string> ScreenRows(ConsoleHandler& console)
{
    ConsoleInfo info;
    std::vector<CHAR_INFO> cells;
    std::vector<std::string> rows;
    if (!console.ReadScreen(info, cells))
        return rows;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    for (size_t at = 0; width > 0 && at + size_t(width) <= cells.size(); at += size_t(width))
    {
        WString row;
        for (int i = 0; i < width; ++i)
            if (!(cells[at + size_t(i)].Attributes & COMMON_LVB_TRAILING_BYTE))
                row.push_back(cells[at + size_t(i)].UnicodeChar);
        while (!row.empty() && row.back() == u' ')
            row.pop_back();
        rows.push_back(WideToUtf8(row));
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Waits until the screen changed (when asked to), the shell is in front
// and the screen has not changed for `quietMs`; false after `limitMs`.
bool WaitForIdleShell(ConsoleHandler& console, int quietMs, int limitMs, bool needChange)
{
    const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
    bool changed = !needChange;
    while (Clock::now() < limit)
    {
        console.ChangeEvent().ResetEvent();
        const bool quiet = !console.ChangeEvent().WaitFor(std::chrono::milliseconds(quietMs));
        changed = changed || !quiet;
        if (changed && quiet && console.GetTitle() == ConsoleHandler::kStartTitle)
            return true;
    }
    return false;
}

bool ScreenHas(ConsoleHandler& console, const std::string& text)
{
    for (const std::string& row : ScreenRows(console))
        if (row.find(text) != std::string::npos)
            return true;
    return false;
}

bool StartConsole(ConsoleHandler& console, const std::string& shell)
{
    if (!console.Start(Utf8ToWide(shell), WString(), WString(), WString(), 25, 80))
    {
        std::fprintf(stderr, "varkel-bench: the console did not start\n");
        return false;
    }
    console.StartMonitorThread();
    if (!WaitForIdleShell(console, 300, 10000, true))
    {
        std::fprintf(stderr, "varkel-bench: the shell did not become idle\n");
        return false;
    }
    return true;
}
} // namespace

int RunConsole(const std::vector<std::string>& args)
{
    std::string shell;
    std::string text;
    bool haveText = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--shell" && i + 1 < args.size())
            shell = args[++i];
        else if (args[i] == "--type" && i + 1 < args.size())
        {
            text = args[++i];
            haveText = true;
        }
        else
        {
            std::fprintf(stderr, "usage: varkel-bench console [--shell SHELL] --type TEXT\n");
            return 2;
        }
    }
    if (!haveText)
    {
        std::fprintf(stderr, "usage: varkel-bench console [--shell SHELL] --type TEXT\n");
        return 2;
    }
    ConsoleHandler console(BenchFolders());
    if (!StartConsole(console, shell))
        return 1;
    if (!console.PasteText(Utf8ToWide(text) + u"\r"))
    {
        std::fprintf(stderr, "varkel-bench: the text was not typed\n");
        return 1;
    }
    WaitForIdleShell(console, 300, 60000, true);
    for (const std::string& row : ScreenRows(console))
        std::printf("%s\n", row.c_str());
    return 0;
}

int RunConsoleThroughput(const std::vector<std::string>&)
{
    return 2;
}

int RunConsoleEcho(const std::vector<std::string>&)
{
    return 2;
}
