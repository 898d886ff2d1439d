// The stopwatch behind the timing lines of the log ("Sort Time: ",
// "Scan: "...): a monotonic clock read in nanoseconds. Stop adds the time
// since the last Start or Stop, so one timer can sum several stretches.
//
//   PerfTimer t;
//   t.Start();
//   ...
//   t.Stop();
//   LogLine(u"Sort Time: " + DoubleToStr(t.GetSeconds()));
#pragma once

#include <cstdint>

class PerfTimer
{
public:
    PerfTimer();

    // Clears the total and takes the mark.
    void Start();
    // Adds the time since the mark to the total and moves the mark.
    void Stop();
    double GetSeconds() const { return m_dTotal / double(m_nFrequency); }

private:
    int64_t m_nMark = 0;
    int64_t m_nReading = 0;
    double m_dTotal = 0;
    // Ticks per second of the clock.
    int64_t m_nFrequency;
};
