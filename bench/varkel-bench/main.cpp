// varkel-bench: runs whole engine operations the way a job does, so they can
// be timed against peer tools on the same data. Output goes to standard
// output (results) and standard error (timings).
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/FileFaults.h"
#include "platform/PrivateTemp.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// VARKEL_BENCH_HOLD_WRITE=N:FILE, a test's seam: the run's Nth write makes
// FILE and then waits for good, so that a test can kill the run in the
// middle of its work, at a point it knows. VARKEL_BENCH_HOLD_STEP=N:FILE
// does the same at the Nth call of the file layer of any kind (an open, a
// write, a rename...), so that a test can kill a writer at every step; a
// run that ends before it says "file steps: K" on standard error.
std::shared_ptr<std::atomic<long>> g_steps;

void InstallWriteHold()
{
    const char* writeSetting = std::getenv("VARKEL_BENCH_HOLD_WRITE");
    const char* stepSetting = std::getenv("VARKEL_BENCH_HOLD_STEP");
    const bool everyStep = !writeSetting && stepSetting;
    const char* setting = everyStep ? stepSetting : writeSetting;
    const char* colon = setting ? std::strchr(setting, ':') : nullptr;
    if (!colon)
        return;
    const long held = std::strtol(setting, nullptr, 10);
    const std::string marker(colon + 1);
    auto calls = std::make_shared<std::atomic<long>>(0);
    if (everyStep)
        g_steps = calls;
    SetFileFaultHook(
        [held, marker, calls, everyStep](FileOp op, std::string_view)
        {
            if ((!everyStep && op != FileOp::Write) || ++*calls != held)
                return 0;
            if (FILE* f = std::fopen(marker.c_str(), "w"))
                std::fclose(f);
            for (;;)
                ::pause();
        });
}

void PrintCommands(FILE* to)
{
    std::fprintf(to, "usage: varkel-bench COMMAND [ARGS...]\ncommands:\n");
    for (const auto& c : GetBenchCommands())
        std::fprintf(to, "  %-10s %s\n", c.name, c.help);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        PrintCommands(stderr);
        return 2;
    }
    // Asked for, the usage is the answer: on standard output, and no fault.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    {
        PrintCommands(stdout);
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    // What a killed run left (its folder, its temporaries beside the files
    // it rewrote) goes before this one starts; what it cannot prove its own
    // stays, and is said.
    const StaleRunsSweep swept = RemoveStalePrivateTempFolders();
    for (const std::string& note : swept.notes)
        std::fprintf(stderr, "varkel-bench: %s\n", note.c_str());
    InstallWriteHold();
    for (const auto& c : GetBenchCommands())
        if (std::strcmp(argv[1], c.name) == 0)
        {
            const int status = c.run(args);
            if (g_steps)
                std::fprintf(stderr, "file steps: %ld\n", g_steps->load());
            for (const std::string& note : TakePrivateTempNotes())
                std::fprintf(stderr, "varkel-bench: %s\n", note.c_str());
            RemovePrivateTempFolder();
            return status == 0 && g_unreadable.load() ? 1 : status;
        }
    std::fprintf(stderr, "varkel-bench: unknown command '%s'\n", argv[1]);
    PrintCommands(stderr);
    return 2;
}
