// varkel-bench text: runs each file through the filter its extension
// selects, the way a walk runs it, and writes the text the processor
// receives to standard output exactly as delivered (no separator between
// files). Timings go to standard error, one line per file. The document
// readers' notes also go to standard error (RegisterEngine sends them
// there). Compare with catdoc -d cp1251 FILE and catppt -d cp1251 FILE.
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>

namespace
{
// Writes every block it is given to standard output.
class TextProcessor : public IResourceProcessor
{
public:
    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return true; }
    void BeginResource() override { m_nBytes = 0; }
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE* bytes, uint32_t length) override
    {
        m_nBytes += length;
        return std::fwrite(bytes, 1, length, stdout) == length;
    }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI*) override {}
    void EndResource() override {}
    void DetachDataStream() override {}
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t, uint32_t, bool) override { return true; }
    void EndWalk() override {}
    void SetIndex2File(Index2FileBase*) override {}
    Index2FileBase* GetIndex2File() override { return nullptr; }
    void GetName(WString& name) override { name = u"Text"; }
    uint32_t GetBlockSize() override { return 0; }
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override { return false; }

    uint64_t m_nBytes = 0;
};
} // namespace

int RunText(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        std::fprintf(stderr, "usage: varkel-bench text FILE...\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    // The readers may note every character of a document: keep the notes
    // from costing a write each.
    std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
    BenchJob job;
    int status = 0;
    double totalSeconds = 0;
    uint64_t totalIn = 0;
    for (const std::string& arg : args)
    {
        WString path = Utf8ToWide(arg);
        if (path.empty() || path[0] != u'/')
            path = GetCurrentFolder() + path;
        FilterI* filter = job.m_filters.GetFilter(GetFileExtension(path));
        if (!filter)
            filter = job.m_filters.GetNoneFilter();
        WString filterName;
        if (filter)
            filter->GetName(filterName);
        DataStreamPlain stream;
        stream.SetFullName(path);
        stream.SetName(path.substr(path.rfind(u'/') + 1));
        const uint64_t size = GetFileSize64(path);
        TextProcessor processor;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = filter && filter->Process(&processor, &stream);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fflush(stdout);
        totalSeconds += seconds;
        totalIn += size;
        std::fprintf(stderr,
                     "text: %s: %s, %llu bytes of text from %llu bytes in %.3f s (%.1f MB/s)%s\n",
                     arg.c_str(), WideToUtf8(filterName).c_str(),
                     static_cast<unsigned long long>(processor.m_nBytes),
                     static_cast<unsigned long long>(size), seconds,
                     seconds > 0 ? double(size) / 1e6 / seconds : 0.0, ok ? "" : " (failed)");
        if (!ok)
            status = 1;
    }
    if (args.size() > 1)
        std::fprintf(stderr, "text: %zu files, %llu bytes in %.3f s (%.1f MB/s)\n", args.size(),
                     static_cast<unsigned long long>(totalIn), totalSeconds,
                     totalSeconds > 0 ? double(totalIn) / 1e6 / totalSeconds : 0.0);
    std::fflush(stderr);
    return status;
}
