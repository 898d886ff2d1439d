// The progress monitor of the main window: workers report through it, and
// it keeps the last of each value and hands every report on to the main
// window as one of the messages 0x7400 to 0x7403. The main window reads the
// values from the message (or the latest ones from the monitor, which may
// be newer).
//
// The monitor owns no window: the user interface installs a poster that
// posts the messages to its thread, given once to GetInstance. Without a
// poster, reports are stored and go nowhere.
#pragma once

#include "base/OperationProgress.h"

#include <atomic>
#include <cstdint>

// The messages, with the values they carry.
constexpr uint32_t WM_PROGRESS_PERCENT = 0x7400; // first: the percentage
constexpr uint32_t WM_PROGRESS_STEP = 0x7401;    // no values
constexpr uint32_t WM_PROGRESS_DONE = 0x7402;    // first: the amount done
constexpr uint32_t WM_PROGRESS_RANGE = 0x7403;   // first: start, second: end

// Delivers the monitor's messages to the main window. Called on the
// reporting thread; must not wait for the window's thread, and posts nothing
// once the window is gone.
class IMainWndProgressPoster
{
public:
    virtual void PostProgress(uint32_t message, uint64_t first, uint64_t second) = 0;

protected:
    ~IMainWndProgressPoster() = default;
};

class MainWndProgMonitor : public IOperationProgress
{
public:
    // The process-wide monitor, built on the first call with that call's
    // poster; the posters of later calls are ignored.
    static MainWndProgMonitor& GetInstance(IMainWndProgressPoster* poster);

    explicit MainWndProgMonitor(IMainWndProgressPoster* poster) : m_pPoster(poster) {}

    void SetText(const WString&) override {}
    void SetText(const std::string&) override {}
    void SetPercent(BYTE percent) override;
    bool Step() override;
    // These store and post only: the monitor's own counters stay as they
    // are, and nothing goes on to a parent.
    bool SetDone(uint64_t done) override;
    bool SetRange(uint64_t start, uint64_t end) override;

    BYTE GetLastPercent() const { return m_nPercent.load(std::memory_order_relaxed); }
    uint64_t GetLastDone() const { return m_nDone.load(std::memory_order_relaxed); }
    uint64_t GetLastRangeStart() const { return m_nRangeStart.load(std::memory_order_relaxed); }
    uint64_t GetLastRangeEnd() const { return m_nRangeEnd.load(std::memory_order_relaxed); }
    IMainWndProgressPoster* GetPoster() const { return m_pPoster; }

private:
    void Post(uint32_t message, uint64_t first, uint64_t second) const;

    IMainWndProgressPoster* const m_pPoster;
    std::atomic<uint64_t> m_nDone{0};
    std::atomic<uint64_t> m_nRangeStart{0};
    std::atomic<uint64_t> m_nRangeEnd{0};
    std::atomic<BYTE> m_nPercent{0};
};
