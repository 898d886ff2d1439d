#include "platform/WaitObjects.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>
#include <vector>

bool ConsumeSignal(int fd)
{
    // Big enough for an eventfd's counter and for many FIFO bytes at once.
    char buffer[256];
    bool any = false;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
        {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return any;
    }
}

int WaitForObjects(const WaitObject* objects, size_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::vector<pollfd> polls(count);
    for (;;)
    {
        for (size_t i = 0; i < count; ++i)
            polls[i] = pollfd{objects[i].fd, POLLIN, 0};
        int wait = -1;
        if (timeoutMs >= 0)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? int(left.count()) : 0;
        }
        const int ready = ::poll(polls.data(), polls.size(), wait);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return kWaitFailed;
        }
        if (ready == 0)
            return kWaitTimeout;
        for (size_t i = 0; i < count; ++i)
            if (polls[i].revents & POLLNVAL)
                return kWaitFailed;
        for (size_t i = 0; i < count; ++i)
        {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (objects[i].reset == WaitReset::Manual)
                return int(i);
            // Another waiter may have taken the signal since poll saw it;
            // then it was not ours and the wait goes on.
            if (ConsumeSignal(objects[i].fd))
                return int(i);
            // Hung up or broken with nothing to read: it can never be
            // signalled again, and waiting on would spin.
            if (polls[i].revents & (POLLHUP | POLLERR))
                return kWaitFailed;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline)
            return kWaitTimeout;
    }
}
