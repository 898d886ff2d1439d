// varkel-ui-bench viewernav DIR [--steps N]
//
// The viewer (offscreen) walking the files of DIR with Alt+Right: the time
// to list and sort the folder, against `ls -U DIR` in the same run, and the
// mean and largest time of a step until the next file is painted.
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/viewers/ViewerBenchHost.h"
#include "platform/Utf8.h"
#include "platform/ui/WinApp.h"
#include "viewers/ViewerFolderItems.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Times listing a folder for the viewer and then stepping through its files. RunViewerNav first
// runs TimeLs, then fills its own ViewerFolderItems, and opens that list's current path in a bench
// viewer. Each step sends the forward command and repaints the text view, until the step limit or
// the view's own list has no next file. Missing arguments return 2, and a folder that gives no
// list returns 1.
extern char** environ;

namespace
{
// Runs `ls -U DIR` with its output dropped; answers its milliseconds.
double TimeLs(const std::string& dir)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens /dev/null as descriptor 1 in the child only, so the benchmark's own output is
    // untouched.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The argument array takes writable char pointers, so the words are held in local strings that
    // outlive the spawn.
    std::string program = "ls", flag = "-U", folder = dir;
    char* argv[] = {program.data(), flag.data(), folder.data(), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    int status = 0;
    // Zero means the child started; only then is there a process to wait for, and waiting puts its
    // whole run inside the measured time.
    if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return double(clock.nsecsElapsed()) / 1e6;
}
} // namespace

int RunViewerNav(const std::vector<std::string>& args)
{
    std::string dir;
    int steps = 1000;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--steps" && i + 1 < args.size())
            steps = std::max(1, std::atoi(args[++i].c_str()));
        else
            dir = args[i];
    }
    if (dir.empty())
    {
        std::fprintf(stderr, "usage: varkel-ui-bench viewernav DIR [--steps N]\n");
        return 2;
    }
    const double ls = TimeLs(dir);
    QElapsedTimer clock;
    clock.start();
    ViewerFolderItems items;
    if (!items.Update(Utf8ToWide(dir), WString(), true))
    {
        std::fprintf(stderr, "viewernav: nothing to list in %s\n", dir.c_str());
        return 1;
    }
    // Read before the application and the viewer are created, so their start-up stays out of the
    // listing figure.
    const double listing = double(clock.nsecsElapsed()) / 1e6;

    CWinApp app(u"Varkel");
    QWidget host;
    CViewVarkelViewer* view = MakeBenchViewer(host);
    view->OpenFile(items.GetCurrentPath(), false);
    // Handles the events left from opening the first file, so they are not charged to the first
    // step.
    QApplication::processEvents();
    double total = 0, largest = 0;
    int done = 0;
    for (; done < steps; ++done)
    {
        clock.restart();
        view->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_FORWARD);
        // repaint draws at once instead of queueing a paint, which puts the drawing inside this
        // step's time.
        if (TextView* text = view->GetTextView())
            text->viewport()->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        total += ms;
        largest = std::max(largest, ms);
        // The break skips the loop's own increment, so the finished step is counted here. Starting
        // on the first of 3 files, two steps reach the last one and done ends at 2.
        if (!view->GetFolderItems().CanNext())
        {
            ++done;
            break;
        }
    }
    std::printf("entries: %zu\n", items.GetItems().size());
    std::printf("listing: %.2f ms (ls -U: %.2f ms, ratio %.2f)\n", listing, ls,
                ls > 0 ? listing / ls : 0.0);
    std::printf("step: mean %.3f ms, max %.3f ms (%d steps)\n", done ? total / done : 0.0,
                largest, done);
    view->DestroyWindow();
    // Lets events queued by the teardown run while the host and the application still exist.
    QApplication::processEvents();
    return 0;
}
