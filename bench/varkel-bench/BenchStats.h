// Timing helpers of the commands that run a peer in the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best and the median of the rounds' times.
inline void BestAndMedian(std::vector<double> times, double& best, double& median)
{
    std::sort(times.begin(), times.end());
    best = times.front();
    median = times[times.size() / 2];
}
