// Window messages on the Qt event loop: sent and posted from workers,
// timers, notifications, and the GUI thread waiting for a worker.
#include "platform/ui/GuiThread.h"
#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Application messages start at WM_USER, which keeps these two clear of the system's own, such as
// the timer message mapped below.
constexpr UINT WM_TEST_SEND = WM_USER + 1;
constexpr UINT WM_TEST_POST = WM_USER + 2;

// Records what its handlers receive so that the tests can compare it afterwards. It is both a
// QWidget and a CWnd, and its m_hWnd is what the worker threads address.
class CMessageWnd : public QWidget, public CWnd
{
public:
    // Runs in the destructor's body, while the lock and the recorded lists still exist.
    ~CMessageWnd() override { ReleaseHandle(); }

    std::mutex lock;
    std::vector<std::pair<WPARAM, LPARAM>> posts;
    std::vector<UINT_PTR> timers;
    std::string notified;
    // Latches: one handler call off the GUI thread turns it false for good.
    bool allOnGuiThread = true;

    // Takes the lock because a test polls the count while posts are still coming in.
    size_t PostCount()
    {
        std::lock_guard<std::mutex> lk(lock);
        return posts.size();
    }

protected:
    LRESULT OnSend(WPARAM wParam, LPARAM)
    {
        allOnGuiThread = allOnGuiThread && IsGuiThread();
        // The factor shows that the answer was computed from the argument: 14 gives 42 and 5 gives
        // 15, neither of which could be mistaken for the 0 of a failed send.
        return LRESULT(wParam * 3);
    }
    LRESULT OnPost(WPARAM wParam, LPARAM lParam)
    {
        std::lock_guard<std::mutex> lk(lock);
        allOnGuiThread = allOnGuiThread && IsGuiThread();
        posts.emplace_back(wParam, lParam);
        return 0;
    }
    void OnTimer(UINT_PTR nIDEvent) { timers.push_back(nIDEvent); }
    void OnFolderChanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        // The payload is asked for by type; without a std::string in it, notified keeps its old
        // value, yet the answer is still 9.
        if (auto* path = GetNotifyPayload<std::string>(pNMHDR))
            notified = *path;
        *pResult = 9;
    }

    DECLARE_MESSAGE_MAP()
};

// The notification entry matches code 1127 from id 0, the same pair that the tests pass to
// MakeNotify.
BEGIN_MESSAGE_MAP(CMessageWnd, CWnd)
ON_MESSAGE(WM_TEST_SEND, &CMessageWnd::OnSend)
ON_MESSAGE(WM_TEST_POST, &CMessageWnd::OnPost)
ON_WM_TIMER()
ON_NOTIFY(1127, 0, &CMessageWnd::OnFolderChanged)
END_MESSAGE_MAP()
} // namespace

TEST(QtMessages, ConcurrentSendFromAWorkerReturnsTheGuiHandlersResult)
{
    CMessageWnd wnd;
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            result = SendMessage(wnd.m_hWnd, WM_TEST_SEND, 14);
            done = true;
        });
    // Waiting here runs the event loop, which lets the handler answer the worker. Joining first
    // would block both threads, since the worker cannot end before its send returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(wnd.allOnGuiThread);
    // A null window handle has no handler to ask, so the answer is 0.
    EXPECT_EQ(SendMessage(nullptr, WM_TEST_SEND, 14), 0);
}

TEST(QtMessages, ConcurrentGuiWaitForAWorkerBlockedInSendCompletes)
{
    CMessageWnd wnd;
    std::atomic<bool> finished{false};
    LRESULT sent = 0;
    int asked = 0;
    std::thread worker(
        [&]
        {
            sent = SendMessage(wnd.m_hWnd, WM_TEST_SEND, 5);
            // The -1 differs from the lambda's 7, so asked shows whether the lambda really ran.
            asked = AskOnGuiThread([] { return 7; }, -1);
            finished = true;
        });
    // The GUI thread waits for the worker without limit, as the panels do
    // when they stop their workers; the worker needs the GUI thread twice.
    EXPECT_TRUE(WaitServingGuiCalls([&] { return finished.load(); }, 20000));
    // sent and asked are plain variables; the join makes the worker's writes visible before they
    // are read.
    worker.join();
    EXPECT_EQ(sent, 15);
    EXPECT_EQ(asked, 7);
}

TEST(QtMessages, ConcurrentPostsFromFourThreadsArriveInOrderPerSender)
{
    constexpr int kSenders = 4;
    constexpr int kPerSender = 25000;
    CMessageWnd wnd;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back(
            [&, s]
            {
                for (int i = 0; i < kPerSender; ++i)
                    PostMessage(wnd.m_hWnd, WM_TEST_POST, WPARAM(s), LPARAM(i));
            });
    const bool all =
        QTest::qWaitFor([&] { return wnd.PostCount() == size_t(kSenders * kPerSender); }, 60000);
    // Joined before the assertion, because ASSERT_TRUE returns from the test and destroying a
    // joinable std::thread ends the process.
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(all);
    // Holds the next number due from each sender. Posts of different senders may mix freely, but
    // each sender's own must run 0, 1, 2 up to 24,999.
    std::vector<LPARAM> next(kSenders, 0);
    bool inOrder = true;
    for (const auto& [sender, sequence] : wnd.posts)
    {
        inOrder = inOrder && sequence == next[sender];
        next[sender] = sequence + 1;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(wnd.allOnGuiThread);
}

TEST(QtMessages, APostToADestroyedWindowIsDropped)
{
    auto* wnd = new CMessageWnd;
    const HWND hWnd = wnd->m_hWnd;
    EXPECT_TRUE(PostMessage(hWnd, WM_TEST_POST, 1, 1));
    EXPECT_TRUE(PostMessage(hWnd, WM_TEST_POST, 1, 2));
    // DestroyWindow ends the window but not the C++ object, so the list can still be read until
    // the delete below.
    std::vector<std::pair<WPARAM, LPARAM>>* posts = &wnd->posts;
    EXPECT_TRUE(wnd->DestroyWindow());
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(PostMessage(hWnd, WM_TEST_POST, 1, 3));
    EXPECT_EQ(SendMessage(hWnd, WM_TEST_SEND, 1), 0);
    // Gives the two posts accepted before the destruction their chance to arrive; neither may.
    QCoreApplication::processEvents();
    EXPECT_TRUE(posts->empty());
    delete wnd;
    QCoreApplication::processEvents();
}

TEST(QtMessages, TimersDeliverTheirIdUntilKilled)
{
    CMessageWnd wnd;
    EXPECT_EQ(wnd.SetTimer(7, 5), 7u);
    EXPECT_EQ(wnd.SetTimer(8, 5), 8u);
    // Two deliveries of each id show that the timers repeat rather than fire once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            return std::count(wnd.timers.begin(), wnd.timers.end(), 7) >= 2 &&
                   std::count(wnd.timers.begin(), wnd.timers.end(), 8) >= 2;
        }));
    EXPECT_TRUE(wnd.KillTimer(7));
    EXPECT_FALSE(wnd.KillTimer(7));
    // Cleared after the kill, so any 7 found later would be a late delivery. Timer 8 keeps running
    // and supplies the three entries that end the wait.
    wnd.timers.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.timers.size() >= 3; }));
    EXPECT_EQ(std::count(wnd.timers.begin(), wnd.timers.end(), 7), 0);
}

TEST(QtMessages, NotificationsReachTheMapSentOrPosted)
{
    CMessageWnd wnd;
    NMPAYLOAD sent = MakeNotify(nullptr, 0, 1127, std::string("/home/a"));
    EXPECT_EQ(SendMessage(wnd.m_hWnd, sent), 9);
    EXPECT_EQ(wnd.notified, "/home/a");

    std::thread worker(
        [&] {
            EXPECT_TRUE(
                PostMessage(wnd.m_hWnd, MakeNotify(nullptr, 0, 1127, std::string("/home/b"))));
        });
    // A post does not wait for its handler, so the worker can be joined before the event loop
    // runs.
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.notified == "/home/b"; }));
    // A code nobody maps answers 0.
    NMPAYLOAD other = MakeNotify(nullptr, 0, 1128);
    EXPECT_EQ(SendMessage(wnd.m_hWnd, other), 0);
}
