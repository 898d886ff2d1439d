// A helper program that this process starts, talks to over a socket pair
// and ends. The helper gets its end of the pair as descriptor 3, standard
// input and output on /dev/null, standard error shared with this process,
// every signal at its default action and none blocked. Nothing else of this
// process is inherited: every other descriptor here is close-on-exec.
//
//   HelperProcess helper;
//   int error = 0;
//   FileHandle channel;
//   if (helper.Start(path, {"--serve"}, channel, error)) ...
//   HelperEnding how = helper.Stop();
#pragma once

#include "platform/FileHandle.h"

#include <string>
#include <vector>

// How a helper ended.
struct HelperEnding
{
    bool exited = false; // by its own exit, with code
    int code = 0;
    int signal = 0; // else the signal that ended it (0: not known)
};

class HelperProcess
{
public:
    static constexpr int kChannelDescriptor = 3;

    HelperProcess() = default;
    ~HelperProcess() { Stop(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts the program (an absolute path) with the arguments; channel
    // gets this side's end. False with the system's error code when the
    // program could not be started (ENOENT missing, EACCES not executable).
    bool Start(const std::string& program, const std::vector<std::string>& args,
               FileHandle& channel, int& error);
    bool IsStarted() const { return m_pid > 0; }
    int GetPid() const { return m_pid; }

    // Whether the helper has ended (then how, and it is reaped); never
    // waits.
    bool HasEnded(HelperEnding& how);
    // Kills the helper when it still runs and reaps it; how it ended.
    HelperEnding Stop();

private:
    int m_pid = -1;
};
