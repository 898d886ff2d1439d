#include "platform/DetachedProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool IsExecutableFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Marks every descriptor from 3 up close-on-exec, so the exec drops them
// while the error pipe still reports a failed exec. Async-signal-safe.
void DropInheritedDescriptors()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    struct rlimit limit
    {
    };
    long last = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < static_cast<rlim_t>(1) << 20)
        last = static_cast<long>(limit.rlim_cur);
    for (long fd = 3; fd < last; ++fd)
    {
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0)
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}
} // namespace

std::string ResolveProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return program;
    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= path.size())
    {
        size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry means the working folder, as for execvp.
        std::string dir = path.substr(begin, end - begin);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
        begin = end + 1;
    }
    return {};
}

bool StartDetached(const DetachedStart& start)
{
    // Everything the children need is made before the fork: after it only
    // async-signal-safe calls run.
    const std::string file = ResolveProgram(start.program);
    if (file.empty())
        return false;
    std::vector<std::string> texts;
    texts.push_back(start.program);
    texts.insert(texts.end(), start.args.begin(), start.args.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int nullInput = -1;
    if (start.nullStdin)
    {
        nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nullInput < 0)
            return false;
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
    {
        if (nullInput >= 0)
            ::close(nullInput);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(report[0]);
        ::close(report[1]);
        if (nullInput >= 0)
            ::close(nullInput);
        return false;
    }
    if (child == 0)
    {
        // The middle child leaves at once, so the program is re-parented
        // and never waits as our zombie.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        int error = 0;
        if (nullInput >= 0 && ::dup2(nullInput, 0) < 0)
            error = errno;
        if (error == 0 && !start.folder.empty() && ::chdir(start.folder.c_str()) != 0 &&
            start.requireFolder)
            error = errno;
        if (error == 0)
        {
            DropInheritedDescriptors();
            ::execv(file.c_str(), argv.data());
            error = errno;
        }
        // The pipe closes on a successful exec; a failure writes its errno.
        ssize_t ignored = ::write(report[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    if (nullInput >= 0)
        ::close(nullInput);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    int error = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}
