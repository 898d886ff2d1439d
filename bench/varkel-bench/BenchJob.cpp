#include "bench/varkel-bench/BenchJob.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/SearchInResults.h"
#include "mainframe/config/KestrinSourceSlots.h"
#include "platform/Utf8.h"
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/FilterHost.h"
#include "sources/filters/GuardedFilters.h"
#include "sources/ftp/FtpSpiderProcessor.h"
#include "sources/network/NetworkScaner.h"
#include "sources/network/NetworkSpiderProcessor.h"

#include <cstdio>
#include <cstdlib>

std::atomic<bool> g_unreadable{false};

namespace
{
// The engine's error lines (a document the filter host gave up on, a
// refused input) go to standard error, beside the timings.
class ErrorLinesToStderr final : public ILogPublisher
{
public:
    void Publish(const WString& line, int level) override
    {
        if (level < LOG_ERROR)
            return;
        std::fprintf(stderr, "varkel-bench: log: %s\n", WideToUtf8(line).c_str());
        if (line.starts_with(u"Folder not listed: ") || line.starts_with(u"File not read: "))
            g_unreadable.store(true, std::memory_order_relaxed);
    }
};
} // namespace

int PrintingErrorPrompt::Ask(const ErrorPromptRequest& request)
{
    std::fprintf(stderr, "%s\n", WideToUtf8(request.text).c_str());
    return GetNonInteractiveAnswer(request.type);
}

void RegisterEngine()
{
    static const bool registered = []
    {
        static ResourceEnumFolderFactory folders;
        static ResourceEnumFileFactory files;
        ResourceEnumAbstractFactory* registry = GetResourceEnumAbstractFactory();
        registry->RegisterFactory(u"*?folder", &folders);
        registry->RegisterFactory(u"*?file", &files);
        registry->RegisterFactory(u"*?network", GetNetworkScanFactory());
        RegisterResourceEnum7zFactory(*registry);
        FiltersManager* filters = GetFiltersManager();
        // The plug-in filters of the settings folder's registry file come
        // first, as in the program's own configuration.
        std::vector<FilterI*> external;
        if (const auto getExternal = GetKestrinSourceSlots().getExternalIFilters)
            getExternal(external);
        for (FilterI* filter : external)
            if (filters->AddFilter(filter))
                for (const WString& ext : filter->GetExtensions())
                    filters->RegisterExtension(ext, filter);
        for (const WString& ext : GetFilterBits()->GetExtensions())
            filters->RegisterExtension(ext, GetFilterBits());
        filters->AddFilter(GetFilterNone());
        filters->RegisterExtension(u"html", GetFilterHtml());
        filters->RegisterExtension(u"htm", GetFilterHtml());
        // The document filters as the program places them (the PDF and DjVu
        // ones in the filter host).
        size_t rows = 0;
        const GuardedFilterRow* table = GetGuardedFilterTable(rows);
        for (size_t row = 0; row < rows; ++row)
            if (FilterI* document = GetDocumentFilter(table[row].name))
                for (const WString& ext : document->GetExtensions())
                    filters->RegisterExtension(ext, document);
        static ErrorLinesToStderr log;
        LogManager::GetInstance().AddPublisher(u"Stderr", &log);
        // Tests of hostile documents shorten the filter host's limits:
        // "CPU seconds,address-space MiB,wall seconds".
        if (const char* limits = std::getenv("VARKEL_BENCH_FILTER_LIMITS"))
        {
            unsigned cpu = 0, mib = 0, wall = 0;
            if (std::sscanf(limits, "%u,%u,%u", &cpu, &mib, &wall) == 3)
                FilterHost::GetInstance().SetLimits({cpu, uint64_t(mib) << 20, wall});
        }
        // The document readers' notes go to standard error, so that the
        // results on standard output stay clean.
        SetDocDiagnosticSink(
            [](DocStream, std::string_view line, void*)
            {
                std::fwrite(line.data(), 1, line.size(), stderr);
                std::fputc('\n', stderr);
            },
            nullptr);
        return true;
    }();
    (void)registered;
}

namespace
{
// An archive named as a start path (or a path inside one) is walked through
// its enumerator by the spider that walks result lists, as a job walks the
// archive items of a result.
class ArchiveStartFactory : public SpiderProcessorFactory
{
public:
    ArchiveStartFactory() { m_nPriority = 10; }
    SpiderProcessor* Create(ParamsHolder* params) override { return new SearchInResults(params); }
    void GetName(WString& name) const override { name = u"ArchiveStartFactory"; }
    bool Accepts(const WString& path) const override
    {
        WString container;
        return FindContainerFile(path, container);
    }
    SpiderProcessorFactory* Clone() const override { return new ArchiveStartFactory; }
};
} // namespace

BenchJob::BenchJob(int32_t mode)
{
    RegisterEngine();
    CopyProcessRegistries(mode);
    // Start-up's other spider: the one for the names of the whole network.
    // The NTFS reader before the archive walker: both take a path inside an
    // image, the reader wins when it may read the volume.
    m_spiders.AddFactory(&m_ntfs, false);
    m_spiders.AddFactory(new NetworkFactory, true);
    // And those of FTP servers and of earlier FTP results.
    m_spiders.AddFactory(MakeFtpFactory(), true);
    m_spiders.AddFactory(new ArchiveStartFactory, true);
    m_params.Add(&m_cacheSize);
}

bool BenchJob::Walk(const std::vector<WString>& paths, IResourceProcessor& processor,
                    Index2FileBase* tree, uint32_t sizeHint, int32_t depth)
{
    SetWorkerNtfsPriority(m_ntfs, depth, paths);
    return WalkRunner::Walk(paths, processor, tree, sizeHint, depth);
}

bool BenchJob::Walk(const std::vector<WString>& paths,
                    std::unique_ptr<IResourceProcessor> processor, Index2FileBase* tree,
                    uint32_t sizeHint, int32_t depth)
{
    SetWorkerNtfsPriority(m_ntfs, depth, paths);
    return WalkRunner::Walk(paths, std::move(processor), tree, sizeHint, depth);
}

std::vector<WString> StartPathsFromArgs(const std::vector<std::string>& args, bool keepNested)
{
    // The names of the whole network go to their own spider as typed.
    const NetworkFactory network;
    const FtpFactory ftp;
    std::vector<WString> paths, named;
    for (const std::string& a : args)
    {
        const WString path = Utf8ToWide(a);
        if (network.Accepts(path) || ftp.Accepts(path))
        {
            named.push_back(path);
            continue;
        }
        // Normalising drops what is not there without a word; say so here.
        WString probe = path;
        if (!NormalizeFolderPath(probe))
        {
            std::fprintf(stderr, "no such file or folder: %s\n", a.c_str());
            continue;
        }
        paths.push_back(path);
    }
    NormalizeStartFolders(paths, keepNested);
    paths.insert(paths.end(), named.begin(), named.end());
    return paths;
}
