// varkel-bench dupes and sizes: the duplicate and size jobs.
//
// dupes --by size|timesize|crc32|md5 [--min N] [--read-all] [--threads T] PATH...
//   Walks the start paths as a duplicate job does and prints every group of
//   at least N (2) files, one path per line, groups separated by an empty
//   line. With a checksum the walk reads no content; afterwards only the
//   files that still share their size, and then their first 4 KiB, with
//   another file are read whole, on T threads (4 or the cores, if fewer).
//   --read-all reads every file in the walk instead, as the job does when
//   it keeps every row. Compare the groups with jdupes -r -z -H PATH.
// sizes PATH...
//   Prints "bytes<TAB>path" for each start path: the folder sum of the
//   resource tree (the total size of the files below, named streams not
//   listed, as the folder-size job walks). Compare with the sum of
//   find PATH -type f -printf '%s\n'.
// Timings go to standard error.
#include "base/FileQueries.h"
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/facts/DuplicateContentReader.h"
#include "kestrin/facts/RPCRC32.h"
#include "kestrin/facts/RPMD5Sum.h"
#include "kestrin/facts/RPSizeCollector.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/tree/RecordBlocks.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double DupesSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A job whose checksums are of the bytes as stored.
void RawBytes(BenchJob& job)
{
    if (auto* bits = dynamic_cast<FilterBits*>(job.m_filters.GetBitsFilter()))
        bits->SetTranscoding(false);
}

// Walks one start path with the job's processors joined in a composite.
bool Walk(BenchJob& job, const WString& path, const std::vector<IResourceProcessor*>& processors,
          Index2FileBase* tree)
{
    ResourceProcessorComposite composite;
    for (IResourceProcessor* p : processors)
        composite.AddChild(p);
    return job.Walk({path}, composite, tree);
}
} // namespace

int RunDupes(const std::vector<std::string>& args)
{
    using Key = ResultStructure::DuplicateKey;
    Key key = Key::MD5;
    uint32_t minimum = 2;
    bool readAll = false;
    unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    size_t i = 0;
    for (; i < args.size(); ++i)
    {
        if (args[i] == "--by" && i + 1 < args.size())
        {
            const std::string& by = args[++i];
            if (by == "size")
                key = Key::Size;
            else if (by == "timesize")
                key = Key::TimeSize;
            else if (by == "crc32")
                key = Key::CRC32;
            else if (by == "md5")
                key = Key::MD5;
            else
            {
                std::fprintf(stderr, "unknown --by value: %s (size, timesize, crc32 or md5)\n",
                             by.c_str());
                return 2;
            }
        }
        else if (args[i] == "--min" && i + 1 < args.size())
            minimum = uint32_t(StrToUInt64(Utf8ToWide(args[++i])));
        else if (args[i] == "--read-all")
            readAll = true;
        else if (args[i] == "--threads" && i + 1 < args.size())
            threads = std::max(1u, unsigned(StrToUInt64(Utf8ToWide(args[++i]))));
        else
            break;
    }
    const std::vector<WString> paths =
        StartPathsFromArgs(std::vector<std::string>(args.begin() + long(i), args.end()));
    if (paths.empty() && i < args.size() && minimum >= 2)
        return 1;
    if (paths.empty() || minimum < 2)
    {
        std::fprintf(stderr, "usage: varkel-bench dupes --by size|timesize|crc32|md5 [--min N>=2] "
                             "[--read-all] [--threads T] PATH...\n");
        return 2;
    }
    const auto start = Clock::now();
    const bool checksum = key == Key::CRC32 || key == Key::MD5;
    // Without reading everything, the walk reads no content at all.
    BenchJob job(checksum && readAll ? FiltersManager::ModeBytes : FiltersManager::ModeNone);
    RawBytes(job);

    RPTimeSize timeSize;
    RPCRC32 crc;
    RPMD5Sum md5;
    IResourceProcessor* digest = key == Key::CRC32 ? static_cast<IResourceProcessor*>(&crc)
                                                   : static_cast<IResourceProcessor*>(&md5);
    RPSearchEnum search;
    search.SetQuery(std::string(), false, false, 0);
    std::vector<IResourceProcessor*> processors = {&timeSize, &search};
    if (checksum)
        processors.push_back(digest);
    uint32_t words = 0;
    for (IResourceProcessor* p : processors)
        words += p->GetBlockSize();

    ResultStructure result;
    for (const WString& path : paths)
    {
        Index2FileBase* tree = CreateIndex2File(uint8_t(words));
        if (!result.AddIndex2File(tree))
        {
            delete tree;
            std::fprintf(stderr, "too many start paths\n");
            return 1;
        }
        search.SetResultHolder(&result);
        search.SetFlushPosition(result.GetResult());
        Walk(job, path, processors, tree);
        search.FlushResults();
        RPTimeSize::SumFolderSizes(tree);
    }
    const double walked = DupesSince(start);
    double heads = walked;
    size_t sameSize = 0, sameHead = 0;
    if (checksum && !readAll)
    {
        DuplicateContentReader reader(result, job.m_filters.GetBitsFilter(), &job.m_stop, threads);
        std::vector<uint32_t> rows = reader.SelectBySize();
        sameSize = rows.size();
        rows = reader.SelectByHead(rows);
        sameHead = rows.size();
        heads = DupesSince(start);
        // One checksum processor per thread.
        std::vector<std::unique_ptr<IResourceProcessor>> more;
        std::vector<IResourceProcessor*> digests = {digest};
        for (unsigned t = 1; t < threads; ++t)
        {
            if (key == Key::CRC32)
                more.emplace_back(new RPCRC32);
            else
                more.emplace_back(new RPMD5Sum);
            digests.push_back(more.back().get());
        }
        reader.ReadContent(rows, digests);
    }
    const double read = DupesSince(start);

    std::vector<uint32_t> first;
    result.KeepDuplicateGroups(key, minimum, &first);
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    WString path;
    for (size_t g = 0; g < first.size(); ++g)
    {
        if (g > 0)
            std::fputc('\n', stdout);
        const uint32_t end = g + 1 < first.size() ? first[g + 1] : result.GetResult();
        for (uint32_t row = first[g]; row < end; ++row)
        {
            result.GetResourcePath(path, row);
            const std::string text = WideToUtf8(path);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        }
    }
    std::fflush(stdout);
    std::fprintf(stderr,
                 "dupes: %zu groups, %u files; walk %.3f s; %zu of the same size, heads %.3f s; "
                 "%zu of the same head, content %.3f s; total %.3f s\n",
                 first.size(), result.GetResult() - 1, walked, sameSize, heads - walked, sameHead,
                 read - heads, DupesSince(start));
    return 0;
}

namespace
{
// Whether the path lies inside the folder (not the folder itself).
bool PathIsBelow(const WString& path, WString folder)
{
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    if (folder != u"/")
        folder += u'/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// The size with its unit: the program's own form from a kilobyte up, where
// a smaller one would be a bare number.
std::string SizeText(uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    return WideToUtf8(FormatByteSize(bytes));
}
} // namespace

int RunSizes(const std::vector<std::string>& args)
{
    uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> texts;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--threads" && i + 1 < args.size())
            threads = std::max(1u, StrToUInt(Utf8ToWide(args[++i])));
        else
            texts.push_back(args[i]);
    }
    // Each start path gets its own line, a folder inside another too.
    const std::vector<WString> paths = StartPathsFromArgs(texts, true);
    if (paths.empty() && !texts.empty())
        return 1;
    if (paths.empty())
    {
        std::fprintf(stderr, "usage: varkel-bench sizes [--threads T] PATH...\n");
        return 2;
    }
    const auto start = Clock::now();
    BenchJob job(FiltersManager::ModeNone);
    job.m_nReadThreads = threads;
    // As the folder-size job: the files' own sizes, no named streams.
    job.m_bWithStreams = false;
    RPSize size;
    // The totals: a path inside another start path (or given twice) has its
    // own line but adds nothing to them.
    uint64_t files = 0, folders = 0, streams = 0, totalBytes = 0;
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    for (size_t p = 0; p < paths.size(); ++p)
    {
        const WString& path = paths[p];
        RPSizeCollector collector;
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(uint8_t(size.GetBlockSize())));
        Walk(job, path, {&size, &collector}, tree.get());
        bool nested = false;
        for (size_t q = 0; q < paths.size() && !nested; ++q)
            nested = q != p && (paths[q] == path ? q < p : PathIsBelow(path, paths[q]));
        if (!nested)
        {
            files += collector.GetFiles();
            folders += collector.GetFolders();
            streams += collector.GetStreams();
            totalBytes += collector.GetTotalBytes();
        }
        RPSize::SumFolderSizes(tree.get());
        const Index2FileBase::Block block = tree->GetBlock(kBlockSize);
        // The start path's record: the first record's topmost ancestor (the
        // NTFS reader numbers a volume's records by MFT record, its root 5).
        uint32_t root = 0;
        for (uint32_t steps = 0; steps < tree->GetSize() && tree->GetParent(root) != cUIMax;
             ++steps)
            root = tree->GetParent(root);
        const auto word = [&](uint32_t k)
        { return tree->GetWord(root, uint8_t(block.m_nStart + k)); };
        const uint64_t bytes = tree->GetSize() == 0 ? 0
                                                    : uint64_t(word(SizeWord::SizeHigh)) << 32 |
                                                          word(SizeWord::SizeLow);
        std::printf("%llu bytes\t%s\n", (unsigned long long)bytes,
                    WideToUtf8(tree->GetSize() ? tree->GetResourcePath(root) : path).c_str());
    }
    std::fflush(stdout);
    std::fprintf(
        stderr, "sizes: %llu files, %llu folders, %llu streams; Collected Size: %s; %.3f s\n",
        (unsigned long long)files, (unsigned long long)folders, (unsigned long long)streams,
        SizeText(totalBytes).c_str(), DupesSince(start));
    return 0;
}
