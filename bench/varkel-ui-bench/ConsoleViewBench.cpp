// The console view over a real shell, offscreen:
//   open      the view created until its prompt is painted
//   seq       `seq 1 N` typed into the view until its last number is
//             painted, against the same command in a detached tmux session
//             (wait-for), in the same run
//   repaint   a full repaint of a 200 x 60 screen whose every cell differs
//             in colour from the one before it, as after a screen change
// The offscreen screen is made large enough for 200 x 60 cells: when the
// one given is smaller, the command runs itself again over a larger one.
#include "bench/PeerProcess.h"
#include "bench/varkel-ui-bench/Commands.h"

#include "console/ConsoleHandler.h"
#include "console/ui/ViewConsole.h"
#include "platform/ChildProcess.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string Screen(CViewConsole* view)
{
    std::string text;
    for (const WString& row : view->GetScreenRows())
        text += WideToUtf8(row) + "\n";
    return text;
}


// Runs this command again over an offscreen screen of 2560 x 1600.
int RunOnLargeScreen(const std::vector<std::string>& args)
{
    char folder[] = "/tmp/varkel-ui-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string config = std::string(folder) + "/screens.json";
    std::ofstream(config) << R"({"screens":[{"name":"bench","x":0,"y":0,"width":2560,)"
                          << R"("height":1600,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    ::setenv("VARKEL_CONSOLE_BENCH_LARGE", "1", 1);
    std::vector<std::string> argv = {"/proc/self/exe", "console"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess again;
    if (!again.Start(argv, ChildOptions()))
        return 1;
    const int status = again.Reap();
    ::unlink(config.c_str());
    ::rmdir(folder);
    return status;
}
} // namespace

int RunConsoleView(const std::vector<std::string>& args)
{
    long lines = 2000000;
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--lines" && i + 1 < args.size())
            lines = std::max(1L, std::atol(args[++i].c_str()));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->availableGeometry().width() < 2000 &&
        !std::getenv("VARKEL_CONSOLE_BENCH_LARGE"))
        return RunOnLargeScreen(args);

    // A plain shell with a known prompt, as in the tmux session.
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("PS1", "bench$ ", 1);
    ::unsetenv("ENV");
    // open
    const auto openStart = Clock::now();
    auto* view = new CViewConsole;
    view->resize(900, 500);
    if (!view->Create(nullptr, 1))
    {
        std::fprintf(stderr, "varkel-ui-bench: the console view was not created\n");
        return 1;
    }
    view->show();
    const bool prompt = QTest::qWaitFor(
        [&] { return Screen(view).find('$') != std::string::npos && view->GetCursor(); }, 10000);
    const double openSeconds = Seconds(Clock::now() - openStart);
    if (!prompt || !view->IsConsoleStarted())
    {
        std::fprintf(stderr, "varkel-ui-bench: no prompt:\n%s\n", Screen(view).c_str());
        return 1;
    }
    std::printf("open until the prompt is painted   %.3f s (goal: below 0.5)\n", openSeconds);

    // seq
    const std::string seq = "seq 1 " + std::to_string(lines);
    std::string last(1, '\n');
    last += std::to_string(lines);
    last += '\n';
    const auto seqStart = Clock::now();
    view->PasteText(Utf8ToWide(seq + "\r"));
    const bool done =
        QTest::qWaitFor([&] { return Screen(view).find(last) != std::string::npos; }, 600000);
    QCoreApplication::processEvents();
    const double seqSeconds = Seconds(Clock::now() - seqStart);
    if (!done)
    {
        std::fprintf(stderr, "varkel-ui-bench: %s did not end on the screen\n", seq.c_str());
        return 1;
    }
    const std::string server = "varkel-ui-bench-" + std::to_string(::getpid());
    double tmuxSeconds = -1;
    if (TimePeer({"tmux", "-L", server, "-f", "/dev/null", "new-session", "-d", "-s", "bench",
                  "-x", "80", "-y", "25", "/bin/sh"}) >= 0)
    {
        const auto tmuxStart = Clock::now();
        if (TimePeer({"tmux", "-L", server, "send-keys", "-t", "bench",
                      seq + "; tmux -L " + server + " wait-for -S done", "Enter"}) >= 0 &&
            TimePeer({"tmux", "-L", server, "wait-for", "done"}) >= 0)
            tmuxSeconds = Seconds(Clock::now() - tmuxStart);
        TimePeer({"tmux", "-L", server, "kill-server"});
    }
    std::printf("%s painted in the view        %.3f s\n", seq.c_str(), seqSeconds);
    std::printf("%s in tmux                    %.3f s\n", seq.c_str(), tmuxSeconds);
    if (tmuxSeconds > 0)
        std::printf("view / tmux                        %.2f (goal: not above 1)\n",
                    seqSeconds / tmuxSeconds);

    // repaint: 200 x 60 cells, each a colour other than its neighbour's.
    const int cw = view->GetCharWidth();
    const int ch = view->GetCharHeight();
    view->resize(200 * cw + 4 + 20, 60 * ch + 4 + 20);
    const std::string paint =
        "clear; i=0; while [ $i -lt 60 ]; do j=0; l=''; while [ $j -lt 100 ]; do "
        "l=\"$l\\033[4$((j%8));3$(((j+1)%8))mA\\033[4$(((j+3)%8));3$(((j+5)%8))mB\"; "
        "j=$((j+1)); done; printf \"$l\\033[0m\"; i=$((i+1)); done; sleep 3\r";
    view->PasteText(Utf8ToWide(paint));
    const bool painted = QTest::qWaitFor(
        [&]
        {
            const std::vector<WString> rows = view->GetScreenRows();
            return rows.size() >= 60 && rows[0].size() >= 200 &&
                   rows[58].find(u"ABAB") != WString::npos;
        },
        30000);
    if (!painted)
        std::fprintf(stderr, "varkel-ui-bench: the coloured screen was not complete\n");
    const std::vector<WString> rows = view->GetScreenRows();
    std::printf("screen                             %zu x %zu\n",
                rows.empty() ? size_t(0) : rows[0].size(), rows.size());
    constexpr int kRounds = 20;
    const auto paintStart = Clock::now();
    // As when the monitor reports a changed screen: the text picture drawn
    // from every cell, the cursor composed over it, the window updated.
    for (int i = 0; i < kRounds; ++i)
        view->SendMessage(WM_CONSOLE_CHANGED, 0, 0);
    const double paintMs = Seconds(Clock::now() - paintStart) * 1000 / kRounds;
    std::printf("full repaint                       %.2f ms (goal: below 10)\n", paintMs);
    view->DestroyWindow();
    QCoreApplication::processEvents();
    return 0;
}
