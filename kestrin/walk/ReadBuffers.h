// ReadBuffers: the read buffers of a walk that reads files on several
// threads. A file that a thread's own small buffer holds whole (with a read
// portion to spare) is one block there, as in a buffer of the usual block
// size; any other file is read into one of a few buffers of the usual size
// that the threads share, so its blocks are the usual ones. Few files are
// that large, so the memory a walk touches stays near a small buffer per
// thread and two large ones.
#pragma once

#include "base/LockedBuffer.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DataStreamI;

class ReadBuffers
{
public:
    static constexpr uint32_t kSmallBytes = 1u << 20;
    // A buffer this large holds the usual block.
    static constexpr uint32_t kBlockBytes = 4u << 20;
    static constexpr uint32_t kLargeBuffers = 2;

    // Whether the stream is read into a large buffer rather than the
    // thread's own: a plain file that the own buffer, while smaller than a
    // block, does not hold whole. Other streams size the own buffer
    // themselves.
    static bool NeedsLarge(DataStreamI* stream, const LockedBuffer& own);
    // A thread's own small buffer, reserved (touched as files fill it).
    static void ReserveSmall(LockedBuffer& buffer);
    // A large buffer; waits while every one is in use.
    std::unique_ptr<LockedBuffer> TakeLarge();
    void GiveLarge(std::unique_ptr<LockedBuffer> buffer);

private:
    std::mutex m_cs;
    std::condition_variable m_given;
    std::vector<std::unique_ptr<LockedBuffer>> m_free;
    uint32_t m_nMade = 0;
};
