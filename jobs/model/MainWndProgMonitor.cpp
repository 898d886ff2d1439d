/*
 * Stores each reported value in an atomic and then passes it to the poster on the reporting
 * thread. Step has no value and is only posted.
 */
#include "jobs/model/MainWndProgMonitor.h"

MainWndProgMonitor& MainWndProgMonitor::GetInstance(IMainWndProgressPoster* poster)
{
    static MainWndProgMonitor monitor(poster);
    return monitor;
}

void MainWndProgMonitor::Post(uint32_t message, uint64_t first, uint64_t second) const
{
    if (m_pPoster)
        m_pPoster->PostProgress(message, first, second);
}

void MainWndProgMonitor::SetPercent(BYTE percent)
{
    m_nPercent.store(percent, std::memory_order_relaxed);
    Post(WM_PROGRESS_PERCENT, percent, 0);
}

bool MainWndProgMonitor::Step()
{
    Post(WM_PROGRESS_STEP, 0, 0);
    return true;
}

bool MainWndProgMonitor::SetDone(uint64_t done)
{
    m_nDone.store(done, std::memory_order_relaxed);
    Post(WM_PROGRESS_DONE, done, 0);
    return true;
}

bool MainWndProgMonitor::SetRange(uint64_t start, uint64_t end)
{
    // The two ends are stored separately, so a reader may briefly see the new start with the old
    // end; the message carries both together.
    m_nRangeStart.store(start, std::memory_order_relaxed);
    m_nRangeEnd.store(end, std::memory_order_relaxed);
    Post(WM_PROGRESS_RANGE, start, end);
    return true;
}
