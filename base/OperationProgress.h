// Progress and stop: the two interfaces every long operation reports to.
//
// IOperationProgress is a 64-bit counter with a range; counters chain, so a
// parent's range is the sum of its children's spans and its amount done the
// sum of their contributions. IStopEnum is the stop flag that walks, filters
// and file operations poll between items.
//
// Children report from their own threads into one shared parent (the
// progress windows of several jobs feed one process-wide counter), so every
// change of the chained counters happens under one process-wide lock. The
// lock is never held while a virtual operation runs: an override may take
// locks of its own and call the base operations.
#pragma once

#include "platform/WinTypes.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

class IOperationProgress
{
public:
    IOperationProgress();
    virtual ~IOperationProgress();

    IOperationProgress(const IOperationProgress&) = delete;
    IOperationProgress& operator=(const IOperationProgress&) = delete;

    // The item being worked on, for display.
    virtual void SetText(const WString& text) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void Reserved(uintptr_t) {}
    virtual void SetPercent(BYTE percent) = 0;
    // One more item done.
    virtual bool Step() = 0;
    // Sets the amount done; false when it passes the end of the range.
    virtual bool SetDone(uint64_t done);
    // Resets the counter to start..end; false when twice the start exceeds
    // the end (the range is kept anyway) or the old state was past its end.
    virtual bool SetRange(uint64_t start, uint64_t end);

    bool AddChild(IOperationProgress* child);
    bool RemoveChild(IOperationProgress* child);

    uint64_t GetStart() const;
    uint64_t GetEnd() const;
    uint64_t GetCurrent() const;
    clock_t GetStartTime() const { return m_startTime; }

protected:
    // The lock of every counter's chained fields (the four below).
    static std::mutex& ChainLock();

    clock_t m_startTime;
    uint64_t m_nStart = 0;
    uint64_t m_nEnd = 0;
    uint64_t m_nCurrent = 0;
    IOperationProgress* m_pParent = nullptr;
    std::vector<IOperationProgress*> m_vecChildren;
};

// A plain counter: Step adds one to the amount done, SetText keeps the last
// text. Used where no window shows the progress (headless jobs, tests).
class ProgressCounter : public IOperationProgress
{
public:
    void SetText(const WString& text) override { m_text = text; }
    void SetText(const std::string& text) override { m_textA = text; }
    void SetPercent(BYTE percent) override { m_percent = percent; }
    bool Step() override
    {
        ++m_steps;
        return SetDone(GetCurrent() + 1);
    }

    const WString& GetText() const { return m_text; }
    uint64_t GetSteps() const { return m_steps; }

private:
    WString m_text;
    std::string m_textA;
    BYTE m_percent = 0;
    uint64_t m_steps = 0;
};

class IStopEnum
{
public:
    virtual bool IsStopRequested() = 0;
    virtual void RequestStop() = 0;
    virtual ~IStopEnum() = default;
};

// A stop flag of its own: set once, seen by every thread.
class StopFlag : public IStopEnum
{
public:
    bool IsStopRequested() override { return m_stop.load(std::memory_order_acquire); }
    void RequestStop() override { m_stop.store(true, std::memory_order_release); }
    void Reset() { m_stop.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_stop{false};
};

// True when a stop interface is given and reports a stop request.
inline bool IsStopRequested(IStopEnum* stop)
{
    return stop && stop->IsStopRequested();
}
