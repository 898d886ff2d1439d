// messages: a worker's SendMessage round trip and PostMessage throughput
// from four threads, each against what Qt offers for the same job in the
// same run: a blocking queued call (QMetaObject::invokeMethod with
// Qt::BlockingQueuedConnection) and QCoreApplication::postEvent.
#include "bench/varkel-ui-bench/Commands.h"
#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// The message map picks the handler by these numbers, so the two must differ.
constexpr UINT WM_BENCH_SEND = 0x0401;
constexpr UINT WM_BENCH_POST = 0x0402;
// The post count is rounded to a multiple of this, so that equal shares add up to the whole.
constexpr int kPosters = 4;

class CBenchWnd : public QWidget, public CWnd
{
public:
    // The handle goes in this body, while the members and both bases still exist.
    ~CBenchWnd() override { ReleaseHandle(); }
    std::atomic<long> posts{0};

protected:
    // Answering wParam + 1 lets the sender check that the reply belongs to its own call: 0 must
    // come back as 1.
    LRESULT OnSend(WPARAM wParam, LPARAM) { return LRESULT(wParam + 1); }
    LRESULT OnPost(WPARAM, LPARAM)
    {
        // Relaxed order is enough, since the counter publishes no other data; the waiting thread
        // just compares its value.
        posts.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchWnd, CWnd)
ON_MESSAGE(WM_BENCH_SEND, &CBenchWnd::OnSend)
ON_MESSAGE(WM_BENCH_POST, &CBenchWnd::OnPost)
END_MESSAGE_MAP()

// Qt's side: counts its own events.
class CPeer : public QObject
{
public:
    static QEvent::Type Type()
    {
        // A function-local static registers the type once, even when several posting threads get
        // here together.
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    std::atomic<long> posts{0};
    bool event(QEvent* e) override
    {
        // Other events must reach QObject::event: the blocking queued call arrives as one, and
        // swallowing it would leave its lambda unrun.
        if (e->type() != Type())
            return QObject::event(e);
        posts.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
};

// Runs the GUI thread's event loop until work, run on other threads, is done;
// answers the seconds it took.
double TimeWhileLooping(const std::function<void()>& work)
{
    QEventLoop loop;
    double seconds = 0;
    std::thread worker(
        [&]
        {
            // The clock starts inside the worker, so creating the thread is not counted.
            const auto start = Clock::now();
            work();
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // The quit is queued, not called directly: a worker that finishes before exec() starts
            // would otherwise have its quit lost and the loop would run on.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    loop.exec();
    // The join makes the write to seconds visible here and keeps the captured locals alive until
    // the worker has ended.
    worker.join();
    return seconds;
}

double MessagesMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper middle value, index 2 of 4. The list must not be
    // empty.
    return values[values.size() / 2];
}

double Best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// Splits total evenly over the threads, so 400000 means 100000 each, then waits until done says
// that delivery has caught up. Total must be a multiple of kPosters, or the expected count is
// never reached. It has to run off the GUI thread, which delivers meanwhile.
void Posting(int total, const std::function<void()>& postOne, const std::function<bool()>& done)
{
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t)
        posters.emplace_back(
            [&]
            {
                for (int i = 0; i < total / kPosters; ++i)
                    postOne();
            });
    for (auto& p : posters)
        p.join();
    while (!done())
        std::this_thread::yield();
}

long ArgValue(const std::vector<std::string>& args, const char* name, long fallback)
{
    // The first match wins; a name standing last, with no value after it, is ignored and the
    // fallback is used.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return std::stol(args[i + 1]);
    return fallback;
}

// Each round times both in turn; the best round shows the cost with the
// least interference from other processes, the median the usual one.
void MessagesReport(const char* what, const std::vector<double>& ours, const std::vector<double>& peer,
            double scale)
{
    // Scale turns the seconds of a whole round into nanoseconds per operation: with 20000 sends it
    // is 50000, so 0.1 s prints as 5000 ns. A ratio above 1 means Qt was faster.
    std::printf("%-18s best:   ours %9.1f ns  qt %9.1f ns  ratio %.2f\n", what, Best(ours) * scale,
                Best(peer) * scale, Best(ours) / Best(peer));
    std::printf("%-18s median: ours %9.1f ns  qt %9.1f ns  ratio %.2f\n", what,
                MessagesMedian(ours) * scale, MessagesMedian(peer) * scale, MessagesMedian(ours) / MessagesMedian(peer));
}
} // namespace

int RunMessages(const std::vector<std::string>& args)
{
    const long sends = ArgValue(args, "--sends", 20000);
    // Rounds down to a multiple of the thread count, so 400003 becomes 400000 and the equality
    // tests below can come true.
    const int posts = int(ArgValue(args, "--posts", 400000)) / kPosters * kPosters;
    // At least one round, because the best and the median need a value.
    const int rounds = int(std::max(1L, ArgValue(args, "--rounds", 9)));
    CBenchWnd wnd;
    CPeer peer;

    std::vector<double> oursSend, qtSend, oursPost, qtPost;
    for (int round = 0; round < rounds; ++round)
    {
        oursSend.push_back(TimeWhileLooping(
            [&]
            {
                for (long i = 0; i < sends; ++i)
                    if (SendMessage(wnd.m_hWnd, WM_BENCH_SEND, WPARAM(i)) != LRESULT(i + 1))
                        std::abort();
            }));
        qtSend.push_back(TimeWhileLooping(
            [&]
            {
                for (long i = 0; i < sends; ++i)
                {
                    long answer = 0;
                    // The blocking connection requires a caller on another thread than peer's, as
                    // the worker is; on the same thread it would deadlock.
                    QMetaObject::invokeMethod(
                        &peer, [i] { return i + 1; }, Qt::BlockingQueuedConnection, &answer);
                    if (answer != i + 1)
                        std::abort();
                }
            }));
        // The counter is cleared before the worker starts, since the finish test compares it with
        // this round's posts alone.
        wnd.posts = 0;
        oursPost.push_back(TimeWhileLooping(
            [&]
            {
                Posting(
                    posts, [&] { PostMessage(wnd.m_hWnd, WM_BENCH_POST); },
                    [&] { return wnd.posts.load() == posts; });
            }));
        peer.posts = 0;
        qtPost.push_back(TimeWhileLooping(
            [&]
            {
                // postEvent takes ownership of the event, so each one must be a fresh heap object.
                Posting(
                    posts, [&] { QCoreApplication::postEvent(&peer, new QEvent(CPeer::Type())); },
                    [&] { return peer.posts.load() == posts; });
            }));
    }
    std::printf("messages: %ld sends from one worker, %d posts from %d threads, %d rounds\n", sends,
                posts, kPosters, rounds);
    MessagesReport("send round trip", oursSend, qtSend, 1e9 / double(sends));
    MessagesReport("post to delivery", oursPost, qtPost, 1e9 / double(posts));
    return 0;
}
