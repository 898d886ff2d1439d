/*
 * Measures three low-level helpers on their own: lower-casing a UTF-16 buffer, hashing a block of
 * bytes, and sorting 64-bit keys together with an array of 32-bit values. The inputs are fixed or
 * come from a fixed seed, so runs are comparable. Where a helper changes its input, every pass
 * works on a new copy, and that copy is part of the time.
 */
#include "base/Strings.h"
#include "base/SuperFastHash.h"
#include "base/TypedSorts.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

static void BM_MakeLowerBuffer(benchmark::State& state)
{
    WString text(64 * 1024, u'A');
    // Q and Ж take turns, so every character has a lower-case form to change to, half of them
    // outside ASCII.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<WChar>(i % 2 ? u'Ж' : u'Q');
    for (auto _ : state)
    {
        WString copy = text;
        MakeLowerBuffer(copy.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_MakeLowerBuffer);

static void BM_SuperFastHash(benchmark::State& state)
{
    std::vector<char> data(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(SuperFastHash(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SuperFastHash)->Arg(16)->Arg(4096);

static void BM_CoSortUInt64Asc(benchmark::State& state)
{
    std::mt19937_64 rng(3);
    std::vector<uint64_t> keys(static_cast<size_t>(state.range(0)));
    for (auto& k : keys)
        k = rng();
    std::vector<uint32_t> values(keys.size());
    for (auto _ : state)
    {
        // Without the copy, every pass after the first would sort keys that are already in order.
        auto k = keys;
        CoSortUInt64Asc(k.data(), values.data(), k.size());
        benchmark::DoNotOptimize(k.data());
    }
}
BENCHMARK(BM_CoSortUInt64Asc)->Arg(1 << 20);
