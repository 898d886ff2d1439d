#include "jobs/core/WorkerThreadInfo.h"

#include "base/LogManager.h"
#include "base/PromptStop.h"
#include "base/Strings.h"
#include "jobs/core/JobWindows.h"
#include "kestrin/results/ResultStructure.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

ThreadInfo::ThreadInfo(uint64_t id, int type, IJobWindows* windows)
    : m_nId(id), m_nType(type), m_pWindows(windows ? windows : &GetMessageJobWindows())
{
    m_hWndMain = m_pWindows->GetMainWindow();
}

ThreadInfo::~ThreadInfo()
{
    if (m_pThread.joinable())
        m_pThread.join();
    if (m_bOwnStartInfo)
        delete m_pThreadStartInfo;
}

void ThreadInfo::AttachStartInfo(IThreadStartInfo* info, bool owned)
{
    VARKEL_ASSERT(m_pThreadStartInfo == 0);
    if (m_pThreadStartInfo && m_bOwnStartInfo && m_pThreadStartInfo != info)
        delete m_pThreadStartInfo;
    m_pThreadStartInfo = info;
    m_bOwnStartInfo = owned;
    if (info)
        m_params = info->m_params;
}

void ThreadInfo::NotifyFinished(ThreadInfo* info)
{
    if (!info)
        return;
    // The record may be freed as soon as the event is set; its members stay
    // valid until this thread ends, since freeing joins it.
    const HWND main = info->m_hWndMain;
    IJobWindows* windows = info->m_pWindows;
    info->m_hEventFinished.Set();
    if (main && windows->IsWindow(main))
        windows->PostFinishedCommand(main);
}

bool ThreadInfo::Start(WorkerMain main, int priorityLevel)
{
    if (m_pThread.joinable() || !main)
        return false;
    {
        // The thread applies the level once it runs, or a later one set
        // before that.
        std::lock_guard lock(m_priorityLock);
        m_nPriorityLevel = priorityLevel;
    }
    try
    {
        m_pThread = std::thread(&ThreadInfo::RunWorker, this, main);
    }
    catch (const std::system_error& error)
    {
        LogLine(u"Worker thread not created: " + AsciiToWide(error.what()), LOG_ERROR);
        return false;
    }
    return true;
}

void ThreadInfo::RunWorker(WorkerMain main)
{
    {
        std::lock_guard lock(m_priorityLock);
        m_nNativeThreadId = static_cast<int>(::syscall(SYS_gettid));
        ApplyPriorityLocked();
    }
    {
        // What the job asks the user is closed, or never opened, once the
        // job is stopped.
        ScopedPromptStop stop([this] { return m_stopper.IsStopSignalled(); });
        main(this);
    }
    {
        std::lock_guard lock(m_priorityLock);
        m_nNativeThreadId = 0;
    }
    // A worker main ends with NotifyFinished; one that returned without it
    // still ends its job.
    if (!m_hEventFinished.IsSet())
        NotifyFinished(this);
}

bool ThreadInfo::ApplyPriorityLocked()
{
    // Not running yet: the thread applies the level when it starts; ended:
    // its id may belong to another thread now.
    if (m_nNativeThreadId == 0)
        return true;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(m_nNativeThreadId),
                         GetPriorityNiceValue(m_nPriorityLevel)) == 0;
}

bool ThreadInfo::SetPriorityLevel(int level)
{
    std::lock_guard lock(m_priorityLock);
    m_nPriorityLevel = level;
    return ApplyPriorityLocked();
}

int ThreadInfo::GetNativeThreadId()
{
    std::lock_guard lock(m_priorityLock);
    return m_nNativeThreadId;
}

void ThreadInfo::SetJobResult(ResultStructure* result)
{
    if (m_pResult.get() != result)
        m_pResult.reset(result);
}

ResultStructure* ThreadInfo::ReleaseJobResult()
{
    return m_pResult.release();
}

void ThreadInfo::SetSearchResults(ResultStructure* result)
{
    if (m_pSearchResults.get() != result)
        m_pSearchResults.reset(result);
}

int GetPriorityNiceValue(int level)
{
    static constexpr int kNice[] = {19, 10, 5, 0, 0, 0};
    return level >= 0 && level < 6 ? kNice[level] : 0;
}

bool SetWorkerThreadPriority(ThreadInfo* info, int level)
{
    return info && info->SetPriorityLevel(level);
}
