// Loading and saving a settings file of about 10,000 entries. Limits
// (absolute, no peer reads this file): under 100 ms each.
#include "app/core/ProgramOptions.h"
#include "bench/varkel-bench/SettingsFill.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// The process id keeps two runs at the same time from writing to one file. Both benchmarks below
// use this same path, so each removes the file when it is done.
std::string BenchPath()
{
    return (std::filesystem::temp_directory_path() /
            ("varkel-bench-settings-" + std::to_string(::getpid()) + ".ini"))
        .string();
}

void SaveSettings10k(benchmark::State& state)
{
    CProgramOptions options;
    FillBenchSettings(options);
    const std::string path = BenchPath();
    // The options are filled once before the loop, so a pass costs only the save, and each pass
    // writes to the same path again.
    for (auto _ : state)
        benchmark::DoNotOptimize(options.SaveIniFile(Utf8ToWide(path)));
    std::remove(path.c_str());
}
BENCHMARK(SaveSettings10k)->Unit(benchmark::kMillisecond);

void LoadSettings10k(benchmark::State& state)
{
    CProgramOptions options;
    FillBenchSettings(options);
    const std::string path = BenchPath();
    // The save here is only preparation. Without the file there is nothing to load, so a failure
    // skips the benchmark before its loop starts.
    if (!options.SaveIniFile(Utf8ToWide(path)))
    {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    CProgramOptions loaded;
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded.LoadIniFile(Utf8ToWide(path)));
    std::remove(path.c_str());
}
BENCHMARK(LoadSettings10k)->Unit(benchmark::kMillisecond);
} // namespace
