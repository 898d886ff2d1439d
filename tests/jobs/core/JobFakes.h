// Scripted stand-ins for what the job registry talks to: the windows, the
// stop question, the folder refresher, a publisher, and worker mains that
// the tests steer.
#pragma once

#include "base/ErrorPrompt.h"
#include "base/LogManager.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/ThreadsManager.h"
#include "kestrin/results/ResultStructure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// These fakes record what the registry sends to windows, questions, folder views and publishers,
// and the worker mains replace the real jobs. A test hands the fakes to the registry, starts jobs,
// steers them through the gate and then reads the recordings. The gate and its two counters are
// shared by the whole process, so a fixture has to reset what it uses before it starts a job. The
// window and log fakes lock their lists; the question, refresher and publisher fakes do not, so
// calls to one of those must not overlap.
struct SentNotify
{
    HWND target;
    HWND from;
    UINT code;
    WPARAM flag;
    bool synchronous;
};

class FakeJobWindows : public IJobWindows
{
public:
    // Loads the handle once, so the one checked is the one returned even if SetMain runs in
    // between. IsWindow takes m_lock, so this must not be called with that lock held.
    HWND GetMainWindow() override
    {
        const HWND main = m_main.load();
        return IsWindow(main) ? main : nullptr;
    }
    bool IsWindow(HWND window) override
    {
        std::lock_guard lock(m_lock);
        return window && m_live.count(window) != 0;
    }
    void SendJobNotify(HWND target, const NMHDR& header, WPARAM flag, bool synchronous) override
    {
        std::lock_guard lock(m_lock);
        m_sent.push_back({target, header.hwndFrom, header.code, flag, synchronous});
        EXPECT_EQ(header.idFrom, 0u);
    }
    void PostFinishedCommand(HWND mainWindow) override
    {
        std::lock_guard lock(m_lock);
        m_posts.push_back(mainWindow);
    }

    // Turns n into a handle value without making a real window. n must not be 0, because IsWindow
    // refuses a null handle. The same n twice is one entry, gone after one CloseWindow.
    HWND AddWindow(uintptr_t n)
    {
        std::lock_guard lock(m_lock);
        const HWND window = reinterpret_cast<HWND>(n);
        m_live.insert(window);
        return window;
    }
    void CloseWindow(HWND window)
    {
        std::lock_guard lock(m_lock);
        m_live.erase(window);
    }
    void SetMain(HWND window) { m_main = window; }
    // Empties the list as it reads it, so each call returns only what came since the last one.
    // GetPosts, in contrast, copies and keeps its list.
    std::vector<SentNotify> TakeSent()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_sent, {});
    }
    std::vector<HWND> GetPosts()
    {
        std::lock_guard lock(m_lock);
        return m_posts;
    }

private:
    std::mutex m_lock;
    std::set<HWND> m_live;
    std::atomic<HWND> m_main{nullptr};
    std::vector<SentNotify> m_sent;
    std::vector<HWND> m_posts;
};

// Answers with a function, so a test can act while the question is open.
class FakeQuestion : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override
    {
        // Recorded before the answer runs, so the answer function already finds this request in
        // the list.
        requests.push_back(request);
        return answer(request);
    }
    std::function<int(const ErrorPromptRequest&)> answer = [](const ErrorPromptRequest&)
    { return IDOK; };
    std::vector<ErrorPromptRequest> requests;
};

class FakeRefresher : public IFolderRefresher
{
public:
    void RefreshFolderViews(const WString& path) override { paths.push_back(path); }
    std::vector<WString> paths;
};

class TestPublisher : public IRPublisher
{
public:
    void OnResultsReady() override
    {
        ++readyCount;
        // Noted before the hook runs, so a hook that changes the result does not alter this entry.
        // The pointers are not owned and may outlive their objects: compare them, don't follow
        // them.
        resultsSeen.push_back(GetResult());
        if (onReady)
            onReady();
    }
    // One clear raises both counters and adds a null to resultsSeen, because it reports through
    // OnResultsReady. Tests that count ready calls must allow for it.
    void ClearResult() override
    {
        ++clearCount;
        SetResult(nullptr);
        OnResultsReady();
    }
    int readyCount = 0;
    int clearCount = 0;
    std::vector<ResultStructure*> resultsSeen;
    std::function<void()> onReady;
};

class LogLines : public ILogPublisher
{
public:
    LogLines() { LogManager::GetInstance().AddPublisher(u"JobsTest", this); }
    ~LogLines() { LogManager::GetInstance().RemovePublisher(u"JobsTest"); }
    void Publish(const WString& line, int) override
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back(line);
    }
    std::vector<WString> Lines()
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }
    bool Contains(const WString& part)
    {
        std::lock_guard lock(m_lock);
        for (const WString& line : m_lines)
            if (line.find(part) != WString::npos)
                return true;
        return false;
    }

private:
    std::mutex m_lock;
    std::vector<WString> m_lines;
};

// Worker mains. A gated worker runs until the test opens the gate or the
// job is asked to stop, polling its stop request between "items" as the
// engine's walks do.
struct WorkerGate
{
    static ThreadEvent& Gate()
    {
        // Manual reset keeps the gate open after Set, so one Set releases all waiting workers, and
        // later ones pass straight through until ResetEvent.
        static ThreadEvent gate(ThreadEvent::Reset::Manual);
        return gate;
    }
    static std::atomic<int>& Started()
    {
        static std::atomic<int> started{0};
        return started;
    }
    static std::atomic<int>& Polls()
    {
        static std::atomic<int> polls{0};
        return polls;
    }
};

inline void QuickWorker(ThreadInfo* info)
{
    info->m_bSuccess = true;
    info->m_nItemCount = 3;
    info->m_nTotalSize = 300;
    info->SetJobResult(new ResultStructure);
}

inline void GatedWorker(ThreadInfo* info)
{
    info->m_bSuccess = false;
    ++WorkerGate::Started();
    while (!WorkerGate::Gate().WaitFor(std::chrono::milliseconds(1)))
    {
        // Counted before the stop question, so a worker that a pause holds inside that question
        // has already added its poll.
        ++WorkerGate::Polls();
        if (info->m_stopper.IsStopRequested())
            return; // stopped: nothing handed over
    }
    info->SetJobResult(new ResultStructure);
    info->m_bSuccess = true;
}

// Waits (with a deadline) until cond holds.
inline bool WaitUntil(const std::function<bool()>& cond, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}
