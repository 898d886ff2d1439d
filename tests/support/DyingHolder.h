// A process that takes something (a lock) and dies holding it: by its own
// end, or killed once it holds it. For tests of what survivors do with a
// lock whose holder died.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Runs `take` in a child; returns once the child took it and is gone
// (ended when `killed` is false, else killed with SIGKILL). False when the
// child could not take it. What `take` holds must outlive it (the child
// never returns from here).
inline bool DieHolding(const std::function<bool()>& take, bool killed)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        if (!take())
            ::_exit(1);
        (void)!::write(ready[1], "1", 1);
        if (killed)
            ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool took = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (killed)
        ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return took;
}
