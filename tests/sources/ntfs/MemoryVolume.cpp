/*
 * Puts a static function in place of the global NtReadFile pointer and answers reads from a byte
 * array. Both constructors go through Install, which publishes the object in g_current; Read finds
 * it there, since a plain function pointer carries no object. These globals hold one volume at a
 * time, and the destructor puts the saved pointer back.
 */
#include "tests/sources/ntfs/MemoryVolume.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
std::atomic<MemoryVolume*> g_current{nullptr};
PFN_NtReadFile g_previous = nullptr;
} // namespace

// m_data points into m_bytes, so m_bytes must stay declared before m_data in the class.
MemoryVolume::MemoryVolume(std::vector<uint8_t> bytes)
    : m_bytes(std::move(bytes)), m_data(m_bytes.data()), m_size(m_bytes.size())
{
    Install();
}

MemoryVolume::MemoryVolume(const uint8_t* data, size_t size) : m_data(data), m_size(size)
{
    Install();
}

void MemoryVolume::Install()
{
    m_fd = ::memfd_create("memory-volume", MFD_CLOEXEC);
    // Bound before saving, so that Read has a function to forward to.
    if (!NtReadFile)
        BindNtdllFunctions();
    m_saved = NtReadFile;
    g_previous = m_saved;
    g_current = this;
    NtReadFile = &MemoryVolume::Read;
}

MemoryVolume::~MemoryVolume()
{
    NtReadFile = m_saved;
    g_current = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<MemoryVolume::Call> MemoryVolume::Calls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

void MemoryVolume::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

void MemoryVolume::FailReadAt(uint64_t offset, NTSTATUS status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failures.emplace_back(offset, status);
}

NTSTATUS MemoryVolume::Read(int fd, IO_STATUS_BLOCK* status, void* buffer, uint32_t length,
                            const uint64_t* byteOffset)
{
    MemoryVolume* self = g_current;
    if (!self || fd != self->m_fd || !byteOffset)
        return g_previous(fd, status, buffer, length, byteOffset);
    *status = IO_STATUS_BLOCK();
    const uint64_t offset = *byteOffset;
    {
        std::lock_guard<std::mutex> lock(self->m_lock);
        // Recorded before the failure and end checks, so refused reads show up in Calls() too.
        self->m_calls.push_back(Call{offset, length});
        // Only a read starting exactly at the offset fails; of duplicate entries the first added
        // wins.
        for (const auto& [at, failure] : self->m_failures)
            if (at == offset)
                return status->Status = failure;
    }
    if (offset >= self->m_size)
        return status->Status = STATUS_END_OF_FILE;
    // A read crossing the end is cut short: size 1000, offset 900, length 200 gives 100 bytes. The
    // check above keeps the subtraction from wrapping.
    const size_t n = size_t(std::min<uint64_t>(length, self->m_size - offset));
    std::memcpy(buffer, self->m_data + offset, n);
    status->Information = n;
    return STATUS_SUCCESS;
}
