// Runs an outside tool for a test fixture (7z, python3, tar) without a
// shell: the arguments go to the program as they are. Its standard output
// can be kept; its standard error goes to the test's.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The exit status of the program, or -1 when it could not be run. With
// `out`, its standard output is collected there; otherwise it is dropped.
// With `folder`, the program runs in that folder.
inline int RunCommand(const std::vector<std::string>& args, std::string* out = nullptr,
                      const std::string& folder = std::string())
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    std::string collected;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
        if (n > 0)
        {
            if (out)
                collected.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(outPipe[0]);
    if (out)
        *out = std::move(collected);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
