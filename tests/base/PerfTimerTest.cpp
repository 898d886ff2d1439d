/*
 * Checks with short real sleeps how Start and Stop change the total.
 */
#include "base/PerfTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(PerfTimer, StopAddsUpAndStartClears)
{
    PerfTimer t;
    t.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    t.Stop();
    const double first = t.GetSeconds();
    EXPECT_GE(first, 0.002);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    t.Stop();
    EXPECT_GE(t.GetSeconds(), first + 0.002) << "a second Stop adds the time since the first";
    t.Start();
    t.Stop();
    // No sleep lies in this last span, so it should stay below the first, which slept 2 ms.
    EXPECT_LT(t.GetSeconds(), first) << "Start clears the total";
}
