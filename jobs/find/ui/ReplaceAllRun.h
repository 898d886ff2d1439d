// One Replace All over files, as the find dialog runs it: the worker thread
// that replaces, what it has done so far for the progress window, and the
// undo store the summary offers. The dialog owns it from the end of the
// search until the summary closes.
#pragma once

#include "jobs/find/ReplaceInFiles.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QProgressDialog;
class QTimer;

struct ReplaceAllRun
{
    std::vector<std::string> paths;
    ReplaceInFilesOptions options;
    std::unique_ptr<ReplaceUndo> undo;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<size_t> done{0};
    std::atomic<uint64_t> matches{0};
    std::mutex currentLock;
    std::string current;
    ReplaceAllSummary summary; // written by the worker before finished
    std::thread worker;
    QProgressDialog* progress = nullptr;
    QTimer* tick = nullptr;
    // A modal progress window runs events while it takes a value: a tick
    // met again inside it does nothing.
    bool ticking = false;

    ~ReplaceAllRun()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }
};

// Asks a running replace to stop after its current file and waits for it.
inline void StopReplaceInFiles(const std::unique_ptr<ReplaceAllRun>& run)
{
    if (!run)
        return;
    run->stop = true;
    if (run->worker.joinable())
        run->worker.join();
}
