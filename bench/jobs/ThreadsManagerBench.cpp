// Starting and freeing jobs: 1,000 trivial jobs (each a thread that returns
// at once) started through the registry and freed by its passes. Limit
// (absolute, no peer does this): under 0.2 s for the 1,000.
#include "jobs/core/JobWindows.h"
#include "jobs/core/ThreadsManager.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{
class NoWindows final : public IJobWindows
{
public:
    HWND GetMainWindow() override { return nullptr; }
    bool IsWindow(HWND) override { return false; }
    void SendJobNotify(HWND, const NMHDR&, WPARAM, bool) override {}
    void PostFinishedCommand(HWND) override {}
};

void TrivialWorker(ThreadInfo*) {}

void BM_StartAndFree1000Jobs(benchmark::State& state)
{
    NoWindows windows;
    CThreadsManager jobs(&windows);
    jobs.SetWorkerMain(threadIndexer, TrivialWorker);
    for (auto _ : state)
    {
        // As the main window does: a freeing pass whenever it gets to run.
        unsigned freed = 0;
        for (int i = 0; i < 1000; ++i)
        {
            jobs.StartIndexer();
            freed += jobs.FreeFinishedThreads();
        }
        while (freed < 1000)
            freed += jobs.FreeFinishedThreads();
        benchmark::DoNotOptimize(freed);
    }
}
BENCHMARK(BM_StartAndFree1000Jobs)->Unit(benchmark::kMillisecond);

// The floor, measured in the same run: 1,000 bare threads, each started and
// joined in turn.
void BM_Start1000BareThreads(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            std::thread([] {}).join();
}
BENCHMARK(BM_Start1000BareThreads)->Unit(benchmark::kMillisecond);
} // namespace
