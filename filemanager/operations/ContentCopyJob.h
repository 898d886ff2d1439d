// The content-copy job (job type 11): splices bytes. The result is the To
// file's bytes before the replace offset, then the copied range of the From
// file, then the To file's bytes after the replaced range; it goes to a new
// result file (written under a hidden temporary name beside it, which takes
// the result's name once whole), or (no result named) to a hidden
// temporary beside the To file, which then takes the To file's place. A
// temporary file that a job which died left behind is removed by the next
// job on that file.
//
// Ranges move inside the kernel where the file systems allow it (reflinks
// where possible), else through one 1 MiB buffer. Nothing that fails is
// left half done: a failed open, read or write, a file that changes size
// under the job, or a stop removes the result and leaves the To file as it
// was, with a message. The result is always a new file (O_EXCL), and a To
// file that is a symlink has what it points to replaced; the link stays.
#pragma once

#include "base/Types.h"

#include <cstdint>

class CThreadsManager;
class IContentCopy;
class ThreadInfo;

struct ContentCopyRequest
{
    WString from;
    WString to;
    // Empty: the result replaces the To file.
    WString result;
    uint64_t copyOffset = 0;
    uint64_t copyCount = 0;
    uint64_t replaceOffset = 0;
    uint64_t replaceCount = 0;
};

// The start information's eight words: the low and the high half of copy
// offset, copy count, replace offset and replace count, in this order.
void PackContentCopyOptions(const ContentCopyRequest& request, uint32_t (&options)[8]);
ContentCopyRequest UnpackContentCopy(const IContentCopy& info);

// Runs the splice on the calling thread. Answers true when the result (or
// the replaced To file) was written whole; otherwise `error` says why, and
// nothing is left of the result. stop: polled between blocks (may be null).
// progress gets each phase's range and the bytes done.
class IOperationProgress;
class IStopEnum;
bool RunContentCopy(const ContentCopyRequest& request, WString& error, IStopEnum* stop = nullptr,
                    IOperationProgress* progress = nullptr);

// Tests and the benchmark: false makes every range go through the buffer,
// as on file systems that refuse in-kernel copies.
void SetContentCopyInKernel(bool allowed);

void ContentCopyMain(ThreadInfo* info);

uint64_t StartContentCopy(CThreadsManager& jobs, const ContentCopyRequest& request);

// The dialog's OK: a From or To name that does not exist is taken inside the
// From or To folder; a result without '/' goes into the To folder; without
// the result box the result is empty (replace mode).
void ApplyContentCopyDialogRules(const WString& fromFolder, const WString& toFolder,
                                 bool resultChecked, ContentCopyRequest& request);

// The panel's checks before the job starts, in order: From a folder, To a
// folder, result an existing folder, result existing. Answers the warning
// text (the message, a line feed and the path), empty when all pass.
WString CheckContentCopyPaths(const ContentCopyRequest& request);
