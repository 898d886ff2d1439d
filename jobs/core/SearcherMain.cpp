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
#include "kestrin/walk/WalkRunner.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/ProgramDir.h"
#include "platform/SmbClient.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"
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

bool IsSmbOrNetworkName(const WString& path)
{
    return IsNetworkPathName(path);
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

namespace
{
// One run of the search worker, from the job's parameters to the result it
// leaves in the job's record. The walk runner holds the run's private
// registries and what every walk of the run shares; the processors the
// parameters choose are all built here, and the chosen ones fed through one
// composite when there are several. The job kinds take the steps in this
// order: Prepare, SortStartPaths, Walk, EndWalk, Finish.
class SearchRun
{
public:
    SearchRun(ThreadInfo& job, PerfTimer& timer, UnreadTally& unread, CopyDataI* copier,
              bool folderSizes);
    ~SearchRun();

    // The registries, filters, spiders, processors and the index or class
    // output; false, the user told why, when that output cannot be made.
    bool Prepare();
    // Sorts the start paths into the walks of the run and searches the index
    // files among them; false when that search failed.
    bool SortStartPaths(std::vector<WString> paths);
    // Walks what SortStartPaths kept, unless a failure came before (ok);
    // ftpFiles are a copy's FTP files, looked up one by one.
    bool Walk(bool ok, const std::vector<WString>& ftpFiles = {});
    // Whether the walk ended well and no stop came; the processor is told
    // the walk is over only then.
    bool EndWalk(bool ok);
    // The index's check, the logs, the result handed to the job.
    void Finish(bool ok);

private:
    void ChooseProcessor();
    bool PrepareIndex();
    bool PrepareClassifier();
    // The walk's tree joins the result before the text search binds to it.
    void BindSearch();
    void Flush();
    bool WalkEarlierResult();
    bool WalkDrive(const std::vector<WString>& group);
    bool WalkSizeFolders(const std::vector<WString>& folders);
    bool WalkSingles();
    void ScanNetworkPaths();
    bool WalkFtpFiles(const std::vector<WString>& ftpFiles);
    bool WalkFtpAddresses();

    ThreadInfo& m_job;
    const ISearchParams& m_p;
    PerfTimer& m_timer;
    UnreadTally& m_unread;
    CopyDataI* m_pCopier;
    const bool m_bFolderSizes;
    IOperationProgress* m_pProgress = &IndexProgressMonitor::GetInstance();

    WalkRunner m_walk;
    NtfsVolumeFactory m_ntfs;
    SIndexB_O m_indexer;
    ClassProcessor m_classifier;
    RPSearchEnum m_searchEnum;
    RPSizeCollector m_sizeCollector;
    RPMD5Sum m_md5;
    RPCRC32 m_crc32;
    RPTimeSize m_timeSize;
    RPSize m_size;
    ResourceProcessorComposite m_composite;
    IResourceProcessor* m_pProcessor = nullptr;
    std::unique_ptr<ResultStructure> m_result;
    ResultStructure* m_pEarlier = nullptr;
    Index2FileBase* m_pTree = nullptr;
    bool m_bTreeOwnedByResult = false;
    std::unique_ptr<ParamCacheSizeI> m_cacheSize;
    CAskLoginPassword m_login;
    WString m_strIndexFile;
    // Queries are searched in the ANSI code page, as the index stores text.
    std::string m_ansiQuery;
    // What SortStartPaths leaves for the walks.
    FoldersByRoot m_drives;
    std::vector<WString> m_files, m_streams, m_network, m_ftp;
    WString m_strDescription;
};

SearchRun::SearchRun(ThreadInfo& job, PerfTimer& timer, UnreadTally& unread, CopyDataI* copier,
                     bool folderSizes)
    : m_job(job), m_p(job.m_params), m_timer(timer), m_unread(unread), m_pCopier(copier),
      m_bFolderSizes(folderSizes)
{
}

SearchRun::~SearchRun()
{
    if (!m_bTreeOwnedByResult)
        delete m_pTree;
}

bool SearchRun::Prepare()
{
    // Private registries.
    m_walk.SetStopEnum(&m_job.m_stopper);
    m_walk.CopyProcessRegistries(GetFiltersManager()->m_nMode);
    FiltersManager& filters = m_walk.m_filters;
    // Archives are then walked as plain files.
    if (m_p.m_bNoArchives)
    {
        std::set<WString> keys;
        m_walk.m_registry.GetKeysOf(keys, GetResourceEnum7zFactory());
        for (const WString& key : keys)
            m_walk.m_registry.RegisterFactory(key, nullptr);
    }

    if (m_p.m_strQuery.empty() && !m_p.bUseIndex)
        filters.m_nMode = m_p.m_bSortResults && m_p.m_nMinDuplicateGroup > 0
                              ? FiltersManager::ModeBytes
                              : FiltersManager::ModeNone;
    // A copy takes every file whole, whatever its kind.
    if (m_pCopier)
        filters.m_nMode = FiltersManager::ModeBytes;
    if (!filters.FindFilterByName(u"<none>"))
        filters.AddFilter(GetFilterNone()->Clone());
    if (!filters.FindFilterByName(u"Bytes Filter"))
        filters.AddFilter(GetFilterBits()->Clone());

    m_walk.m_spiders.CloneFrom(GetSpiderProcessorAbstractFactory());
    m_ntfs.m_nPriority = m_p.m_nDepth == -1 ? 10 : 0;
    if (m_p.m_nDepth == -1 && !IsRunAsAdmin())
        LogLine(u"No admin privilege. This could be a reason of serious performance drawback.",
                LOG_INFO);
    m_walk.m_spiders.AddFactory(&m_ntfs, false);

    m_walk.SetFileCriteria(m_p.m_fileFilter);
    filters.SetDefaultCharset(m_p.m_strCharset);
    filters.SetProcessFileNames(m_p.m_bAddFileNames);
    m_walk.m_pProgress = m_pProgress;
    m_walk.m_bIterative = m_p.m_bIterativeWalk;
    m_walk.m_nReadThreads = ResolveReadThreads(m_p.m_nReadThreads);
    m_walk.m_bWithStreams = m_p.m_bWithStreams;

    m_pEarlier = m_p.m_bSearchInResults ? m_job.GetSearchResults() : nullptr;
    if (m_p.bUseEnum)
        m_result = std::make_unique<ResultStructure>();
    ChooseProcessor();
    if (m_p.bUseIndex && !PrepareIndex())
        return false;
    if (m_p.bUseClassifier && !PrepareClassifier())
        return false;
    if (m_pProcessor)
        m_pProcessor->BeginWalk(m_p.bUseIndex ? kIndexSizeHint : 0);
    m_ansiQuery = WideToAnsi(m_p.m_strQuery);
    if (m_p.bUseEnum)
    {
        // The dialog's pattern kinds are the checker's modes (1 regular
        // expression, 2 wildcards); one it has no mode for finds nothing.
        m_searchEnum.SetQuery(m_ansiQuery, m_p.m_bMatchCase, m_p.m_bWholeWord,
                              uint32_t(std::max(m_p.m_nPatternKind, 0)));
        m_searchEnum.SetNamesOnly(m_p.m_bNamesOnly);
    }
    return true;
}

void SearchRun::ChooseProcessor()
{
    std::vector<IResourceProcessor*> chosen;
    if (m_p.m_bCRC32)
        chosen.push_back(&m_crc32);
    if (m_p.m_bMD5)
        chosen.push_back(&m_md5);
    if (m_p.m_bTimeSize)
        chosen.push_back(&m_timeSize);
    if (m_p.m_bSize)
        chosen.push_back(&m_size);
    if (m_p.m_bSizeCollector)
        chosen.push_back(&m_sizeCollector);
    const size_t facts = chosen.size();
    if (m_p.bUseIndex)
        chosen.push_back(&m_indexer);
    if (m_p.bUseEnum)
        chosen.push_back(&m_searchEnum);
    if (m_p.bUseClassifier)
        chosen.push_back(&m_classifier);
    if (facts > 0 || m_p.bUseCompositeResourceProcessorByDefault || chosen.size() - facts >= 2)
    {
        for (IResourceProcessor* child : chosen)
            m_composite.AddChild(child);
        m_pProcessor = &m_composite;
    }
    else if (chosen.size() == 1)
        m_pProcessor = chosen[0];
    else
        VARKEL_ASSERT(m_p.bUseIndex || m_p.bUseEnum || m_p.bUseClassifier);
    if (m_pProcessor)
        m_pProcessor->SetMapperContext(uint32_t(m_p.m_nPhraseMode));
}

bool SearchRun::PrepareIndex()
{
    IndexBuildOptions options;
    if (!IsSmallSizeText(m_p.m_strIndexType))
    {
        options.kind = 4;
        options.tableSize = 10000019;
        options.level1Size = 150000000;
        options.nBits = 2;
    }
    options.directoryFile = u"InfoSymbol";
    options.postingsFile = u"TestAddSymbolOpt";
    options.blockFile = m_p.m_strIndexTempFileName + u".II";
    options.runFile = m_p.m_strIndexTempFileName;
    options.tempFolder = m_p.m_strTempFolder;
    m_indexer.Init(options);
    // The writer opens its output when it gets the folder.
    m_indexer.SetIndex2FileName(u"Index2File.txt");
    m_indexer.SetIndexFileName(m_p.m_strIndexResultFileName);
    const WString folder = ResolveJobSaveFolder(m_p.m_strIndexSaveFolder, true);
    m_strIndexFile = folder;
    AddTrailingSeparator(m_strIndexFile);
    m_strIndexFile += m_p.m_strIndexResultFileName;
    if (!m_indexer.SetIndexPath(folder))
    {
        const IndexBuildError& error = m_indexer.GetError();
        if (error.m_nCode != 0)
            ShowApiErrorBox(u"index.SetSaveDir", error.m_nCode, folder, m_job.m_hWndMain,
                            MB_ICONERROR);
        return false;
    }
    m_indexer.SetStopRequest(&m_job.m_stopper);
    return true;
}

bool SearchRun::PrepareClassifier()
{
    m_classifier.SetIndexKind(IsSmallSizeText(m_p.m_strClassSize) ? 2 : 3);
    WString folder = ResolveJobSaveFolder(m_p.m_strClassSaveFolder, false);
    AddTrailingSeparator(folder);
    errno = 0;
    if (!CreateFolderPath(folder) && !PathExists(folder))
    {
        const int code = errno;
        if (code != 0)
            ShowApiErrorBox(u"classifier.SetSaveDir", code, folder, m_job.m_hWndMain, MB_ICONERROR);
        return false;
    }
    m_classifier.SetFolder(folder);
    m_classifier.SetFileName(m_p.m_strClassResultFileName);
    return true;
}

bool SearchRun::SortStartPaths(std::vector<WString> paths)
{
    // Address ranges are no paths: the folders' normalization would drop
    // them. They are scanned first.
    if (!m_pCopier)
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
    NormalizeStartFolders(paths, m_p.m_nDepth == 1, !m_pCopier, m_pCopier ? &gone : nullptr);
    for (const WString& path : gone)
        m_pCopier->SourceGone(path);
    std::vector<WString> indexes, http;
    m_network = ranges;
    ExpandSearchStartPaths(paths, m_files, m_streams, indexes, m_network, m_ftp, http, m_drives);
    paths.insert(paths.begin(), ranges.begin(), ranges.end());
    if (m_pCopier)
    {
        // An index file is copied as any file, not searched.
        m_files.insert(m_files.end(), indexes.begin(), indexes.end());
        indexes.clear();
        // The copier takes single files and streams from the walk of their
        // drive (a share's file from the walk of its share), as it takes
        // folders.
        for (std::vector<WString>* list : {&m_files, &m_streams})
            for (const WString& path : *list)
                m_drives[IsSmbPath(path) ? ShareKeyOf(path) : GetDriveOfPath(path)].push_back(path);
        m_files.clear();
        m_streams.clear();
    }
    if (m_p.m_bIntoArchives)
        for (const WString& file : m_files)
        {
            WString container;
            if (FindContainerFile(file, container))
            {
                WString ext = GetFileExtension(container);
                MakeLower(ext);
                m_walk.m_registry.RegisterFactory(ext, GetResourceEnum7zFactory());
            }
        }
    m_strDescription = JoinWithSemicolons(paths);
    if (m_p.m_nDepth != -1)
        for (const WString& path : paths)
        {
            WString lower = path;
            MakeLower(lower);
            if (lower.find(u"system volume information") != WString::npos)
                m_ntfs.m_nPriority = 10;
        }

    if (m_result && !m_p.m_strQuery.empty())
        m_result->SetUseProbs(true, m_p.m_nSimilarDelta != 0);
    // Rows go to the publisher's feed as they are found, until the walks end.
    if (m_result && m_p.m_pFoundFeed)
        m_result->SetFoundFeed(m_p.m_pFoundFeed);

    bool ok = true;
    if (!indexes.empty())
    {
        SSearch_N search(uint32_t(m_p.m_nPhraseMode), m_p.m_strCharset, m_p.m_bAddFileNames);
        search.Clear();
        search.SetIndexFiles(indexes);
        search.SetResultHolder(m_result.get());
        search.MountIndexes();
        search.SetMaxMissing(uint32_t(m_p.m_nSimilarDelta));
        ok = search.Search(m_ansiQuery);
        if (ok && m_result)
            ok = m_result->ApplyFileFilter(&m_walk.m_fileFilter);
    }
    return ok;
}

bool SearchRun::Walk(bool ok, const std::vector<WString>& ftpFiles)
{
    m_cacheSize = std::make_unique<ParamCacheSizeI>(ClampCacheSize(m_p.m_nCacheSize));
    m_walk.m_params.Add(m_cacheSize.get());
    // A login is asked on whichever thread opens the resource: the job's
    // own stop closes the question.
    m_login.SetStopCheck([this] { return m_job.m_stopper.IsStopSignalled(); });
    m_walk.m_params.Add(&m_login);
    if (m_pCopier)
        m_walk.m_params.Add(m_pCopier);
    LogSeconds(u"Init Time: ", m_timer);

    m_pTree = CreateIndex2File(uint8_t(m_pProcessor ? m_pProcessor->GetBlockSize() : 0));
    if (m_pEarlier)
        return WalkEarlierResult();
    for (const auto& drive : m_drives)
        if (!ok || !WalkDrive(drive.second))
        {
            ok = false;
            break;
        }
    if (ok && !(m_files.empty() && m_streams.empty()))
        ok = WalkSingles();
    if (ok && !m_network.empty())
        ScanNetworkPaths();
    if (ok && !ftpFiles.empty())
        ok = WalkFtpFiles(ftpFiles);
    if (ok && !m_ftp.empty())
        ok = WalkFtpAddresses();
    return ok;
}

void SearchRun::BindSearch()
{
    if (!m_bTreeOwnedByResult && m_result)
        m_bTreeOwnedByResult = m_result->AddIndex2File(m_pTree);
    if (m_p.bUseEnum && m_result)
    {
        m_searchEnum.SetResultHolder(m_result.get());
        m_searchEnum.SetFlushPosition(m_result->GetResult());
    }
}

void SearchRun::Flush()
{
    if (m_p.bUseEnum)
        m_searchEnum.FlushResults();
}

bool SearchRun::WalkEarlierResult()
{
    VARKEL_ASSERT(m_p.bUseEnum && m_result);
    SearchInResults spider(&m_walk.m_params);
    spider.SetResultStructure(m_pEarlier);
    BindSearch();
    const bool ok = m_walk.RunPart(spider, m_pProcessor, m_pTree, m_p.m_nDepth);
    if (ok)
        Flush();
    return ok;
}

// False ends the walks of the run; a drive no spider serves is skipped.
bool SearchRun::WalkDrive(const std::vector<WString>& group)
{
    std::unique_ptr<SpiderProcessor> spider = m_walk.CreateSpider(group);
    if (!spider)
        return true;
    // The folders walked, not the mount point that groups them: every job
    // on one disk would otherwise read "Scan: /".
    LogLine(u"Scan: " + JoinWithSemicolons(group), LOG_INFO);
    if (m_bFolderSizes && typeid(*spider) == typeid(SpiderProcessor))
        return WalkSizeFolders(group);
    BindSearch();
    if (!m_walk.RunPart(*spider, m_pProcessor, m_pTree, m_p.m_nDepth))
        return false;
    Flush();
    if (m_p.m_bTimeSize)
        RPTimeSize::SumFolderSizes(m_pTree);
    if (m_p.m_bSize)
        RPSize::SumFolderSizes(m_pTree);
    return true;
}

// The folder-size job's walk of one mount point's folders: side by side,
// each into a tree of its own added to the result. A folder that could not
// be walked is left out (logged by its walk) and the others keep their
// totals; false only on a stop.
bool SearchRun::WalkSizeFolders(const std::vector<WString>& folders)
{
    FolderSizeWalkSetup setup;
    setup.filters = &m_walk.m_filters;
    setup.registry = &m_walk.m_registry;
    setup.criteria = &m_p.m_fileFilter;
    setup.charset = m_p.m_strCharset;
    setup.addFileNames = m_p.m_bAddFileNames;
    setup.params = &m_walk.m_params;
    setup.progress = m_pProgress;
    setup.stop = &m_job.m_stopper;
    setup.threads = ResolveReadThreads(m_p.m_nReadThreads);
    FolderSizeWalkResult walked = WalkFolderSizes(folders, setup);
    if (m_job.m_stopper.IsStopRequested())
        return false;
    for (std::unique_ptr<Index2FileBase>& tree : walked.trees)
        if (m_result && m_result->AddIndex2File(tree.get()))
            (void)tree.release();
    uint32_t& processed = m_walk.m_nProcessNum;
    processed += uint32_t(std::min<uint64_t>(walked.items, cUIMax - processed));
    return true;
}

bool SearchRun::WalkSingles()
{
    std::vector<WString> single = m_files;
    single.insert(single.end(), m_streams.begin(), m_streams.end());
    SearchInResults spider(&m_walk.m_params);
    if (!spider.SetStartPaths(single))
        return true;
    BindSearch();
    const bool ok = m_walk.RunPart(spider, m_pProcessor, m_pTree, m_p.m_nDepth);
    if (ok)
        Flush();
    return ok;
}

// The network paths of a search: servers, address ranges and the names of
// the whole network, scanned by workers of their own that report into the
// run's processor and tree and walk shares through the run's walk runner.
void SearchRun::ScanNetworkPaths()
{
    BindSearch();
    LogLine(u"Scan: " + JoinWithSemicolons(m_network), LOG_INFO);
    RunNetworkScan(m_walk, m_network, m_pProcessor, m_pTree, uint32_t(m_p.m_nDepth));
    Flush();
}

// A copy's FTP files are looked up one by one: the folder walk would take
// each for a folder and list it.
bool SearchRun::WalkFtpFiles(const std::vector<WString>& ftpFiles)
{
    std::unique_ptr<SpiderProcessor> spider(m_walk.m_spiders.CreateSpiderProcessor(
        SearchInFtpResultsFactory::kStartPath, &m_walk.m_params));
    if (!spider || !spider->SetStartPaths(ftpFiles))
    {
        LogLine(u"FTP addresses skipped: " + JoinWithSemicolons(ftpFiles), LOG_INFO);
        return true;
    }
    return m_walk.RunPart(*spider, m_pProcessor, m_pTree, m_p.m_nDepth);
}

bool SearchRun::WalkFtpAddresses()
{
    std::unique_ptr<SpiderProcessor> spider = m_walk.CreateSpider(m_ftp);
    if (!spider)
    {
        LogLine(u"FTP addresses skipped: " + JoinWithSemicolons(m_ftp), LOG_INFO);
        return true;
    }
    BindSearch();
    const bool ok = m_walk.RunPart(*spider, m_pProcessor, m_pTree, m_p.m_nDepth);
    if (ok)
        Flush();
    return ok;
}

bool SearchRun::EndWalk(bool ok)
{
    if (m_result)
        m_result->SetFoundFeed(nullptr);
    if (m_job.m_stopper.IsStopRequested())
        ok = false;
    if (ok && m_pProcessor)
        m_pProcessor->EndWalk();
    return ok;
}

void SearchRun::Finish(bool ok)
{
    if (ok && m_p.bUseIndex && !m_indexer.Succeeded())
        ok = false;
    if (ok && m_p.bUseIndex)
    {
        // The status bar says the build is over and where its file is.
        LogLine(u"Index saved: " + m_strIndexFile, LOG_INFO);
        m_pProgress->SetText(u"Index built: " + m_strIndexFile);
    }
    LogLine(u"Process Items: " + UIntToStr(m_walk.m_nProcessNum), LOG_INFO);
    m_job.m_unread = m_unread.Get();
    if (m_job.m_unread.Any())
        LogLine(u"Not read: " + UInt64ToStr(m_job.m_unread.files) + u" files, " +
                    UInt64ToStr(m_job.m_unread.folders) + u" folders",
                LOG_INFO);
    LogSeconds(u"Process Time: ", m_timer);

    if (m_result)
    {
        if (ok && m_result->GetResult() > 1)
        {
            if (m_p.m_bRemapIds)
                m_result->RemapResourceIds();
            if (m_p.m_bSortResults)
            {
                if (!m_p.m_strQuery.empty())
                    m_result->SortByRank();
                else if (m_p.m_nMinDuplicateGroup == 0)
                    m_result->SortByKindAndName();
                else
                    m_result->KeepMD5Groups(uint32_t(m_p.m_nMinDuplicateGroup));
            }
        }
        // A result without rows still goes to the owner: its head row stands
        // for the listed folder, and an emptied or deleted folder must not
        // keep showing the rows listed before.
        if (ok)
        {
            m_result->SetSearchPaths(m_strDescription);
            m_job.SetJobResult(m_result.release());
        }
    }
    m_job.m_bSuccess = ok;
    if (m_p.m_bSizeCollector)
    {
        m_job.m_nItemCount = m_sizeCollector.GetFiles() + m_sizeCollector.GetFolders();
        m_job.m_nTotalSize = m_sizeCollector.GetTotalBytes();
        LogLine(u"Collected Size: " + UInt64ToStr(m_job.m_nTotalSize), LOG_INFO);
    }
    LogSeconds(u"Sort/display Time: ", m_timer);
}

// The index, classification, search, duplicate, listing and count jobs: the
// parameters choose the processors, every start path is walked.
void RunSearchJob(ThreadInfo& job, bool folderSizes = false)
{
    PerfTimer timer;
    timer.Start();
    // What the walks leave out as unreadable, on this thread and the ones
    // they start.
    UnreadTally unread;
    ScopedUnreadTally countUnread(&unread);
    SearchRun run(job, timer, unread, nullptr, folderSizes);
    if (!run.Prepare())
        return;
    const bool ok = run.Walk(run.SortStartPaths(job.m_params.m_vecPaths));
    run.Finish(run.EndWalk(ok));
}

// The folder-size job: as a listing, but the plain folders of each mount
// point are summed side by side (WalkFolderSizes).
void RunFolderSizeJob(ThreadInfo& job)
{
    RunSearchJob(job, true);
}

// A copy or move: its start information gives the sources and the copier.
// The copy starts at once with the plain local items, on every core; the
// walk takes what they leave, and is set up only when they leave something.
// The copy finishes after the walk.
void RunCopyJob(ThreadInfo& job)
{
    auto* copyJob = dynamic_cast<ICopyJob*>(job.m_pThreadStartInfo);
    if (!copyJob)
    {
        VARKEL_ASSERT(copyJob != nullptr && "pCopyInfo");
        return;
    }
    PerfTimer timer;
    timer.Start();
    UnreadTally unread;
    ScopedUnreadTally countUnread(&unread);
    std::vector<WString> paths, ftpFiles;
    CopyDataI* copier = copyJob->BeginCopy(job, paths, ftpFiles);
    if (!copier)
    {
        copyJob->EndCopy(job, false);
        job.m_bSuccess = !job.m_stopper.IsStopSignalled();
        return;
    }
    if (paths.empty() && ftpFiles.empty())
    {
        const bool ok = !job.m_stopper.IsStopRequested();
        copyJob->EndCopy(job, ok);
        job.m_unread = unread.Get();
        job.m_bSuccess = ok;
        return;
    }
    SearchRun run(job, timer, unread, copier, false);
    if (!run.Prepare())
        return;
    const bool ok = run.EndWalk(run.Walk(run.SortStartPaths(paths), ftpFiles));
    copyJob->EndCopy(job, ok);
    run.Finish(ok);
}
} // namespace

void SearcherMain(ThreadInfo* info)
{
    if (!info)
    {
        VARKEL_ASSERT(info != nullptr && "pParam");
        return;
    }
    info->m_bSuccess = false;
    info->m_nItemCount = 0;
    info->m_nTotalSize = 0;
    // Each kind's run is over, and what it owns is gone, before the owner
    // hears of the end.
    switch (info->m_nType)
    {
    case threadCopy:
        RunCopyJob(*info);
        break;
    case threadDetectFolderSize:
        RunFolderSizeJob(*info);
        break;
    default:
        RunSearchJob(*info);
        break;
    }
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
