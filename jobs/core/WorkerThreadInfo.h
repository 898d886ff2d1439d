// ThreadInfo: the registry's record of one background job — its id and
// type, the worker thread, the stop request, the finished event and the
// start information.
//
// The worker reads m_params (its own copy of the start information's
// parameters) and leaves what it produced in the record: m_bSuccess, the
// result (SetJobResult) and the two counters. It never touches a publisher.
// Its last step is NotifyFinished, which sets the finished event and posts
// the finished command to the main window that existed when the record was
// built; the registry then frees the record on the user-interface thread,
// which joins the thread (it has ended or is ending by then).
#pragma once

#include "jobs/core/EnumProcessStoper.h"
#include "jobs/core/ThreadStartInfo.h"
#include "platform/Threads.h"
#include "platform/WinTypes.h"

#include <memory>
#include <mutex>
#include <thread>

class IJobWindows;
class ResultStructure;

// Job types.
enum JobType : int
{
    threadIndexer = 1,
    threadClassifier = 2,
    threadSearcher = 3,
    threadDuplicator = 4,
    threadCopy = 5,
    threadDisplayFolder = 6,
    threadDetectFolderSize = 7,
    threadDelete = 8,
    threadCount = 9,
    threadArchive = 10,
    threadContentCopy = 11,
};

class ThreadInfo;
// A worker main: runs the job on its own thread.
using WorkerMain = void (*)(ThreadInfo* info);

class ThreadInfo
{
public:
    // windows: where the finished command goes; null for the window-message
    // layer's.
    ThreadInfo(uint64_t id, int type, IJobWindows* windows = nullptr);
    // Joins the worker (call only once it has finished or is told to),
    // deletes an owned start information.
    virtual ~ThreadInfo();
    ThreadInfo(const ThreadInfo&) = delete;
    ThreadInfo& operator=(const ThreadInfo&) = delete;

    // Stores the start information and copies its parameters for the worker.
    void AttachStartInfo(IThreadStartInfo* info, bool owned);
    // Sets the finished event, then posts the finished command to the main
    // window when it still exists. A null record does nothing.
    static void NotifyFinished(ThreadInfo* info);

    // Starts main on a thread of its own at the priority level (0-5); false
    // when the thread could not be made (the record stays without one).
    bool Start(WorkerMain main, int priorityLevel);
    bool HasThread() const { return m_pThread.joinable(); }
    bool IsFinished() const { return m_hEventFinished.IsSet(); }
    // Waits for the finished event; false when the time passed first.
    bool WaitFinished(std::chrono::nanoseconds timeout)
    {
        return m_hEventFinished.WaitFor(timeout);
    }
    // Applies a priority level to the worker (when it starts, if it has not
    // yet); false when the system refused, which leaves it as it was.
    bool SetPriorityLevel(int level);
    // The worker's kernel thread id while it runs, else 0.
    int GetNativeThreadId();

    // The worker's result, kept until the registry hands it over.
    void SetJobResult(ResultStructure* result);
    ResultStructure* ReleaseJobResult();
    // The publisher's result the job searches in ("SearchResults" source);
    // owned by the record.
    ResultStructure* GetSearchResults() { return m_pSearchResults.get(); }
    void SetSearchResults(ResultStructure* result);

    uint64_t m_nId;
    int m_nType;
    bool m_bSuccess = true;
    bool m_bPaused = false;
    std::recursive_mutex m_mutex;
    EnumProcessStoper m_stopper;
    HWND m_hWndMain;
    IThreadStartInfo* m_pThreadStartInfo = nullptr;
    bool m_bOwnStartInfo = false;

    // What the worker reads and leaves.
    ISearchParams m_params;
    uint64_t m_nItemCount = 0;
    uint64_t m_nTotalSize = 0;
    UnreadCount m_unread;

private:
    void RunWorker(WorkerMain main);
    bool ApplyPriorityLocked();

    std::thread m_pThread;
    ThreadEvent m_hEventFinished{ThreadEvent::Reset::Manual};
    IJobWindows* m_pWindows;
    std::unique_ptr<ResultStructure> m_pResult;
    std::unique_ptr<ResultStructure> m_pSearchResults;

    // The worker's thread id and the level asked for, under one lock, so a
    // level set while the thread starts is applied once it runs, and never
    // to a thread id that has ended.
    std::mutex m_priorityLock;
    int m_nNativeThreadId = 0;
    int m_nPriorityLevel = 3;
};

// Nice value of a priority level: 0-5 give 19, 10, 5, 0, 0, 0; any other
// level 0.
int GetPriorityNiceValue(int level);
// Applies the level to the job's worker; false when refused.
bool SetWorkerThreadPriority(ThreadInfo* info, int level);
