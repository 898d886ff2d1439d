// Processes as descriptors (pidfds): a child started without a shell, and
// any process followed until it ends, the stand-ins of process handles.
// A pidfd becomes readable when its process ends, so WaitForObjects
// (WaitObjects.h) waits on a process beside anything else, and a signal
// sent through it can never reach another process that reused the id.
//
//   ChildProcess child;
//   ChildOptions options;
//   options.descriptors.push_back({controlFd, 3});
//   if (child.Start({"/usr/bin/prog", "--flag"}, options)) ... child.WaitForEnd(2000) ...
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ChildOptions
{
    // (descriptor here, number in the child) for descriptors it inherits;
    // every other descriptor of ours is close-on-exec.
    std::vector<std::pair<int, int>> descriptors;
    // The child's folder; empty keeps ours.
    std::string folder;
    // "NAME=value" entries that replace or add to our environment.
    std::vector<std::string> environment;
    // A terminal's path: the child starts a session of its own with it as
    // its controlling terminal and its standard input, output and error.
    std::string terminal;
};

class ChildProcess
{
public:
    ChildProcess() = default;
    // Closes the descriptor; a child that was never reaped is reaped when
    // it has ended, and otherwise left running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched on PATH when it has no '/') with the
    // default signal handling and no signal blocked. False with `error`
    // set when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const ChildOptions& options,
               std::string* error = nullptr);

    bool IsStarted() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Readable once the child has ended; -1 when none.
    int Fd() const { return m_fd; }

    bool HasEnded() const;
    // Waits at most timeoutMs (-1: no limit); whether it has ended.
    bool WaitForEnd(int timeoutMs) const;
    bool Signal(int signal) const;
    // Waits for the end and takes the exit status (-1 when it ended by a
    // signal or was reaped already).
    int Reap();

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_reaped = false;
};

// A descriptor that follows another process (not necessarily our child),
// or -1 when there is none of that id.
int OpenProcessHandle(pid_t pid);
// Whether the process behind such a descriptor has ended.
bool HasProcessEnded(int processFd);

// What the system shows of a running process. The folder is refused (false)
// when it was deleted or cannot be read.
bool GetProcessFolder(pid_t pid, std::string& folder);
// The program name the kernel keeps for it (at most 15 bytes).
std::string GetProcessName(pid_t pid);
