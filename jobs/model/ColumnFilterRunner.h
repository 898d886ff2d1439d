// The owner's side of the column-filter job (FilterJob.h), for a window
// that shows a list model with a filter bar: one job thread at a time,
// restarted whenever the filter texts change. A change that only narrows
// one column waits for the next tick of the owner's timer, so that quick
// typing costs one run; any other change stops the running job and starts
// anew at once; clearing every text shows all rows without a job.
//
// The window forwards to it: the header's filter changes (OnFilterChange),
// its timer (OnTimer, every 200 ms), and the job's end message 1029
// (OnFilterDone). The job's progress (1030) and end reach the window as
// messages to its handle; the runner asks the window, through its host
// interface, to mark itself working, to repaint and to rebind its list.
//
// Everything runs on the window's thread; the job runs on its own.
#pragma once

#include "base/OperationProgress.h"
#include "jobs/model/DataDisplay4Base.h"
#include "jobs/model/FilterJob.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Starts body on a thread of its own; null, after a log line naming what
// would have run, when the system cannot make one.
std::unique_ptr<std::thread> StartJobThread(std::function<void()> body, const WString& what);
// Tests: starts fail (true) as the system's would, until set back.
void SetJobThreadsRefused(bool refused);

class CColumnFilterRunner
{
public:
    // The window's part.
    class IHost
    {
    public:
        // The window runs a job of its own (the registry's working set).
        virtual void SetWorking(bool working) = 0;
        virtual bool IsWorking() = 0;
        // The registry's job notifications: a start (sent at once), a change.
        virtual void NotifyStarting() = 0;
        virtual void NotifyUpdated(bool flag) = 0;
        virtual void Repaint(bool erase) = 0;
        // The list shows the model's rows anew, keeping its selection.
        virtual void Rebind() = 0;

    protected:
        ~IHost() = default;
    };

    // window receives 1029 and 1030; progress may be null.
    CColumnFilterRunner(IHost& host, HWND window, IOperationProgress* progress);
    // Stops and joins a running job.
    ~CColumnFilterRunner();
    CColumnFilterRunner(const CColumnFilterRunner&) = delete;
    CColumnFilterRunner& operator=(const CColumnFilterRunner&) = delete;

    void SetModel(CDataDisplay4Base* model) { m_pModel = model; }
    void SetWindow(HWND window) { m_owner.SetWindow(window); }

    // The header's texts changed.
    void OnFilterChange(const ColumnFilterMap& filters);
    // The owner's timer.
    void OnTimer();
    // Message 1029.
    void OnFilterDone();
    // Stops the running job (without asking it to stop when noSignal) and
    // waits for it; the window is no longer working.
    void StopFilterThread(bool noSignal);

    // A job thread is recorded (rows must not be opened meanwhile).
    bool IsJobRecorded() const { return m_pThread != nullptr; }
    bool IsRestartPending() const { return m_bRestartPending; }
    const FilterJob& GetJob() const { return m_job; }

private:
    // Starts the job on the record's settings; false when no thread could
    // be made (the filter is then dropped: all rows show).
    bool StartFilterThread();
    bool IsThreadActive() const { return m_pThread && !m_bDone.load(std::memory_order_acquire); }
    void ForgetThread();
    // With a filter active starts the job, else shows all rows.
    void Apply(const ColumnFilterMap& filters, bool refine, int32_t column);

    IHost& m_host;
    CDataDisplay4Base* m_pModel = nullptr;
    IOperationProgress* m_pProgress;
    CFilterJobWindow m_owner;
    FilterJob m_job;
    StopFlag m_stop;
    std::atomic<bool> m_bDone{false};
    std::unique_ptr<std::thread> m_pThread;
    bool m_bRestartPending = false;
    ColumnFilterMap m_mapPending;
    bool m_bPendingRefine = false;
    int32_t m_nPendingColumn = -1;
};
