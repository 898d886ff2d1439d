// A volume held in memory, standing in for a device in the block cache's
// tests. A memfd gives it a descriptor number of its own; while it lives,
// the bound NtReadFile is replaced so that reads of that descriptor are
// served from its bytes and recorded (the cache's I/O thread reads too, so
// the record is locked), and chosen reads fail with a chosen status. Reads
// of every other descriptor go to the function that was bound before.
#pragma once

#include "base/SystemProbes.h"

#include <cstdint>
#include <mutex>
#include <vector>

class MemoryVolume
{
public:
    explicit MemoryVolume(std::vector<uint8_t> bytes);
    // Serves bytes the caller keeps alive for the volume's life.
    MemoryVolume(const uint8_t* data, size_t size);
    ~MemoryVolume();
    MemoryVolume(const MemoryVolume&) = delete;
    MemoryVolume& operator=(const MemoryVolume&) = delete;

    int Handle() const { return m_fd; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    struct Call
    {
        uint64_t offset;
        uint32_t length;
    };
    std::vector<Call> Calls() const;
    void ClearCalls();
    // A read that starts at `offset` answers `status` and reads nothing.
    void FailReadAt(uint64_t offset, NTSTATUS status);

private:
    static NTSTATUS Read(int fd, IO_STATUS_BLOCK* status, void* buffer, uint32_t length,
                         const uint64_t* byteOffset);

    void Install();

    std::vector<uint8_t> m_bytes;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    int m_fd = -1;
    PFN_NtReadFile m_saved = nullptr;
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
    std::vector<std::pair<uint64_t, NTSTATUS>> m_failures;
};
