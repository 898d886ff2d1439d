// Window handles and messages between threads, with a plain thread playing
// the GUI thread (the Qt event loop does the same job in the program).
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// Attaches itself as the GUI thread, serves the queue whenever woken and
// runs the jobs the test hands it.
class FakeGuiThread
{
public:
    FakeGuiThread()
    {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lk(m_lock);
        m_changed.wait(lk, [&] { return m_attached; });
    }
    ~FakeGuiThread()
    {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Runs the job on the GUI thread without waiting for it.
    void Start(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_all();
    }
    // Runs the job on the GUI thread and waits for it.
    void Do(const std::function<void()>& job)
    {
        std::mutex doneLock;
        std::condition_variable doneChanged;
        bool done = false;
        Start(
            [&]
            {
                job();
                std::lock_guard<std::mutex> lk(doneLock);
                done = true;
                doneChanged.notify_all();
            });
        std::unique_lock<std::mutex> lk(doneLock);
        doneChanged.wait(lk, [&] { return done; });
    }

private:
    void Run()
    {
        AttachGuiThread(
            [this]
            {
                std::lock_guard<std::mutex> lk(m_lock);
                m_woken = true;
                m_changed.notify_all();
            });
        std::unique_lock<std::mutex> lk(m_lock);
        m_attached = true;
        m_changed.notify_all();
        while (!m_stop)
        {
            m_changed.wait(lk, [&] { return m_stop || m_woken || !m_jobs.empty(); });
            std::deque<std::function<void()>> jobs;
            jobs.swap(m_jobs);
            m_woken = false;
            lk.unlock();
            for (auto& job : jobs)
                job();
            ServeGuiThreadQueue();
            lk.lock();
        }
        lk.unlock();
        DetachGuiThread();
    }

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_attached = false;
    bool m_woken = false;
    bool m_stop = false;
};

// Answers wParam * 2 + 1 and counts what it got, on which thread.
class Target : public IMessageTarget
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard<std::mutex> lk(lock);
        calls.push_back({message, wParam, lParam});
        onGuiThread = onGuiThread && IsGuiThread();
        if (handler)
            return handler(message, wParam, lParam);
        return LRESULT(wParam * 2 + 1);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lk(lock);
        return calls.size();
    }

    struct Call
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::mutex lock;
    std::vector<Call> calls;
    bool onGuiThread = true;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
};

// Registers a target for the test's lifetime.
struct Window
{
    Target target;
    HWND hWnd = RegisterWindowHandle(&target);
    ~Window() { UnregisterWindowHandle(hWnd); }
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

TEST(WindowHandles, AreNeverReusedAndAGoneOneIsRecognised)
{
    Target a, b;
    const HWND first = RegisterWindowHandle(&a);
    EXPECT_TRUE(IsWindow(first));
    UnregisterWindowHandle(first);
    const HWND second = RegisterWindowHandle(&b);
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(GetHandleTarget(first), nullptr);
    EXPECT_EQ(GetHandleTarget(second), &b);
    EXPECT_FALSE(IsWindow(nullptr));
    UnregisterWindowHandle(second);
}

TEST(WindowMessages, WithoutAGuiThreadNothingIsDeliveredOrAsked)
{
    Window w;
    EXPECT_FALSE(HasGuiThread());
    EXPECT_FALSE(PostMessage(w.hWnd, 0x400));
    EXPECT_EQ(SendMessage(w.hWnd, 0x400, 5), 0);
    bool ran = false;
    EXPECT_FALSE(CallOnGuiThread([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(w.target.Count(), 0u);
}

TEST(WindowMessages, HandleZeroAndGoneHandlesAnswerZero)
{
    FakeGuiThread gui;
    Window w;
    EXPECT_EQ(SendMessage(nullptr, 0x400, 1), 0);
    EXPECT_FALSE(PostMessage(nullptr, 0x400, 1));
    HWND gone = nullptr;
    {
        Window temporary;
        gone = temporary.hWnd;
    }
    EXPECT_EQ(SendMessage(gone, 0x400, 1), 0);
    EXPECT_FALSE(PostMessage(gone, 0x400, 1));
    EXPECT_EQ(SendMessage(w.hWnd, 0x400, 20), 41);
    EXPECT_TRUE(w.target.onGuiThread);
}

TEST(WindowMessages, ConcurrentSendFromAWorkerRunsOnTheGuiThreadAndAnswers)
{
    FakeGuiThread gui;
    Window w;
    std::vector<std::thread> workers;
    std::atomic<int> right{0};
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                    right +=
                        SendMessage(w.hWnd, 0x401, WPARAM(t * 1000 + i)) == (t * 1000 + i) * 2 + 1;
            });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(right.load(), 800);
    EXPECT_TRUE(w.target.onGuiThread);
    // On the GUI thread itself a send runs at once.
    gui.Do(
        [&]
        {
            const size_t before = w.target.Count();
            EXPECT_EQ(SendMessage(w.hWnd, 0x401, 3), 7);
            EXPECT_EQ(w.target.Count(), before + 1);
        });
}

TEST(WindowMessages, ConcurrentPostsArriveInOrderPerSender)
{
    constexpr int kSenders = 4;
    constexpr int kPerSender = 25000;
    FakeGuiThread gui;
    Window w;
    std::vector<std::thread> senders;
    std::atomic<int> refused{0};
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back(
            [&, s]
            {
                for (int i = 0; i < kPerSender; ++i)
                    refused += !PostMessage(w.hWnd, 0x402, WPARAM(s), LPARAM(i));
            });
    for (auto& sender : senders)
        sender.join();
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(WaitFor([&] { return w.target.Count() == size_t(kSenders * kPerSender); }));
    std::vector<LPARAM> next(kSenders, 0);
    bool inOrder = true;
    for (const auto& call : w.target.calls)
    {
        inOrder = inOrder && call.lParam == next[call.wParam];
        next[call.wParam] = call.lParam + 1;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(w.target.onGuiThread);
}

TEST(WindowMessages, APostToAWindowDestroyedBeforeDeliveryIsDropped)
{
    FakeGuiThread gui;
    Window keeper;
    Target doomed;
    const HWND hDoomed = RegisterWindowHandle(&doomed);
    std::mutex lock;
    std::condition_variable changed;
    bool posted = false;
    // The GUI thread is busy while the posts are made, then destroys the
    // window before it serves them.
    gui.Start(
        [&]
        {
            std::unique_lock<std::mutex> lk(lock);
            changed.wait(lk, [&] { return posted; });
            UnregisterWindowHandle(hDoomed);
        });
    EXPECT_TRUE(PostMessage(hDoomed, 0x403, 1));
    EXPECT_TRUE(PostMessage(hDoomed, 0x403, 2));
    EXPECT_TRUE(PostMessage(keeper.hWnd, 0x403, 3));
    {
        std::lock_guard<std::mutex> lk(lock);
        posted = true;
    }
    changed.notify_all();
    ASSERT_TRUE(WaitFor([&] { return keeper.target.Count() == 1; }));
    gui.Do([] {});
    EXPECT_EQ(doomed.Count(), 0u);
    EXPECT_FALSE(PostMessage(hDoomed, 0x403, 4));
}

TEST(WindowMessages, ConcurrentSendToAWindowDestroyedDuringTheWaitAnswersZero)
{
    FakeGuiThread gui;
    Target doomed;
    const HWND hDoomed = RegisterWindowHandle(&doomed);
    gui.Start(
        [&]
        {
            // Destroyed once the sender waits for the GUI thread.
            WaitFor([] { return GetWaitingGuiCallCount() == 1; });
            UnregisterWindowHandle(hDoomed);
        });
    EXPECT_EQ(SendMessage(hDoomed, 0x404, 10), 0);
    EXPECT_EQ(doomed.Count(), 0u);
}

TEST(WindowMessages, ConcurrentDetachingAnswersWaitingSendersZero)
{
    FakeGuiThread gui;
    Window w;
    std::atomic<LRESULT> result{-1};
    gui.Start(
        [&]
        {
            WaitFor([] { return GetWaitingGuiCallCount() == 1; });
            DetachGuiThread();
        });
    std::thread sender([&] { result = SendMessage(w.hWnd, 0x405, 10); });
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(w.target.Count(), 0u);
    EXPECT_FALSE(HasGuiThread());
}

TEST(WindowMessages, ConcurrentWaitOnTheGuiThreadKeepsServingSentCallsOnly)
{
    FakeGuiThread gui;
    Window w;
    gui.Do(
        [&]
        {
            // A message posted before the wait stays queued through it.
            EXPECT_TRUE(PostMessage(w.hWnd, 0x406, 1));
            std::atomic<bool> finished{false};
            LRESULT sent = 0;
            bool asked = false;
            std::thread worker(
                [&]
                {
                    sent = SendMessage(w.hWnd, 0x407, 10);
                    CallOnGuiThread([&] { asked = IsGuiThread(); });
                    finished = true;
                    WakeGuiWaiters();
                });
            // Without serving, this wait would never end: the worker waits for us.
            EXPECT_TRUE(WaitServingGuiCalls([&] { return finished.load(); }, 30000));
            worker.join();
            EXPECT_EQ(sent, 21);
            EXPECT_TRUE(asked);
            ASSERT_EQ(w.target.Count(), 1u);
            EXPECT_EQ(w.target.calls[0].message, 0x407u);
        });
    ASSERT_TRUE(WaitFor([&] { return w.target.Count() == 2; }));
    EXPECT_EQ(w.target.calls[1].message, 0x406u);
}

TEST(WindowMessages, WaitServingGuiCallsEndsAtItsDeadline)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitServingGuiCalls([] { return false; }, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_TRUE(WaitServingGuiCalls([] { return true; }, 0));
}

TEST(WindowMessages, SendNotifyMessageIsSentOnTheGuiThreadAndPostedFromOthers)
{
    FakeGuiThread gui;
    Window w;
    gui.Do(
        [&]
        {
            EXPECT_TRUE(SendNotifyMessage(w.hWnd, 0x408, 1));
            EXPECT_EQ(w.target.Count(), 1u);
        });
    std::atomic<bool> delivered{false};
    w.target.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT
    {
        delivered = true;
        return 0;
    };
    EXPECT_TRUE(SendNotifyMessage(w.hWnd, 0x408, 2));
    EXPECT_TRUE(WaitFor([&] { return delivered.load(); }));
}

TEST(WindowMessages, NotificationsCarryTheirPayload)
{
    FakeGuiThread gui;
    Window w;
    std::string seen;
    w.target.handler = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        EXPECT_EQ(message, WM_NOTIFY);
        EXPECT_EQ(wParam, header->idFrom);
        if (auto* text = GetNotifyPayload<std::string>(header))
        {
            seen = *text;
            *text += " read";
        }
        return LRESULT(header->code);
    };
    // Sent: the handler works on the sender's own record.
    NMPAYLOAD sent = MakeNotify(w.hWnd, 7, 1127, std::string("/tmp/a"));
    EXPECT_EQ(SendMessage(w.hWnd, sent), 1127);
    EXPECT_EQ(seen, "/tmp/a");
    EXPECT_EQ(*GetNotifyPayload<std::string>(&sent), "/tmp/a read");
    EXPECT_EQ(GetNotifyPayload<int>(&sent), nullptr);
    // Posted: a copy travels, so the sender may change or drop its own.
    NMPAYLOAD posted = MakeNotify(w.hWnd, 7, 1126, std::string("/tmp/b"));
    EXPECT_TRUE(PostMessage(w.hWnd, posted));
    posted.payload = std::string("changed");
    ASSERT_TRUE(WaitFor([&] { return w.target.Count() == 2; }));
    gui.Do([] {});
    EXPECT_EQ(seen, "/tmp/b");
}

TEST(WindowMessages, TheMainWindowHandleIsGoneWithItsWindow)
{
    HWND main = nullptr;
    {
        Window w;
        main = w.hWnd;
        SetMainWindowHandle(main);
        EXPECT_EQ(GetMainWindowHandle(), main);
    }
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
    SetMainWindowHandle(nullptr);
}
