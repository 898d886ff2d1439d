// Waiting for a forked child to end: on its process descriptor, so the wait
// returns the moment it ends; the bound only guards against a hang.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit status, or 128 + the signal that ended it; -1 (and the
// child killed) when it had not ended within `guard`.
inline int WaitChildEnd(pid_t child, std::chrono::milliseconds guard)
{
    bool hung = false;
    const int pidfd = int(::syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0)
    {
        pollfd ended{pidfd, POLLIN, 0};
        int ready;
        do
            ready = ::poll(&ended, 1, int(guard.count()));
        while (ready < 0 && errno == EINTR);
        ::close(pidfd);
        hung = ready == 0;
        if (hung)
            ::kill(child, SIGKILL);
    }
    int raw = 0;
    if (::waitpid(child, &raw, 0) != child || hung)
        return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}
