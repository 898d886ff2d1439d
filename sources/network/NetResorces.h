// The process-wide background walk over an address range that start-up
// queues: the local host's /24.
//
// Start-up stores the range (QueueRange: the first address and the end, not
// included, IPv4 in host byte order), which sets the work event and starts
// the walk's thread at the lowest priority when it has none yet. The thread
// waits for work, visits each address of the queued range in ascending order
// and clears the range. A visit only forms the address's server text and
// takes its host part: nothing is kept, and nothing reaches the network.
//
// GetInstance gives the process-wide walk, built on first use; it is
// destroyed at exit, which stops the thread and waits for it.
#pragma once

#include "platform/Threads.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class CNetResorces
{
public:
    CNetResorces();
    ~CNetResorces();
    CNetResorces(const CNetResorces&) = delete;
    CNetResorces& operator=(const CNetResorces&) = delete;

    static CNetResorces& GetInstance();

    // Stores [first, end) (an end of 0 after a first above 0 is the end of
    // the address space), sets the work event and starts the thread when
    // there is none.
    void QueueRange(uint32_t first, uint32_t end);
    // The queued range; both 0 when nothing is queued.
    void GetQueuedRange(uint32_t& first, uint32_t& end) const;
    bool HasThread() const;

    // The thread's routine: walks each queued range until the stop event
    // is set; returns 1.
    int WalkQueuedRange();

private:
    void VisitRange(uint32_t first, uint32_t end);

    std::thread m_thread;
    mutable std::mutex m_threadLock;
    ThreadEvent m_stop{ThreadEvent::Reset::Manual};
    ThreadEvent m_done{ThreadEvent::Reset::Manual};
    ThreadEvent m_work{ThreadEvent::Reset::Auto};
    std::atomic<uint32_t> m_nFirstAddress{0};
    std::atomic<uint32_t> m_nEndAddress{0};
};
