// The completion of one overlapped volume read (or of a copy write from
// cache memory): a flag set once by the thread that did the work, with the
// status and byte count of the work, and a condition the owner waits on.
// Setting it publishes the bytes read into the block's memory to the thread
// that waits.
#pragma once

#include "platform/NativeFunctions.h"

#include <condition_variable>
#include <mutex>

class CacheEvent
{
public:
    // Unset again, for the next read into the same ring entry.
    void Reset();
    void Set(const IO_STATUS_BLOCK& status);
    bool IsSet();
    // Waits without a time limit; the status of the finished work.
    IO_STATUS_BLOCK Wait();

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_bSet = false;
    IO_STATUS_BLOCK m_status;
};
