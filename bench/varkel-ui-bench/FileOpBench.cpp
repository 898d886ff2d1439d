// varkel-ui-bench fileop DIR [--files F] [--kb K] [--rounds R]
//
// What the copy's progress window costs: the same copy job of F files of
// K KiB (made under DIR/src when missing) runs with the program's windows
// installed (the progress window shown and ticking, the GUI thread serving
// its events while the job runs) and headless (counters only, as
// `varkel-bench fileop copy` runs it), against `cp -a` of the same folder.
// The three take turns in each round; the medians and the ratios go to
// standard output.
#include "bench/varkel-ui-bench/Commands.h"
#include "filemanager/operations/CopyJob.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/ui/FileOperationWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/SpiderProcessorFactory.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

double FileOpSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double FileOpMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// One copy job of the folder into `to`; with windows, the GUI thread
// serves the window's events until the job ends, as the program's does.
double CopyJob(CThreadsManager& jobs, const fs::path& from, const fs::path& to, bool windows)
{
    CopyJobRequest request;
    request.destination = Utf8ToWide(to.string());
    request.plainPaths = {Utf8ToWide(from.string())};
    request.sourceKind = 2;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t id = StartCopyPaths(jobs, request);
    ThreadInfo* job = jobs.FindJob(id);
    if (!job)
        return -1;
    if (windows)
        while (!job->WaitFinished(std::chrono::milliseconds(5)))
            QApplication::processEvents();
    else
        job->WaitFinished(std::chrono::hours(24));
    const double seconds = FileOpSeconds(start);
    const bool ok = job->m_bSuccess;
    jobs.FreeFinishedThreads();
    if (windows)
        QApplication::processEvents(); // the window is deleted on this thread
    return ok ? seconds : -1;
}

double CpA(const fs::path& from, const fs::path& to)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::execlp("cp", "cp", "-a", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? FileOpSeconds(start) : -1;
}
} // namespace

int RunFileOp(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        std::fprintf(stderr,
                     "usage: varkel-ui-bench fileop DIR [--files F] [--kb K] [--rounds R]\n");
        return 2;
    }
    const fs::path dir = fs::absolute(args[0]);
    size_t files = 10000, kb = 4, rounds = 3;
    for (size_t i = 1; i + 1 < args.size(); i += 2)
    {
        const size_t value = std::stoul(args[i + 1]);
        if (args[i] == "--files")
            files = value;
        else if (args[i] == "--kb")
            kb = value;
        else if (args[i] == "--rounds")
            rounds = std::max<size_t>(1, value);
    }
    const fs::path src = dir / "src";
    if (!fs::exists(src))
    {
        fs::create_directories(src);
        const std::string block(kb * 1024, 'x');
        for (size_t i = 0; i < files; ++i)
        {
            std::string name = std::to_string(i);
            name += ".bin";
            std::ofstream(src / name, std::ios::binary) << block;
        }
    }

    static ResourceEnumFolderFactory folders;
    static ResourceEnumFileFactory filesFactory;
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &filesFactory);
    GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
    CThreadsManager jobs;
    jobs.SetWorkerMain(threadCopy, SearcherMain);
    jobs.SetSettingsSource(
        []
        {
            JobStartSettings settings;
            settings.bShowTotalProgress = true;
            return settings;
        });

    std::vector<double> windowed, headless, cp;
    for (size_t round = 0; round < rounds; ++round)
    {
        // A different one goes first in each round.
        for (size_t turn = 0; turn < 3; ++turn)
        {
            const size_t which = (turn + round) % 3;
            const fs::path to = dir / ("to" + std::to_string(which));
            fs::remove_all(to);
            double seconds = -1;
            if (which == 2)
                seconds = CpA(src, to);
            else
            {
                SetFileOperationSeams(FileOperationSeams());
                if (which == 0)
                    InstallFileOperationWindows();
                seconds = CopyJob(jobs, src, to, which == 0);
                SetFileOperationSeams(FileOperationSeams());
            }
            if (seconds < 0)
            {
                std::fprintf(stderr, "round %zu: %s failed\n", round,
                             which == 2 ? "cp -a" : "the copy job");
                return 1;
            }
            (which == 0 ? windowed : which == 1 ? headless : cp).push_back(seconds);
            fs::remove_all(to);
        }
    }
    const double w = FileOpMedian(windowed), h = FileOpMedian(headless), c = FileOpMedian(cp);
    std::printf("fileop: %zu files of %zu KiB, %zu rounds (medians)\n", files, kb, rounds);
    std::printf("  with progress window %.3f s\n", w);
    std::printf("  headless job         %.3f s\n", h);
    std::printf("  cp -a                %.3f s\n", c);
    std::printf("  window / headless %.2f   window / cp -a %.2f   headless / cp -a %.2f\n",
                h > 0 ? w / h : 0.0, c > 0 ? w / c : 0.0, c > 0 ? h / c : 0.0);
    return 0;
}
