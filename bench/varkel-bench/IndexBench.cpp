// varkel-bench index: builds an index file as the index job does. The
// writer gets the job's parameters (kind 3, 201403 slots, a 10,000,000-byte
// level 1 and 3 count bits with --small; else kind 4, 10000019, 150,000,000
// and 2), the temporary file "Index.tmp" with its ".II" block file, the
// system's temporary folder + "Varkel" (or --temp DIR) as work folder, the
// mapper context 1 with --phrase, and the job's stop request; one spider
// walks every start path into one tree, reading the files on --threads T
// threads (default: the cores). Prints the number of resources and the
// file's size; the build's statistics go to standard error.
#include "base/ErrorTexts.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/index/SIndexB_O.h"
#include "kestrin/tree/Index2FileBase.h"
#include "platform/PrivateTemp.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace
{
void PrintError(const IndexBuildError& error)
{
    const std::string text =
        WideToUtf8(FormatApiErrorText(error.m_strOperation, error.m_nCode, error.m_strPath));
    std::fprintf(stderr, "index: %s\n", text.c_str());
}
} // namespace

int RunIndex(const std::vector<std::string>& args)
{
    bool small = false, phrase = false;
    uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::string out, temp;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--small")
            small = true;
        else if (args[i] == "--phrase")
            phrase = true;
        else if (args[i] == "--out" && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == "--temp" && i + 1 < args.size())
            temp = args[++i];
        else if (args[i] == "--threads" && i + 1 < args.size())
            threads = std::max(1u, StrToUInt(Utf8ToWide(args[++i])));
        else
            rest.push_back(args[i]);
    }
    if (out.empty() || rest.empty())
    {
        std::fprintf(stderr, "usage: varkel-bench index --out FILE.idx [--small] [--phrase] "
                             "[--temp DIR] [--threads T] PATH...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<WString> paths = StartPathsFromArgs(rest);
    if (paths.empty())
        return 1;
    WString outPath = Utf8ToWide(out);
    if (outPath[0] != u'/')
        outPath = GetCurrentFolder() + u"/" + outPath;
    const WString folder = outPath.substr(0, outPath.rfind(u'/') + 1);
    // Without --temp the run's own private folder, removed when it ends.
    struct RemoveOwnTemp
    {
        ~RemoveOwnTemp() { RemovePrivateTempFolder(); }
    } removeOwnTemp;
    const WString tempFolder =
        temp.empty() ? Utf8ToWide(GetPrivateTempFolder()) : Utf8ToWide(temp);

    BenchJob job;
    job.m_nReadThreads = threads;
    auto writer = std::make_unique<SIndexB_O>();
    IndexBuildOptions options;
    options.tempFolder = tempFolder;
    if (!small)
    {
        options.kind = 4;
        options.tableSize = 10000019;
        options.level1Size = 150000000;
        options.nBits = 2;
    }
    writer->Init(options);
    writer->SetIndexFileName(ExtractFileName(outPath));
    writer->SetStopRequest(&job.m_stop);
    if (!writer->SetIndexPath(folder))
    {
        PrintError(writer->GetError());
        return 1;
    }
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(uint8_t(writer->GetBlockSize())));
    writer->SetMapperContext(phrase ? 1 : 0);
    const bool walked = job.Walk(paths, *writer, tree.get(), 1000619);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!writer->Succeeded())
    {
        PrintError(writer->GetError());
        return 1;
    }
    const SymbolsFilesInfoQ_O2* store = writer->GetPostingStore();
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr,
                 "index: kind %u, %u symbols, %u level-1 and %u level-2 flushes, %.3f s on %u "
                 "threads, peak %ld MiB%s\n",
                 unsigned(writer->GetKind()), store->GetSymbolCount(), store->GetLevel1Flushes(),
                 store->GetLevel2Flushes(), seconds, threads, usage.ru_maxrss / 1024,
                 walked ? "" : " (a start path could not be walked completely)");
    std::fprintf(stderr,
                 "index: binary content: %u files cut at their codes, %u symbols added, %llu "
                 "postings left out\n",
                 writer->GetBinaryResourcesCut(), store->GetBinarySymbols(),
                 static_cast<unsigned long long>(store->GetBinaryPostingsLeftOut()));
    std::printf("%u resources, %llu bytes\n", tree->GetSize(),
                static_cast<unsigned long long>(GetFileSize64(outPath)));
    return 0;
}
