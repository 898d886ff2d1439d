// varkel-ui-bench panel [--files N] [--dir D] [--rounds R]: a file panel
// (CViewPicturesList in a frame, offscreen) goes to a folder of N empty
// files (made under /dev/shm unless --dir names one): the time from
// NavigateTo to the first paint of the listing, the time until the whole
// listing is bound to the list, and the peak memory per listed file,
// against find(1) printing size, time and path of the same entries.
#include "app/ui/VarkelDocManager.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/BenchPanel.h"
#include "bench/varkel-ui-bench/ListingMainWindow.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GuiThread.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Notes when the list's viewport paints.
class PaintWatch : public QObject
{
public:
    // Records one paint per arming and then disarms itself, so later paints cannot overwrite the
    // time. The filter sees the event before the viewport does, so the time is that of the paint's
    // start. Returning false lets the viewport go on to paint.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && armed)
        {
            painted = Clock::now();
            seen = true;
            armed = false;
        }
        return false;
    }
    bool armed = false;
    bool seen = false;
    Clock::time_point painted;
};

// The time includes starting the process. Output goes to the null device, so no terminal or pipe
// slows find down, and -1 waits without a time limit.
double FindSeconds(const std::string& dir)
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    // The doubled backslash hands find the two characters \n, which its -printf turns into a line
    // end.
    find.start(QStringLiteral("find"),
               {QString::fromStdString(dir), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")});
    find.waitForFinished(-1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident memory of the process so far (VmHWM), in bytes.
uint64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    // Reads the first word of a line and skips the rest unless it is the wanted key. The value is
    // in kB, so 2048 gives 2097152 bytes; 0 means that the key was not found.
    while (status >> key)
    {
        if (key == "VmHWM:")
        {
            uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Lowers the peak mark to the current size, so the next reading is this
// run's own peak.
void PanelResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    // The stream is flushed when it goes out of scope, so the reset has been written by the time
    // the function returns.
    clear << "5";
}

// Existing files are kept and opened as they are. At the first failure it returns false and leaves
// what it made so far for the caller to remove.
bool MakeFiles(const std::string& dir, uint64_t count)
{
    std::filesystem::create_directories(dir);
    for (uint64_t i = 0; i < count; ++i)
    {
        const std::string path = dir + "/f" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}
} // namespace

int RunPanel(const std::vector<std::string>& args)
{
    uint64_t files = 100000;
    std::string dir;
    int rounds = 3;
    // Arguments are taken in pairs, so an unknown option is skipped together with its value.
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--files")
            files = std::strtoull(args[i + 1].c_str(), nullptr, 10);
        else if (args[i] == "--dir")
            dir = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));
    }
    bool made = false;
    if (dir.empty())
    {
        // The process id keeps two simultaneous runs apart. The made flag marks the folder as this
        // run's own, so a folder given by --dir is not deleted at the end.
        dir = "/dev/shm/varkel-panel-bench-" + std::to_string(::getpid());
        made = true;
        if (!MakeFiles(dir, files))
        {
            std::fprintf(stderr, "cannot make %s\n", dir.c_str());
            std::filesystem::remove_all(dir);
            return 1;
        }
    }

    // The walk, the worker function, the refresher and the main window are in place before the
    // panel opens, since its listing depends on them.
    RegisterBenchDiskWalk();
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
    CVarkelDocManager manager;
    jobs.SetFolderRefresher(&manager);
    ListingMainWindow main;

    std::unique_ptr<CDocSearchResults> doc;
    CFrameWnd* frame = nullptr;
    CViewPicturesList* panel = OpenBenchPanel(main, doc, frame);
    if (!panel)
        return 1;
    PaintWatch watch;
    panel->GetShellList()->GetView()->viewport()->installEventFilter(&watch);

    double bestPaint = 1e9, bestBound = 1e9, bestFind = 1e9;
    uint64_t peak = 0;
    uint32_t rows = 0;
    const WString wide = Utf8ToWide(dir);
    for (int round = 0; round < rounds; ++round)
    {
        // Start from another folder so every round lists anew.
        panel->NavigateTo(u"/");
        // Waits until no job is left and the result of "/" is there, so that the previous listing
        // does not run into the timed one.
        while (jobs.GetJobCount() != 0 || !panel->GetDisplayStructure()->GetResultStructure())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
        PanelResetPeak();
        // The baseline is read right after the reset, so the later difference is the growth during
        // this listing.
        const uint64_t before = PeakResident();
        CDataDisplay4Shell* model = panel->GetDisplayStructure();
        const auto start = Clock::now();
        watch.seen = false;
        panel->NavigateTo(wide);
        Clock::time_point bound;
        bool haveBound = false;
        // Two stages: first the listing must be complete and bound, then one paint must follow.
        // The watch is armed in between, so the paint time is never earlier than the bound time.
        while (!haveBound || !watch.seen)
        {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // Bound means that the result holds at least the expected number of files and the list
            // shows as many items as the model. With --dir, --files must therefore not exceed what
            // that folder yields, or the wait does not end.
            if (!haveBound && model->GetResultStructure() &&
                model->GetResultStructure()->GetResult() >= files &&
                panel->GetShellList()->GetItemCount() == model->GetItemCount())
            {
                bound = Clock::now();
                haveBound = true;
                watch.armed = true;
                // Asks for a paint explicitly: the list may already have painted, and without a
                // new event the loop would keep waiting.
                panel->GetShellList()->GetView()->viewport()->update();
            }
        }
        bestBound = std::min(bestBound, std::chrono::duration<double>(bound - start).count());
        bestPaint =
            std::min(bestPaint, std::chrono::duration<double>(watch.painted - start).count());
        // The inner min keeps the unsigned subtraction from wrapping: a baseline of 300 MB and a
        // peak of 290 MB give 0, a peak of 340 MB gives 40 MB.
        peak = std::max<uint64_t>(peak, PeakResident() - std::min(before, PeakResident()));
        rows = model->GetItemCount();
        bestFind = std::min(bestFind, FindSeconds(dir));
    }
    // One row is not counted as a file, so 100001 rows give 100000; the test keeps an empty list
    // from wrapping below zero.
    const uint64_t listed = rows > 0 ? rows - 1 : 0;
    std::printf("panel: %llu files; first paint %.3f s, bound %.3f s, find %.3f s, "
                "bound/find %.2f, peak %.0f bytes per file\n",
                static_cast<unsigned long long>(listed), bestPaint, bestBound, bestFind,
                bestBound / bestFind, listed ? double(peak) / double(listed) : 0.0);
    // The window forgets the document first, so a late notification cannot relist it. The document
    // is then closed, but freed only after the last job is gone, with events still processed
    // because finished jobs are released through the main window.
    main.doc = nullptr;
    delete frame;
    doc->OnCloseDocument();
    while (jobs.GetJobCount() != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    doc.reset();
    // The manager is a local object, so the jobs must drop its address before this function
    // returns.
    jobs.SetFolderRefresher(nullptr);
    if (made)
        std::filesystem::remove_all(dir);
    return 0;
}
