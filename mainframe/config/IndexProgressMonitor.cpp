/*
 * Carries progress reports from a running job to the bars, the text target and the main window.
 * ProgressMonitor only forwards to its delegate; IndexProgressMonitor makes itself that delegate
 * on first use and does the work. Registration calls wait for the lock, while reports give up if
 * they cannot get it soon, so a busy user interface costs a report rather than stalling the job.
 * SetRange comes before SetDone, because positions are scaled by the stored end.
 */
#include "mainframe/config/IndexProgressMonitor.h"

#include "base/AnsiCodePage.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>

namespace
{
// How long a progress report waits for the lock before it is dropped.
constexpr std::chrono::milliseconds kReportWait(10);
} // namespace

int32_t ScaleForBar(uint64_t value, uint64_t end)
{
    // An end of 10,000,000,000 needs 34 bits, so the shift is 3: the end becomes 1,250,000,000 and
    // a value of half the end 625,000,000. The min below catches a value that lies far beyond the
    // end.
    const int shift = end > uint64_t(INT32_MAX) ? std::bit_width(end) - 31 : 0;
    return int32_t(std::min<uint64_t>(value >> shift, INT32_MAX));
}

// ------------------------------------------------------------ ProgressMonitor

void ProgressMonitor::SetText(const WString& text)
{
    if (m_pDelegate)
        m_pDelegate->SetText(text);
}

void ProgressMonitor::SetText(const std::string& text)
{
    if (m_pDelegate)
        m_pDelegate->SetText(text);
}

void ProgressMonitor::SetPercent(BYTE percent)
{
    if (m_pDelegate)
        m_pDelegate->SetPercent(percent);
}

bool ProgressMonitor::Step()
{
    return m_pDelegate && m_pDelegate->Step();
}

bool ProgressMonitor::SetDone(uint64_t done)
{
    return m_pDelegate && m_pDelegate->SetDone(done);
}

bool ProgressMonitor::SetRange(uint64_t start, uint64_t end)
{
    return m_pDelegate && m_pDelegate->SetRange(start, end);
}

ProgressMonitor& GetProgressMonitor(IOperationProgress* delegate)
{
    // A null first argument would leave the monitor without a delegate for good, so
    // IndexProgressMonitor::GetInstance has to come before such calls.
    static ProgressMonitor monitor(delegate);
    return monitor;
}

// ------------------------------------------------------- IndexProgressMonitor

IndexProgressMonitor& IndexProgressMonitor::GetInstance()
{
    // The lambda runs once, as the static's initialiser, so building the monitor and making it the
    // delegate happen together even when several threads call first.
    static IndexProgressMonitor& instance = []() -> IndexProgressMonitor&
    {
        static IndexProgressMonitor monitor;
        GetProgressMonitor(&monitor);
        return monitor;
    }();
    return instance;
}

void IndexProgressMonitor::AddListener(IProgressBarListener* bar)
{
    std::lock_guard lock(m_lock);
    // A bar listed twice would move two steps for each Step.
    if (bar && std::find(m_vecListeners.begin(), m_vecListeners.end(), bar) == m_vecListeners.end())
        m_vecListeners.push_back(bar);
}

void IndexProgressMonitor::RemoveListener(IProgressBarListener* bar)
{
    std::lock_guard lock(m_lock);
    if (bar)
        m_vecListeners.erase(std::remove(m_vecListeners.begin(), m_vecListeners.end(), bar),
                             m_vecListeners.end());
    // Sent with the lock still held, so a SetRange on another thread cannot slip its normal state
    // in between the removal and this message.
    if (m_vecListeners.empty())
        Notify(NM_PROGRESS_STATE, kProgressStateNone, 0);
}

size_t IndexProgressMonitor::GetListenerCount() const
{
    std::lock_guard lock(m_lock);
    return m_vecListeners.size();
}

void IndexProgressMonitor::SetTextTarget(IProgressTextTarget* target)
{
    std::lock_guard lock(m_lock);
    m_pTextTarget = target;
}

void IndexProgressMonitor::SetMainWindowSink(IMainWindowProgressSink* sink)
{
    std::lock_guard lock(m_lock);
    m_pMainWindow = sink;
}

// The caller must hold the lock. A bar that is not live stays in the list and is asked again at
// the next report.
template <class Call> void IndexProgressMonitor::ForEachBar(Call call)
{
    for (IProgressBarListener* bar : m_vecListeners)
        if (bar->IsLive())
            call(*bar);
}

void IndexProgressMonitor::Notify(uint32_t code, uint64_t first, uint64_t second)
{
    if (m_pMainWindow)
        m_pMainWindow->NotifyProgress(code, first, second);
}

void IndexProgressMonitor::SetText(const WString& text)
{
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (lock && m_pTextTarget)
        m_pTextTarget->SetProgressText(text);
}

void IndexProgressMonitor::SetText(const std::string& text)
{
    SetText(AnsiToWide(text));
}

void IndexProgressMonitor::SetPercent(BYTE percent)
{
    std::unique_lock lock(m_lock, kReportWait);
    if (!lock)
        return;
    ForEachBar(
        [percent](IProgressBarListener& bar)
        {
            bar.SetBarRange(0, 100);
            // 100 stays 100, but 101 wraps to 0 and 255 to 53.
            bar.SetBarPos(percent % 101);
        });
}

bool IndexProgressMonitor::Step()
{
    std::unique_lock lock(m_lock, kReportWait);
    if (!lock)
        return false;
    ForEachBar([](IProgressBarListener& bar) { bar.StepBar(); });
    return true;
}

bool IndexProgressMonitor::SetDone(uint64_t done)
{
    std::unique_lock lock(m_lock, kReportWait);
    if (!lock)
        return false;
    // Stored only once the lock is held, so a dropped report leaves the earlier value in place.
    IOperationProgress::SetDone(done);
    const uint64_t end = GetEnd();
    const int32_t pos = ScaleForBar(done, end);
    ForEachBar([pos](IProgressBarListener& bar) { bar.SetBarPos(pos); });
    Notify(NM_PROGRESS_VALUE, done, end);
    return true;
}

bool IndexProgressMonitor::SetRange(uint64_t start, uint64_t end)
{
    std::unique_lock lock(m_lock, kReportWait);
    if (!lock)
        return false;
    IOperationProgress::SetRange(start, end);
    // Both ends are shifted by the same amount as SetDone's positions, which keeps them
    // comparable.
    const int32_t low = ScaleForBar(start, end);
    const int32_t high = ScaleForBar(end, end);
    ForEachBar(
        [low, high](IProgressBarListener& bar)
        {
            bar.SetBarRange(low, high);
            bar.SetBarPos(low);
        });
    Notify(NM_PROGRESS_STATE, kProgressStateNormal, 0);
    Notify(NM_PROGRESS_VALUE, 0, end);
    return true;
}
