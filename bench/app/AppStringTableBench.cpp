// Loading a translation file of 10,000 keys. Limit (absolute, no peer
// reads these files): under 50 ms.
#include "app/core/AppStringTable.h"

#include "platform/Utf8.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
void LoadTranslation10k(benchmark::State& state)
{
    // This table exists only to produce the file. Filling and saving it come before the state
    // loop, so they stay outside the measured time.
    CAppStringTable table;
    // For i = 42 the key is IDD_DIALOG_42_BTN_OK, and its text has a line break inside, so the
    // file also holds values of more than one line.
    for (int i = 0; i < 10000; ++i)
        table.GetStringDef(u"IDD_DIALOG_" + Utf8ToWide(std::to_string(i)) + u"_BTN_OK",
                           u"Button text number " + Utf8ToWide(std::to_string(i)) +
                               u"\nwith a second line");
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("varkel-bench-translation-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    if (!table.SaveToFile(Utf8ToWide(path)))
    {
        state.SkipWithError("cannot write the translation file");
        return;
    }
    // A separate table takes the load, and all passes reuse this one object.
    CAppStringTable loaded;
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded.LoadFromFile(Utf8ToWide(path)));
    std::remove(path.c_str());
}
BENCHMARK(LoadTranslation10k)->Unit(benchmark::kMillisecond);
} // namespace
