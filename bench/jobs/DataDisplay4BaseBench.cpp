// The list model's per-row and removal costs over a million rows. Limits
// (absolute, no peer does this): 10^6 GetItemIndex calls under 10 ms;
// removing 10% of 10^6 filtered rows in 1,000 blocks under 50 ms.
#include "jobs/model/DataDisplay4Base.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace
{
constexpr uint32_t kRows = 1000000;

class Model : public CDataDisplay4Base
{
public:
    Model() : CDataDisplay4Base({}, {})
    {
        uint32_t n = kRows;
        InitIndexOrder(n);
    }
    bool hasResults() const override { return true; }

    // Every row filtered, in a shuffled order, so removals hit rows spread
    // over the whole index order.
    void FilterAllShuffled()
    {
        uint32_t* filtered = GetFilteredIndexes();
        std::iota(filtered, filtered + kRows, 0u);
        std::shuffle(filtered, filtered + kRows, std::mt19937(7));
        SetFilteredCount(kRows);
    }
};

// Argument 1: every row filtered; 0: no filter.
void ItemIndex(benchmark::State& state)
{
    Model model;
    if (state.range(0))
        model.FilterAllShuffled();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (uint32_t r = 0; r < kRows; ++r)
            sum += model.GetItemIndex(r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(ItemIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1,000 blocks of 100 rows, one every 1,000 rows.
void RemoveTenPercentFiltered(benchmark::State& state)
{
    Model model;
    for (auto _ : state)
    {
        state.PauseTiming();
        uint32_t n = kRows;
        model.InitIndexOrder(n);
        model.FilterAllShuffled();
        std::vector<RowBlock> blocks;
        for (uint32_t b = 0; b < 1000; ++b)
            blocks.emplace_back(b * 1000 + 500, b * 1000 + 600);
        state.ResumeTiming();
        model.RemoveSelectedBlocks(blocks);
        benchmark::DoNotOptimize(model.GetItemCount());
    }
}
BENCHMARK(RemoveTenPercentFiltered)->Unit(benchmark::kMillisecond);
} // namespace
