/*
 * Starts background jobs, keeps a record of each in m_vecThreads and hands finished results back
 * to their owners. A typical starter reads the settings afresh, fills the search parameters and
 * ends in Register, which starts the worker set for the type. Once a worker is done,
 * FreeFinishedThreads takes its record out, CollectFreed moves counters and result to the
 * publisher, and after that publishers are called and views refreshed. m_cs guards the list;
 * nested calls take it again on the same thread, so it must be recursive. Publishers point back
 * through m_pJobRegistry, so that a dying one can have its jobs stopped.
 */
#include "jobs/core/ThreadsManager.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "jobs/core/DetectFolderSizeUpdate.h"
#include "jobs/core/JobWindows.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace
{
// A steady clock never runs backwards, so a change of the system time can neither hold up nor
// hasten the cleanup in IsThreadRunning.
uint64_t SteadyMilliseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Each id goes with its key into CAppStringTable::GetString when AskStopThread builds its prompt.
struct StopQuestion
{
    uint32_t textId;
    const char16_t* textKey;
    uint32_t captionId;
    const char16_t* captionKey;
};

// By job type; types without a row ask with an empty text and caption.
const StopQuestion* FindStopQuestion(int type)
{
    static const StopQuestion kQuestions[] = {
        {233, u"IDS_TERMINATE_INDEXER", 234, u"IDS_STOP_INDEXER"},
        {263, u"IDS_TERMINATE_CLASSIFIER", 264, u"IDS_STOP_CLASSIFIER"},
        {250, u"IDS_TERMINATE_SEARCHER", 251, u"IDS_STOP_SEARCHER"},
        {300, u"IDS_TERMINATE_DUPLICATOR", 301, u"IDS_STOP_DUPLICATOR"},
        {332, u"IDS_TERMINATE_COPY", 333, u"IDS_STOP_COPY"},
        {334, u"IDS_TERMINATE_DISPLAY_FOLDER", 335, u"IDS_STOP_DISPLAY_FOLDER"},
        {1009, u"IDS_TERMINATE_DETECT_FOLDER_SIZE", 1008, u"IDS_STOP_DETECT_FOLDER_SIZE"},
    };
    // The row is found by position: type 1 takes row 0 and type 7 takes row 6. The rows must
    // therefore keep the order of the type numbers, and a new type inside this range needs its own
    // row.
    return type >= threadIndexer && type <= threadDetectFolderSize ? &kQuestions[type - 1]
                                                                   : nullptr;
}

// A null map leaves the filters as they are.
void ApplyMap(ExtFilterMap* map)
{
    if (map)
        ApplyExtFilterMap(*map);
}

std::vector<WString> Concatenate(std::vector<WString> first, const std::vector<WString>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// "Small" when the stored type says so in English or in the current
// language, or says nothing; the text handed on is the current language's.
WString ClassSizeText(const WString& classType)
{
    auto& strings = CAppStringTable::GetInstance();
    const WString small = strings.GetString(210, u"IDS_SMALL");
    // A stored "small" in any letter case gives the current language's small text, and so does an
    // empty value. Whatever else is stored, even an unknown word, counts as big.
    if (classType.empty() || CompareNoCase(classType, small) == 0 ||
        CompareNoCase(classType, u"Small") == 0)
        return small;
    return strings.GetString(211, u"IDS_BIG");
}

// The types whose publisher CollectFreed may put on the list for OnResultsReady.
bool IsPublisherType(int type)
{
    return type == threadSearcher || type == threadDuplicator || type == threadDisplayFolder ||
           type == threadDetectFolderSize;
}

// Start information of these types must also implement IRefreshTarget; CollectFreed reports an
// assertion when the cast to it fails.
bool IsRefreshType(int type)
{
    return type == threadCopy || type == threadDelete || type == threadArchive;
}

// What every starter of types 1 to 7 sets.
void FillCommon(ISearchParams& params, const JobStartSettings& settings)
{
    // A publisher's parameters live on from one job to the next, so the fields are set even where
    // the value equals the default; otherwise the previous job's value would leak into this one.
    // Starters put their own values in after this call.
    params.m_strQuery.clear();
    params.m_nDepth = -1;
    params.m_bMatchCase = false;
    params.m_bWholeWord = false;
    params.m_nPatternKind = 0;
    params.m_nSimilarDelta = 0;
    params.m_nCacheSize = settings.nMemoryCache;
    params.m_nReadThreads = settings.nReadThreads;
    params.m_bSearchInResults = false;
    params.m_bShowTotalProgress = settings.bShowTotalProgress;
}

// Index builds and classifications.
void FillBuild(ISearchParams& params, const JobStartSettings& settings, const WString& charset,
               bool addFileNames)
{
    FillCommon(params, settings);
    params.m_strCharset = charset;
    params.m_nPhraseMode = settings.bIndexPhrase ? 1 : 0;
    params.m_bAddFileNames = addFileNames;
    params.m_bRemapIds = false;
    params.m_bSortResults = false;
    params.m_bIterativeWalk = true;
}

// Searches, duplicate searches and folder listings: a publisher's list.
void FillListing(ISearchParams& params, const JobStartSettings& settings)
{
    FillCommon(params, settings);
    params.m_bAddFileNames = settings.bSearchAddFileName || settings.bRunTimeFileNames;
    params.m_bTimeSize = settings.bSearchTimeSize;
    params.bUseEnum = true;
    params.m_fileFilter = CFileFilterInfo();
    params.m_bRemapIds = true;
    params.m_bSortResults = true;
    params.m_bIterativeWalk = true;
    // What a duplicate search of the same owner asked for is not asked of
    // the owner's later jobs: a folder listed after it would keep only its
    // files with a twin, each read whole for its digest.
    params.m_nMinDuplicateGroup = 0;
    params.m_bMD5 = false;
    params.m_bCRC32 = false;
}
} // namespace

CThreadsManager& CThreadsManager::GetInstance()
{
    // The settings source is installed inside the initializer, so no caller can get the instance
    // without it. The lambda reads the program options at every job start, not once here, so
    // changed options reach the next job.
    static CThreadsManager& manager = []() -> CThreadsManager&
    {
        static CThreadsManager instance;
        instance.SetSettingsSource(
            [] { return ReadJobStartSettings(CProgramOptions::GetInstance()); });
        return instance;
    }();
    return manager;
}

CThreadsManager::CThreadsManager(IJobWindows* windows)
    : m_pWindows(windows ? windows : &GetMessageJobWindows())
{
    m_nLastCleanup = Now();
}

CThreadsManager::~CThreadsManager()
{
    StopAllJobs();
}

void CThreadsManager::StopAllJobs()
{
    std::lock_guard lock(m_cs);
    // The list is emptied before the first wait: calls served while waiting then find no records
    // that are about to be deleted. Results are not handed over on this path; no publisher gets
    // SetResult or OnResultsReady.
    for (ThreadInfo* job : std::exchange(m_vecThreads, {}))
    {
        if (!job)
            continue;
        // A worker cannot outlive the record that owns its thread.
        job->m_stopper.RequestStop();
        // Publishers may outlive the registry. With the pointer cleared, their destructor does not
        // call ForgetPublisher on an object that is gone.
        if (IRPublisher* publisher =
                job->m_pThreadStartInfo ? job->m_pThreadStartInfo->GetPublisher() : nullptr)
            publisher->m_pJobRegistry = nullptr;
        // A folder-size job also ties the document whose rows it fills, which is a different
        // publisher from the one its start information returns.
        if (auto* sizes = dynamic_cast<CDetectFolderSizeUpdate*>(job->m_pThreadStartInfo);
            sizes && sizes->m_pDocument)
            sizes->m_pDocument->m_pJobRegistry = nullptr;
        // The worker may need the user-interface thread to finish, so a plain join here could
        // block both sides for good; the wait keeps serving its calls.
        if (job->HasThread())
            WaitServingGuiCalls([job] { return job->IsFinished(); });
        delete job;
    }
}

void CThreadsManager::SetWorkerMain(int type, WorkerMain main)
{
    // Type 0 means "any type" in AskStopThread, so slot 0 stays empty and valid types run from 1
    // to kTypeCount - 1.
    if (VARKEL_CHECK(type > 0 && type < kTypeCount))
        m_workers[type] = main;
}

void CThreadsManager::SetClock(uint64_t (*clock)())
{
    std::lock_guard lock(m_cs);
    m_clock = clock;
    // Times of two clocks cannot be compared. Were the last cleanup still at 5000 when a new clock
    // starts at 0, the unsigned difference in IsThreadRunning would wrap to a huge number and
    // force a cleanup at once.
    m_nLastCleanup = Now();
}

uint64_t CThreadsManager::Now()
{
    return m_clock ? m_clock() : SteadyMilliseconds();
}

JobStartSettings CThreadsManager::ReadSettings()
{
    return m_settingsSource ? m_settingsSource() : JobStartSettings();
}

// For callers that build the start information themselves. The flag owned tells the record whether
// info is its to delete: the starters below pass true for what they allocate and false for
// publishers, which outlive their jobs.
uint64_t CThreadsManager::StartJob(int type, IThreadStartInfo* info, bool owned,
                                   const std::function<void(ThreadInfo&)>& prepare)
{
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    return Register(type, info, owned, prepare);
}

// The caller holds m_cs and has filled the parameters completely, because the record works on a
// copy of them and the worker may run as soon as Start is called.
uint64_t CThreadsManager::Register(int type, IThreadStartInfo* info, bool owned,
                                   const std::function<void(ThreadInfo&)>& prepare)
{
    // Ids only grow and are not used twice. HasNewerListing relies on this order, and
    // AskStopThread on finding the same job again by its id.
    const uint64_t id = m_nNextId++;
    auto* job = new ThreadInfo(id, type, m_pWindows);
    m_vecThreads.push_back(job);
    job->AttachStartInfo(info, owned);
    // This is the last moment at which the record can be changed without a worker reading it;
    // StartSearcher uses it to move the shown result into the job.
    if (prepare)
        prepare(*job);
    const WorkerMain main = type > 0 && type < kTypeCount ? m_workers[type] : nullptr;
    // Folder listings and folder sizes start at level 3 whatever level is set for the other jobs.
    const int level =
        type == threadDisplayFolder || type == threadDetectFolderSize ? 3 : m_nPriorityLevel;
    // Without a worker the record stays in the list and the caller still gets its id; the log line
    // is the only sign that nothing was started.
    if (!main)
        LogLine(u"No worker for job type " + IntToStr(type), LOG_ERROR);
    else
        job->Start(main, level);
    return id;
}

uint64_t CThreadsManager::StartIndexer()
{
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    const JobStartSettings settings = ReadSettings();
    auto* info = new IThreadStartInfo;
    ISearchParams& p = info->m_params;
    FillBuild(p, settings, settings.strIndexEncoding, settings.bIndexAddFileName);
    p.m_bCRC32 = settings.bIndexCrc32;
    p.m_bMD5 = settings.bIndexMd5;
    p.m_bTimeSize = settings.bIndexTimeSize;
    p.bUseIndex = true;
    p.m_strIndexType = settings.strIndexType;
    p.m_strIndexTempFileName = settings.strIndexTempFileName;
    p.m_strTempFolder = settings.strTempFolder;
    p.m_strIndexResultFileName = settings.strIndexResultFileName;
    p.m_strIndexSaveFolder = settings.strIndexSaveFolder;
    // Folders come first, then single objects, in one list of start paths.
    p.m_vecPaths = Concatenate(settings.vecIndexFolders, settings.vecIndexObjects);
    p.m_fileFilter = settings.indexFilter;
    p.m_nMinDuplicateGroup = 0;
    // The map is not part of the job's parameters, so it has to be applied before Register starts
    // the worker.
    ApplyMap(settings.pIndexExtFilter);
    return Register(threadIndexer, info, true);
}

uint64_t CThreadsManager::StartClassifier()
{
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    const JobStartSettings settings = ReadSettings();
    auto* info = new IThreadStartInfo;
    ISearchParams& p = info->m_params;
    FillBuild(p, settings, settings.strClassEncoding, settings.bClassAddFileName);
    p.bUseClassifier = true;
    p.m_strClassSize = ClassSizeText(settings.strClassType);
    p.m_strClassResultFileName = settings.strClassResultFileName;
    p.m_strClassSaveFolder = settings.strClassSaveFolder;
    p.m_vecPaths = Concatenate(settings.vecClassFolders, settings.vecClassObjects);
    p.m_fileFilter = settings.classFilter;
    ApplyMap(settings.pSearchExtFilter);
    return Register(threadClassifier, info, true);
}

// Resets what the last run left in the publisher, so that old counts do not stand beside the new
// job; CollectFreed writes the new ones. The registry pointer must be set before the worker
// starts, or a publisher destroyed early would leave its job running with a dangling owner.
void CThreadsManager::BindPublisher(IRPublisher* publisher, const JobStartSettings& settings)
{
    ApplyMap(settings.pSearchExtFilter);
    publisher->m_nItemCount = 0;
    publisher->m_nTotalSize = 0;
    publisher->m_unread = UnreadCount();
    publisher->m_pJobRegistry = this;
}

uint64_t CThreadsManager::StartSearcher(IRPublisher* publisher, int depth, bool matchCase,
                                        bool wholeWord, int patternKind)
{
    if (!VARKEL_CHECK(publisher))
        return kAnyJob;
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    const JobStartSettings settings = ReadSettings();
    ISearchParams& p = publisher->m_params;
    FillListing(p, settings);
    p.m_strQuery = settings.strSearchQuery;
    // "<none>" filters only file names: there is no text to look for.
    if (GetFiltersManager()->m_nMode == FiltersManager::ModeNone)
        p.m_strQuery.clear();
    p.m_nDepth = depth;
    p.m_bMatchCase = matchCase;
    p.m_bWholeWord = wholeWord;
    p.m_nPatternKind = patternKind;
    // Computed after the query has its final value: when the filter mode has cleared it, the
    // tolerance is asked for length 0. Without a function in the settings the match is exact.
    p.m_nSimilarDelta =
        settings.similarLengthDelta ? settings.similarLengthDelta(p.m_strQuery.size()) : 0;
    p.m_strCharset = settings.strSearchEncoding;
    p.m_bSearchInResults = settings.bSearchInResults;
    p.m_nPhraseMode = settings.bSearchPhrase ? 2 : 0;
    p.m_bCRC32 = settings.bSearchCrc32;
    p.m_bMD5 = settings.bSearchMd5;
    SearchProject& project = GetSearchProject();
    p.m_vecPaths = Concatenate(project.GetFolders(), project.GetIndexFiles());
    p.m_fileFilter = settings.searchFilter;
    BindPublisher(publisher, settings);
    return Register(threadSearcher, publisher, false,
                    [&](ThreadInfo& job)
                    {
                        // Searching in results reads the result shown now,
                        // which ClearResult would delete: the job takes it.
                        if (p.m_bSearchInResults)
                            job.SetSearchResults(publisher->DetachResult());
                        // Runs after the job has taken the old result, if it wanted it, and before
                        // the worker starts, so the owner is empty by the time new rows can
                        // arrive.
                        publisher->ClearResult();
                    });
}

uint64_t CThreadsManager::StartDuplicator(IRPublisher* publisher)
{
    if (!VARKEL_CHECK(publisher))
        return kAnyJob;
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    const JobStartSettings settings = ReadSettings();
    ISearchParams& p = publisher->m_params;
    FillListing(p, settings);
    p.m_nPhraseMode = settings.bSearchPhrase ? 2 : 0;
    // These must follow FillListing, which switches both digests off. Files are grouped by MD5,
    // and a group needs at least 2 members, so a file without a twin drops out.
    p.m_bMD5 = true;
    p.m_bCRC32 = false;
    p.m_vecPaths = GetSearchProject().GetFolders();
    p.m_nMinDuplicateGroup = 2;
    BindPublisher(publisher, settings);
    return Register(threadDuplicator, publisher, false);
}

uint64_t CThreadsManager::StartDisplayFolder(IRPublisher* publisher)
{
    if (!VARKEL_CHECK(publisher))
        return kAnyJob;
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    const JobStartSettings settings = ReadSettings();
    ISearchParams& p = publisher->m_params;
    FillListing(p, settings);
    // A recursive publisher walks all levels (-1), any other only its start folders (1).
    // CollectFreed looks at this same depth to decide whether the job may change m_bRecursive.
    p.m_nDepth = publisher->m_bRecursive ? -1 : 1;
    p.m_strCharset = settings.strSearchEncoding;
    p.m_vecPaths = publisher->m_vecPaths;
    p.m_bIntoArchives = true;
    BindPublisher(publisher, settings);
    return Register(threadDisplayFolder, publisher, false);
}

uint64_t CThreadsManager::StartDetectFolderSize(
    const std::vector<std::pair<WString, int32_t>>& folderRows, IRPublisher* document,
    IFolderSizeList* list)
{
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    const JobStartSettings settings = ReadSettings();
    auto* info = new CDetectFolderSizeUpdate;
    ISearchParams& p = info->m_params;
    FillCommon(p, settings);
    p.m_strCharset = settings.strSearchEncoding;
    p.m_bAddFileNames = settings.bRunTimeFileNames;
    p.m_bSize = true;
    p.bUseEnum = true;
    p.m_fileFilter = CFileFilterInfo();
    p.m_bIterativeWalk = false;
    // The sums leave named streams out: listing them would cost a call per
    // file.
    p.m_bWithStreams = false;
    // Each folder keeps the data position its row shows now: rows move
    // (sorts, filters, new listings) while the job runs.
    const auto* source = dynamic_cast<const IListModelSource*>(document);
    // A null document, or one that is no list model source, gives no model; the rows then get no
    // data position.
    CDataDisplay4Shell* model = source ? source->GetDisplayStructure() : nullptr;
    for (const auto& [folder, row] : folderRows)
    {
        p.m_vecPaths.push_back(folder);
        info->m_publisher.m_vecFolders.push_back(folder);
        CDetectFolderSizeUpdate::FolderRow entry;
        entry.strFolder = folder;
        entry.nRow = row;
        // A negative row or one past the end gets cUIMax, meaning no known position. The sign is
        // tested first because -1 cast to uint32_t would become 4294967295.
        entry.nPosition =
            model && row >= 0 && uint32_t(row) < model->GetItemCount() ? model->GetItemIndex(uint32_t(row))
                                                                      : cUIMax;
        info->m_vecFolderRows.push_back(std::move(entry));
    }
    info->m_pDocument = document;
    info->m_pList = list;
    // The document tells this registry when it goes away.
    if (document)
        document->m_pJobRegistry = this;
    return Register(threadDetectFolderSize, info, true);
}

uint64_t CThreadsManager::StartContentCopy(const WString& firstSource, const WString& secondSource,
                                           const WString& target, const uint32_t (&options)[8])
{
    std::lock_guard lock(m_cs);
    NotifyThreadStarting(false);
    auto* info = new IContentCopy;
    info->m_strFirstSource = firstSource;
    info->m_strSecondSource = secondSource;
    info->m_strTarget = target;
    // The words go over unchanged, low half before high half. A copy offset of 5 GiB, for example,
    // arrives as options[0] = 0x40000000 and options[1] = 1.
    std::copy(std::begin(options), std::end(options), info->m_nOptions);
    return Register(threadContentCopy, info, true);
}

// A job counts as running until its record is freed, even if its worker has already finished. For
// kAnyJob a window marked by SetWindowWorking counts as well, though it has no job record.
bool CThreadsManager::IsThreadRunning(uint64_t id)
{
    // Frees jobs whose finished command never reached a main window.
    if (Now() - m_nLastCleanup > kCleanupInterval)
        FreeFinishedThreads();
    std::lock_guard lock(m_cs);
    for (ThreadInfo* job : m_vecThreads)
        if (job && job->HasThread() && (job->m_nId == id || id == kAnyJob))
            return true;
    return id == kAnyJob && !m_setWorkingWindows.empty();
}

bool CThreadsManager::IsThreadPaused(uint64_t id)
{
    std::lock_guard lock(m_cs);
    for (ThreadInfo* job : m_vecThreads)
    {
        if (!job)
            continue;
        // A given id is answered by its own record alone; kAnyJob looks on until it meets a paused
        // job. An id no longer in the list gives false.
        if (job->m_nId == id)
            return job->m_bPaused;
        if (id == kAnyJob && job->m_bPaused)
            return true;
    }
    return false;
}

void CThreadsManager::SuspendAll()
{
    std::lock_guard lock(m_cs);
    for (ThreadInfo* job : m_vecThreads)
        if (job && job->HasThread() && !job->IsFinished())
        {
            // The stopper holds the worker, while m_bPaused is what IsThreadPaused reports, so the
            // two are set together.
            job->m_stopper.SetPaused(true);
            job->m_bPaused = true;
        }
}

// Works in two locked steps with the question between them, so that m_cs is not held while the
// user thinks. True means that a stop was requested, not that the job has ended; false means no
// matching thread or a declined question.
bool CThreadsManager::AskStopThread(int type, uint64_t id, bool noQuestion)
{
    int foundType = 0;
    uint64_t foundId = 0;
    {
        std::lock_guard lock(m_cs);
        auto matches = [&](const ThreadInfo* job)
        {
            // Any type and any id (a stop asked where no results document
            // names its job) stands for the first job still at work.
            return job &&
                   ((job->m_nType == type && job->m_nId == id) || (type == 0 && job->m_nId == id) ||
                    (job->m_nType == type && id == kAnyJob) ||
                    (type == 0 && id == kAnyJob && job->HasThread() && !job->IsFinished()));
        };
        const auto it = std::find_if(m_vecThreads.begin(), m_vecThreads.end(), matches);
        if (it == m_vecThreads.end() || !(*it)->HasThread())
            return false;
        // Only type and id are kept, not the pointer: the record may be freed while the question
        // is open.
        foundType = (*it)->m_nType;
        foundId = (*it)->m_nId;
    }

    if (!noQuestion)
    {
        ErrorPromptRequest request;
        if (const StopQuestion* question = FindStopQuestion(foundType))
        {
            auto& strings = CAppStringTable::GetInstance();
            request.text = strings.GetString(question->textId, question->textKey);
            request.caption = strings.GetString(question->captionId, question->captionKey);
        }
        request.type = MB_OKCANCEL | MB_ICONQUESTION;
        request.parent = m_pWindows->GetMainWindow();
        IErrorPrompt& ask = m_pQuestion ? *m_pQuestion : GetErrorPrompt();
        if (ask.Ask(request) != IDOK)
            return false;
    }

    // The registry may have changed while the question was open.
    std::lock_guard lock(m_cs);
    for (ThreadInfo* job : m_vecThreads)
        if (job && job->m_nType == foundType && job->m_nId == foundId && job->HasThread())
        {
            job->m_stopper.RequestStop();
            return true;
        }
    return false;
}

void CThreadsManager::SetPriorityLevel(int level)
{
    std::lock_guard lock(m_cs);
    m_nPriorityLevel = level;
    // SetWorkerThreadPriority stands before the log flag in the condition, so every running job is
    // still given the level after a refusal has been logged once.
    for (ThreadInfo* job : m_vecThreads)
        if (job && job->HasThread() && !job->IsFinished() && !SetWorkerThreadPriority(job, level) &&
            !m_bPriorityRefusalLogged)
        {
            m_bPriorityRefusalLogged = true;
            LogLine(u"The system refused the job priority " + IntToStr(level) +
                        u"; running jobs keep theirs",
                    LOG_INFO);
        }
}

int CThreadsManager::GetPriorityLevel()
{
    std::lock_guard lock(m_cs);
    return m_nPriorityLevel;
}

// Looks at the records still listed, with m_cs held by the caller. A publisher can be tied in two
// ways: as a job's own start information, or as something a folder-size job refers to.
bool CThreadsManager::IsPublisherInUse(IRPublisher* publisher)
{
    return std::any_of(m_vecThreads.begin(), m_vecThreads.end(),
                       [&](ThreadInfo* job)
                       {
                           if (!job)
                               return false;
                           if (job->m_pThreadStartInfo == publisher)
                               return true;
                           const auto* sizes =
                               dynamic_cast<CDetectFolderSizeUpdate*>(job->m_pThreadStartInfo);
                           return sizes && sizes->RefersTo(publisher);
                       });
}

// If listing 12 is freed while listing 15 of the same publisher is in the list, 12 has been
// superseded, whether it was stopped or ran to its end.
bool CThreadsManager::HasNewerListing(IRPublisher* publisher, uint64_t jobId)
{
    return std::any_of(m_vecThreads.begin(), m_vecThreads.end(),
                       [&](ThreadInfo* other)
                       {
                           return other && other->m_nType == threadDisplayFolder &&
                                  other->m_pThreadStartInfo == publisher && other->m_nId > jobId;
                       });
}

// Moves what the worker left in the record to its owner and notes whom to call afterwards. The
// record must already be out of m_vecThreads, or IsPublisherInUse would count this very job and
// the registry pointer would never be cleared.
void CThreadsManager::CollectFreed(ThreadInfo* job, std::vector<IRPublisher*>& publishers,
                                   std::vector<WString>& targets)
{
    IThreadStartInfo* info = job->m_pThreadStartInfo;
    IRPublisher* publisher = info ? info->GetPublisher() : nullptr;
    // A listing stopped because a newer listing of the same owner started
    // holds only the rows it had walked: the newer one brings the folder,
    // and the owner hears of that one alone (its rows would drop the chosen
    // rows it had not reached yet).
    const bool superseded = job->m_nType == threadDisplayFolder && publisher &&
                            HasNewerListing(publisher, job->m_nId);
    if (info && !superseded)
    {
        info->m_nItemCount = job->m_nItemCount;
        info->m_nTotalSize = job->m_nTotalSize;
        info->m_unread = job->m_unread;
    }
    // The worker's result reaches the owner here, on the owner's thread; a
    // job without an owner left takes its result with it.
    ResultStructure* result = job->ReleaseJobResult();
    if (publisher && result && !superseded)
        publisher->SetResult(result);
    else
        delete result;
    // The pointer stays while another job still uses the publisher; clearing it then would keep
    // the destructor from stopping that job.
    if (publisher && !IsPublisherInUse(publisher))
        publisher->m_pJobRegistry = nullptr;
    if (superseded)
        return;
    if (auto* sizes = dynamic_cast<CDetectFolderSizeUpdate*>(info);
        sizes && sizes->m_pDocument && !IsPublisherInUse(sizes->m_pDocument))
        sizes->m_pDocument->m_pJobRegistry = nullptr;

    // With no refresher set, nothing is put on either list, so OnResultsReady is not called; the
    // result and counters have been handed over by this point.
    if (!m_pFolderRefresher)
        return;
    // A start information that only holds a publisher (the folder-size job)
    // is done when it is deleted: its publisher dies with it.
    if (IsPublisherType(job->m_nType) && publisher && dynamic_cast<IRPublisher*>(info) == publisher)
    {
        // The depth comes from the record's copy, since a later start may have refilled the
        // publisher's parameters. After a successful search the flag is true, so the next
        // StartDisplayFolder walks all levels unless the owner changes it first.
        if (job->m_nType == threadSearcher ||
            (job->m_nType == threadDisplayFolder && job->m_params.m_nDepth == -1))
            publisher->m_bRecursive = job->m_bSuccess;
        publishers.push_back(publisher);
    }
    else if (IsRefreshType(job->m_nType))
    {
        const auto* source = dynamic_cast<const IRefreshTarget*>(info);
        if (!source)
        {
            ReportAssertion(u"pFree->m_nType == threadDelete", u"ThreadsManager", __LINE__);
            return;
        }
        WString target = source->GetRefreshTarget();
        RemoveTrailingSeparators(target);
        // Local folders are refreshed by the file panels' own watchers; a
        // share's folders have none.
        const auto watched = [](const WString& folder)
        { return !IsSmbPath(folder) && IsFolder(folder); };
        if (!watched(target))
            targets.push_back(target);
        WString second = source->GetSourceRefreshTarget();
        RemoveTrailingSeparators(second);
        // An empty second path is the default answer and means there is no other folder to
        // refresh.
        if (!second.empty() && !watched(second))
            targets.push_back(second);
    }
}

unsigned CThreadsManager::FreeFinishedThreads()
{
    std::lock_guard lock(m_cs);
    if (m_nFreeNesting != 0)
    {
        // Called from inside a pass: the running pass repeats instead.
        ++m_nFreeNesting;
        return 0;
    }
    unsigned freed = 0;
    m_nFreeNesting = 1;
    do
    {
        std::vector<IRPublisher*> publishers;
        std::vector<WString> targets;
        // Walks by index and reads the size each time, because handing over a result may start a
        // job and grow the vector, which would invalidate iterators.
        for (size_t i = 0; i < m_vecThreads.size(); ++i)
        {
            ThreadInfo* job = m_vecThreads[i];
            if (!job || !job->IsFinished())
                continue;
            // The slot is cleared, not erased, so the indexes stay right during the walk. This is
            // why the other loops over the list test for null.
            m_vecThreads[i] = nullptr;
            ++freed;
            CollectFreed(job, publishers, targets);
            delete job;
        }
        // Called after the whole walk, when the finished records are gone: an owner that starts a
        // new job from here does not meet its old one in the list.
        for (IRPublisher* publisher : publishers)
            publisher->OnResultsReady();
        if (m_pFolderRefresher)
            for (const WString& target : targets)
                m_pFolderRefresher->RefreshFolderViews(target);
        std::erase(m_vecThreads, nullptr);
        LogLine(WString(), LOG_INFO);
        m_nLastCleanup = Now();
        // A call made during the pass (it found the count above 0) asks for
        // one more pass.
    } while (--m_nFreeNesting > 0);
    return freed;
}

// The main window is told first, then the listeners. Each window is tested just before its
// message, as an earlier receiver may have destroyed it.
void CThreadsManager::Notify(UINT code, WPARAM flag, bool synchronous)
{
    const HWND main = m_pWindows->GetMainWindow();
    NMHDR header;
    header.hwndFrom = main;
    header.idFrom = 0;
    header.code = code;
    if (main && m_pWindows->IsWindow(main))
        m_pWindows->SendJobNotify(main, header, flag, synchronous);
    // A receiver may add or remove listeners.
    const std::vector<HWND> listeners = m_vecListeners;
    for (HWND listener : listeners)
        if (m_pWindows->IsWindow(listener))
            m_pWindows->SendJobNotify(listener, header, flag, synchronous);
}

void CThreadsManager::NotifyThreadStarting(bool synchronous)
{
    Notify(kJobStartingNotify, 1, synchronous);
}

void CThreadsManager::NotifyThreadsUpdated(bool flag)
{
    Notify(kJobsUpdatedNotify, flag ? 1 : 0, false);
}

void CThreadsManager::AddListener(HWND window)
{
    // A window is listed once at most, so it gets one message per event however often it
    // registers.
    if (m_pWindows->IsWindow(window) &&
        std::find(m_vecListeners.begin(), m_vecListeners.end(), window) == m_vecListeners.end())
        m_vecListeners.push_back(window);
}

void CThreadsManager::RemoveListener(HWND window)
{
    // Windows destroyed without signing off are swept out here along with the given one.
    std::erase_if(m_vecListeners, [&](HWND listener)
                  { return listener == window || !m_pWindows->IsWindow(listener); });
}

void CThreadsManager::SetWindowWorking(HWND window, bool working)
{
    std::lock_guard lock(m_cs);
    if (working)
        m_setWorkingWindows.insert(window);
    else
        m_setWorkingWindows.erase(window);
}

bool CThreadsManager::IsWindowWorking(HWND window)
{
    std::lock_guard lock(m_cs);
    return m_setWorkingWindows.count(window) != 0;
}

// The records stay listed until their workers end. With the start information set to null,
// CollectFreed finds no owner, writes no counters and deletes the result.
void CThreadsManager::ForgetPublisher(IRPublisher* publisher)
{
    std::lock_guard lock(m_cs);
    for (ThreadInfo* job : m_vecThreads)
    {
        if (!job)
            continue;
        if (job->m_pThreadStartInfo == publisher)
        {
            job->m_stopper.RequestStop();
            job->m_pThreadStartInfo = nullptr;
        }
        else if (auto* sizes = dynamic_cast<CDetectFolderSizeUpdate*>(job->m_pThreadStartInfo);
                 sizes && sizes->RefersTo(publisher))
        {
            job->m_stopper.RequestStop();
            // A folder-size job owns its start information, so only the reference to the publisher
            // is taken out and the object itself stays.
            sizes->Forget(publisher);
        }
    }
    publisher->m_pJobRegistry = nullptr;
}

// For a list that goes away before its document: the job is stopped and loses the list, while the
// document's tie to the registry remains.
void CThreadsManager::ForgetFolderSizeList(IFolderSizeList* list)
{
    std::lock_guard lock(m_cs);
    for (ThreadInfo* job : m_vecThreads)
        if (auto* sizes = job ? dynamic_cast<CDetectFolderSizeUpdate*>(job->m_pThreadStartInfo)
                              : nullptr;
            sizes && sizes->RefersTo(list))
        {
            job->m_stopper.RequestStop();
            sizes->Forget(list);
        }
}

size_t CThreadsManager::GetJobCount()
{
    std::lock_guard lock(m_cs);
    // Slots cleared during a running pass are left out; finished jobs not yet freed are counted.
    return static_cast<size_t>(std::count_if(m_vecThreads.begin(), m_vecThreads.end(),
                                             [](ThreadInfo* job) { return job != nullptr; }));
}

// The lock ends with the call, so the pointer holds only until FreeFinishedThreads or StopAllJobs
// deletes the record; keep the id, not the pointer.
ThreadInfo* CThreadsManager::FindJob(uint64_t id)
{
    std::lock_guard lock(m_cs);
    for (ThreadInfo* job : m_vecThreads)
        if (job && job->m_nId == id)
            return job;
    return nullptr;
}
