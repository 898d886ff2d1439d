// The progress every job shows while it runs: ProgressMonitor, the entry
// point that hands each report on to a delegate, and IndexProgressMonitor,
// the delegate, which moves every registered progress bar, shows the step's
// text in one text target and tells the main window the taskbar progress.
//
// The monitor owns no window. The user interface registers its bars as
// listeners, sets a text target and installs the main window's sink; each of
// them is called on the reporting thread, under the monitor's lock, and must
// not wait for another thread (an adapter posts to its window's thread). A
// listener or target that has been removed is never called again once the
// removal returns. Reports never wait long for the lock either: a text that
// finds it taken is dropped at once, a progress call after 10 ms.
#pragma once

#include "base/OperationProgress.h"
#include "base/TimedMutex.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The notifications the main window gets, with what they carry.
constexpr uint32_t NM_PROGRESS_STATE = 1168; // first: kProgressStateNormal or kProgressStateNone
constexpr uint32_t NM_PROGRESS_VALUE = 1169; // first: done, second: total
constexpr uint64_t kProgressStateNone = 0;   // no listener left
constexpr uint64_t kProgressStateNormal = 2; // a new range starts

// A progress bar: a position inside a range of 32-bit values.
class IProgressBarListener
{
public:
    // False once the bar's window is gone: it is skipped.
    virtual bool IsLive() const { return true; }
    virtual void SetBarRange(int32_t low, int32_t high) = 0;
    virtual void SetBarPos(int32_t pos) = 0;
    // One step further, by the bar's own step size.
    virtual void StepBar() = 0;

protected:
    ~IProgressBarListener() = default;
};

// The window that shows the current step (the status bar).
class IProgressTextTarget
{
public:
    virtual void SetProgressText(const WString& text) = 0;

protected:
    ~IProgressTextTarget() = default;
};

// The main window, which shows the progress on the taskbar button.
class IMainWindowProgressSink
{
public:
    virtual void NotifyProgress(uint32_t code, uint64_t first, uint64_t second) = 0;

protected:
    ~IMainWindowProgressSink() = default;
};

class ProgressMonitor : public IOperationProgress
{
public:
    explicit ProgressMonitor(IOperationProgress* delegate) : m_pDelegate(delegate) {}
    ~ProgressMonitor() override { m_pDelegate = nullptr; }

    void SetText(const WString& text) override;
    void SetText(const std::string& text) override;
    void SetPercent(BYTE percent) override;
    bool Step() override;
    bool SetDone(uint64_t done) override;
    bool SetRange(uint64_t start, uint64_t end) override;

    IOperationProgress* GetDelegate() const { return m_pDelegate; }

private:
    IOperationProgress* m_pDelegate;
};

// The one ProgressMonitor; the delegate of the very first call becomes its
// delegate, later arguments are ignored (pass null to only get the object).
ProgressMonitor& GetProgressMonitor(IOperationProgress* delegate);

class IndexProgressMonitor : public IOperationProgress
{
public:
    // The one monitor, built on first use, which also makes it the
    // ProgressMonitor's delegate.
    static IndexProgressMonitor& GetInstance();

    IndexProgressMonitor() = default;

    // Adds the bar unless it is null or present (waits for the lock).
    void AddListener(IProgressBarListener* bar);
    // Removes every occurrence of the bar; when none is left the main window
    // is told that no progress is shown, even when the bar was never added.
    void RemoveListener(IProgressBarListener* bar);
    size_t GetListenerCount() const;
    void SetTextTarget(IProgressTextTarget* target);
    // The main window, or null while there is none.
    void SetMainWindowSink(IMainWindowProgressSink* sink);

    void SetText(const WString& text) override;
    void SetText(const std::string& text) override;
    // The bars show 0 to 100 at percent modulo 101.
    void SetPercent(BYTE percent) override;
    bool Step() override;
    bool SetDone(uint64_t done) override;
    bool SetRange(uint64_t start, uint64_t end) override;

    // The lock of the listeners, the text target and the sink; the main
    // window holds it while it sets up its bars.
    TimedMutex& GetLock() { return m_lock; }

private:
    // Under the lock: every live bar.
    template <class Call> void ForEachBar(Call call);
    void Notify(uint32_t code, uint64_t first, uint64_t second);

    mutable TimedMutex m_lock;
    IProgressTextTarget* m_pTextTarget = nullptr;
    IMainWindowProgressSink* m_pMainWindow = nullptr;
    std::vector<IProgressBarListener*> m_vecListeners;
};

// A 64-bit progress value as a bar shows it: shifted right until the end of
// the range fits in 31 bits, so values past 2^31 - 1 keep their proportions.
int32_t ScaleForBar(uint64_t value, uint64_t end);
