#include "filemanager/lists/ItemWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace
{
struct Picture
{
    uint32_t m_tLastUse = 0;
    int32_t cx = 0;
};

using Info = ItemWorkerInfo<Picture>;

// A worker as a derived list writes one: it sleeps on m_hEventHaveWork,
// takes the pending work under the mutex, loads each row outside the mutex
// and gives up its batch when m_hEventTerminateWork is signalled.
void WorkerMain(Info* info, std::atomic<int>* loaded)
{
    ItemWorkerEvents& events = *info->pEvents;
    for (;;)
    {
        events.m_hEventHaveWork.Wait();
        if (events.m_hEventWantKill.IsSet())
            break;
        std::vector<ItemWork> batch;
        int32_t cx = 0;
        {
            std::lock_guard<std::mutex> lock(*info->pMutex);
            events.m_hEventTerminateWork.ResetEvent();
            batch.swap(info->workMap);
            cx = info->cx;
        }
        for (const ItemWork& work : batch)
        {
            if (events.m_hEventTerminateWork.IsSet())
                break;
            Picture picture; // "extracted" outside the mutex
            picture.cx = cx;
            picture.m_tLastUse = work.nItem;
            std::lock_guard<std::mutex> lock(*info->pMutex);
            (*info->pItemImages)[work.nItem] = picture;
            loaded->fetch_add(1);
        }
    }
    events.m_hEventIsDead.Set();
}

std::vector<ItemWork> Rows(uint32_t first, uint32_t last)
{
    std::vector<ItemWork> work;
    for (uint32_t row = first; row <= last; ++row)
        work.push_back({row, 0, u"/pictures/p"});
    return work;
}

bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(ItemWorker, ConcurrentHandOverFillsAndTrimsTheCache)
{
    std::mutex mutex;
    ItemWorkerEvents events;
    std::map<uint32_t, Picture> cache;
    Info info;
    info.pMutex = &mutex;
    info.pEvents = &events;
    info.pItemImages = &cache;
    std::atomic<int> loaded{0};
    std::thread worker(WorkerMain, &info, &loaded);
    info.pThread = &worker;

    CItemImageTrimmer trimmer;
    const uint32_t cacheMax = CItemImageTrimmer::CacheMaxFromSetting(100);
    // Screens of 40 rows, scrolled one after another: each hand-over trims
    // once the cache is over its limit, and the worker keeps filling it.
    for (uint32_t screen = 0; screen < 30; ++screen)
    {
        std::vector<ItemWork> work = Rows(screen * 40, screen * 40 + 39);
        HandOverItemWork(info, work, trimmer, cacheMax, screen * 40, screen * 40 + 39, 96, 96,
                         10000 + screen);
        EXPECT_TRUE(work.empty());
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_LE(cache.size(), size_t{cacheMax} + 2 * 40);
        }
    }
    // The last screen is loaded in full.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (uint32_t row = 29 * 40; row < 30 * 40; ++row)
            {
                if (!cache.count(row))
                    return false;
            }
            return true;
        }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(cache.at(29 * 40).cx, 96);
        EXPECT_TRUE(info.workMap.empty());
    }
    events.m_hEventWantKill.Set();
    events.m_hEventHaveWork.Set();
    EXPECT_TRUE(events.m_hEventIsDead.WaitFor(std::chrono::seconds(20)));
    worker.join();
    EXPECT_GE(loaded.load(), 40);
}
} // namespace
