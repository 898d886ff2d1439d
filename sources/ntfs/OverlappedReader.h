// The I/O thread of a block cache: overlapped volume reads are queued here
// and done in order with positioned reads, each signalling its CacheEvent.
// Requests that continue each other on the disk and in memory are read by
// one call, so the plan's 64 KiB blocks reach the device as large reads.
//
// Reads go through the bound NtReadFile. A direct-I/O read that the kernel
// refuses for its alignment is repeated through the buffered descriptor.
#pragma once

#include "platform/NativeFunctions.h"
#include "platform/WinFileConstants.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class CacheEvent;

// One positioned read of the volume; a direct-I/O read refused with EINVAL
// is done again through `buffered` when that is open.
NTSTATUS ReadVolumeAt(HANDLE file, HANDLE buffered, BYTE* buffer, uint32_t length, uint64_t offset,
                      IO_STATUS_BLOCK& status);

class OverlappedReader
{
public:
    struct Request
    {
        HANDLE file = INVALID_HANDLE_VALUE;
        HANDLE buffered = INVALID_HANDLE_VALUE;
        BYTE* memory = nullptr;
        uint32_t length = 0;
        uint64_t offset = 0;
        CacheEvent* done = nullptr;
    };

    OverlappedReader() = default;
    // Finishes the queued reads, then ends the thread.
    ~OverlappedReader();
    OverlappedReader(const OverlappedReader&) = delete;
    OverlappedReader& operator=(const OverlappedReader&) = delete;

    // Queues the read (the thread starts with the first one). The memory and
    // the event must stay until the event is set.
    void Submit(const Request& request);

    // The most bytes one merged read takes.
    static constexpr uint32_t kMaxMergedRead = 0x400000;

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Request> m_queue;
    bool m_bStop = false;
    std::thread m_thread;
};
