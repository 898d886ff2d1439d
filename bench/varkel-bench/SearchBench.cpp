// varkel-bench search: the search without an index, run as a search job runs
// it (private registries, a spider and a tree per start path, the
// SearchEnum processor, the result structure packed after each path and
// ranked at the end). Prints one found path per line (UTF-8) in the result's
// order; with --scores each line starts with the rank keys (missing n-grams,
// power of 8, mantissa) and a tab. Timings go to standard error. Compare the
// found set with rg -F -i -l -j1 --no-ignore --hidden -a TEXT DIR.
#include "base/AnsiCodePage.h"
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/Index2File.h"
#include "kestrin/RPSearchEnum.h"
#include "kestrin/ResultStructure.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <string>

int RunSearch(const std::vector<std::string>& args)
{
    bool matchCase = false, wholeWord = false, scores = false;
    uint32_t mode = 0;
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
        else
            rest.push_back(args[i]);
    }
    if (rest.size() < 2)
    {
        std::fprintf(stderr, "usage: varkel-bench search [--case] [--word] [--mode N] [--scores] "
                             "TEXT PATH...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const WString text = Utf8ToWide(rest[0]);
    const std::vector<WString> paths =
        StartPathsFromArgs(std::vector<std::string>(rest.begin() + 1, rest.end()));

    BenchJob job;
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
        ok = job.Walk(path, &search, tree) && ok;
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
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "search: %u found in %.3f s%s\n", result.GetResult() - 1, seconds,
                 ok ? "" : " (a start path could not be walked completely)");
    return 0;
}
