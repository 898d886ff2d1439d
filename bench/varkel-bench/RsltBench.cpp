// varkel-bench rslt: a results file written and read as a file panel does.
//
//   rslt --save OUT PATH   lists PATH one level deep through a folder-display
//                          job and writes the listing to OUT
//   rslt --load IN         reads IN and prints the names of its rows (the
//                          parent row left out), one a line; then "flat: 0"
//                          or "flat: 1" on standard error
//
// Timings go to standard error: the job, the write; the read and the bind
// of the rows to a list model.
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "bench/varkel-bench/ListingJob.h"
#include "jobs/core/ResultsFile.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

double RsltSeconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

int RsltUsage()
{
    std::fprintf(stderr, "usage: varkel-bench rslt --save OUT PATH | --load IN\n");
    return 2;
}

int RsltSave(const std::string& out, const std::string& path)
{
    const std::vector<WString> paths = StartPathsFromArgs({path}, true);
    if (paths.empty())
        return 1;
    double listed = 0;
    std::unique_ptr<ResultStructure> result = ListThroughJob({Utf8ToWide(path)}, false, listed);
    const auto writeStart = Clock::now();
    ResultsFileError error;
    if (!WriteResultsFile(Utf8ToWide(out), false, result.get(), error))
    {
        std::fprintf(stderr, "%s failed with error %d: %s\n",
                     WideToUtf8(error.m_strOperation).c_str(), error.m_nCode, out.c_str());
        return 1;
    }
    std::fprintf(stderr, "rslt save: %u rows, list %.3f s, write %.3f s\n",
                 result ? result->GetResult() - 1 : 0, listed, RsltSeconds(writeStart));
    return 0;
}

int Load(const std::string& in)
{
    const auto start = Clock::now();
    std::unique_ptr<ResultStructure> result;
    bool flat = false;
    if (!ReadResultsFile(Utf8ToWide(in), flat, result))
    {
        std::fprintf(stderr, "cannot read the results file: %s\n", in.c_str());
        return 1;
    }
    CDataDisplay4Shell model({}, {});
    model.m_nHeadRows = 1;
    model.SetResultStructure(result.get());
    const double loaded = RsltSeconds(start);
    PrintShownNames(model);
    std::fprintf(stderr, "rslt load: %u rows, read and bind %.3f s\n",
                 model.GetItemCount() > 0 ? model.GetItemCount() - 1 : 0, loaded);
    std::fprintf(stderr, "flat: %d\n", flat ? 1 : 0);
    return 0;
}
} // namespace

int RunRslt(const std::vector<std::string>& args)
{
    if (args.size() == 3 && args[0] == "--save")
        return RsltSave(args[1], args[2]);
    if (args.size() == 2 && args[0] == "--load")
        return Load(args[1]);
    return RsltUsage();
}
