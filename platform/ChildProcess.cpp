/*
 * Starts a child through posix_spawnp and follows it, or any other process, through a pidfd that
 * polls as readable once the process has ended. Start sets the id and the descriptor, HasEnded and
 * WaitForEnd only observe, and Reap collects the exit status and releases the id. After Reap no
 * signal is sent and no further wait is made. The free functions at the end do the same for
 * processes that need not be children, and read their folder and name from /proc.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The environment with the overrides applied, as the child gets it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    // An entry without '=' counts as a name in full, since substr then takes the whole string.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; e && *e; ++e)
    {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || nameOf(o) == nameOf(entry);
        if (!replaced)
            merged.push_back(entry);
    }
    // Inherited entries of the same name were left out above, so with PATH=/a here and PATH=/b as
    // override the child gets only PATH=/b.
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}
} // namespace

ChildProcess::~ChildProcess()
{
    // Reap blocks until the child ends, so HasEnded has to be asked first or the destructor would
    // wait for a running child.
    if (m_pid > 0 && !m_reaped && HasEnded())
        Reap();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options,
                         std::string* error)
{
    // m_pid stays set after Reap, so one object starts at most one child.
    if (m_pid > 0 || argv.empty())
    {
        if (error)
            *error = "nothing to start";
        return false;
    }
    std::vector<char*> args;
    // The pointers borrow the strings of argv, and those below the strings of environment; both
    // must stay unchanged until the spawn returns.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> environment = MergedEnvironment(options.environment);
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals and the signal mask survive exec, so without these two settings the child
    // would inherit ours.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (!options.terminal.empty())
    {
        // A new session has no controlling terminal, and the first terminal
        // it opens without O_NOCTTY becomes it.
        flags |= POSIX_SPAWN_SETSID;
        // File actions run in the order they are added, and after the new session is made, so this
        // open is the one that gains the controlling terminal.
        posix_spawn_file_actions_addopen(&actions, 0, options.terminal.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
    }
    posix_spawnattr_setflags(&attributes, flags);
    // A descriptor passed to its own number keeps its close-on-exec flag
    // through dup2, so such a one goes through a copy.
    std::vector<int> copies;
    for (const auto& [here, there] : options.descriptors)
    {
        int from = here;
        if (from == there)
        {
            // The copy gets the lowest free number from 64 up. It is close-on-exec itself, so the
            // child keeps only the number that dup2 makes from it.
            from = ::fcntl(here, F_DUPFD_CLOEXEC, 64);
            copies.push_back(from);
        }
        posix_spawn_file_actions_adddup2(&actions, from, there);
    }
    // Added last, so a relative terminal path is still resolved in our folder, while a relative
    // program path containing '/' is resolved in the new one.
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

    pid_t pid = -1;
    const int result =
        posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int c : copies)
        if (c >= 0)
            ::close(c);
    if (result != 0)
    {
        // posix_spawnp returns the error number as its result, so errno is not consulted here.
        if (error)
            *error = std::strerror(result);
        return false;
    }
    m_pid = pid;
    m_reaped = false;
    // Our own child cannot be reaped by anyone else, so the id still names
    // it here.
    m_fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (m_fd < 0)
    {
        // The message is taken before kill and Reap, which may change errno. A child without a
        // descriptor could not be followed, so it is ended and reaped at once.
        if (error)
            *error = std::strerror(errno);
        ::kill(pid, SIGKILL);
        Reap();
        return false;
    }
    return true;
}

bool ChildProcess::HasEnded() const
{
    return m_pid > 0 && (m_reaped || HasProcessEnded(m_fd));
}

// Leaves the exit status uncollected: after true for a started child, Reap still has to take it.
bool ChildProcess::WaitForEnd(int timeoutMs) const
{
    if (m_pid <= 0)
        return true;
    if (m_reaped)
        return true;
    pollfd one{m_fd, POLLIN, 0};
    for (;;)
    {
        const int ready = ::poll(&one, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

bool ChildProcess::Signal(int signal) const
{
    return m_fd >= 0 && !m_reaped && ::syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0) == 0;
}

int ChildProcess::Reap()
{
    if (m_pid <= 0 || m_reaped)
        return -1;
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(m_pid, &status, 0);
    while (got < 0 && errno == EINTR);
    // Set even when waitpid failed, so that a second call returns -1 instead of waiting on an id
    // that may no longer be ours.
    m_reaped = true;
    if (got != m_pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int OpenProcessHandle(pid_t pid)
{
    if (pid <= 0)
        return -1;
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool HasProcessEnded(int processFd)
{
    // poll ignores a negative descriptor and would report nothing ready, which would look like a
    // process that runs forever.
    if (processFd < 0)
        return true;
    pollfd one{processFd, POLLIN, 0};
    return ::poll(&one, 1, 0) > 0 && (one.revents & (POLLIN | POLLHUP));
}

bool GetProcessFolder(pid_t pid, std::string& folder)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    std::string target(4096, '\0');
    for (;;)
    {
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        // readlink cuts a long target silently, so a completely filled buffer may be incomplete;
        // 4096 of 4096 bytes leads to another try with 8192.
        if (size_t(n) < target.size())
        {
            target.resize(size_t(n));
            break;
        }
        // A buffer of exactly 1 MiB is still doubled, so the last try is made with 2 MiB.
        if (target.size() > (1u << 20))
            return false;
        target.resize(target.size() * 2);
    }
    // A deleted folder reads as "<path> (deleted)"; a path that names
    // another item, or none, is refused, and so is one that is not absolute
    // (a folder outside our view of the file system).
    struct stat through;
    // Inode numbers are unique only within one device, so both numbers are compared. The caller's
    // folder is assigned only after every check has passed.
    struct stat named;
    if (target.empty() || target[0] != '/' || ::stat(link.c_str(), &through) != 0 ||
        ::stat(target.c_str(), &named) != 0 || through.st_dev != named.st_dev ||
        through.st_ino != named.st_ino)
        return false;
    folder = std::move(target);
    return true;
}

std::string GetProcessName(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // A failed read gives an empty name; the kernel's trailing newline is stripped below.
    std::string name(buffer, n > 0 ? size_t(n) : 0);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
        name.pop_back();
    return name;
}
