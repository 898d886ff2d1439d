// The folder tree's listings, each on a worker thread of its own, so that a
// folder on a stalled mount or server never holds the window.
//
// Start hands a level to a new worker, which opens it through the lister and
// reads it under the fill's bounds; the result is handed to the delivery
// function on that worker unless the listing was cancelled first. Cancel and
// the destructor never wait: a listing blocked in the file system is left to
// end by itself, and its result is dropped. The delivery function is called
// under the listing's lock, so after Cancel returns it is not running and
// never will. Cancel also forgets a listing whose result was delivered.
#pragma once

#include "filemanager/tree/FolderTreeFill.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class FolderTreeListings
{
public:
    using Delivery = std::function<void(uint64_t id, TreeFillResult result)>;

    FolderTreeListings(std::shared_ptr<ITreeLister> lister, TreeClock clock);
    ~FolderTreeListings();
    FolderTreeListings(const FolderTreeListings&) = delete;
    FolderTreeListings& operator=(const FolderTreeListings&) = delete;

    // The listing's id (never 0).
    uint64_t Start(const TreeLevel& level, bool showFiles, Delivery delivery);
    void Cancel(uint64_t id);
    void CancelAll();

private:
    struct Job;

    std::shared_ptr<ITreeLister> m_lister;
    TreeClock m_clock;
    mutable std::mutex m_mutex;
    std::map<uint64_t, std::shared_ptr<Job>> m_jobs;
    uint64_t m_nextId = 1;
};
