#include "jobs/core/SearcherMain.h"

#include "app/core/AdminRights.h"
#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/AnsiCodePage.h"
#include "base/ErrorTexts.h"
#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/PerfTimer.h"
#include "base/Strings.h"
#include "base/SystemProbes.h"
#include "base/UnreadTally.h"
#include "jobs/core/AskLoginPassword.h"
#include "jobs/core/CopyJobHooks.h"
#include "jobs/core/FolderSizeWalk.h"
#include "jobs/core/JobStartSettings.h"
#include "jobs/core/NetworkScan.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "kestrin/classify/ClassProcessor.h"
#include "kestrin/copy/CopyDataI.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/facts/RPCRC32.h"
#include "kestrin/facts/RPMD5Sum.h"
#include "kestrin/facts/RPSizeCollector.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/index/SIndexB_O.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/search/SSearch_N.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/CFileFilter.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/SearchInResults.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "platform/SystemFolders.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/ProgramDir.h"
#include "platform/SmbClient.h"
#include "platform/Utf8.h"
#include "sources/network/EnumHandler.h"
#include "sources/ntfs/NtfsVolume.h"

#include <algorithm>
#include <memory>
#include <set>
#include <typeinfo>

namespace
{
bool EqualsNoCase(WStringView a, WStringView b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](WChar x, WChar y) { return ToLowerChar(x) == ToLowerChar(y); });
}

constexpr uint32_t kIdsSmall = 210;
constexpr uint32_t kIndexSizeHint = 1000619;
constexpr uint64_t kMinCache = 33554432;
constexpr uint64_t kMaxCache = 4294967295;

// The size text of an index or classification is "small" in English or in
// the current translation: the starters store the translated text.
bool IsSmallSizeText(const WString& text)
{
    return EqualsNoCase(text, u"Small") ||
           EqualsNoCase(text, CAppStringTable::GetInstance().GetString(kIdsSmall, u"IDS_SMALL"));
}

// The readers' cache: the configured size within 32 MiB and 4 GiB - 1, so a
// setting of 4 GiB or more does not wrap around to a small value.
uint32_t ClampCacheSize(uint64_t configured)
{
    return uint32_t(std::clamp(configured, kMinCache, kMaxCache));
}

void LogSeconds(const WString& label, PerfTimer& timer)
{
    timer.Stop();
    LogLine(label + DoubleToStr(timer.GetSeconds()), LOG_INFO);
    timer = PerfTimer();
    timer.Start();
}

// What one run owns; destroyed when the worker returns.
struct WorkerRun
{
    FiltersManager filters;
    ResourceEnumAbstractFactory registry;
    SpiderProcessorAbstractFactory spiders;
    NtfsVolumeFactory ntfs;
    std::unique_ptr<CFileFilter> fileFilter;
    SIndexB_O indexer;
    ClassProcessor classifier;
    RPSearchEnum searchEnum;
    RPSizeCollector sizeCollector;
    RPMD5Sum md5;
    RPCRC32 crc32;
    RPTimeSize timeSize;
    RPSize size;
    ResourceProcessorComposite composite;
    std::unique_ptr<ResultStructure> result;
    Index2FileBase* tree = nullptr;
    bool treeOwnedByResult = false;
    ParamsHolder params;
    std::unique_ptr<ParamCacheSizeI> cacheSize;
    CAskLoginPassword login;

    ~WorkerRun()
    {
        if (!treeOwnedByResult)
            delete tree;
    }
};

// Runs one spider over the run's shared parts.
bool RunSpider(WorkerRun& run, SpiderProcessor& spider, IResourceProcessor* processor,
               ThreadInfo& info, IOperationProgress* progress, uint32_t processed)
{
    const ISearchParams& p = info.m_params;
    spider.m_bIterative = p.m_bIterativeWalk;
    spider.m_nProcessNumStart = processed;
    spider.m_pFileFilter = run.fileFilter.get();
    spider.m_pFiltersManager = &run.filters;
    spider.m_pResourceEnumAbstractFactory = &run.registry;
    spider.m_pProgress = progress;
    spider.m_pStopEnum = &info.m_stopper;
    spider.m_nReadThreads = ResolveReadThreads(p.m_nReadThreads);
    spider.m_bWithStreams = p.m_bWithStreams;
    spider.m_pProcessor = processor;
    spider.SetIndex2File(run.tree);
    return spider.Run(p.m_nDepth);
}

// The folder-size job's walk of one mount point's folders: side by side,
// each into a tree of its own added to the result. A folder that could not
// be walked is left out (logged by its walk) and the others keep their
// totals; false only on a stop.
bool WalkSizeFolders(WorkerRun& run, const std::vector<WString>& folders, ThreadInfo& info,
                     IOperationProgress* progress, uint32_t& processed)
{
    const ISearchParams& p = info.m_params;
    FolderSizeWalkSetup setup;
    setup.filters = &run.filters;
    setup.registry = &run.registry;
    setup.criteria = &p.m_fileFilter;
    setup.charset = p.m_strCharset;
    setup.addFileNames = p.m_bAddFileNames;
    setup.params = &run.params;
    setup.progress = progress;
    setup.stop = &info.m_stopper;
    setup.threads = ResolveReadThreads(p.m_nReadThreads);
    FolderSizeWalkResult walked = WalkFolderSizes(folders, setup);
    if (info.m_stopper.IsStopRequested())
        return false;
    for (std::unique_ptr<Index2FileBase>& tree : walked.trees)
        if (run.result && run.result->AddIndex2File(tree.get()))
            (void)tree.release();
    processed += uint32_t(std::min<uint64_t>(walked.items, cUIMax - processed));
    return true;
}

bool IsSmbOrNetworkName(const WString& path)
{
    return IsNetworkPathName(path);
}

// The network paths of a search: servers, address ranges and the names of
// the whole network, scanned by workers of their own that report into the
// run's processor and tree.
void ScanNetworkPaths(WorkerRun& r, const std::vector<WString>& paths,
                      IResourceProcessor* processor, ThreadInfo& info, IOperationProgress* progress)
{
    CEnumHandler handler;
    handler.m_nThreadLimit = 50;
    handler.m_pProcessor = processor;
    handler.m_pIndex2File = r.tree;
    handler.m_pFileFilter = r.fileFilter.get();
    handler.m_pFiltersManager = &r.filters;
    handler.m_pResourceEnumAbstractFactory = &r.registry;
    handler.m_pProgress = progress;
    handler.m_pStopEnum = &info.m_stopper;
    handler.m_pParams = &r.params;
    if (processor)
        processor->SetIndex2File(r.tree);
    LogLine(u"Scan: " + JoinWithSemicolons(paths), LOG_INFO);
    RunNetworkScan(handler, paths, uint32_t(info.m_params.m_nDepth));
}

// "smb://host[:port]/share" of an address inside a share: the walks of one
// share are grouped as those of one drive.
WString ShareKeyOf(const WString& path)
{
    const size_t host = path.find(u'/', 6);
    const size_t share = host == WString::npos ? WString::npos : path.find(u'/', host + 1);
    return share == WString::npos ? path : path.substr(0, share);
}

bool StartsWithNoCase(const WString& text, const WChar* prefix)
{
    const WStringView head(prefix);
    return text.size() >= head.size() &&
           EqualsNoCase(WStringView(text).substr(0, head.size()), head);
}
} // namespace

WString GetJobDataFolder()
{
    // What a job makes is the user's data, not the program's: it goes where
    // the user's data goes, whoever may write to the program's folder.
    const std::string data = GetUserDataFolder();
    return data.empty() ? GetSettingsFolder() : Utf8ToWide(data + "/Varkel");
}

WString ResolveJobSaveFolder(const WString& value, bool bareNames)
{
    if (value.size() >= 2 && value[0] == u'.' && (value[1] == u'/' || value[1] == u'\\'))
        return GetJobDataFolder() + value.substr(1);
    if (bareNames && !value.empty() && value.find_first_of(u"/\\") == WString::npos)
        return GetJobDataFolder() + u"/" + value;
    return value;
}

void ExpandSearchStartPaths(std::vector<WString>& paths, std::vector<WString>& files,
                            std::vector<WString>& streams, std::vector<WString>& indexes,
                            std::vector<WString>& network, std::vector<WString>& ftp,
                            std::vector<WString>& http, FoldersByRoot& folders,
                            const std::vector<WString>* ntfsDrives)
{
    for (size_t i = 0; i < paths.size();)
    {
        if (EqualsNoCase(paths[i], u"Computer") || EqualsNoCase(paths[i], u"Computer/") ||
            EqualsNoCase(paths[i], u"Computer\\"))
        {
            paths.erase(paths.begin() + ptrdiff_t(i));
            std::vector<WString> drives;
            if (ntfsDrives)
                drives = *ntfsDrives;
            else
                GetDriveList(u"ntfs", drives);
            paths.insert(paths.end(), drives.begin(), drives.end());
            continue;
        }
        ++i;
    }
    for (WString path : paths)
    {
        if (StartsWithNoCase(path, u"ftp:"))
        {
            ftp.push_back(path);
            continue;
        }
        if (StartsWithNoCase(path, u"http:"))
        {
            http.push_back(path);
            continue;
        }
        // A folder or file inside a share is read like a local one; a server,
        // an address range or the network itself is scanned.
        if (IsSmbPath(path) && IsSmbShareAddress(WideToUtf8(path)))
        {
            const DWORD attributes = GetFileAttributesLong(path);
            if (attributes != INVALID_FILE_ATTRIBUTES)
            {
                if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    folders[ShareKeyOf(path)].push_back(path);
                else
                {
                    // The start folders' '/' makes the server take a file
                    // for a folder: it opens without it.
                    WString file = path;
                    while (file.size() > 1 && file.back() == u'/')
                        file.pop_back();
                    files.push_back(file);
                }
                continue;
            }
        }
        if (IsSmbOrNetworkName(path) || IsIpRangePath(path))
        {
            network.push_back(path);
            continue;
        }
        bool marked = false;
        if (path.size() > 2 && path.back() == u':')
        {
            path.pop_back();
            marked = true;
        }
        // A start path that is a link to a folder is walked as that folder,
        // as grep -r and ripgrep walk the links they are given; links met
        // during the walk are still never followed.
        if (IsFolder(path) || IsLinkToFolder(path))
        {
            if (marked)
                files.push_back(path + u":");
            else
                folders[GetDriveOfPath(path)].push_back(path);
        }
        else if (PathExists(path))
        {
            if (!marked && EqualsNoCase(GetFileExtension(path), u"idx"))
                indexes.push_back(path);
            else
                files.push_back(marked ? path + u":" : path);
        }
        else if (const WString name = ExtractFileName(path);
                 name.size() < path.size() && name.find(u':') != WString::npos &&
                 PathExists(path.substr(0, path.size() - (name.size() - name.find(u':')))))
            streams.push_back(path);
        else if (IsNetworkPath(path))
            network.push_back(path);
        else if (IsPathInsideFile(path))
            files.push_back(marked ? path + u":" : path);
        else
            VARKEL_ASSERT(false);
    }
}

void SearcherMain(ThreadInfo* info)
{
    if (!info)
    {
        VARKEL_ASSERT(info != nullptr && "pParam");
        return;
    }
    ThreadInfo& job = *info;
    job.m_bSuccess = false;
    job.m_nItemCount = 0;
    job.m_nTotalSize = 0;
    const ISearchParams& p = job.m_params;
    // A copy or move job: its start information gives the sources and the
    // copier, and finishes after the walk.
    ICopyJob* copyJob = nullptr;
    if (job.m_nType == threadCopy)
    {
        copyJob = dynamic_cast<ICopyJob*>(job.m_pThreadStartInfo);
        if (!copyJob)
        {
            VARKEL_ASSERT(copyJob != nullptr && "pCopyInfo");
            ThreadInfo::NotifyFinished(info);
            return;
        }
    }

    PerfTimer timer;
    timer.Start();
    IOperationProgress* progress = &IndexProgressMonitor::GetInstance();

    // What the walks leave out as unreadable, on this thread and the ones
    // they start.
    UnreadTally unread;
    ScopedUnreadTally countUnread(&unread);

    // A copy starts at once with the plain local items, on every core; the
    // walk takes what they leave, and is set up only when they leave
    // something.
    std::vector<WString> paths = p.m_vecPaths;
    CopyDataI* copier = nullptr;
    std::vector<WString> ftpFiles;
    if (copyJob)
    {
        paths.clear();
        copier = copyJob->BeginCopy(job, paths, ftpFiles);
        if (!copier)
        {
            copyJob->EndCopy(job, false);
            job.m_bSuccess = !job.m_stopper.IsStopSignalled();
            ThreadInfo::NotifyFinished(info);
            return;
        }
        if (paths.empty() && ftpFiles.empty())
        {
            const bool ok = !job.m_stopper.IsStopRequested();
            copyJob->EndCopy(job, ok);
            job.m_unread = unread.Get();
            job.m_bSuccess = ok;
            ThreadInfo::NotifyFinished(info);
            return;
        }
    }

    auto run = std::make_unique<WorkerRun>();
    WorkerRun& r = *run;

    // Private registries.
    r.filters.CopyFrom(*GetFiltersManager());
    r.filters.SetStopEnum(&job.m_stopper);
    r.registry.CopyFrom(*GetResourceEnumAbstractFactory());
    // Archives are then walked as plain files.
    if (p.m_bNoArchives)
    {
        std::set<WString> keys;
        r.registry.GetKeysOf(keys, GetResourceEnum7zFactory());
        for (const WString& key : keys)
            r.registry.RegisterFactory(key, nullptr);
    }

    const WString& query = p.m_strQuery;
    if (query.empty() && !p.bUseIndex)
        r.filters.m_nMode = p.m_bSortResults && p.m_nMinDuplicateGroup > 0
                                ? FiltersManager::ModeBytes
                                : FiltersManager::ModeNone;
    // A copy takes every file whole, whatever its kind.
    if (copyJob)
        r.filters.m_nMode = FiltersManager::ModeBytes;
    if (!r.filters.FindFilterByName(u"<none>"))
        r.filters.AddFilter(GetFilterNone()->Clone());
    if (!r.filters.FindFilterByName(u"Bytes Filter"))
        r.filters.AddFilter(GetFilterBits()->Clone());

    r.spiders.CloneFrom(GetSpiderProcessorAbstractFactory());
    r.ntfs.m_nPriority = p.m_nDepth == -1 ? 10 : 0;
    if (p.m_nDepth == -1 && !IsRunAsAdmin())
        LogLine(u"No admin privilege. This could be a reason of serious performance drawback.",
                LOG_INFO);
    r.spiders.AddFactory(&r.ntfs, false);

    r.fileFilter = std::make_unique<CFileFilter>(p.m_fileFilter);
    r.filters.SetDefaultCharset(p.m_strCharset);
    r.filters.SetProcessFileNames(p.m_bAddFileNames);

    ResultStructure* earlier = p.m_bSearchInResults ? job.GetSearchResults() : nullptr;
    if (p.bUseEnum)
        r.result = std::make_unique<ResultStructure>();

    // Processor choice.
    std::vector<IResourceProcessor*> chosen;
    if (p.m_bCRC32)
        chosen.push_back(&r.crc32);
    if (p.m_bMD5)
        chosen.push_back(&r.md5);
    if (p.m_bTimeSize)
        chosen.push_back(&r.timeSize);
    if (p.m_bSize)
        chosen.push_back(&r.size);
    if (p.m_bSizeCollector)
        chosen.push_back(&r.sizeCollector);
    const size_t facts = chosen.size();
    if (p.bUseIndex)
        chosen.push_back(&r.indexer);
    if (p.bUseEnum)
        chosen.push_back(&r.searchEnum);
    if (p.bUseClassifier)
        chosen.push_back(&r.classifier);
    IResourceProcessor* processor = nullptr;
    if (facts > 0 || p.bUseCompositeResourceProcessorByDefault || chosen.size() - facts >= 2)
    {
        for (IResourceProcessor* child : chosen)
            r.composite.AddChild(child);
        processor = &r.composite;
    }
    else if (chosen.size() == 1)
        processor = chosen[0];
    else
        VARKEL_ASSERT(p.bUseIndex || p.bUseEnum || p.bUseClassifier);
    if (processor)
        processor->SetMapperContext(uint32_t(p.m_nPhraseMode));

    bool ok = true;
    WString indexFile;
    if (p.bUseIndex)
    {
        IndexBuildOptions options;
        if (!IsSmallSizeText(p.m_strIndexType))
        {
            options.kind = 4;
            options.tableSize = 10000019;
            options.level1Size = 150000000;
            options.nBits = 2;
        }
        options.directoryFile = u"InfoSymbol";
        options.postingsFile = u"TestAddSymbolOpt";
        options.blockFile = p.m_strIndexTempFileName + u".II";
        options.runFile = p.m_strIndexTempFileName;
        options.tempFolder = p.m_strTempFolder;
        r.indexer.Init(options);
        // The writer opens its output when it gets the folder.
        r.indexer.SetIndex2FileName(u"Index2File.txt");
        r.indexer.SetIndexFileName(p.m_strIndexResultFileName);
        const WString folder = ResolveJobSaveFolder(p.m_strIndexSaveFolder, true);
        indexFile = folder;
        AddTrailingSeparator(indexFile);
        indexFile += p.m_strIndexResultFileName;
        if (!r.indexer.SetIndexPath(folder))
        {
            const IndexBuildError& error = r.indexer.GetError();
            if (error.m_nCode != 0)
                ShowApiErrorBox(u"index.SetSaveDir", error.m_nCode, folder, job.m_hWndMain,
                                MB_ICONERROR);
            run.reset();
            ThreadInfo::NotifyFinished(info);
            return;
        }
        r.indexer.SetStopRequest(&job.m_stopper);
    }
    if (p.bUseClassifier)
    {
        r.classifier.SetIndexKind(IsSmallSizeText(p.m_strClassSize) ? 2 : 3);
        WString folder = ResolveJobSaveFolder(p.m_strClassSaveFolder, false);
        AddTrailingSeparator(folder);
        errno = 0;
        if (!CreateFolderPath(folder) && !PathExists(folder))
        {
            const int code = errno;
            if (code != 0)
                ShowApiErrorBox(u"classifier.SetSaveDir", code, folder, job.m_hWndMain,
                                MB_ICONERROR);
            run.reset();
            ThreadInfo::NotifyFinished(info);
            return;
        }
        r.classifier.SetFolder(folder);
        r.classifier.SetFileName(p.m_strClassResultFileName);
    }
    if (processor)
        processor->BeginWalk(p.bUseIndex ? kIndexSizeHint : 0);
    // Queries are searched in the ANSI code page, as the index stores text.
    const std::string ansiQuery = WideToAnsi(query);
    if (p.bUseEnum)
    {
        // The dialog's pattern kinds are the checker's modes (1 regular
        // expression, 2 wildcards); one it has no mode for finds nothing.
        r.searchEnum.SetQuery(ansiQuery, p.m_bMatchCase, p.m_bWholeWord,
                              uint32_t(std::max(p.m_nPatternKind, 0)));
        r.searchEnum.SetNamesOnly(p.m_bNamesOnly);
    }

    // Address ranges are no paths: the folders' normalization would drop
    // them. They are scanned first.
    if (!copier)
        SplitFolderListEntries(paths);
    std::vector<WString> ranges;
    std::erase_if(paths,
                  [&ranges](const WString& path)
                  {
                      WString trimmed = path;
                      Trim(trimmed);
                      if (!IsIpRangePath(trimmed))
                          return false;
                      ranges.push_back(trimmed);
                      return true;
                  });
    // A copy's sources are single paths (a name may hold a ';'); one gone
    // since it was chosen is one the copy did not copy.
    std::vector<WString> gone;
    NormalizeStartFolders(paths, p.m_nDepth == 1, !copier, copier ? &gone : nullptr);
    for (const WString& path : gone)
        copier->SourceGone(path);
    std::vector<WString> files, streams, indexes, network = ranges, ftpList, http;
    FoldersByRoot drives;
    ExpandSearchStartPaths(paths, files, streams, indexes, network, ftpList, http, drives);
    paths.insert(paths.begin(), ranges.begin(), ranges.end());
    if (copyJob)
    {
        // An index file is copied as any file, not searched.
        files.insert(files.end(), indexes.begin(), indexes.end());
        indexes.clear();
        // The copier takes single files and streams from the walk of their
        // drive (a share's file from the walk of its share), as it takes
        // folders.
        for (std::vector<WString>* list : {&files, &streams})
            for (const WString& path : *list)
                drives[IsSmbPath(path) ? ShareKeyOf(path) : GetDriveOfPath(path)].push_back(path);
        files.clear();
        streams.clear();
    }
    if (p.m_bIntoArchives)
        for (const WString& file : files)
        {
            WString container;
            if (FindContainerFile(file, container))
            {
                WString ext = GetFileExtension(container);
                MakeLower(ext);
                r.registry.RegisterFactory(ext, GetResourceEnum7zFactory());
            }
        }
    const WString description = JoinWithSemicolons(paths);
    if (p.m_nDepth != -1)
        for (const WString& path : paths)
        {
            WString lower = path;
            MakeLower(lower);
            if (lower.find(u"system volume information") != WString::npos)
                r.ntfs.m_nPriority = 10;
        }
    paths.clear();

    if (r.result && !query.empty())
        r.result->SetUseProbs(true, p.m_nSimilarDelta != 0);
    // Rows go to the publisher's feed as they are found, until the walks end.
    if (r.result && p.m_pFoundFeed)
        r.result->SetFoundFeed(p.m_pFoundFeed);

    if (!indexes.empty())
    {
        SSearch_N search(uint32_t(p.m_nPhraseMode), p.m_strCharset, p.m_bAddFileNames);
        search.Clear();
        search.SetIndexFiles(indexes);
        search.SetResultHolder(r.result.get());
        search.MountIndexes();
        search.SetMaxMissing(uint32_t(p.m_nSimilarDelta));
        ok = search.Search(ansiQuery);
        if (ok && r.result)
            ok = r.result->ApplyFileFilter(r.fileFilter.get());
    }

    r.cacheSize = std::make_unique<ParamCacheSizeI>(ClampCacheSize(p.m_nCacheSize));
    r.params.Add(r.cacheSize.get());
    // A login is asked on whichever thread opens the resource: the job's
    // own stop closes the question.
    r.login.SetStopCheck([&job] { return job.m_stopper.IsStopSignalled(); });
    r.params.Add(&r.login);
    if (copier)
        r.params.Add(copier);
    LogSeconds(u"Init Time: ", timer);

    uint32_t processed = 0;
    r.tree = CreateIndex2File(uint8_t(processor ? processor->GetBlockSize() : 0));
    // The walk's tree joins the result before the text search binds to it.
    const auto bindSearch = [&]
    {
        if (!r.treeOwnedByResult && r.result)
            r.treeOwnedByResult = r.result->AddIndex2File(r.tree);
        if (p.bUseEnum && r.result)
        {
            r.searchEnum.SetResultHolder(r.result.get());
            r.searchEnum.SetFlushPosition(r.result->GetResult());
        }
    };
    if (earlier)
    {
        VARKEL_ASSERT(p.bUseEnum && r.result);
        SearchInResults spider(&r.params);
        spider.SetResultStructure(earlier);
        bindSearch();
        ok = RunSpider(r, spider, processor, job, progress, processed);
        if (ok && p.bUseEnum)
            r.searchEnum.FlushResults();
    }
    else
    {
        for (const auto& [drive, group] : drives)
        {
            if (!ok)
                break;
            std::unique_ptr<SpiderProcessor> spider(
                r.spiders.CreateSpiderProcessor(group[0], &r.params));
            if (!spider || !spider->SetStartPaths(group))
                continue;
            LogLine(u"Scan: " + drive, LOG_INFO);
            if (job.m_nType == threadDetectFolderSize && typeid(*spider) == typeid(SpiderProcessor))
            {
                ok = WalkSizeFolders(r, group, job, progress, processed);
                continue;
            }
            bindSearch();
            ok = RunSpider(r, *spider, processor, job, progress, processed);
            processed = spider->GetProcessNum();
            if (!ok)
                break;
            if (p.bUseEnum)
                r.searchEnum.FlushResults();
            if (p.m_bTimeSize)
                RPTimeSize::SumFolderSizes(r.tree);
            if (p.m_bSize)
                RPSize::SumFolderSizes(r.tree);
        }
        std::vector<WString> single = files;
        single.insert(single.end(), streams.begin(), streams.end());
        if (ok && !single.empty())
        {
            SearchInResults spider(&r.params);
            if (spider.SetStartPaths(single))
            {
                bindSearch();
                ok = RunSpider(r, spider, processor, job, progress, processed);
                processed = spider.GetProcessNum();
                if (ok && p.bUseEnum)
                    r.searchEnum.FlushResults();
            }
        }
        if (ok && !network.empty())
        {
            bindSearch();
            ScanNetworkPaths(r, network, processor, job, progress);
            if (p.bUseEnum)
                r.searchEnum.FlushResults();
        }
        // A copy's FTP files are looked up one by one: the folder walk
        // would take each for a folder and list it.
        if (ok && !ftpFiles.empty())
        {
            std::unique_ptr<SpiderProcessor> spider(
                r.spiders.CreateSpiderProcessor(SearchInFtpResultsFactory::kStartPath, &r.params));
            if (spider && spider->SetStartPaths(ftpFiles))
            {
                ok = RunSpider(r, *spider, processor, job, progress, processed);
                processed = spider->GetProcessNum();
            }
            else
                LogLine(u"FTP addresses skipped: " + JoinWithSemicolons(ftpFiles), LOG_INFO);
        }
        if (ok && !ftpList.empty())
        {
            std::unique_ptr<SpiderProcessor> spider(
                r.spiders.CreateSpiderProcessor(ftpList[0], &r.params));
            if (spider && spider->SetStartPaths(ftpList))
            {
                bindSearch();
                ok = RunSpider(r, *spider, processor, job, progress, processed);
                processed = spider->GetProcessNum();
                if (ok && p.bUseEnum)
                    r.searchEnum.FlushResults();
            }
            else
                LogLine(u"FTP addresses skipped: " + JoinWithSemicolons(ftpList), LOG_INFO);
        }
    }
    if (r.result)
        r.result->SetFoundFeed(nullptr);
    if (job.m_stopper.IsStopRequested())
        ok = false;
    if (ok && processor)
        processor->EndWalk();
    if (copyJob)
        copyJob->EndCopy(job, ok);
    if (ok && p.bUseIndex && !r.indexer.Succeeded())
        ok = false;
    if (ok && p.bUseIndex)
    {
        // The status bar says the build is over and where its file is.
        LogLine(u"Index saved: " + indexFile, LOG_INFO);
        progress->SetText(u"Index built: " + indexFile);
    }
    LogLine(u"Process Items: " + UIntToStr(processed), LOG_INFO);
    job.m_unread = unread.Get();
    if (job.m_unread.Any())
        LogLine(u"Not read: " + UInt64ToStr(job.m_unread.files) + u" files, " +
                    UInt64ToStr(job.m_unread.folders) + u" folders",
                LOG_INFO);
    LogSeconds(u"Process Time: ", timer);

    if (r.result)
    {
        if (ok && r.result->GetResult() > 1)
        {
            if (p.m_bRemapIds)
                r.result->RemapResourceIds();
            if (p.m_bSortResults)
            {
                if (!query.empty())
                    r.result->SortByRank();
                else if (p.m_nMinDuplicateGroup == 0)
                    r.result->SortByKindAndName();
                else
                    r.result->KeepMD5Groups(uint32_t(p.m_nMinDuplicateGroup));
            }
        }
        // A result without rows still goes to the owner: its head row stands
        // for the listed folder, and an emptied or deleted folder must not
        // keep showing the rows listed before.
        if (ok)
        {
            r.result->SetSearchPaths(description);
            job.SetJobResult(r.result.release());
        }
    }
    job.m_bSuccess = ok;
    if (p.m_bSizeCollector)
    {
        job.m_nItemCount = r.sizeCollector.GetFiles() + r.sizeCollector.GetFolders();
        job.m_nTotalSize = r.sizeCollector.GetTotalBytes();
        LogLine(u"Collected Size: " + UInt64ToStr(job.m_nTotalSize), LOG_INFO);
    }
    LogSeconds(u"Sort/display Time: ", timer);
    run.reset();
    ThreadInfo::NotifyFinished(info);
}

uint64_t RunCountJob(const std::vector<WString>& paths, const CFileFilterInfo& filter,
                     uint64_t& count, EnumProcessStoper* linkTo, bool noArchives, bool withStreams)
{
    count = 0;
    ThreadInfo job(0, threadCount);
    if (linkTo)
        job.m_stopper.AttachCopy(*linkTo);
    const WorkerSettingsSnapshot settings = CProgramOptions::GetInstance().GetWorkerSnapshot();
    auto* start = new IThreadStartInfo;
    ISearchParams& p = start->m_params;
    p.m_nDepth = -1;
    p.m_strCharset = settings.strSearchEncoding;
    p.m_nCacheSize = settings.nMemoryCache;
    p.m_bSizeCollector = true;
    p.bUseEnum = true;
    p.m_vecPaths = paths;
    p.m_fileFilter = filter;
    p.m_bNoArchives = noArchives;
    p.m_bWithStreams = withStreams;
    job.AttachStartInfo(start, true);
    SearcherMain(&job);
    count = job.m_nItemCount;
    return job.m_nTotalSize;
}
