// Runs a piece of a test as another user ("nobody"), in a child process:
// what that user may open or make is what the child manages. Needs root
// (as CI runs); tests skip without it.
#pragma once

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

inline bool CanActAsOtherUser()
{
    return ::geteuid() == 0;
}

// The exit status of `work` (0..255) run as nobody, or -1 when the child
// could not be made. The child ends with _exit: it shares nothing of the
// test's state on the way out.
inline int RunAsOtherUser(const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobodyGid, kNobodyGid, kNobodyGid) != 0 ||
            ::setresuid(kNobodyUid, kNobodyUid, kNobodyUid) != 0)
            ::_exit(255);
        ::_exit(work() & 0xFF);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
