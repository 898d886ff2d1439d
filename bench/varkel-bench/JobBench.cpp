// varkel-bench job: a search, index build, duplicate search, folder listing
// or count run as the program runs it, through the job registry and the
// search worker with a publisher that has no window. The result's rows
// (without the parent row) are printed as the cell texts of --columns
// joined by tabs; count prints the number of items and their size. Timings
// go to standard error.
//
//   job search [--case] [--word] [--mode N] [--index FILE.idx]... TEXT PATH...
//   job index --out FILE.idx [--small] [--temp DIR] PATH...
//   job dupes PATH...
//   job list [--depth 1] [--flat] DIR
//   job count PATH...
//   job foldersizes DIR      the folder-size job over DIR's subfolders, as a
//                            panel starts it for them: "name<TAB>bytes" each
// Common options: --types MASK (the file filter's mask), --columns A,B,...
// (default 304,163,305,158), --settings FILE (the settings file to start
// from).
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "bench/varkel-bench/ListingJob.h"
#include "jobs/core/DetectFolderSizeUpdate.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpSpiderProcessor.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

class HeadlessPublisher : public IRPublisher
{
public:
    void OnResultsReady() override {}
    void ClearResult() override { SetResult(nullptr); }
};

struct JobOptions
{
    std::string kind;
    bool matchCase = false, wholeWord = false, small = false, flat = false;
    int mode = 0;
    int depth = -1;
    std::vector<WString> indexes;
    std::string out, temp, settings, types;
    std::vector<int32_t> columns = {304, 163, 305, 158};
    std::vector<std::string> rest;
};

bool ParseOptions(const std::vector<std::string>& args, JobOptions& o)
{
    if (args.empty())
        return false;
    o.kind = args[0];
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--case")
            o.matchCase = true;
        else if (a == "--word")
            o.wholeWord = true;
        else if (a == "--small")
            o.small = true;
        else if (a == "--flat")
            o.flat = true;
        else if (a == "--mode" && more)
            o.mode = int(StrToUInt(Utf8ToWide(args[++i])));
        else if (a == "--depth" && more)
            o.depth = args[++i] == "1" ? 1 : -1;
        else if (a == "--index" && more)
            o.indexes.push_back(Utf8ToWide(args[++i]));
        else if (a == "--out" && more)
            o.out = args[++i];
        else if (a == "--temp" && more)
            o.temp = args[++i];
        else if (a == "--settings" && more)
            o.settings = args[++i];
        else if (a == "--types" && more)
            o.types = args[++i];
        else if (a == "--columns" && more)
        {
            o.columns.clear();
            const std::string list = args[++i];
            for (size_t at = 0; at <= list.size();)
            {
                const size_t comma = std::min(list.find(',', at), list.size());
                o.columns.push_back(
                    int32_t(std::strtol(list.substr(at, comma - at).c_str(), nullptr, 10)));
                at = comma + 1;
            }
        }
        else
            o.rest.push_back(a);
    }
    return true;
}

void PrintRows(ResultStructure* result, const std::vector<int32_t>& columns)
{
    if (!result)
        return;
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    CDataDisplay4Shell model({}, {});
    model.m_nHeadRows = 1;
    model.SetResultStructure(result);
    std::string line;
    for (uint32_t row = 1; row < model.GetItemCount(); ++row)
    {
        const uint32_t position = model.GetItemIndex(row);
        line.clear();
        for (size_t c = 0; c < columns.size(); ++c)
        {
            if (c)
                line += '\t';
            line += WideToUtf8(model.GetCellText(position, columns[c]));
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);
}

// The panel's side of a folder-size job: a document that shows a listing
// and a list that is not on screen.
class ListingDocument : public IRPublisher, public IListModelSource
{
public:
    explicit ListingDocument(std::unique_ptr<ResultStructure> listing) : m_listing(std::move(listing))
    {
        m_model.m_nHeadRows = 1;
        m_model.SetResultStructure(m_listing.get());
    }
    void OnResultsReady() override {}
    void ClearResult() override {}
    CDataDisplay4Shell* GetDisplayStructure() const override { return &m_model; }

private:
    std::unique_ptr<ResultStructure> m_listing;
    mutable CDataDisplay4Shell m_model{{}, {}};
};

class OffScreenList : public IFolderSizeList
{
public:
    int32_t GetFirstRowInView() override { return -1; }
    int32_t GetLastRowInView() override { return -1; }
    void DropRowImage(uint32_t) override {}
    void RedrawRow(uint32_t) override {}
    void RefreshRowsInView() override {}
};

int FolderSizes(CThreadsManager& jobs, const std::vector<WString>& paths)
{
    double listed = 0;
    std::unique_ptr<ResultStructure> listing = ListThroughJob(paths, false, listed);
    if (!listing)
        return 1;
    ListingDocument document(std::move(listing));
    CDataDisplay4Shell& model = *document.GetDisplayStructure();
    std::vector<std::pair<WString, int32_t>> folders;
    for (uint32_t row = 1; row < model.GetItemCount(); ++row)
    {
        const uint32_t position = model.GetItemIndex(row);
        if (model.GetItemAttributes(position) & FILE_ATTRIBUTE_DIRECTORY)
            folders.emplace_back(model.GetItemPath(position), int32_t(row));
    }
    OffScreenList list;
    jobs.SetWorkerMain(threadDetectFolderSize, SearcherMain);
    const auto start = Clock::now();
    ThreadInfo* job = jobs.FindJob(jobs.StartDetectFolderSize(folders, &document, &list));
    if (!job)
        return 1;
    job->WaitFinished(std::chrono::hours(24));
    const bool success = job->m_bSuccess;
    jobs.FreeFinishedThreads();
    const double counted = std::chrono::duration<double>(Clock::now() - start).count();
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    for (const auto& [folder, row] : folders)
    {
        const uint32_t position = model.GetItemIndex(uint32_t(row));
        std::printf("%s\t%llu\n", WideToUtf8(model.GetItemName(position)).c_str(),
                    static_cast<unsigned long long>(model.GetItemSize(position)));
    }
    std::fflush(stdout);
    std::fprintf(stderr, "job foldersizes: %zu folders, list %.3f s, sizes %.3f s, %s\n",
                 folders.size(), listed, counted, success ? "success" : "failed");
    return success ? 0 : 1;
}

int JobUsage()
{
    std::fprintf(stderr, "usage: varkel-bench job search|index|dupes|list|count|foldersizes [options] ... "
                         "(see JobBench.cpp)\n");
    return 2;
}
} // namespace

int RunJob(const std::vector<std::string>& args)
{
    JobOptions o;
    if (!ParseOptions(args, o))
        return JobUsage();
    const auto start = Clock::now();
    RegisterEngine();
    static const bool spiders = []
    {
        SpiderProcessorAbstractFactory& list = GetSpiderProcessorAbstractFactory();
        list.AddFactory(new SpiderProcessorFactory, true);
        list.AddFactory(MakeFtpFactory(), true);
        return true;
    }();
    (void)spiders;

    std::unique_ptr<CProgramOptions> options =
        o.settings.empty() ? std::make_unique<CProgramOptions>()
                           : std::make_unique<CProgramOptions>(Utf8ToWide(o.settings));
    JobStartSettings settings = ReadJobStartSettings(*options);
    settings.pSearchExtFilter = settings.pIndexExtFilter = nullptr;
    CFileFilterInfo filter;
    if (!o.types.empty())
        filter.m_strMask = Utf8ToWide(o.types);

    std::vector<std::string> pathArgs = o.rest;
    if (o.kind == "search")
    {
        if (pathArgs.empty())
            return JobUsage();
        settings.strSearchQuery = Utf8ToWide(pathArgs[0]);
        pathArgs.erase(pathArgs.begin());
    }
    std::vector<WString> paths = StartPathsFromArgs(pathArgs, o.kind == "list");
    if (paths.empty() && o.indexes.empty())
        return 1;

    if (o.kind == "count")
    {
        uint64_t count = 0;
        const uint64_t size = RunCountJob(paths, filter, count, nullptr, false, true);
        std::printf("%llu\t%llu\n", static_cast<unsigned long long>(count),
                    static_cast<unsigned long long>(size));
        return 0;
    }

    settings.searchFilter = filter;
    settings.indexFilter = filter;
    CThreadsManager jobs;
    jobs.SetSettingsSource([&] { return settings; });
    if (o.kind == "foldersizes")
        return FolderSizes(jobs, paths);
    SearchProject& project = GetSearchProject();
    project.SetFolders(paths);
    project.SetIndexFiles(o.indexes);
    HeadlessPublisher publisher;
    uint64_t id = CThreadsManager::kAnyJob;
    if (o.kind == "search")
    {
        jobs.SetWorkerMain(threadSearcher, SearcherMain);
        id = jobs.StartSearcher(&publisher, -1, o.matchCase, o.wholeWord, o.mode);
    }
    else if (o.kind == "dupes")
    {
        jobs.SetWorkerMain(threadDuplicator, SearcherMain);
        id = jobs.StartDuplicator(&publisher);
    }
    else if (o.kind == "list")
    {
        jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
        publisher.m_bRecursive = !(o.flat || o.depth == 1);
        publisher.m_vecPaths = paths;
        id = jobs.StartDisplayFolder(&publisher);
    }
    else if (o.kind == "index")
    {
        if (o.out.empty())
            return JobUsage();
        const WString out = Utf8ToWide(o.out);
        const size_t slash = out.find_last_of(u'/');
        settings.strIndexSaveFolder = slash == WString::npos ? u"./" : out.substr(0, slash);
        settings.strIndexResultFileName = ExtractFileName(out);
        settings.strIndexType = o.small ? u"Small" : u"Big";
        settings.strIndexTempFileName = u"Index.tmp";
        settings.strTempFolder = Utf8ToWide(o.temp);
        settings.vecIndexFolders = paths;
        settings.vecIndexObjects.clear();
        jobs.SetWorkerMain(threadIndexer, SearcherMain);
        id = jobs.StartIndexer();
    }
    else
        return JobUsage();
    ThreadInfo* job = jobs.FindJob(id);
    if (!job)
        return 1;
    job->WaitFinished(std::chrono::hours(24));
    const bool success = job->m_bSuccess;
    jobs.FreeFinishedThreads();
    PrintRows(publisher.GetResult(), o.columns);
    std::fprintf(stderr, "job %s: %u rows, %s, %.3f s\n", o.kind.c_str(),
                 publisher.GetResult() ? publisher.GetResult()->GetResult() - 1 : 0,
                 success ? "success" : "failed",
                 std::chrono::duration<double>(Clock::now() - start).count());
    project.Clear();
    return success ? 0 : 1;
}
