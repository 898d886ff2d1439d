#include "bench/varkel-bench/ListingJob.h"

#include "bench/varkel-bench/BenchJob.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/config/KestrinFactories.h"

#include <chrono>

namespace
{
class ListingPublisher : public IRPublisher
{
public:
    void OnResultsReady() override {}
    void ClearResult() override { SetResult(nullptr); }
};
} // namespace

std::unique_ptr<ResultStructure> ListThroughJob(const std::vector<WString>& paths, bool recursive,
                                                double& seconds)
{
    RegisterEngine();
    static const bool spiders = []
    {
        GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
        return true;
    }();
    (void)spiders;
    CThreadsManager jobs;
    // A panel's listing holds each item's times and size.
    JobStartSettings settings;
    settings.bSearchTimeSize = true;
    jobs.SetSettingsSource([settings] { return settings; });
    jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
    ListingPublisher publisher;
    publisher.m_vecPaths = paths;
    publisher.m_bRecursive = recursive;
    const auto start = std::chrono::steady_clock::now();
    ThreadInfo* job = jobs.FindJob(jobs.StartDisplayFolder(&publisher));
    if (!job)
        return nullptr;
    job->WaitFinished(std::chrono::hours(24));
    jobs.FreeFinishedThreads();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return std::unique_ptr<ResultStructure>(publisher.DetachResult());
}
