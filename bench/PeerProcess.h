// Runs a peer tool of a benchmark to its end, its output dropped.
#pragma once

#include "platform/ChildProcess.h"

#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// The peer's seconds, or -1 when it could not start or failed.
inline double TimePeer(const std::vector<std::string>& argv)
{
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ChildOptions options;
    options.descriptors = {{devnull, 0}, {devnull, 1}, {devnull, 2}};
    ChildProcess peer;
    const auto start = std::chrono::steady_clock::now();
    const bool started = peer.Start(argv, options);
    ::close(devnull);
    if (!started)
        return -1;
    const int status = peer.Reap();
    return status == 0
               ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
               : -1;
}
