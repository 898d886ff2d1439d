// The column-filter job: narrows a list model's rows by its column filter
// texts on a thread of its own while the list keeps showing rows.
//
// The owner window fills a FilterJob (the model, whether only one narrowed
// column is to be re-examined, the stop and done flags, itself as the
// owner), starts a thread on FilterThreadProc and reacts to the two calls
// it gets back on the job's thread: progress (the rows found so far, which
// the model has published already) and done. The owner keeps the record
// alive and starts no second job on the model until the done flag is set.
//
//   FilterJob job;
//   job.pModel = model;  job.pStop = &stop;  job.pDone = &done;
//   job.pOwner = &windowOwner;               // e.g. CFilterJobWindow
//   std::thread thread(FilterThreadProc, &job);
//   ...
//   stop.RequestStop();                      // the model ends unfiltered
//   thread.join();
#pragma once

#include "platform/WindowMessages.h"

#include <atomic>
#include <cstdint>

class CDataDisplay4Base;
class IOperationProgress;
class StopFlag;

// The window that started a column-filter job. Both calls come on the
// job's thread: an implementation hands them over to its own thread and
// never blocks the job.
class IFilterJobOwner
{
public:
    // Rows found so far; the model's filtered count already says as much.
    virtual void OnFilterProgress(uint32_t rows) = 0;
    // The job has ended, also after a stop; the done flag is set.
    virtual void OnFilterDone() = 0;

protected:
    ~IFilterJobOwner() = default;
};

// An owner that is a window: progress is posted to it (message 1030, the
// count as wParam) and the end is sent without waiting (1029). A window
// that is gone by then receives nothing.
class CFilterJobWindow : public IFilterJobOwner
{
public:
    static constexpr UINT kDoneMessage = 1029;
    static constexpr UINT kProgressMessage = 1030;

    explicit CFilterJobWindow(HWND window = nullptr) : m_hWnd(window) {}
    void SetWindow(HWND window) { m_hWnd = window; }
    HWND GetWindow() const { return m_hWnd; }

    void OnFilterProgress(uint32_t rows) override;
    void OnFilterDone() override;

private:
    HWND m_hWnd;
};

// What the owner hands to the job's thread; it belongs to the owner and
// outlives the thread.
struct FilterJob
{
    CDataDisplay4Base* pModel = nullptr;
    // Re-examine only the rows shown now, by the changed column alone.
    bool bRefine = false;
    int32_t nChangedColumn = -1;
    IOperationProgress* pProgress = nullptr;
    // Handed to the model's column filter unchanged.
    uint32_t nSpare = 0;
    // The owner's own use; the job does not read it.
    void* pOwnerData = nullptr;
    // Set by the job as its last step but one (before the owner is told).
    std::atomic<bool>* pDone = nullptr;
    // Requested by the owner; the job resets it when it sees it.
    StopFlag* pStop = nullptr;
    IFilterJobOwner* pOwner = nullptr;
};

// The thread procedure: filters the model, sets the done flag, tells the
// owner. Returns 0.
unsigned FilterThreadProc(FilterJob* job);
