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
#include "bench/PeerProcess.h"
#include "bench/varkel-bench/Commands.h"
#include "console/ConsoleHandler.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include "platform/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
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

// The window's rows as text, trailing empty rows cut.
std::vector<std::string> ScreenRows(ConsoleHandler& console)
{
    std::vector<std::string> rows;
    for (const WString& row : console.ReadScreenRows())
        rows.push_back(WideToUtf8(row));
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

namespace
{
bool ParseCount(const std::vector<std::string>& args, const char* flag, long& value)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == flag && i + 1 < args.size())
            value = std::strtol(args[++i].c_str(), nullptr, 10);
        else
            return false;
    }
    return value > 0;
}
} // namespace

int RunConsoleThroughput(const std::vector<std::string>& args)
{
    long lines = 12500000;
    if (!ParseCount(args, "--lines", lines))
    {
        std::fprintf(stderr, "usage: varkel-bench console-throughput [--lines N]\n");
        return 2;
    }
    // Every side runs the same shell.
    ::setenv("SHELL", "/bin/sh", 1);
    const std::string seq = "seq 1 " + std::to_string(lines);

    ConsoleHandler console(BenchFolders());
    if (!StartConsole(console, "/bin/sh"))
        return 1;
    // The mark shows only once printf ran, not while the line is typed.
    const auto start = Clock::now();
    if (!console.PasteText(Utf8ToWide(seq + "; printf '%s%s\\n' END MARK") + u"\r"))
        return 1;
    bool done = false;
    while (!done)
    {
        console.ChangeEvent().ResetEvent();
        done = ScreenHas(console, "ENDMARK");
        if (!done && !console.ChangeEvent().WaitFor(std::chrono::seconds(120)))
        {
            std::fprintf(stderr, "varkel-bench: the console did not finish\n");
            return 1;
        }
    }
    const double consoleSeconds = Seconds(Clock::now() - start);

    const double scriptSeconds = TimePeer({"script", "-q", "-c", seq, "/dev/null"});

    // tmux: an idle shell in a detached session of its own server, the
    // command typed into it, and a wait for the signal it gives at the end.
    const std::string server = "varkel-bench-" + std::to_string(::getpid());
    double tmuxSeconds = -1;
    if (TimePeer({"tmux", "-L", server, "-f", "/dev/null", "new-session", "-d", "-s", "bench", "-x",
                  "80", "-y", "25", "/bin/sh"}) >= 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto tmuxStart = Clock::now();
        if (TimePeer({"tmux", "-L", server, "send-keys", "-t", "bench",
                      seq + "; tmux -L " + server + " wait-for -S done", "Enter"}) >= 0 &&
            TimePeer({"tmux", "-L", server, "wait-for", "done"}) >= 0)
            tmuxSeconds = Seconds(Clock::now() - tmuxStart);
        TimePeer({"tmux", "-L", server, "kill-server"});
    }

    std::printf("lines %ld (about %.0f MB)\n", lines, double(lines) * 8 / 1e6);
    std::printf("console %.3f s\n", consoleSeconds);
    std::printf("script  %.3f s\n", scriptSeconds);
    std::printf("tmux    %.3f s\n", tmuxSeconds);
    if (scriptSeconds > 0)
        std::printf("console / script %.2f (goal: at most 2)\n", consoleSeconds / scriptSeconds);
    if (tmuxSeconds > 0)
        std::printf("console / tmux   %.2f (goal: below 1)\n", consoleSeconds / tmuxSeconds);
    return 0;
}

int RunConsoleEcho(const std::vector<std::string>& args)
{
    long keys = 1000;
    if (!ParseCount(args, "--keys", keys))
    {
        std::fprintf(stderr, "usage: varkel-bench console-echo [--keys N]\n");
        return 2;
    }
    ConsoleHandler console(BenchFolders());
    if (!StartConsole(console, "/bin/sh"))
        return 1;
    const auto cursor = [&console]
    {
        ConsoleInfo info;
        std::vector<CHAR_INFO> cells;
        console.ReadScreen(info, cells);
        return info.dwCursorPosition;
    };
    const auto cellAt = [&console](COORD at)
    {
        ConsoleInfo info;
        std::vector<CHAR_INFO> cells;
        console.ReadScreen(info, cells);
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        const size_t index = size_t(at.Y - info.srWindow.Top) * size_t(width) + size_t(at.X);
        return index < cells.size() ? cells[index].UnicodeChar : WChar(0);
    };
    // Waits for the cursor to stand at `x` on `row`; false after 10 s.
    const auto waitForCursor = [&](SHORT x, SHORT row, bool echoed)
    {
        const auto limit = Clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            console.ChangeEvent().ResetEvent();
            const COORD now = cursor();
            if (now.X == x && now.Y == row && (!echoed || cellAt(COORD{SHORT(x - 1), row}) == u'x'))
                return true;
            if (Clock::now() > limit)
                return false;
            console.ChangeEvent().WaitFor(std::chrono::milliseconds(100));
        }
    };
    const COORD home = cursor();
    std::vector<double> latencies;
    ConsoleWindowMessage key;
    key.message = kConsoleMsgKeyDown;
    key.wParam = 'X';
    key.wTextLength = 1;
    key.text[0] = u'x';
    ConsoleWindowMessage kill = key;
    kill.wParam = 'U';
    kill.dwControlKeyState = LEFT_CTRL_PRESSED;
    kill.text[0] = 0x15;
    for (long i = 0; i < keys; ++i)
    {
        const SHORT column = SHORT(home.X + i % 40);
        if (i > 0 && i % 40 == 0)
        {
            // The line goes, untimed, before the next run of keys.
            console.PostWindowMessage(kill);
            if (!waitForCursor(home.X, home.Y, false))
                return 1;
        }
        const auto start = Clock::now();
        console.PostWindowMessage(key);
        if (!waitForCursor(SHORT(column + 1), home.Y, true))
        {
            std::fprintf(stderr, "varkel-bench: key %ld was not echoed\n", i);
            return 1;
        }
        latencies.push_back(Seconds(Clock::now() - start) * 1000);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&latencies](double q) { return latencies[size_t(q * double(latencies.size() - 1))]; };
    std::printf("keys %zu\n", latencies.size());
    std::printf("echo p50 %.2f ms\n", at(0.5));
    std::printf("echo p99 %.2f ms (goal: below 25)\n", at(0.99));
    std::printf("echo max %.2f ms\n", latencies.back());
    return 0;
}
