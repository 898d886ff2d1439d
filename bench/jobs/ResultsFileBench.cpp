// A ".rslt" file of a million rows (one folder of a million named files):
// written, and read back and bound to a list model, against cat(1) reading
// the same bytes in the same run. Bytes per second are the file's size over
// the time; the file stays in $TMPDIR (or /tmp) as varkel-rslt-bench.rslt
// for measures from outside (peak memory of varkel-bench rslt --load).
#include "jobs/core/ResultsFile.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr uint32_t kResultRows = 1000000;

std::string BenchFile()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varkel-rslt-bench.rslt";
}

ResultStructure& MillionRows()
{
    static std::unique_ptr<ResultStructure> rs = []
    {
        auto result = std::make_unique<ResultStructure>();
        Index2FileBase* tree = CreateIndex2File(1);
        tree->AllocateBlock(u"TimeSize", 9);
        const uint32_t root = tree->AddResource(u"/data/million", cUIMax);
        result->AddIndex2File(tree);
        result->Reserve(kResultRows, false, false);
        for (uint32_t i = 0; i < kResultRows; ++i)
            result->Add(0, tree->AddResource(u"file-" + Utf8ToWide(std::to_string(i)) + u".txt",
                                             root),
                        false);
        result->SetSearchPaths(u"/data/million");
        return result;
    }();
    return *rs;
}

void EnsureFile()
{
    ResultsFileError error;
    if (!std::filesystem::exists(BenchFile()))
        WriteResultsFile(Utf8ToWide(BenchFile()), false, &MillionRows(), error);
}

void BM_WriteResultsFile(benchmark::State& state)
{
    ResultStructure& rs = MillionRows();
    ResultsFileError error;
    for (auto _ : state)
        if (!WriteResultsFile(Utf8ToWide(BenchFile()), false, &rs, error))
            state.SkipWithError("write failed");
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(BenchFile())));
}
BENCHMARK(BM_WriteResultsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadResultsFileAndBind(benchmark::State& state)
{
    EnsureFile();
    for (auto _ : state)
    {
        std::unique_ptr<ResultStructure> loaded;
        bool flat = false;
        if (!ReadResultsFile(Utf8ToWide(BenchFile()), flat, loaded))
            state.SkipWithError("read failed");
        CDataDisplay4Shell model({}, {});
        model.m_nHeadRows = 1;
        model.SetResultStructure(loaded.get());
        benchmark::DoNotOptimize(model.GetItemCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(BenchFile())));
}
BENCHMARK(BM_ReadResultsFileAndBind)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatSameBytes(benchmark::State& state)
{
    EnsureFile();
    const std::string command = "cat '" + BenchFile() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(BenchFile())));
}
BENCHMARK(BM_CatSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
