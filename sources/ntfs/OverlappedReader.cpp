/*
 * Carries out volume reads in submission order on one background thread. Submit queues a request
 * and starts the thread when needed; Run takes the front request with those that continue it,
 * reads them with one ReadVolumeAt call and sets each request's event with its share of the
 * result. The queue and the stop flag are guarded by m_lock, but the read runs without it, so
 * callers can keep queueing meanwhile.
 */
#include "sources/ntfs/OverlappedReader.h"

#include "base/SystemProbes.h"
#include "sources/ntfs/CacheEvent.h"

#include <cerrno>
#include <vector>

NTSTATUS ReadVolumeAt(HANDLE file, HANDLE buffered, BYTE* buffer, uint32_t length, uint64_t offset,
                      IO_STATUS_BLOCK& status)
{
    status = IO_STATUS_BLOCK();
    if (!NtReadFile)
        return status.Status = STATUS_INVALID_PARAMETER;
    NTSTATUS result = NtReadFile(file, &status, buffer, length, &offset);
    if (result < 0 && NtStatusToErrno(result) == EINVAL && buffered != INVALID_HANDLE_VALUE)
        result = NtReadFile(buffered, &status, buffer, length, &offset);
    return result;
}

OverlappedReader::~OverlappedReader()
{
    {
        // Set under the lock so that the thread cannot miss the flag between testing its wait
        // condition and going to sleep, which would leave the join below waiting forever.
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void OverlappedReader::Submit(const Request& request)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(request);
        if (!m_thread.joinable())
            m_thread = std::thread(&OverlappedReader::Run, this);
    }
    m_wake.notify_one();
}

void OverlappedReader::Run()
{
    std::vector<Request> batch;
    for (;;)
    {
        batch.clear();
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            // The front request and those that continue it on the disk and
            // in memory.
            uint64_t total = 0;
            do
            {
                const Request& next = m_queue.front();
                // The first request is taken whatever its length, so one longer than
                // kMaxMergedRead is still read, on its own.
                if (!batch.empty())
                {
                    const Request& last = batch.back();
                    if (next.file != last.file || next.memory != last.memory + last.length ||
                        next.offset != last.offset + last.length ||
                        total + next.length > kMaxMergedRead)
                        break;
                }
                total += next.length;
                batch.push_back(next);
                m_queue.pop_front();
            } while (!m_queue.empty());
        }
        uint64_t total = 0;
        for (const Request& r : batch)
            total += r.length;
        IO_STATUS_BLOCK status;
        const NTSTATUS result = ReadVolumeAt(batch[0].file, batch[0].buffered, batch[0].memory,
                                             uint32_t(total), batch[0].offset, status);
        // Each request gets the bytes of the merged read that fall in it.
        uint64_t start = 0;
        for (const Request& r : batch)
        {
            IO_STATUS_BLOCK own;
            // With three 0x10000-byte requests and 0x18000 bytes read, the shares are 0x10000,
            // 0x8000 and 0. A partly filled request counts as a success, so its Information tells
            // how much arrived; only the empty one gets the error or end of file.
            const uint64_t got = status.Information > start ? status.Information - start : 0;
            own.Information = got < r.length ? got : r.length;
            own.Status =
                own.Information > 0 ? STATUS_SUCCESS : (result < 0 ? result : STATUS_END_OF_FILE);
            start += r.length;
            r.done->Set(own);
        }
    }
}
