// One wait over several things that can be signalled, as
// WaitForMultipleObjects waited on handles: descriptors that become
// readable (FIFO events, eventfds, pidfds of processes that may end).
//
// When several are signalled at once the one with the lowest index wins,
// so the order of the list is the order of priority. Only the winner is
// taken: an auto-reset object is reset by the wait it lets through, a
// manual one (a process that ended, an event that stays set) stays
// signalled. An entry whose descriptor is -1 is never signalled; a
// descriptor that is closed or broken fails the whole wait.
#pragma once

#include <cstddef>

enum class WaitReset
{
    Auto,
    Manual,
};

struct WaitObject
{
    int fd = -1;
    WaitReset reset = WaitReset::Auto;
};

constexpr int kWaitTimeout = -1;
constexpr int kWaitFailed = -2;

// The index of the signalled object, kWaitTimeout, or kWaitFailed.
// timeoutMs -1 waits without a limit.
int WaitForObjects(const WaitObject* objects, size_t count, int timeoutMs);

// Takes whatever signals wait on a non-blocking descriptor (the reset of an
// auto-reset object); whether there were any.
bool ConsumeSignal(int fd);
