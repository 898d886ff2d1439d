// CThreadsManager: the one registry of background jobs.
//
// Every long job is started through one of its starters, which fill the
// start information, register a ThreadInfo with a fresh id (ids count up
// from 0 and are never reused in a run) and start the worker for the job's
// type on a thread of its own. The registry answers whether a job is
// running or paused, asks before stopping one, pauses jobs, applies the job
// priority, tells the main window and listener windows when a job starts and
// when the set of jobs changed, and frees finished jobs on the user-
// interface thread, handing their results to their publishers.
//
// Everything but the workers runs on the user-interface thread; the lock
// is re-entrant, so a publisher told of its result may call back in.
//
//   auto& jobs = CThreadsManager::GetInstance();
//   jobs.SetWorkerMain(threadSearcher, SearcherMain);     // at start-up
//   uint64_t id = jobs.StartSearcher(&publisher, -1, false, false, 0);
//   ...                                                  // command 33387:
//   jobs.FreeFinishedThreads();
//   jobs.NotifyThreadsUpdated(false);
#pragma once

#include "jobs/core/JobStartSettings.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "platform/WindowMessages.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

class IErrorPrompt;
class IFolderRefresher;
class IFolderSizeList;
class IJobWindows;
class IRPublisher;

class CThreadsManager
{
public:
    // The id that stands for any job.
    static constexpr uint64_t kAnyJob = ~uint64_t(0);
    static constexpr int kTypeCount = 12;
    // Milliseconds after which IsThreadRunning frees finished jobs first.
    static constexpr uint64_t kCleanupInterval = 60000;

    static CThreadsManager& GetInstance();

    // windows: null for the window-message layer's.
    explicit CThreadsManager(IJobWindows* windows = nullptr);
    // Stops the jobs still registered and waits for their workers.
    virtual ~CThreadsManager();
    // The same while the program ends: no worker may still run when the
    // process's static objects (which the workers use) are destroyed.
    void StopAllJobs();
    CThreadsManager(const CThreadsManager&) = delete;
    CThreadsManager& operator=(const CThreadsManager&) = delete;

    // Wiring, at start-up.
    void SetWorkerMain(int type, WorkerMain main);
    // The stop question (OK/Cancel); null for the process-wide prompt.
    void SetQuestion(IErrorPrompt* question) { m_pQuestion = question; }
    // The document manager's refresher; null while there is none.
    void SetFolderRefresher(IFolderRefresher* refresher) { m_pFolderRefresher = refresher; }
    void SetSettingsSource(JobStartSettingsSource source) { m_settingsSource = std::move(source); }
    // A monotonic clock in milliseconds (tests inject one).
    void SetClock(uint64_t (*clock)());

    // Starters; each returns the new job's id.
    uint64_t StartIndexer();
    uint64_t StartClassifier();
    uint64_t StartSearcher(IRPublisher* publisher, int depth, bool matchCase, bool wholeWord,
                           int patternKind);
    uint64_t StartDuplicator(IRPublisher* publisher);
    uint64_t StartDisplayFolder(IRPublisher* publisher);
    // The total size of folders a panel shows: (folder, shown row) pairs,
    // the panel's results document (an IListModelSource) and its list. The
    // sizes go into the document's model when the job is freed.
    uint64_t StartDetectFolderSize(const std::vector<std::pair<WString, int32_t>>& folderRows,
                                   IRPublisher* document, IFolderSizeList* list);
    uint64_t StartContentCopy(const WString& firstSource, const WString& secondSource,
                              const WString& target, const uint32_t (&options)[8]);
    // The common frame for a start information built by the caller:
    // registers the job, attaches the start information and starts the
    // worker of the type. prepare runs on the record before the worker
    // starts (for starters that record the job id).
    uint64_t StartJob(int type, IThreadStartInfo* info, bool owned,
                      const std::function<void(ThreadInfo&)>& prepare = {});

    // The settings a starter fills a job's parameters from.
    JobStartSettings GetStartSettings() { return ReadSettings(); }

    bool IsThreadRunning(uint64_t id);
    bool IsThreadPaused(uint64_t id);
    void SuspendAll();
    // type 0 matches any type, and with kAnyJob any job still at work. True
    // when a stop request was made.
    bool AskStopThread(int type, uint64_t id, bool noQuestion);
    void SetPriorityLevel(int level);
    int GetPriorityLevel();
    // The number of jobs freed by this call.
    unsigned FreeFinishedThreads();

    void NotifyThreadStarting(bool synchronous);
    void NotifyThreadsUpdated(bool flag);
    void AddListener(HWND window);
    void RemoveListener(HWND window);

    void SetWindowWorking(HWND window, bool working);
    bool IsWindowWorking(HWND window);

    // A publisher that dies: its jobs are stopped without a question and no
    // longer hand anything to it; folder-size jobs for it as a document
    // write nothing.
    void ForgetPublisher(IRPublisher* publisher);
    // A list that dies: folder-size jobs for it are stopped and write
    // nothing.
    void ForgetFolderSizeList(IFolderSizeList* list);

    // The registered jobs (tests, diagnostics).
    size_t GetJobCount();
    ThreadInfo* FindJob(uint64_t id);

private:
    // Registers the job and starts its worker (the lock is held).
    uint64_t Register(int type, IThreadStartInfo* info, bool owned,
                      const std::function<void(ThreadInfo&)>& prepare = {});
    JobStartSettings ReadSettings();
    // Binds the search extension map and this registry to a publisher
    // whose job starts.
    void BindPublisher(IRPublisher* publisher, const JobStartSettings& settings);
    void Notify(UINT code, WPARAM flag, bool synchronous);
    void CollectFreed(ThreadInfo* job, std::vector<IRPublisher*>& publishers,
                      std::vector<WString>& targets);
    bool IsPublisherInUse(IRPublisher* publisher);
    // Whether a listing of the publisher started after the job is still
    // registered.
    bool HasNewerListing(IRPublisher* publisher, uint64_t jobId);
    uint64_t Now();

    std::vector<ThreadInfo*> m_vecThreads;
    uint64_t m_nNextId = 0;
    std::recursive_mutex m_cs;
    std::vector<HWND> m_vecListeners;
    int m_nPriorityLevel = 2;
    std::set<HWND> m_setWorkingWindows;
    uint64_t m_nLastCleanup = 0;
    unsigned m_nFreeNesting = 0;

    IJobWindows* m_pWindows;
    IErrorPrompt* m_pQuestion = nullptr;
    IFolderRefresher* m_pFolderRefresher = nullptr;
    JobStartSettingsSource m_settingsSource;
    uint64_t (*m_clock)() = nullptr;
    WorkerMain m_workers[kTypeCount] = {};
    bool m_bPriorityRefusalLogged = false;
};
