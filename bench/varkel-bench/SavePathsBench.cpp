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
    std::unique_ptr<ResultStructure> result;
    CDataDisplay4Shell model({}, {});
    double listed = 0;
    if (!ListIntoModel(args[0], true, result, model, listed))
        return 1;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = model.SavePaths(Utf8ToWide(args[1]), nullptr, nullptr);
    const double saved =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "savepaths: %u rows, list %.3f s, export %.3f s, %s\n",
                 model.GetItemCount(), listed, saved, ok ? "written" : "failed");
    return ok ? 0 : 1;
}
