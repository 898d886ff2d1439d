// A tree level that blocks until released, as a listing of a stalled mount
// or server does; it then fails with EIO.
#pragma once

#include "filemanager/tree/FolderTreeFill.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

struct BlockingLister : ITreeLister
{
    std::unique_ptr<ITreeEnumerator> Open(const TreeLevel&, int& error) override
    {
        ++opened;
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return released; });
        error = EIO;
        return nullptr;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    }

    std::atomic<int> opened{0};

private:
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
};
