// varkel-ui-bench options [--rounds R] and projectsettings [--folders N]
// [--rounds R]: the application's own dialogs, offscreen. No other program
// has them, so the figures stand alone: the options dialog over the whole
// extension table and search-only, each from its constructor to its first
// paint; a drop of 100 files on the quick-launch bar to the command stored
// and 1144 sent; the project settings dialog with N folders (10,000 by
// default) to its first paint. Prints the best round of each.
#include "app/core/ProgramOptions.h"
#include "app/dialogs/ProjectSettingsDlg.h"
#include "app/dialogs/ToolsOptions.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "jobs/model/ExtensionsManager.h"
#include "mainframe/config/KestrinConfig.h"
#include "mainframe/frame/ToolBarDragDrop.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

double OptionsSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each round returns its own seconds, so it can prepare and clean up outside the timed part. The
// start value of 1e9 merely has to exceed a real time.
double OptionsBest(int rounds, const std::function<double()>& round)
{
    double best = 1e9;
    for (int r = 0; r < rounds; ++r)
        best = std::min(best, round());
    return best;
}

// Reads the number after the option at i and moves i onto it, so the caller's ++i goes on to the
// next option. Zero, negative or non-numeric text becomes 1. Without a following word it returns
// false and leaves value and i as they were.
bool ParseCount(const std::vector<std::string>& args, size_t& i, int& value)
{
    if (i + 1 >= args.size())
        return false;
    value = std::max(1, std::atoi(args[++i].c_str()));
    return true;
}

// Stands for the main window: counts the notifications the bar sends.
class CountingWindow final : public IMessageTarget
{
public:
    // The window becomes the main window on construction, so it has to exist before the bar sends
    // its notification.
    CountingWindow() : handle(RegisterWindowHandle(this)) { SetMainWindowHandle(handle); }
    ~CountingWindow()
    {
        // The main window handle is cleared first, so that it never names an unregistered window.
        SetMainWindowHandle(nullptr);
        UnregisterWindowHandle(handle);
    }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        // The message is tested first, because lParam may be read as an NMHDR pointer just for
        // WM_NOTIFY.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == 1144)
            ++notified;
        return 0;
    }
    HWND handle;
    int notified = 0;
};

// Builds a new dialog for each call, so construction is part of the time, and fills its working
// options from live before it is shown.
double OptionsFirstPaint(const CProgramOptions& live, bool searchOnly)
{
    const auto start = Clock::now();
    CToolsOptions dialog;
    dialog.SetSearchOnly(searchOnly);
    dialog.GetWorkingOptions().CopyFrom(live);
    dialog.show();
    // This delivers the pending show events; repaint() then paints at once instead of queuing, so
    // the clock stops after a finished paint.
    QApplication::processEvents();
    dialog.repaint();
    // Taken before hide() and the destructor, which are thus not counted.
    const double seconds = OptionsSeconds(start);
    dialog.hide();
    return seconds;
}
} // namespace

int RunOptions(const std::vector<std::string>& args)
{
    int rounds = 5;
    // A word other than --rounds, or --rounds without a value, ends in the usage text; ParseCount
    // steps over the value itself.
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] != "--rounds" || !ParseCount(args, i, rounds))
        {
            std::fprintf(stderr, "usage: varkel-ui-bench options [--rounds R]\n");
            return 2;
        }
    static KestrinConfig config;
    config.SetPluginFolder(u"/nonexistent/");
    CProgramOptions& live = CProgramOptions::GetInstance();
    config.Initialize(live.m_mapSearchExtFilter);

    const double full = OptionsBest(rounds, [&] { return OptionsFirstPaint(live, false); });
    const double search = OptionsBest(rounds, [&] { return OptionsFirstPaint(live, true); });

    // The paths differ, as the letter repeats after 26 and the run of x after 7, together after
    // 182. For i = 27 the result is /opt/programs/tool-b/runxxxxxxx.sh.
    std::vector<WString> paths;
    for (int i = 0; i < 100; ++i)
        paths.push_back(u"/opt/programs/tool-" + WString(1, WChar(u'a' + i % 26)) +
                        u"/run" + WString(size_t(i % 7 + 1), u'x') + u".sh");
    CountingWindow main;
    CToolBarDragDrop bar;
    bar.resize(600, 28);
    // The drop changes the live command list, so this copy is put back before each round and after
    // the last one.
    const std::vector<ExternalCommand> saved = live.m_vecExternalCommands;
    const double drop = OptionsBest(rounds,
                             [&]
                             {
                                 // Resetting comes before the clock starts: each drop then meets
                                 // the same list, and the copying is not timed.
                                 live.m_vecExternalCommands = saved;
                                 const auto start = Clock::now();
                                 bar.OnDropFiles(paths, 590, false);
                                 return OptionsSeconds(start);
                             });
    live.m_vecExternalCommands = saved;
    // Exactly one notification per drop is expected, 5 for 5 rounds; another count means the
    // timing did not cover the intended work, so no figures are printed.
    if (main.notified != rounds)
    {
        std::fprintf(stderr, "options: %d notifications for %d drops\n", main.notified, rounds);
        return 1;
    }
    std::printf("options dialog (%zu extensions), constructor to first paint: %8.4f s\n",
                ExtensionsManager::GetInstance().m_mapExtensions.size(), full);
    std::printf("options dialog search-only, constructor to first paint:  %8.4f s\n", search);
    std::printf("quick-launch drop of 100 files, stored and 1144 sent:     %8.4f ms\n",
                drop * 1000);
    return 0;
}

int RunProjectSettings(const std::vector<std::string>& args)
{
    int rounds = 5;
    int folders = 10000;
    // ParseCount runs just for the option whose name matched, so i moves at most once per pass; an
    // unknown word or a missing value leads to the usage text.
    for (size_t i = 0; i < args.size(); ++i)
        if (!((args[i] == "--rounds" && ParseCount(args, i, rounds)) ||
              (args[i] == "--folders" && ParseCount(args, i, folders))))
        {
            std::fprintf(stderr,
                         "usage: varkel-ui-bench projectsettings [--folders N] [--rounds R]\n");
            return 2;
        }
    // Built once, outside the timed part. For i = 14 the path is /srv/share/folderff/4-nnnnn. The
    // three lengths and digits repeat together after 130 entries, so a longer list holds repeated
    // paths.
    std::vector<WString> list;
    for (int i = 0; i < folders; ++i)
        list.push_back(u"/srv/share/folder" + WString(size_t(i % 13 + 1), u'f') + u"/" +
                       WString(1, WChar(u'0' + i % 10)) + u"-" + WString(size_t(i % 5 + 1), u'n'));
    const double best = OptionsBest(rounds,
                             [&]
                             {
                                 // The clock starts before the constructor, so filling in the
                                 // folders counts as well as the paint.
                                 const auto start = Clock::now();
                                 CProjectSettingsDlg dialog;
                                 dialog.SetProjectPath(u"/srv/work.prj");
                                 dialog.SetFolders(list);
                                 dialog.show();
                                 QApplication::processEvents();
                                 dialog.repaint();
                                 // Read before hiding and destroying the dialog, which stay out of
                                 // the figure.
                                 const double seconds = OptionsSeconds(start);
                                 dialog.hide();
                                 return seconds;
                             });
    std::printf("project settings dialog with %d folders, constructor to first paint: %8.4f s\n",
                folders, best);
    return 0;
}
