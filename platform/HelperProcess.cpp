/*
 * Spawns a child with one end of a socket pair and sees that it is reaped. The whole state is
 * m_pid: positive from a successful Start until waitpid has collected the child or failed,
 * otherwise -1. Start ends an earlier helper first, and HasEnded and Stop both clear the pid,
 * since the kernel may give a reaped number to another process. Nothing is locked, so calls on one
 * object must not overlap.
 */
#include "platform/HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
HelperEnding Decode(int status)
{
    HelperEnding how;
    if (WIFEXITED(status))
    {
        how.exited = true;
        how.code = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
        how.signal = WTERMSIG(status);
    return how;
}

// The pair's helper end must not be 0-3 itself: the spawn puts it at 3 and
// opens 0 and 1 afresh.
bool MoveAbove(FileHandle& fd, int lowest)
{
    if (fd.Get() > lowest)
        return true;
    // With lowest 3 the duplicate lands at 4 or above. A descriptor already at 3 would make the
    // later dup2 a copy onto itself, which does not clear close-on-exec.
    const int moved = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, lowest + 1);
    if (moved < 0)
        return false;
    fd.Reset(moved);
    return true;
}
} // namespace

bool HelperProcess::Start(const std::string& program, const std::vector<std::string>& args,
                          FileHandle& channel, int& error)
{
    Stop();
    error = 0;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        error = errno;
        return false;
    }
    FileHandle ours(pair[0]);
    // Closed here on every return, also after a successful start: while this process kept a copy,
    // the channel would not report end of file when the helper goes.
    FileHandle theirs(pair[1]);
    if (!MoveAbove(theirs, kChannelDescriptor))
    {
        error = errno;
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kChannelDescriptor);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns its error code instead of setting errno.
    error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return false;
    m_pid = pid;
    channel = std::move(ours);
    return true;
}

bool HelperProcess::HasEnded(HelperEnding& how)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR)
    {
    }
    if (got == 0)
        return false;
    // When waitpid fails there is no status to decode, so the helper counts as ended with an
    // unknown ending.
    how = got == m_pid ? Decode(status) : HelperEnding{};
    m_pid = -1;
    return true;
}

HelperEnding HelperProcess::Stop()
{
    HelperEnding how;
    // Asking first reaps a helper that has already ended, so its own exit code is reported and no
    // signal is sent.
    if (m_pid <= 0 || HasEnded(how))
        return how;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR)
    {
    }
    if (got == m_pid)
        how = Decode(status);
    m_pid = -1;
    return how;
}
