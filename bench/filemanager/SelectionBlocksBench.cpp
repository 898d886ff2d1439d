// The list's selection over a million rows: the block algebra with half a
// million blocks (every other row selected), and a type-ahead search that
// finds nothing in any row.
#include "filemanager/lists/ListCtrlCore.h"
#include "filemanager/lists/SelectionBlocks.h"
#include "jobs/model/DataDisplay4Base.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr uint32_t kRows = 1000000;

// Each block is a first row and the row after its last: {0, 1}, {2, 3} and so on up to {999998,
// 999999}. No two blocks touch, so none can be merged, and 500,000 of them remain.
SelectedBlocks Alternating()
{
    SelectedBlocks blocks;
    blocks.reserve(kRows / 2);
    for (uint32_t row = 0; row < kRows; row += 2)
        blocks.push_back({row, row + 1});
    return blocks;
}

void BM_InvertAlternating(benchmark::State& state)
{
    CSelectionBlocks blocks;
    blocks.SetSelectedBlocks(Alternating());
    for (auto _ : state)
    {
        // Inverting selects the odd rows, from {1, 2} to {999999, 1000000}, and inverting again
        // brings back the even ones. The number of blocks stays at 500,000, so every pass has the
        // same amount of work.
        blocks.InvertSelection(kRows);
        benchmark::DoNotOptimize(blocks.GetSelectedBlocks().data());
    }
}
BENCHMARK(BM_InvertAlternating)->Unit(benchmark::kMillisecond);

void BM_ToggleInAlternating(benchmark::State& state)
{
    CSelectionBlocks blocks;
    blocks.SetSelectedBlocks(Alternating());
    // Row 500000 is selected and row 500001 is not. The first toggle closes the gap between
    // {500000, 500001} and {500002, 500003} and the second opens it again, so each pass starts
    // from the same state, in the middle of the list.
    uint32_t row = kRows / 2;
    for (auto _ : state)
    {
        // Joins two blocks, then splits them again: one tail move each.
        blocks.ToggleItemSelection(row + 1, true, kRows);
        blocks.ToggleItemSelection(row + 1, true, kRows);
    }
}
BENCHMARK(BM_ToggleInAlternating)->Unit(benchmark::kMicrosecond);

void BM_AddRangeOverAlternating(benchmark::State& state)
{
    const SelectedBlocks start = Alternating();
    CSelectionBlocks blocks;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The range swallows nearly all blocks, so the selection has to be restored before each
        // pass, or later passes would find the range already selected. The copying is not timed.
        blocks.SetSelectedBlocks(start);
        state.ResumeTiming();
        blocks.AddSelectionRange(1000, kRows - 1000, kRows);
    }
}
BENCHMARK(BM_AddRangeOverAlternating)->Unit(benchmark::kMillisecond);

void BM_IsItemSelectedAlternating(benchmark::State& state)
{
    CSelectionBlocks blocks;
    blocks.SetSelectedBlocks(Alternating());
    uint32_t row = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(blocks.IsItemSelected(row));
        // 7919 shares no factor with 1,000,000, so the steps reach every row before one repeats.
        // It is also odd, so even and odd rows, and with them hits and misses, alternate: 0, 7919,
        // 15838.
        row = (row + 7919) % kRows;
    }
}
BENCHMARK(BM_IsItemSelectedAlternating);

void BM_SelectedCountAlternating(benchmark::State& state)
{
    CSelectionBlocks blocks;
    blocks.SetSelectedBlocks(Alternating());
    for (auto _ : state)
        benchmark::DoNotOptimize(blocks.GetSelectedCount());
}
BENCHMARK(BM_SelectedCountAlternating)->Unit(benchmark::kMicrosecond);

// A model whose every row reads "row".
class RowsModel : public CDataDisplay4Base
{
public:
    RowsModel() : CDataDisplay4Base({}, {})
    {
        uint32_t n = kRows;
        InitIndexOrder(n);
    }
    bool hasResults() const override { return true; }
    WString GetCellText(uint32_t, int32_t) override { return u"row"; }
};

void BM_TypeAheadMiss(benchmark::State& state)
{
    // The list is given a pointer to the model, so the model is declared first and destroyed last.
    RowsModel model;
    CListCtrlCore list;
    list.SetColumnOrder({1});
    list.SetResultDisplayStructure(&model, true);
    // No cell text starts with "z", so no row can end the search early.
    for (auto _ : state)
        benchmark::DoNotOptimize(list.OnChar(u'z'));
}
BENCHMARK(BM_TypeAheadMiss)->Unit(benchmark::kMillisecond);
} // namespace
