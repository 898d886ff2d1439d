// Interning of file paths: Dictionary2 against a std::unordered_set of
// strings, time and peak memory for 1 M and 10 M distinct paths.
#include "base/Dictionary2.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unordered_set>

namespace
{
// Resident set now and at its peak, in bytes, from /proc/self/status.
size_t StatusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole name match, not just the start of a longer one.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
    {
        if (line.compare(0, key.size(), key) == 0)
            return std::stoull(line.substr(key.size())) * 1024;
    }
    return 0;
}

void ResetPeak()
{
    // Writing 5 to this file makes Linux set the peak back to the present resident size. The
    // temporary stream is closed at the end of the statement, so the reset is done before the
    // caller reads its starting value.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Paths of a plausible tree: /home/user/<a>/<b>/<c>/file<n>.<ext>, every one distinct.
class PathMaker
{
public:
    // The view points into m_path and is good only until the next call, so whoever keeps a path
    // must copy it. For i = 1234 it reads /home/user/src/src/part10/file1234.doc. The file number
    // is i itself, which is what makes the paths distinct.
    WStringView Make(uint32_t i)
    {
        static const char16_t* const dirs[] = {u"projects", u"docs",   u"src",     u"build",
                                               u"Pictures", u"Музыка", u"archive", u"tmp",
                                               u"reports",  u"backup", u"mail"};
        static const char16_t* const exts[] = {u"txt", u"cpp", u"pdf", u"jpg", u"doc"};
        m_path = u"/home/user/";
        m_path += dirs[i % 11];
        m_path += u"/";
        m_path += dirs[(i / 11) % 11];
        m_path += u"/part";
        AppendNumber((i / 121) % 1000);
        m_path += u"/file";
        AppendNumber(i);
        m_path += u".";
        m_path += exts[i % 5];
        return m_path;
    }

private:
    void AppendNumber(uint32_t v)
    {
        // Ten digits are enough for the largest 32-bit value, 4294967295. They come out last digit
        // first and are appended in reverse, and the do loop makes 0 give one digit.
        char16_t digits[10];
        int n = 0;
        do
            digits[n++] = char16_t(u'0' + v % 10);
        while ((v /= 10) != 0);
        while (n > 0)
            m_path.push_back(digits[--n]);
    }
    WString m_path;
};

// before must be a VmRSS value read after ResetPeak, so that the difference is what this run
// added. The MB here are units of 1 << 20 bytes.
void ReportMemory(benchmark::State& state, size_t before)
{
    state.counters["peak_MB"] = double(StatusField("VmHWM") - before) / (1 << 20);
}

void BM_Dictionary2_InternPaths(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    PathMaker maker;
    for (auto _ : state)
    {
        ResetPeak();
        const size_t before = StatusField("VmRSS");
        {
            Dictionary2 dict;
            for (uint32_t i = 0; i < count; ++i)
                benchmark::DoNotOptimize(dict.AddString(maker.Make(i)));
            // Every path again: all hits.
            for (uint32_t i = 0; i < count; i += 1)
                benchmark::DoNotOptimize(dict.AddString(maker.Make(i)));
            // The memory is read inside the block, while the dictionary still exists, because its
            // own figure can be asked only then. Leaving the block frees it before another pass.
            ReportMemory(state, before);
            state.counters["pool_MB"] = double(dict.GetMemoryUsage()) / (1 << 20);
        }
    }
    // Each path is added twice, so 1,000,000 paths count as 2,000,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 2);
}

void BM_UnorderedSet_InternPaths(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    PathMaker maker;
    for (auto _ : state)
    {
        ResetPeak();
        const size_t before = StatusField("VmRSS");
        {
            std::unordered_set<WString> set;
            for (uint32_t i = 0; i < count; ++i)
                benchmark::DoNotOptimize(set.emplace(maker.Make(i)).first->data());
            // The second round finds every path present. emplace may still build the string before
            // it sees that, and this is part of the measured cost.
            for (uint32_t i = 0; i < count; ++i)
                benchmark::DoNotOptimize(set.emplace(maker.Make(i)).first->data());
            ReportMemory(state, before);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 2);
}

// What making the paths alone costs, to subtract from the two above.
void BM_MakePathsOnly(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    PathMaker maker;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < count * 2; ++i)
            benchmark::DoNotOptimize(maker.Make(i / 2).data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 2);
}
} // namespace

// One iteration only, so the memory counters describe a single fill and are not overwritten by a
// later pass.
BENCHMARK(BM_Dictionary2_InternPaths)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedSet_InternPaths)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakePathsOnly)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
