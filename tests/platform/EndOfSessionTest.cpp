// The end of a session: SIGTERM and SIGHUP are handed to the program as a
// request to end, and the process ends within the bound whatever its
// shutdown does; a second signal ends it at once.
#include "platform/EndOfSession.h"
#include "tests/support/ChildEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// How the child ended: its exit status, or 128 + the signal that killed it;
// -1 when it had not ended within a guard that only catches a hang.
int WaitEnd(pid_t child)
{
    return WaitChildEnd(child, std::chrono::seconds(60));
}

// A process whose shutdown, once asked for, writes to `asked` and then
// either ends by itself (status 0) or hangs for good.
pid_t StartProgram(bool hangs, std::chrono::milliseconds bound, int asked)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    std::atomic<bool> end{false};
    InstallEndOfSessionSignals(
        [&](int signal)
        {
            const char byte = char(signal);
            (void)!::write(asked, &byte, 1);
            if (!hangs)
            {
                end = true;
                end.notify_all();
            }
        },
        bound);
    (void)!::write(asked, "r", 1);
    end.wait(false);
    ::_exit(0);
}
} // namespace

TEST(EndOfSession, TheRequestIsHandedOnAndTheEndIsBounded)
{
    const struct
    {
        const char* what;
        int signal;
        bool hangs;
        bool twice;
        int status;
    } cases[] = {
        {"SIGTERM, orderly end", SIGTERM, false, false, 0},
        {"SIGHUP, orderly end", SIGHUP, false, false, 0},
        {"a shutdown that hangs ends at the bound", SIGTERM, true, false, 128 + SIGTERM},
        {"a second SIGTERM ends it at once", SIGTERM, true, true, 128 + SIGTERM},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        int asked[2];
        ASSERT_EQ(::pipe(asked), 0);
        // The bound of the second-signal case is long enough that only the
        // second signal can end it in time.
        const auto bound = c.twice ? std::chrono::milliseconds(120000) : std::chrono::milliseconds(500);
        const pid_t child = StartProgram(c.hangs, bound, asked[1]);
        ASSERT_GT(child, 0);
        ::close(asked[1]);
        char byte = 0;
        ASSERT_EQ(::read(asked[0], &byte, 1), 1);
        ASSERT_EQ(byte, 'r');
        ::kill(child, c.signal);
        ASSERT_EQ(::read(asked[0], &byte, 1), 1);
        EXPECT_EQ(int(byte), c.signal) << "the request names its signal";
        if (c.twice)
            ::kill(child, SIGTERM);
        EXPECT_EQ(WaitEnd(child), c.status);
        ::close(asked[0]);
    }
}
