#include "bench/varkel-bench/ListingJob.h"

#include "bench/varkel-bench/BenchJob.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>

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

bool ListIntoModel(const std::string& folder, bool recursive, std::unique_ptr<ResultStructure>& result,
                   CDataDisplay4Shell& model, double& seconds)
{
    const std::vector<WString> paths = StartPathsFromArgs({folder}, true);
    if (paths.empty())
        return false;
    result = ListThroughJob(paths, recursive, seconds);
    if (!result)
    {
        std::fprintf(stderr, "the listing of %s failed\n", folder.c_str());
        return false;
    }
    model.m_nHeadRows = 1;
    model.SetResultStructure(result.get());
    return true;
}

void PrintShownNames(CDataDisplay4Shell& model)
{
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    std::string line;
    for (uint32_t row = 1; row < model.GetItemCount(); ++row)
    {
        line = WideToUtf8(model.GetItemName(model.GetItemIndex(row)));
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);
}
