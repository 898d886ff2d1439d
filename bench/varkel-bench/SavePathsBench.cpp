// varkel-bench savepaths DIR OUT: lists DIR (all levels) as a file panel
// does and writes the paths of its rows to OUT as "Save Paths As..." does
// (UTF-16, "Item(s): " and the row count, then one path a line). Timings go
// to standard error.
#include "base/OperationProgress.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "bench/varkel-bench/ListingJob.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>

int RunSavePaths(const std::vector<std::string>& args)
{
    if (args.size() != 2)
    {
        std::fprintf(stderr, "usage: varkel-bench savepaths DIR OUT\n");
        return 2;
    }
    const std::vector<WString> paths = StartPathsFromArgs({args[0]}, true);
    if (paths.empty())
        return 1;
    double listed = 0;
    std::unique_ptr<ResultStructure> result = ListThroughJob(paths, true, listed);
    if (!result)
        return 1;
    CDataDisplay4Shell model({}, {});
    model.m_nHeadRows = 1;
    model.SetResultStructure(result.get());
    const auto start = std::chrono::steady_clock::now();
    const bool ok = model.SavePaths(Utf8ToWide(args[1]), nullptr, nullptr);
    const double saved =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "savepaths: %u rows, list %.3f s, export %.3f s, %s\n",
                 model.GetItemCount(), listed, saved, ok ? "written" : "failed");
    return ok ? 0 : 1;
}
