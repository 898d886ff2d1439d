// varkel-ui-bench foldersize [DIR...] [--rounds R]: F3 on folders of one
// file panel (CViewPicturesList in a frame, offscreen) until every
// folder's size is written into the list, against du -sb over the same
// folders in the same run, both on a warm cache. Without folders it makes
// three under /dev/shm holding 100,000 files in all. Then F3 on 15
// selected files with /bin/true as the editor program, to its tenth start.
#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FilePaths.h"
#include "bench/varkel-ui-bench/BenchPanel.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GuiThread.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double DuSeconds(const std::vector<std::string>& dirs)
{
    QProcess du;
    du.setStandardOutputFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("-sb")};
    for (const std::string& dir : dirs)
        args << QString::fromStdString(dir);
    const auto start = Clock::now();
    du.start(QStringLiteral("du"), args);
    du.waitForFinished(-1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool MakeTree(const std::string& root, uint64_t files)
{
    // Three folders of sub-folders of 1,000 files each.
    for (uint64_t i = 0; i < files; ++i)
    {
        const std::string folder = root + "/" + char('A' + i % 3) + "/s" + std::to_string(i / 3000);
        if (i % 3000 < 3)
            std::filesystem::create_directories(folder);
        const std::string path = folder + "/f" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        (void)!::write(fd, "size", 1 + i % 4);
        ::close(fd);
    }
    return true;
}

// Sleeps in the event loop until the jobs are freed, as the program's own
// loop does: processEvents with a time limit never waits, and a spinning
// main thread would take a core from the job it times. The timer wakes the
// wait should the last job end without an event.
void WaitJobs()
{
    QTimer tick;
    tick.start(5);
    while (CThreadsManager::GetInstance().GetJobCount() != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

int32_t RowOfName(CDataDisplay4Shell* model, const WString& name)
{
    for (uint32_t row = 1; row < model->GetItemCount(); ++row)
        if (model->GetItemName(model->GetItemIndex(row)) == name)
            return int32_t(row);
    return -1;
}
} // namespace

int RunFolderSize(const std::vector<std::string>& args)
{
    std::vector<std::string> dirs;
    int rounds = 3;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else
            dirs.push_back(std::filesystem::absolute(args[i]).lexically_normal().string());
    }
    std::string made;
    if (dirs.empty())
    {
        made = "/dev/shm/varkel-foldersize-bench-" + std::to_string(::getpid());
        if (!MakeTree(made, 100000))
        {
            std::fprintf(stderr, "cannot make %s\n", made.c_str());
            std::filesystem::remove_all(made);
            return 1;
        }
        dirs = {made + "/A", made + "/B", made + "/C"};
    }
    for (std::string& dir : dirs)
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
    const WString parent = GetPathFolder(Utf8ToWide(dirs.front()));
    for (const std::string& dir : dirs)
        if (GetPathFolder(Utf8ToWide(dir)) != parent)
        {
            std::fprintf(stderr, "foldersize: the folders must share one parent\n");
            return 1;
        }

    RegisterBenchDiskWalk();
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
    jobs.SetWorkerMain(threadDetectFolderSize, SearcherMain);
    CVarkelDocManager manager;
    jobs.SetFolderRefresher(&manager);
    ListingMainWindow main;

    std::unique_ptr<CDocSearchResults> doc;
    CFrameWnd* frame = nullptr;
    CViewPicturesList* panel = OpenBenchPanel(main, doc, frame);
    if (!panel)
        return 1;

    panel->NavigateTo(parent);
    WaitJobs();
    CDataDisplay4Shell* model = panel->GetDisplayStructure();
    SelectedBlocks blocks;
    std::vector<uint32_t> rows;
    for (const std::string& dir : dirs)
    {
        const int32_t row = RowOfName(model, Utf8ToWide(std::filesystem::path(dir).filename().string()));
        if (row < 0)
        {
            std::fprintf(stderr, "foldersize: %s is not listed\n", dir.c_str());
            return 1;
        }
        rows.push_back(uint32_t(row));
    }
    std::sort(rows.begin(), rows.end());
    for (uint32_t row : rows)
        blocks.push_back({row, row + 1});

    // Warm the cache for both sides.
    DuSeconds(dirs);
    std::vector<double> f3Times, duTimes;
    for (int round = 0; round < rounds; ++round)
    {
        // The two take turns at going first, so neither always meets the
        // other's leftovers.
        if (round % 2)
            duTimes.push_back(DuSeconds(dirs));
        for (uint32_t row : rows)
            model->SetItemSize(model->GetItemIndex(row), 0);
        panel->GetShellList()->SetSelectedBlocks(blocks);
        const auto start = Clock::now();
        panel->OnCmdMsg(ID_TOOLS_FILES_MANAGE_VIEW, CN_COMMAND, nullptr, nullptr);
        WaitJobs();
        f3Times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        for (uint32_t row : rows)
            if (model->GetItemSize(model->GetItemIndex(row)) == 0)
                std::fprintf(stderr, "foldersize: row %u got no size\n", row);
        if (round % 2 == 0)
            duTimes.push_back(DuSeconds(dirs));
    }
    const auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    const auto median = [](std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const double bestF3 = best(f3Times), bestDu = best(duTimes);
    const double medianF3 = median(f3Times), medianDu = median(duTimes);
    std::printf("foldersize: %zu folders; F3 to the sizes %.3f s, du -sb %.3f s, F3/du %.2f "
                "(medians %.3f s, %.3f s, %.2f)\n",
                dirs.size(), bestF3, bestDu, bestF3 / bestDu, medianF3, medianDu,
                medianF3 / medianDu);

    // Fifteen files with an editor program: F3 to its tenth start.
    if (!made.empty())
    {
        const std::string few = made + "/few";
        std::filesystem::create_directories(few);
        for (int i = 0; i < 15; ++i)
            ::close(::open((few + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        CProgramOptions::GetInstance().m_strEditProgramPath = u"/bin/true";
        panel->NavigateTo(Utf8ToWide(few));
        WaitJobs();
        int starts = 0;
        Clock::time_point tenth;
        panel->Seams().launcher.startProgram =
            [&](const WString& program, const std::vector<WString>& args, const WString& folder)
        {
            const bool ok = StartDetachedProgram(program, args, folder);
            if (++starts == 10)
                tenth = Clock::now();
            return ok;
        };
        panel->GetShellList()->SetSelectedBlocks({{1, model->GetItemCount()}});
        const auto start = Clock::now();
        panel->OnCmdMsg(ID_TOOLS_FILES_MANAGE_VIEW, CN_COMMAND, nullptr, nullptr);
        std::printf("foldersize: 15 files, %d starts, F3 to the tenth start %.3f s\n", starts,
                    starts >= 10 ? std::chrono::duration<double>(tenth - start).count() : -1.0);
    }

    main.doc = nullptr;
    delete frame;
    doc->OnCloseDocument();
    WaitJobs();
    doc.reset();
    jobs.SetFolderRefresher(nullptr);
    if (!made.empty())
        std::filesystem::remove_all(made);
    return 0;
}
