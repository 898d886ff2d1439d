// varkel-ui-bench stalledreport: the run's usage report sent to a loopback
// server that takes the request and never answers, while a 50 ms timer of
// the window's thread ticks; the timer's longest lateness against the same
// timer ticking without a send, both in the same run, then how long the
// abort at exit takes.
#include "bench/varkel-ui-bench/Commands.h"

#include "app/core/UsageAnalyticsPreferences.h"
#include "app/core/UsageReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Accepts connections and reads what comes, never answering.
class StallingServer
{
public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads it back. If a step
    // fails, m_port stays 0 and no thread starts, which is how RunStalledReport learns that there
    // is no server.
    StallingServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // The thread is joined before a descriptor is closed, because Serve() polls and reads them
    // without a lock. It sees m_stop after its current poll, which waits 20 ms at most.
    ~StallingServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_clients)
            ::close(fd);
        if (m_listen >= 0)
            ::close(m_listen);
    }
    int Port() const { return m_port; }
    int Requests() const { return m_requests; }

private:
    void Serve()
    {
        while (!m_stop)
        {
            // Entry 0 is the listener and the clients follow from 1. The list is rebuilt on each
            // pass, so a client accepted below is first read on the next one.
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (int fd : m_clients)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
            {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                {
                    // The connection is kept open on purpose: closing it would end the send
                    // instead of stalling it. The count is of accepted connections; the bytes are
                    // never parsed.
                    m_clients.push_back(client);
                    ++m_requests;
                }
            }
            // The data is drained and dropped. MSG_DONTWAIT makes recv return once nothing is
            // left, so one quiet client cannot hold up the thread.
            char buffer[4096];
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN)
                    while (::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
                    {
                    }
        }
    }

    int m_listen = -1;
    int m_port = 0;
    // Atomic because the window's thread sets m_stop and reads m_requests while Serve() runs.
    // m_clients needs no lock, since the destructor touches it only after the join.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::vector<int> m_clients;
    std::thread m_thread;
};

// Runs the event loop for `spanMs` with a 50 ms timer; `atStart` runs from
// the loop 100 ms in. Answers the timer's longest lateness in ms.
double LongestLateness(int spanMs, const std::function<void()>& atStart)
{
    QElapsedTimer clock;
    // -1 marks that no tick has come yet; the first tick only sets the starting point.
    qint64 last = -1;
    qint64 worst = 0;
    QTimer timer;
    // Qt's default coarse timer may drift by 5%, or 2.5 ms here, which would blur the lateness
    // being measured.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Lateness is the gap between two ticks less the 50 ms period: ticks at 100 and 163 ms
        // give 13 ms. An early tick gives a negative number, which cannot displace the starting 0.
        if (last >= 0)
            worst = std::max(worst, now - last - 50'000'000);
        last = now;
    });
    // An empty function gives the idle baseline. Otherwise it runs on this same thread, so the
    // time it blocks shows up as a late tick.
    if (atStart)
        QTimer::singleShot(100, atStart);
    clock.start();
    timer.start(50);
    while (clock.elapsed() < spanMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return double(std::max<qint64>(worst, 0)) / 1e6;
}
} // namespace

int RunStalledReport(const std::vector<std::string>& args)
{
    int rounds = 3;
    int spanMs = 1000;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // An option without its value falls through to the error and exits with 2. The 300 ms
        // floor on the span leaves room for ticks after the send at 100 ms.
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--span" && i + 1 < args.size())
            spanMs = std::max(300, std::atoi(args[++i].c_str()));
        else
        {
            std::fprintf(stderr, "varkel-ui-bench stalledreport: unexpected '%s'\n",
                         args[i].c_str());
            return 2;
        }
    }
    StallingServer server;
    if (!server.Port())
    {
        std::fprintf(stderr, "varkel-ui-bench stalledreport: no loopback port\n");
        return 1;
    }
    SetUsageReportEndpoint("127.0.0.1:" + std::to_string(server.Port()));
    SetUsageReportScreen(1920, 1080, 24);
    TextMap values;
    UsageAnalyticsAppPreferences preferences(values);
    double worstIdle = 0;
    double firstSend = 0;
    // Stays 0 when there is a single round, because round 0 goes to firstSend.
    double worstSend = 0;
    double worstStop = 0;
    for (int round = 0; round < rounds; ++round)
    {
        // Idle and stalled spans alternate within each round, so both meet similar load on the
        // machine.
        worstIdle = std::max(worstIdle, LongestLateness(spanMs, {}));
        const double send = LongestLateness(spanMs, [&] {
            CUsageActivator::GetInstance().Reset();
            UsageReport(preferences).Send();
        });
        // The first send also loads the transfer library.
        if (round == 0)
            firstSend = send;
        else
            worstSend = std::max(worstSend, send);
        // True is taken to mean that the send has already ended; with no stall to measure, the run
        // fails.
        if (WaitForUsageReports(0))
        {
            std::fprintf(stderr, "varkel-ui-bench stalledreport: the send did not stall\n");
            return 1;
        }
        // The abort is timed on a request the server holds.
        QElapsedTimer reached;
        reached.start();
        // Requests() counts over the whole run, so round 0 waits for a total of 1 and round 2 for
        // 3. After 10 seconds the wait gives up and the abort is timed anyway.
        while (server.Requests() <= round && reached.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QElapsedTimer stop;
        stop.start();
        StopUsageReports();
        worstStop = std::max(worstStop, double(stop.nsecsElapsed()) / 1e6);
    }
    std::printf("stalled server: %d requests taken, none answered\n", server.Requests());
    // The 0.001 ms floor keeps the ratio finite when the idle run shows no lateness.
    std::printf("50 ms timer longest lateness: %.3f ms during a stalled send; %.3f ms idle; "
                "ratio %.2f\n",
                std::max(firstSend, worstSend), worstIdle,
                std::max(firstSend, worstSend) / std::max(worstIdle, 0.001));
    std::printf("of which the first send (loading the transfer library): %.3f ms; later sends "
                "worst %.3f ms\n",
                firstSend, worstSend);
    std::printf("abort at exit: worst %.3f ms\n", worstStop);
    return 0;
}
