// varkel-ui-bench relay: one worker reports a million steps and done
// counts through the main window's progress monitor while the window shows;
// the time until the last value is shown, and the longest pause between
// the ticks of a 50 ms timer of the window's thread.
#include "bench/varkel-ui-bench/BenchMainFrame.h"
#include "bench/varkel-ui-bench/Commands.h"

#include "app/core/ProgramOptions.h"
#include "app/ui/JobUiAdapters.h"
#include "base/ProfileStore.h"
#include "jobs/model/MainWndProgMonitor.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WinApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

// Reports come from a second thread while this one pumps events by hand, so the bar's updates and
// the timer's ticks compete for the same thread, and a relay that floods it shows up as a long
// pause.
int RunRelay(const std::vector<std::string>& args)
{
    uint64_t reports = 1000000;
    // The bound leaves out a last argument without a value; a count of 0 or one that is no number
    // becomes 1.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--reports")
            reports = std::max<uint64_t>(1, std::strtoull(args[i + 1].c_str(), nullptr, 10));
    BenchFrame bench;
    if (!bench.Open(1280, 800))
        return 1;
    CMainFrame* frame = bench.frame;
    QCoreApplication::processEvents();
    NMPAYLOAD starting = MakeNotify(nullptr, 0, 1131);
    frame->SendMessage(WM_NOTIFY, 0, LPARAM(&starting));
    MainWndProgMonitor& monitor = MainWndProgMonitor::GetInstance(&GetMainWndProgressPoster());
    QProgressBar* bar = frame->GetJobProgress();

    QElapsedTimer clock;
    // Zero is the clock's start, so the wait for the first tick counts as a pause too. An
    // undisturbed run gives about 50 ms, not 0.
    qint64 lastTick = 0;
    qint64 longestPause = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout,
                     [&]
                     {
                         const qint64 now = clock.elapsed();
                         longestPause = std::max(longestPause, now - lastTick);
                         lastTick = now;
                     });
    std::atomic<bool> finished{false};
    clock.start();
    ticks.start(50);
    std::thread worker(
        [&]
        {
            monitor.SetRange(0, reports);
            // Counts up to reports itself, so that the last done value equals the range's end,
            // which the wait below looks for.
            for (uint64_t i = 1; i <= reports; ++i)
            {
                monitor.Step();
                monitor.SetDone(i);
            }
            finished = true;
        });
    // QProgressBar holds ints: for 3000000000 reports the wait expects 2147483647.
    const int target = int(std::min<uint64_t>(reports, 0x7fffffff));
    // The flag alone is not enough, as the last value may still be on its way to the bar when the
    // worker ends.
    while (!(finished && bar->maximum() == target && bar->value() == target))
    {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > 120000)
            break;
    }
    // Read before the join, which after a timeout still waits for the worker's remaining reports.
    // A timeout leaves more than 120000 here, and the exit code is then 1.
    const qint64 shownAfter = clock.elapsed();
    worker.join();
    ticks.stop();
    std::printf("relay of %llu Step+SetDone pairs: last value shown after %lld ms; longest pause "
                "between 50 ms timer ticks %lld ms\n",
                static_cast<unsigned long long>(reports), static_cast<long long>(shownAfter),
                static_cast<long long>(longestPause));
    bench.Close();
    // No event loop ran here, so objects given to deleteLater are deleted by this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return bar && shownAfter <= 120000 ? 0 : 1;
}
