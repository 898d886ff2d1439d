// The paths export job: writes the full paths of the rows a results list
// shows, in shown order with its filter and sort, to a UTF-16 text file, on
// a thread of its own.
//
// The panel fills a SavePathsJob, starts a thread on SavePathsThreadProc,
// and learns the end from the done flag and message 1031 (wParam 1 when
// the whole list was written, else 0). It keeps the record alive and the
// model's rows unchanged (no sort, filter or removal) until the thread has
// ended.
//
// The file: FF FE, "Item(s): " and the number of shown rows (the parent
// row counted), then one line per shown row after the parent row; lines end
// in CR LF. A path holding CR or LF would break the one-path-a-line form:
// it is left out (and logged), and the job reports failure.
#pragma once

#include "base/Types.h"
#include "platform/WindowMessages.h"

#include <atomic>

class CDataDisplay4Base;
class IOperationProgress;
class StopFlag;

constexpr UINT WM_SAVE_PATHS_DONE = 1031;

struct SavePathsJob
{
    WString strPath;
    // Written only when it is a CDataDisplay4Shell.
    CDataDisplay4Base* pModel = nullptr;
    IOperationProgress* pProgress = nullptr;
    // The owner's own use; the job does not read it.
    void* pOwnerData = nullptr;
    // Set by the job before it sends 1031.
    std::atomic<bool>* pDone = nullptr;
    // Requested by the owner; the job resets it when it sees it.
    StopFlag* pStop = nullptr;
    // Receives 1031.
    HWND hOwner = nullptr;
};

// The thread procedure; returns 0.
unsigned SavePathsThreadProc(SavePathsJob* job);
