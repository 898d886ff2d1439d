/*
 * Checks how progress reports travel through the monitor to its receivers: the bars, the main
 * window's sink and the text target. Recording classes write down the calls they get as strings,
 * so a case compares a whole sequence, order included. The fixture registers one bar and one
 * window before each of its tests. The last two tests do without it: one reports through the
 * process-wide instance, the other runs worker threads against a main thread that adds and removes
 * bars.
 */
#include "mainframe/config/IndexProgressMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace index_progress_monitor_test
{
namespace
{
using Strings = std::vector<std::string>;

// A bar that writes down what it was told.
class RecordingBar : public IProgressBarListener
{
public:
    // Liveness is a plain flag, so a test can play a bar whose window is gone while the bar is
    // still registered.
    bool IsLive() const override { return m_live; }
    void SetBarRange(int32_t low, int32_t high) override
    {
        m_calls.push_back("range " + std::to_string(low) + " " + std::to_string(high));
    }
    void SetBarPos(int32_t pos) override { m_calls.push_back("pos " + std::to_string(pos)); }
    void StepBar() override { m_calls.push_back("step"); }

    bool m_live = true;
    Strings m_calls;
};

// One object takes both roles, though the monitor is given its sink and its text target
// separately. Numbers go to m_calls and texts to m_texts, so a test can check one without the
// other.
class RecordingWindow : public IMainWindowProgressSink, public IProgressTextTarget
{
public:
    void NotifyProgress(uint32_t code, uint64_t first, uint64_t second) override
    {
        m_calls.push_back(std::to_string(code) + " " + std::to_string(first) + " " +
                          std::to_string(second));
    }
    void SetProgressText(const WString& text) override { m_texts.push_back(text); }

    Strings m_calls;
    std::vector<WString> m_texts;
};

class Monitor : public ::testing::Test
{
protected:
    // GoogleTest runs this before each TEST_F body, so a fixture test starts with exactly one
    // listener. Registering sends nothing: the tests below expect empty or exact call lists
    // without clearing them first.
    void SetUp() override
    {
        m_monitor.AddListener(&m_bar);
        m_monitor.SetMainWindowSink(&m_window);
        m_monitor.SetTextTarget(&m_window);
    }

    IndexProgressMonitor m_monitor;
    RecordingBar m_bar;
    RecordingWindow m_window;
};
} // namespace

TEST_F(Monitor, ReportsReachBarsAndMainWindow)
{
    struct Case
    {
        const char* what;
        std::function<bool(IndexProgressMonitor&)> report;
        Strings bar;
        Strings window;
    };
    // 2^40 does not fit the bars' int32_t arguments. The last row expects the bar's numbers
    // divided by 1024: 2^40 becomes 2^30 = 1073741824 and the start 2^38 becomes 2^28 = 268435456.
    // Dividing by 512 would give 2^31, one more than int32_t can hold. The window takes uint64_t
    // and gets the full values.
    const uint64_t big = 1ull << 40;
    const Case cases[] = {
        {"percent modulo 101",
         [](auto& m)
         {
             // 150 % 101 = 49, so a percent above 100 wraps round instead of stopping at 100. The
             // bar is given the range 0 to 100 first, and the main window hears nothing.
             m.SetPercent(150);
             return true;
         },
         {"range 0 100", "pos 49"},
         {}},
        {"step", [](auto& m) { return m.Step(); }, {"step"}, {}},
        {"a range starts: state, then value",
         [](auto& m) { return m.SetRange(0, 5000); },
         {"range 0 5000", "pos 0"},
         {"1168 2 0", "1169 0 5000"}},
        {"done within the range",
         [](auto& m) { return m.SetRange(0, 10) && m.SetDone(4); },
         {"range 0 10", "pos 0", "pos 4"},
         {"1168 2 0", "1169 0 10", "1169 4 10"}},
        {"values past 31 bits are scaled, not cut",
         [big](auto& m) { return m.SetRange(big / 4, big) && m.SetDone(big / 2); },
         {"range 268435456 1073741824", "pos 268435456", "pos 536870912"},
         {"1168 2 0", "1169 0 1099511627776", "1169 549755813888 1099511627776"}},
    };
    for (const Case& c : cases)
    {
        // The monitor lives on through all rows, with whatever range the row before has set. Only
        // the recordings are emptied, and the rows that depend on a range set their own.
        m_bar.m_calls.clear();
        m_window.m_calls.clear();
        EXPECT_TRUE(c.report(m_monitor)) << c.what;
        EXPECT_EQ(m_bar.m_calls, c.bar) << c.what;
        EXPECT_EQ(m_window.m_calls, c.window) << c.what;
    }
}

TEST_F(Monitor, CountersMoveWithoutAnyBar)
{
    m_monitor.RemoveListener(&m_bar);
    EXPECT_EQ(m_window.m_calls, Strings{"1168 0 0"});
    m_window.m_calls.clear();
    EXPECT_TRUE(m_monitor.SetRange(0, 100));
    EXPECT_TRUE(m_monitor.SetDone(30));
    // The counters belong to the monitor and not to a bar, so with no bar left both reports still
    // answer true and still reach the window.
    EXPECT_EQ(m_monitor.GetCurrent(), 30u);
    EXPECT_EQ(m_monitor.GetEnd(), 100u);
    EXPECT_EQ(m_window.m_calls.back(), "1169 30 100");
    EXPECT_TRUE(m_bar.m_calls.empty());
}

TEST_F(Monitor, ListenersAndWindows)
{
    // Removing a bar that was never added still tells the main window once
    // none is left.
    RecordingBar stranger;
    m_monitor.RemoveListener(&stranger);
    EXPECT_TRUE(m_window.m_calls.empty()) << "one bar is still there";
    m_monitor.RemoveListener(&m_bar);
    m_monitor.RemoveListener(&stranger);
    EXPECT_EQ(m_window.m_calls, (Strings{"1168 0 0", "1168 0 0"}));

    // Null is ignored and a second registration of the same bar is not counted, so three calls
    // leave one listener. A duplicate entry would make the Step below reach the bar twice.
    m_monitor.AddListener(nullptr);
    m_monitor.AddListener(&m_bar);
    m_monitor.AddListener(&m_bar);
    EXPECT_EQ(m_monitor.GetListenerCount(), 1u);

    // A bar whose window is gone is skipped.
    RecordingBar gone;
    gone.m_live = false;
    m_monitor.AddListener(&gone);
    m_monitor.Step();
    EXPECT_TRUE(gone.m_calls.empty());
    EXPECT_EQ(m_bar.m_calls, Strings{"step"});

    // Without a main window nothing is sent; texts go to the target.
    m_window.m_calls.clear();
    // The text target is set apart from the sink, so taking the sink away leaves the texts
    // working.
    m_monitor.SetMainWindowSink(nullptr);
    m_monitor.SetRange(0, 1);
    EXPECT_TRUE(m_window.m_calls.empty());
    m_monitor.SetText(u"/home/u/a.txt");
    m_monitor.SetText(std::string("b.txt"));
    EXPECT_EQ(m_window.m_texts, (std::vector<WString>{u"/home/u/a.txt", u"b.txt"}));
}

// While the main window holds the lock, reports are dropped, not queued:
// text at once, progress after a short wait, and none of them blocks.
TEST_F(Monitor, BusyLockDropsTheCall)
{
    std::unique_lock held(m_monitor.GetLock());
    // The reports must come from another thread than the one holding the lock. std::launch::async
    // guarantees that; a deferred task would run only inside get(), on the holding thread.
    auto answers = std::async(std::launch::async,
                              [this]
                              {
                                  m_monitor.SetText(u"dropped");
                                  m_monitor.SetPercent(5);
                                  return Strings{m_monitor.Step() ? "step" : "-",
                                                 m_monitor.SetDone(1) ? "done" : "-",
                                                 m_monitor.SetRange(0, 9) ? "range" : "-"};
                              });
    ASSERT_EQ(answers.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(answers.get(), (Strings{"-", "-", "-"}));
    // Released only after the worker's answers are in, so all five reports were made while the
    // lock was held.
    held.unlock();
    EXPECT_TRUE(m_bar.m_calls.empty());
    EXPECT_TRUE(m_window.m_calls.empty());
    EXPECT_TRUE(m_window.m_texts.empty());
    EXPECT_EQ(m_monitor.GetEnd(), 0u) << "the counters did not move either";
}

TEST(ProgressMonitor, ForwardsToTheDelegateOfTheFirstCall)
{
    IndexProgressMonitor& index = IndexProgressMonitor::GetInstance();
    // Null is passed here, yet the delegate is the process-wide index monitor. Reports made on the
    // returned object must therefore come out at that monitor's window.
    ProgressMonitor& monitor = GetProgressMonitor(nullptr);
    EXPECT_EQ(monitor.GetDelegate(), &index);
    RecordingWindow window;
    index.SetMainWindowSink(&window);
    EXPECT_TRUE(monitor.SetRange(0, 8));
    EXPECT_TRUE(monitor.SetDone(2));
    // The instance outlives this test while the window is a local, so the sink is taken away
    // before the window goes out of scope.
    index.SetMainWindowSink(nullptr);
    EXPECT_EQ(window.m_calls, (Strings{"1168 2 0", "1169 0 8", "1169 2 8"}));

    // With no delegate, texts and percents go nowhere and the reports that have an answer say
    // false.
    ProgressMonitor alone(nullptr);
    alone.SetText(u"nothing");
    alone.SetPercent(3);
    EXPECT_FALSE(alone.Step());
    EXPECT_FALSE(alone.SetDone(1));
    EXPECT_FALSE(alone.SetRange(0, 1));
}

// Eight workers report while bars come and go. A bar is never called once
// its removal has returned, and nothing races (also run under
// ThreadSanitizer).
TEST(IndexProgressMonitorThreads, ConcurrentReportsWhileBarsComeAndGo)
{
    // m_registered is true from just before AddListener until just after RemoveListener returns. A
    // call that finds it false came outside that time and is counted as late.
    class CountingBar : public IProgressBarListener
    {
    public:
        void SetBarRange(int32_t, int32_t) override { Count(); }
        void SetBarPos(int32_t) override { Count(); }
        void StepBar() override { Count(); }
        void Count()
        {
            // Relaxed order is enough for the counters: they are read after the workers are
            // joined, and the join makes their writes visible.
            m_calls.fetch_add(1, std::memory_order_relaxed);
            if (!m_registered.load(std::memory_order_acquire))
                m_late.fetch_add(1, std::memory_order_relaxed);
        }
        std::atomic<bool> m_registered{false};
        std::atomic<int> m_calls{0};
        std::atomic<int> m_late{0};
    };
    class CountingWindow : public IMainWindowProgressSink, public IProgressTextTarget
    {
    public:
        void NotifyProgress(uint32_t, uint64_t, uint64_t) override { ++m_notes; }
        void SetProgressText(const WString&) override { ++m_texts; }
        std::atomic<int> m_notes{0};
        std::atomic<int> m_texts{0};
    };

    IndexProgressMonitor monitor;
    CountingWindow window;
    monitor.SetMainWindowSink(&window);
    monitor.SetTextTarget(&window);
    CountingBar bars[4];
    std::atomic<int> running{8};
    // The workers start reporting once a bar is registered: otherwise a
    // loaded machine may run them all to the end before the first one is.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back(
            [&monitor, &running, &go, w]
            {
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                for (uint64_t i = 0; i < 3000; ++i)
                {
                    // Adding w shifts the workers to different places in the cycle of five
                    // reports: at i = 0 worker 0 sets a range while worker 3 sends a percent. So
                    // unlike reports meet at the monitor.
                    switch ((i + w) % 5)
                    {
                    case 0:
                        monitor.SetRange(0, 1000 + i);
                        break;
                    case 1:
                        monitor.SetDone(i % 1000);
                        break;
                    case 2:
                        monitor.Step();
                        break;
                    case 3:
                        monitor.SetPercent(BYTE(i));
                        break;
                    default:
                        monitor.SetText(u"item");
                    }
                }
                running.fetch_sub(1);
            });
    // Rounds go in blocks of eight: 0 to 3 register bars 0 to 3, and 4 to 7 remove them in the
    // same order. The loop ends once the last worker is done, which can leave bars registered.
    for (int round = 0; running.load() > 0; ++round)
    {
        CountingBar& bar = bars[round % 4];
        if (round % 8 < 4)
        {
            // Set before the bar is added, since a worker may call the bar before AddListener has
            // returned here.
            bar.m_registered.store(true, std::memory_order_release);
            monitor.AddListener(&bar);
            go.store(true, std::memory_order_release);
        }
        else
        {
            monitor.RemoveListener(&bar);
            // Cleared only after the removal has returned. Clearing it first would count calls
            // still under way as late.
            bar.m_registered.store(false, std::memory_order_release);
        }
    }
    for (auto& t : workers)
        t.join();
    int calls = 0;
    for (const CountingBar& bar : bars)
    {
        EXPECT_EQ(bar.m_late.load(), 0);
        calls += bar.m_calls.load();
    }
    // Zero late calls would prove nothing if no bar had been called. No exact number can be
    // expected, as reports are dropped while the lock is busy.
    EXPECT_GT(calls, 0);
    EXPECT_GT(window.m_notes.load(), 0);
}
} // namespace index_progress_monitor_test
