// varkel-bench extcmd [N]
//
// Plans and starts N plain-mode commands "/bin/true ${FullName}" over N
// temporary names, then runs "xargs -n1 /bin/true" over the same names;
// both times and their ratio go to standard error. Our time runs until the
// last program has ended and been reaped, as xargs waits for each of its
// own. Also times the expansion of a 10 KB template holding 1,000 macros.
#include "app/core/ExternalCommand.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/DetachedProcess.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
// Whether a thread of ours still has a child: a started program that has
// not ended, or has not been reaped yet.
bool HasChildren()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool any = false;
    while (const dirent* entry = ::readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream children(std::string("/proc/self/task/") + entry->d_name + "/children");
        std::string pid;
        if (children >> pid)
        {
            any = true;
            break;
        }
    }
    ::closedir(tasks);
    return any;
}
} // namespace

int RunExtCmd(const std::vector<std::string>& args)
{
    const int count = args.empty() ? 1000 : std::atoi(args[0].c_str());
    if (count <= 0 || count > 100000)
    {
        std::fprintf(stderr, "varkel-bench extcmd: N must be 1..100000\n");
        return 2;
    }
    char folder[] = "/tmp/varkel-extcmd-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    std::vector<std::string> names;
    std::string list;
    for (int n = 0; n < count; ++n)
    {
        names.push_back(std::string(folder) + "/name " + std::to_string(n) + ".txt");
        list += names.back();
        list += '\0';
    }
    const std::string listPath = std::string(folder) + "/list";
    if (FILE* f = std::fopen(listPath.c_str(), "wb"))
    {
        std::fwrite(list.data(), 1, list.size(), f);
        std::fclose(f);
    }

    ExternalCommand command;
    command.m_strCommand = u"/bin/true";
    command.m_strArguments = u"${FullName}";
    const LaunchEnvironment environment = LaunchEnvironment::System();
    int failed = 0;
    auto start = std::chrono::steady_clock::now();
    for (const std::string& name : names)
    {
        const ExternalLaunchPlan plan = PlanExternalLaunch(command, Utf8ToWide(name), environment);
        DetachedStart launch;
        launch.program = WideToUtf8(plan.program);
        for (const WString& arg : plan.args)
            launch.args.push_back(WideToUtf8(arg));
        launch.nullStdin = true;
        failed += StartDetached(launch) ? 0 : 1;
    }
    while (HasChildren())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double ours = MillisecondsSince(start);

    start = std::chrono::steady_clock::now();
    const std::string xargs = "xargs -0 -n1 /bin/true < '" + listPath + "'";
    const int peerStatus = std::system(xargs.c_str());
    const double peer = MillisecondsSince(start);

    WString templ;
    for (int n = 0; n < 1000; ++n)
        templ += u"${Name}...";
    while (templ.size() < 10 * 1024)
        templ += u'.';
    const MacroSources sources = MacroSources::System();
    start = std::chrono::steady_clock::now();
    const WString expanded = ExpandCommandMacros(u"/d/n", templ, sources);
    const double expansion = MillisecondsSince(start);

    std::remove(listPath.c_str());
    ::rmdir(folder);
    std::fprintf(stderr, "extcmd: %d starts %.1f ms (%d failed)\n", count, ours, failed);
    std::fprintf(stderr, "xargs -n1 /bin/true: %.1f ms (status %d)\n", peer, peerStatus);
    std::fprintf(stderr, "ratio: %.2f\n", peer > 0 ? ours / peer : 0.0);
    std::fprintf(stderr, "expansion of %zu characters: %.3f ms (%zu out)\n", templ.size(),
                 expansion, expanded.size());
    return failed == 0 ? 0 : 1;
}
