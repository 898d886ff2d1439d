/*
 * Checks how work on another thread reaches the user interface. A recording window registers
 * itself as the main window, and a plain std::thread plays the part of a job: it sends
 * notifications, progress values and a finished command, or asks the stop question. Where a reply
 * or messages are expected, the test thread runs the Qt event loop in qWaitFor and joins the
 * worker only afterwards. What arrived is then compared by order, by value and by receiving
 * thread.
 */
#include "app/ui/JobUiAdapters.h"
#include "jobs/core/JobWindows.h"
#include "platform/CommandIds.h"
#include "platform/Ids.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WinApp.h"
#include "tests/harness/MessageBoxAnswerer.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Received
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    WPARAM notifyFlag;
    bool onGuiThread;
};

// A main window that records what reaches it.
class RecordingWindow final : public IMessageTarget
{
public:
    // The message queue is set up before the handle is registered and published as the main
    // window, since other threads can find the window from then on.
    RecordingWindow()
    {
        EnsureGuiMessageQueue();
        handle = RegisterWindowHandle(this);
        SetMainWindowHandle(handle);
    }
    ~RecordingWindow()
    {
        SetMainWindowHandle(nullptr);
        UnregisterWindowHandle(handle);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        WPARAM flag = 0;
        // The payload's flag is copied out during delivery, because the recorded lParam is only a
        // number by the time the test looks at it and its header may be gone. Other messages keep
        // flag 0.
        if (message == WM_NOTIFY)
            if (auto* payload =
                    GetNotifyPayload<JobsNotifyPayload>(reinterpret_cast<NMHDR*>(lParam)))
                flag = payload->flag;
        received.push_back({message, wParam, lParam, flag, IsGuiThread()});
        return 0;
    }
    HWND handle = nullptr;
    std::vector<Received> received;
};
} // namespace

TEST(JobUi, ConcurrentNotificationsAndProgressFromAWorkerArriveOnTheUiThreadWithTheirValues)
{
    RecordingWindow main;
    MainWndProgMonitor monitor(&GetMainWndProgressPoster());
    std::thread worker(
        [&]
        {
            IJobWindows& windows = GetMessageJobWindows();
            NMHDR header{windows.GetMainWindow(), 0, kJobStartingNotify};
            // The start notification is sent: the worker waits for it.
            windows.SendJobNotify(main.handle, header, 1, true);
            header.code = kJobsUpdatedNotify;
            windows.SendJobNotify(main.handle, header, 0, false);
            // 9000000000 does not fit in 32 bits, so the later check on lParam also shows that the
            // upper half survives the trip.
            monitor.SetRange(5, 9000000000ull);
            monitor.SetPercent(42);
            monitor.SetDone(77);
            monitor.Step();
            windows.PostFinishedCommand(windows.GetMainWindow());
        });
    // Runs the event loop while waiting. Joining first would block the thread that has to answer
    // the sent notification, and the worker would never end. Seven is two notifications, four
    // progress messages and one command.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.received.size() >= 7; }, 30000));
    worker.join();
    ASSERT_EQ(main.received.size(), 7u);
    for (const Received& r : main.received)
        EXPECT_TRUE(r.onGuiThread);
    EXPECT_EQ(main.received[0].message, WM_NOTIFY);
    EXPECT_EQ(main.received[0].notifyFlag, 1u);
    EXPECT_EQ(main.received[1].message, WM_NOTIFY);
    EXPECT_EQ(main.received[1].notifyFlag, 0u);
    EXPECT_EQ(main.received[2].message, WM_PROGRESS_RANGE);
    EXPECT_EQ(main.received[2].wParam, 5u);
    EXPECT_EQ(uint64_t(main.received[2].lParam), 9000000000ull);
    EXPECT_EQ(main.received[3].message, WM_PROGRESS_PERCENT);
    EXPECT_EQ(main.received[3].wParam, 42u);
    EXPECT_EQ(main.received[4].message, WM_PROGRESS_DONE);
    EXPECT_EQ(main.received[4].wParam, 77u);
    EXPECT_EQ(main.received[5].message, WM_PROGRESS_STEP);
    EXPECT_EQ(main.received[6].message, WM_COMMAND);
    EXPECT_EQ(main.received[6].wParam, ID_JOB_FINISHED);
}

TEST(JobUi, ConcurrentProgressWithoutAMainWindowGoesNowhere)
{
    EnsureGuiMessageQueue();
    SetMainWindowHandle(nullptr);
    MainWndProgMonitor monitor(&GetMainWndProgressPoster());
    // Joined at once with no event loop running, so SetPercent has to return without waiting for
    // the GUI thread. The monitor still keeps the value.
    std::thread([&] { monitor.SetPercent(3); }).join();
    EXPECT_EQ(monitor.GetLastPercent(), 3);
}

TEST(JobUi, ConcurrentAWorkersStopQuestionIsAskedOnTheUiThreadAndAnswered)
{
    RecordingWindow main;
    CWinApp app(u"Varkel");
    struct Case
    {
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {{QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Ok, IDOK}};
    for (const Case& c : cases)
    {
        BoxAnswerer box(c.press, c.press == QMessageBox::Ok ? "job-stop-question" : QString());
        // -1 matches neither expected answer, so it marks the question as still open while the
        // event loop runs.
        std::atomic<int> answer{-1};
        std::thread worker(
            [&]
            {
                ErrorPromptRequest request;
                request.text = u"Stop searching?";
                request.type = MB_OKCANCEL | MB_ICONQUESTION;
                answer = GetQtJobQuestion().Ask(request);
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.load() != -1; }, 30000));
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);
        EXPECT_EQ(box.title, "Varkel");
        EXPECT_EQ(box.text, "Stop searching?");
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.buttons.size(), 2);
    }
}
