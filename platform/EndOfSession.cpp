/*
 * Turns SIGTERM and SIGHUP into bytes on a pipe that a detached watcher thread reads. The pipe and
 * the watcher are made before the handlers are set, so a handler finds a valid descriptor to write
 * to. The first byte is recorded and handed to the callback on the watcher's thread; once the
 * callback returns, a second byte or the time-out ends the process.
 */
#include "platform/EndOfSession.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace
{
int g_wake[2] = {-1, -1};
std::atomic<int> g_signal{0};
std::atomic<bool> g_installed{false};

// Runs in whatever thread the signal lands on: only a write to the pipe.
void OnSignal(int signal)
{
    // The interrupted code may be about to look at errno, which write can change.
    const int saved = errno;
    const char byte = char(signal);
    (void)!::write(g_wake[1], &byte, 1);
    errno = saved;
}

// The signal read from the pipe, 0 on time-out; waits `timeoutMs` (-1:
// without end).
int WaitForSignal(int timeoutMs)
{
    pollfd fd{g_wake[0], POLLIN, 0};
    for (;;)
    {
        const int ready = ::poll(&fd, 1, timeoutMs);
        // SA_RESTART does not resume poll after a handler has run, so the retry is made here.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char byte = 0;
        if (::read(g_wake[0], &byte, 1) == 1)
            return int(static_cast<unsigned char>(byte));
    }
}

// Uses write and _exit, so no atexit handler or static destructor can hold up the end. SIGTERM
// (15) gives exit status 143.
[[noreturn]] void EndNow(int signal, const char* why)
{
    char line[160];
    const int n = std::snprintf(line, sizeof line, "varkel: %s after %s: the process ends now\n",
                                why, signal == SIGHUP ? "SIGHUP" : "SIGTERM");
    if (n > 0)
        (void)!::write(STDERR_FILENO, line, size_t(n));
    ::_exit(128 + signal);
}
} // namespace

bool InstallEndOfSessionSignals(std::function<void(int signal)> onRequest,
                                std::chrono::milliseconds bound)
{
    // The exchange lets one caller through even when two threads arrive together.
    if (g_installed.exchange(true))
        return false;
    if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // The reading end waits in poll; only the writing end must never block.
    ::fcntl(g_wake[0], F_SETFL, ::fcntl(g_wake[0], F_GETFL) & ~O_NONBLOCK);
    std::thread(
        [onRequest = std::move(onRequest), bound]
        {
            const int first = WaitForSignal(-1);
            g_signal = first;
            if (onRequest)
                onRequest(first);
            const int second = WaitForSignal(int(bound.count()));
            EndNow(first, second != 0 ? "a second request to end" : "a shutdown that did not end");
        })
        .detach();
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGHUP, &action, nullptr) == 0;
}

int EndOfSessionSignal()
{
    return g_signal.load();
}
