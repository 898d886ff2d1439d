/*
 * Hands address ranges from callers to one background thread, started by the first QueueRange.
 * QueueRange stores both bounds in atomics before it sets the work event, so the woken thread
 * finds the new range, and WalkQueuedRange zeroes the bounds after the visit. The destructor
 * signals stop, wakes the thread and joins it.
 */
#include "sources/network/NetResorces.h"

#include "base/PathNames.h"
#include "sources/network/EnumWorker.h"

CNetResorces::CNetResorces() = default;

CNetResorces::~CNetResorces()
{
    // Stop is set before work: a thread woken by the work event tests stop first and leaves
    // without another visit.
    m_stop.Set();
    m_work.Set();
    std::lock_guard<std::mutex> lock(m_threadLock);
    // Without a thread nothing would ever set the done event: there is
    // nothing to wait for.
    if (m_thread.joinable())
    {
        m_done.Wait();
        m_thread.join();
    }
}

CNetResorces& CNetResorces::GetInstance()
{
    static CNetResorces instance;
    return instance;
}

void CNetResorces::QueueRange(uint32_t first, uint32_t end)
{
    m_nFirstAddress.store(first);
    m_nEndAddress.store(end);
    m_work.Set();
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (!m_thread.joinable())
        m_thread = std::thread(
            [this]
            {
                SetLowestThreadPriority();
                WalkQueuedRange();
            });
}

void CNetResorces::GetQueuedRange(uint32_t& first, uint32_t& end) const
{
    first = m_nFirstAddress.load();
    end = m_nEndAddress.load();
}

bool CNetResorces::HasThread() const
{
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_thread.joinable();
}

int CNetResorces::WalkQueuedRange()
{
    for (;;)
    {
        m_work.Wait();
        if (m_stop.IsSet())
            break;
        VisitRange(m_nFirstAddress.load(), m_nEndAddress.load());
        m_nFirstAddress.store(0);
        m_nEndAddress.store(0);
    }
    m_done.Set();
    return 1;
}

void CNetResorces::VisitRange(uint32_t first, uint32_t end)
{
    // The 64-bit counter lets a range include the last address: first 0xFFFFFF00 with end 0 gives
    // a stop of 0x100000000 and 256 visits. Two zeros give none.
    const uint64_t stop = end == 0 && first != 0 ? uint64_t(1) << 32 : end;
    for (uint64_t address = first; address < stop && !m_stop.IsSet(); ++address)
    {
        // The host part is formed and let go: a visit keeps nothing and
        // sends nothing.
        (void)GetHostFromPath(ServerTextOfAddress(uint32_t(address)));
    }
}
