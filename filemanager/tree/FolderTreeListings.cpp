/*
 * Runs folder listings on detached threads and keeps, by id, what is needed to stop them. Each
 * worker shares a job with the cancel calls: the job's flag stops the work, its lock guards the
 * delivery function, and m_mutex guards the table of jobs. No method here takes one lock while
 * holding the other, so a delivery in progress does not hold up Start.
 */
#include "filemanager/tree/FolderTreeListings.h"

#include <atomic>
#include <thread>

struct FolderTreeListings::Job
{
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    Delivery delivery;
};

FolderTreeListings::FolderTreeListings(std::shared_ptr<ITreeLister> lister, TreeClock clock)
    : m_lister(std::move(lister)), m_clock(std::move(clock))
{
}

FolderTreeListings::~FolderTreeListings()
{
    CancelAll();
}

uint64_t FolderTreeListings::Start(const TreeLevel& level, bool showFiles, Delivery delivery)
{
    auto job = std::make_shared<Job>();
    job->delivery = std::move(delivery);
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_jobs.emplace(id, job);
    }
    // The worker holds what it reads from; the object may be gone when it ends.
    std::thread(
        [job, id, level, showFiles, lister = m_lister, clock = m_clock]
        {
            TreeFillResult result;
            int error = 0;
            std::unique_ptr<ITreeEnumerator> enumerator =
                job->cancelled ? nullptr : lister->Open(level, error);
            if (enumerator)
                result = FillFolderItems(*enumerator, showFiles, clock, &job->cancelled);
            else
                result.error = error;
            // Closed before the lock is taken, so that a close stalled in the file system cannot
            // hold up a Cancel waiting for the same mutex.
            enumerator.reset();
            std::lock_guard<std::mutex> lock(job->mutex);
            if (!job->cancelled && job->delivery)
                job->delivery(id, std::move(result));
            // Releases what the function captured even while m_jobs still holds the job.
            job->delivery = nullptr;
        })
        .detach();
    return id;
}

void FolderTreeListings::Cancel(uint64_t id)
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_jobs.find(id);
        if (it == m_jobs.end())
            return;
        job = it->second;
        m_jobs.erase(it);
    }
    // Set before waiting for the lock, so a worker that gets the mutex first drops its result.
    job->cancelled = true;
    std::lock_guard<std::mutex> lock(job->mutex);
    job->delivery = nullptr;
}

void FolderTreeListings::CancelAll()
{
    std::map<uint64_t, std::shared_ptr<Job>> jobs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        jobs.swap(m_jobs);
    }
    for (auto& [id, job] : jobs)
    {
        job->cancelled = true;
        std::lock_guard<std::mutex> lock(job->mutex);
        job->delivery = nullptr;
    }
}
