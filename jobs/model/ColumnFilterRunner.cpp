/*
 * Runs a list's column filter on a worker thread and keeps the window's working state in step with
 * it. A header change ends the current job, then either waits in the pending fields for OnTimer or
 * goes through Apply to StartFilterThread. The job shares m_job, m_stop and m_bDone with the
 * window's thread, so the old thread is joined before they are set up again. OnTimer and
 * OnFilterDone both collect a finished thread, whichever comes first.
 */
#include "jobs/model/ColumnFilterRunner.h"

#include "base/LogManager.h"
#include "base/Strings.h"

#include <system_error>

namespace
{
std::atomic<bool> g_threadsRefused{false};
}

std::unique_ptr<std::thread> StartJobThread(std::function<void()> body, const WString& what)
{
    try
    {
        if (g_threadsRefused.load())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::make_unique<std::thread>(std::move(body));
    }
    catch (const std::system_error& error)
    {
        LogLine(what + u" thread not started: " + AsciiToWide(error.what()), LOG_ERROR);
        return nullptr;
    }
}

void SetJobThreadsRefused(bool refused)
{
    g_threadsRefused = refused;
}

CColumnFilterRunner::CColumnFilterRunner(IHost& host, HWND window, IOperationProgress* progress)
    : m_host(host), m_pProgress(progress), m_owner(window)
{
}

CColumnFilterRunner::~CColumnFilterRunner()
{
    if (m_pThread)
    {
        m_stop.RequestStop();
        m_pThread->join();
    }
}

void CColumnFilterRunner::OnFilterChange(const ColumnFilterMap& filters)
{
    if (!m_pModel)
        return;
    bool refine = false;
    int32_t column = -1;
    if (!m_pModel->IsFilterChanged(filters, refine, column))
    {
        m_host.Repaint(false);
        return;
    }
    // The job reads the model's filter map, so it must have ended before Apply replaces that map.
    StopFilterThread(false);
    if (refine)
    {
        // Narrowing: the timer starts it, once for a burst of keys.
        m_mapPending = filters;
        // Judged against the filter last applied, not the pending one: "a", "ab", "abc" typed
        // within one tick overwrite each other and run once, as "abc".
        m_bPendingRefine = refine;
        m_nPendingColumn = column;
        m_bRestartPending = true;
    }
    else
    {
        m_bRestartPending = false;
        m_host.Repaint(false);
        Apply(filters, false, column);
    }
    m_host.Repaint(true);
}

void CColumnFilterRunner::Apply(const ColumnFilterMap& filters, bool refine, int32_t column)
{
    if (m_pModel->SetFilter(filters))
    {
        m_job.pModel = m_pModel;
        m_job.bRefine = refine;
        m_job.nChangedColumn = column;
        StartFilterThread();
    }
    else
    {
        m_bRestartPending = false;
        OnFilterDone();
    }
}

bool CColumnFilterRunner::StartFilterThread()
{
    if (m_pThread)
        return true;
    m_bDone = false;
    m_stop.Reset();
    m_job.pProgress = m_pProgress;
    m_job.nSpare = 0;
    m_job.pDone = &m_bDone;
    m_job.pStop = &m_stop;
    m_job.pOwner = &m_owner;
    m_bRestartPending = false;
    m_host.SetWorking(true);
    m_host.NotifyStarting();
    // The thread works on the member itself, not a copy, so the record must stay untouched until
    // the join.
    FilterJob* job = &m_job;
    m_pThread = StartJobThread([job] { FilterThreadProc(job); }, u"Column filter");
    if (m_pThread)
        return true;
    // Nothing filters: the rows show unfiltered rather than as if filtered
    // by the new texts.
    m_host.SetWorking(false);
    m_pModel->SetFilter(ColumnFilterMap());
    m_host.Rebind();
    return false;
}

void CColumnFilterRunner::ForgetThread()
{
    if (!m_pThread)
        return;
    m_pThread->join();
    m_pThread.reset();
}

void CColumnFilterRunner::StopFilterThread(bool noSignal)
{
    if (!m_pThread)
        return;
    if (IsThreadActive())
    {
        if (!noSignal)
            m_stop.RequestStop();
        // A plain join could deadlock here, since the job may itself be waiting for this thread to
        // handle a call.
        WaitServingGuiCalls([this] { return m_bDone.load(std::memory_order_acquire); });
    }
    ForgetThread();
    m_host.SetWorking(false);
}

void CColumnFilterRunner::OnTimer()
{
    if (m_bRestartPending)
    {
        if (IsThreadActive())
            return;
        ForgetThread();
        m_host.Repaint(true);
        if (m_pModel)
            Apply(m_mapPending, m_bPendingRefine, m_nPendingColumn);
        else
            m_bRestartPending = false;
        return;
    }
    if (m_pThread && !IsThreadActive())
        ForgetThread();
    if (!m_pThread && m_host.IsWorking())
    {
        m_host.SetWorking(false);
        m_host.NotifyUpdated(false);
    }
}

void CColumnFilterRunner::OnFilterDone()
{
    if (m_pThread && !IsThreadActive())
        ForgetThread();
    // A late end message from an earlier run can arrive while a new job is active; the working
    // state then stays on and only the list is rebound.
    if (!m_pThread)
    {
        m_host.SetWorking(false);
        m_host.NotifyUpdated(true);
    }
    m_host.Rebind();
}
