// varkel-bench search: the search without an index, run as a search job runs
// it (private registries, a spider and a tree per start path, the
// SearchEnum processor, the result structure packed after each path and
// ranked at the end). Prints one found path per line (UTF-8) in the result's
// order; with --scores each line starts with the rank keys (missing n-grams,
// power of 8, mantissa) and a tab. --threads T reads the files on T threads
// (default: one per core; the rows are the same for any count). Timings and
// the peak memory go to standard error. Compare the found set with
// rg -F -i -l --no-ignore --hidden -a TEXT DIR (-j1 for one thread).
//
// With --index FILE.idx (repeatable) it searches those index files instead,
// as the index search job does: SSearch_N mounts them, takes --missing N as
// its tolerance for missing symbols, searches, and the rows are ranked. The
// time to mount and the whole time go to standard error.
#include "base/AnsiCodePage.h"
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/search/SSearch_N.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double SearchSecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void SearchPrintRows(ResultStructure& result, bool scores)
{
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    WString path;
    for (uint32_t r = 1; r < result.GetResult(); ++r)
    {
        if (scores)
            std::printf("%u %u %.9g\t", result.GetExtraKey(r), result.GetK(r), result.GetProb(r));
        result.GetResourcePath(path, r);
        const std::string line = WideToUtf8(path);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

int RunIndexSearch(const std::vector<std::string>& args)
{
    bool scores = false;
    uint32_t missing = 0;
    std::vector<WString> indexes;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--scores")
            scores = true;
        else if (args[i] == "--index" && i + 1 < args.size())
            indexes.push_back(Utf8ToWide(args[++i]));
        else if (args[i] == "--missing" && i + 1 < args.size())
            missing = StrToUInt(Utf8ToWide(args[++i]));
        else
            rest.push_back(args[i]);
    }
    if (indexes.empty() || rest.size() != 1)
    {
        std::fprintf(stderr, "usage: varkel-bench search --index FILE.idx [--index FILE.idx]... "
                             "[--missing N] [--scores] TEXT\n");
        return 2;
    }
    const auto start = Clock::now();
    const WString text = Utf8ToWide(rest[0]);
    ResultStructure result;
    SSearch_N search(0, WString(), false);
    search.Clear();
    search.SetIndexFiles(indexes);
    search.SetResultHolder(&result);
    search.MountIndexes();
    const double mounted = SearchSecondsSince(start);
    search.SetMaxMissing(missing);
    search.Search(WideToAnsi(text));
    if (result.GetResult() > 1)
    {
        if (!text.empty())
            result.SortByRank();
        else
            result.SortByKindAndName();
    }
    result.SetSearchPaths(JoinWithSemicolons(indexes));
    SearchPrintRows(result, scores);
    for (const WString& message : search.GetMessages())
        std::fprintf(stderr, "search: %s\n", WideToUtf8(message).c_str());
    std::fprintf(stderr, "search: %u found in %.3f s (%u of %zu indexes mounted in %.3f s)\n",
                 result.GetResult() - 1, SearchSecondsSince(start), search.GetMountedCount(),
                 indexes.size(), mounted);
    return search.GetMountedCount() == indexes.size() ? 0 : 1;
}
} // namespace

int RunSearch(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--index")
            return RunIndexSearch(args);

    bool matchCase = false, wholeWord = false, scores = false;
    uint32_t mode = 0;
    uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--case")
            matchCase = true;
        else if (args[i] == "--word")
            wholeWord = true;
        else if (args[i] == "--scores")
            scores = true;
        else if (args[i] == "--mode" && i + 1 < args.size())
            mode = StrToUInt(Utf8ToWide(args[++i]));
        else if (args[i] == "--threads" && i + 1 < args.size())
            threads = std::max(1u, StrToUInt(Utf8ToWide(args[++i])));
        else
            rest.push_back(args[i]);
    }
    if (rest.size() < 2)
    {
        std::fprintf(stderr, "usage: varkel-bench search [--case] [--word] [--mode N] [--scores] "
                             "[--threads T] TEXT PATH...\n");
        return 2;
    }
    const auto start = Clock::now();
    const WString text = Utf8ToWide(rest[0]);
    const std::vector<WString> paths =
        StartPathsFromArgs(std::vector<std::string>(rest.begin() + 1, rest.end()));
    if (paths.empty())
        return 1;

    BenchJob job;
    job.m_nReadThreads = threads;
    ResultStructure result;
    RPSearchEnum search;
    search.SetQuery(WideToAnsi(text), matchCase, wholeWord, mode);
    bool ok = true;
    for (const WString& path : paths)
    {
        Index2FileBase* tree = CreateIndex2File(1);
        result.AddIndex2File(tree);
        search.SetResultHolder(&result);
        search.SetFlushPosition(result.GetResult());
        ok = job.Walk({path}, search, tree) && ok;
        search.FlushResults();
    }
    if (result.GetResult() > 1)
    {
        if (!text.empty())
            result.SortByRank();
        else
            result.SortByKindAndName();
    }
    std::vector<WString> joined(paths.begin(), paths.end());
    result.SetSearchPaths(JoinWithSemicolons(joined));

    SearchPrintRows(result, scores);
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "search: %u found in %.3f s on %u threads, peak %ld MiB%s\n",
                 result.GetResult() - 1, SearchSecondsSince(start), threads, usage.ru_maxrss / 1024,
                 ok ? "" : " (a start path could not be walked completely)");
    return 0;
}
