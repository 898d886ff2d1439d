#include "base/PerfTimer.h"

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

int64_t ReadClock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}
} // namespace

// A monotonic clock always exists here, so construction cannot fail.
PerfTimer::PerfTimer() : m_nFrequency(1000000000) {}

void PerfTimer::Start()
{
    m_dTotal = 0;
    m_nMark = ReadClock();
}

void PerfTimer::Stop()
{
    m_nReading = ReadClock();
    m_dTotal += double(m_nReading - m_nMark);
    m_nMark = m_nReading;
}
