// varkel-bench replacefiles [--case] [--word] [--threads N] TEXT NEW PATH...: Replace All
// of "Replace in Files" without a window, as the find dialog runs it: the
// walk of the search job lists every file (a search without text, as
// `varkel-bench search "" PATH` does), then every match in them is replaced
// as the dialog's replace does (each file read in its own encoding and
// rewritten through a temporary file beside it), with undo off. With
// --narrow the search looks for TEXT itself (in its 8-bit page, as Find In
// Files does) and only the files it finds are replaced: the figure of a
// replace that would trust the search's reading of each file.
// Prints the files changed and matches replaced, and each file skipped with
// the reason; the timings of both steps and the peak memory go to standard
// error. --threads sets how many files are rewritten at once (one per core
// by default). Compare with
// rg -l TEXT DIR | xargs sed -i 's/TEXT/NEW/g' on a copy of the same tree.
#include "base/AnsiCodePage.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "jobs/find/ReplaceInFiles.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

int RunReplaceFiles(const std::vector<std::string>& args)
{
    bool matchCase = false, wholeWord = false, narrow = false;
    unsigned threads = 0;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a == "--threads" && i + 1 < args.size())
            threads = unsigned(std::strtoul(args[++i].c_str(), nullptr, 10));
        else if (a == "--case")
            matchCase = true;
        else if (a == "--word")
            wholeWord = true;
        else if (a == "--narrow")
            narrow = true;
        else
            rest.push_back(a);
    }
    if (rest.size() < 3)
    {
        std::fprintf(stderr,
                     "usage: varkel-bench replacefiles [--case] [--word] [--narrow] [--threads N] TEXT "
                     "NEW PATH...\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const WString text = Utf8ToWide(rest[0]);
    const std::vector<WString> paths =
        StartPathsFromArgs(std::vector<std::string>(rest.begin() + 2, rest.end()));
    if (paths.empty())
        return 1;

    BenchJob job;
    job.m_nReadThreads = std::max(1u, std::thread::hardware_concurrency());
    ResultStructure result;
    RPSearchEnum search;
    // The files are listed without the text: each is searched in its own
    // encoding by the replace.
    if (narrow)
        search.SetQuery(WideToAnsi(text), matchCase, wholeWord, 0);
    else
    {
        search.SetQuery(std::string(), false, false, 0);
        search.SetNamesOnly(true);
    }
    for (const WString& path : paths)
    {
        Index2FileBase* tree = CreateIndex2File(1);
        result.AddIndex2File(tree);
        search.SetResultHolder(&result);
        search.SetFlushPosition(result.GetResult());
        job.Walk({path}, search, tree);
        search.FlushResults();
    }
    std::vector<std::string> found;
    WString path;
    for (uint32_t r = 1; r < result.GetResult(); ++r)
    {
        result.GetResourcePath(path, r);
        found.push_back(WideToUtf8(path));
    }
    const double searched = std::chrono::duration<double>(Clock::now() - start).count();

    ReplaceInFilesOptions options;
    options.request = FindReplaceRequest(text, Utf8ToWide(rest[1]), matchCase, wholeWord, false,
                                         false, FIND_PLAIN_TEXT, false, 0);
    options.codePage = GetAnsiCodePage();
    options.threads = threads;
    std::atomic<bool> stop{false};
    const ReplaceAllSummary summary = ReplaceInFiles(found, options, nullptr, stop, nullptr);
    const double all = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("%zu files listed, %llu matches replaced in %zu files, %zu skipped\n", found.size(),
                static_cast<unsigned long long>(summary.matches), summary.changed.size(),
                summary.skipped.size());
    // Each file left as it was, and why.
    for (const FileReplaceResult& skipped : summary.skipped)
        std::printf("skipped %s: %s\n", skipped.path.c_str(), WideToUtf8(skipped.reason).c_str());
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "replacefiles: search %.3f s, replace %.3f s, whole %.3f s, peak %ld MiB\n",
                 searched, all - searched, all, usage.ru_maxrss / 1024);
    return summary.skipped.empty() ? 0 : 1;
}
