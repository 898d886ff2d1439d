/*
 * Picks the buffer a stream is read into and lends out the shared large ones; each TakeLarge needs
 * its GiveLarge, or a later taker may wait forever.
 */
#include "kestrin/walk/ReadBuffers.h"

#include "kestrin/streams/DataStreamI.h"
#include "kestrin/streams/DataStreamPlain.h"

bool ReadBuffers::NeedsLarge(DataStreamI* stream, const LockedBuffer& own)
{
    if (!dynamic_cast<DataStreamPlain*>(stream) || own.GetSize() >= kBlockBytes)
        return false;
    const uint64_t size = stream->GetSize();
    // The unknown size is tested first, so it never enters the sum, which is 64-bit and cannot
    // wrap for real file sizes.
    return size == kUnknownStreamSize || size + IfStreamPlain::kPortion > own.GetSize();
}

void ReadBuffers::ReserveSmall(LockedBuffer& buffer)
{
    buffer.Reserve(kSmallBytes);
}

std::unique_ptr<LockedBuffer> ReadBuffers::TakeLarge()
{
    std::unique_lock lock(m_cs);
    if (m_free.empty() && m_nMade < kLargeBuffers)
    {
        ++m_nMade;
        return std::make_unique<LockedBuffer>();
    }
    // The predicate is tested again under the lock after each wake-up, so back() is never called
    // on an empty list.
    m_given.wait(lock, [this] { return !m_free.empty(); });
    std::unique_ptr<LockedBuffer> buffer = std::move(m_free.back());
    m_free.pop_back();
    return buffer;
}

void ReadBuffers::GiveLarge(std::unique_ptr<LockedBuffer> buffer)
{
    {
        std::lock_guard lock(m_cs);
        m_free.push_back(std::move(buffer));
    }
    m_given.notify_one();
}
