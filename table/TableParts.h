// Work over the rows of a large table cut into contiguous parts, one
// thread each, the calling thread taking the first: the keys of a sort,
// the cells a filter reads. Below kRowsPerThread rows a part, the calling
// thread does it all (a thread costs more than it saves).
//
//   std::vector<Result> results(CountTableParts(n));
//   RunInTableParts(n, [&](size_t part, size_t first, size_t last) { ... });
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace table_parts
{
constexpr size_t kRowsPerThread = size_t(1) << 15;
constexpr unsigned kMostThreads = 8;
} // namespace table_parts

// How many contiguous parts RunInTableParts cuts n rows into.
inline size_t CountTableParts(size_t n)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    return std::min<size_t>(std::min(hardware, table_parts::kMostThreads),
                            n / table_parts::kRowsPerThread + 1);
}

// Runs work(part, first, last) over [0, n) in CountTableParts(n) parts and
// returns when all have ended. A thread that cannot be started leaves its
// part to the calling thread. work must not throw.
template <typename Work> void RunInTableParts(size_t n, Work work)
{
    const size_t parts = CountTableParts(n);
    const size_t step = (n + parts - 1) / parts;
    const auto run = [&](size_t p) { work(p, std::min(n, p * step), std::min(n, (p + 1) * step)); };
    std::vector<std::thread> threads;
    size_t p = 1;
    try
    {
        threads.reserve(parts);
        for (; p < parts; ++p)
            threads.emplace_back(run, p);
    }
    catch (const std::exception&)
    {
        for (; p < parts; ++p)
            run(p);
    }
    run(0);
    for (auto& t : threads)
        t.join();
}
