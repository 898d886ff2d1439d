/*
 * Loads the pictures of list rows on a background thread. The worker sleeps until work is
 * signalled, swaps the shared work map for an empty one, loads its rows without holding the mutex,
 * and stores and announces them one at a time. The mutex guards the work map, the box size and the
 * image map; events carry wake-up, cut and kill. Stopping hands back control once the thread has
 * been joined.
 */
#include "filemanager/shell/ui/ShellItemWorker.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace
{
// The count is cut to 32 bits and wraps about every 49.7 days, so an age taken from two stamps
// holds only as an unsigned difference.
uint32_t SteadyMilliseconds()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The pictures of one row, outside the list mutex.
void LoadRow(const ItemWork& work, int32_t cx, int32_t cy, CPingServer& ping,
             ShellItemEntry& entry)
{
    // An early return leaves the entry empty, but the caller still stores it, so the row is not
    // tried again while that entry exists.
    if (IsUrlPath(work.strPath))
        return;
    if (IsSmbPath(work.strPath))
    {
        const WString host = GetHostFromPath(work.strPath);
        if (host.empty() || !ping.IsHostReachable(host))
            return;
    }
    ShellImageExtractor extractor;
    QSize size(cx, cy);
    const bool folder = (work.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Such a folder has no directory of its own on disk; "." is a type name, so the extractor
    // gives the folder type's icon without opening a file.
    if (folder && IsPathInsideFile(work.strPath))
        extractor.ExtractImages(u".", size);
    else
        extractor.ExtractImages(work.strPath, size);
    entry.bitmap = std::move(extractor.m_bitmap);
    extractor.m_bitmap = QImage();
    // This stays NoPicture when the bitmap came from a cache, so test the bitmap itself for a
    // picture.
    entry.status = extractor.m_decodeStatus;
    entry.error = extractor.m_nDecodeError;
    entry.largeIcon = extractor.m_largeIcon;
    entry.smallIcon = extractor.m_smallIcon;
}
} // namespace

void ShellItemWorkerMain(ShellWorkerInfo* pInfo, ShellWorkerSetup setup)
{
    ItemWorkerEvents& events = *pInfo->pEvents;
    CPingServer& ping = setup.pPing ? *setup.pPing : CPingServer::GetInstance();
    const auto now = setup.now ? setup.now : std::function<uint32_t()>(SteadyMilliseconds);
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    for (;;)
    {
        events.m_hEventHaveWork.Wait();
        if (events.m_hEventWantKill.IsSet())
            break;
        std::vector<ItemWork> batch;
        int32_t cx = 0, cy = 0;
        {
            std::lock_guard<std::mutex> lock(*pInfo->pMutex);
            // A cut signalled before this point belonged to the list taken now.
            events.m_hEventTerminateWork.ResetEvent();
            batch.swap(pInfo->workMap);
            cx = pInfo->cx;
            cy = pInfo->cy;
        }
        uint32_t lowest = kNone, highest = 0;
        const auto report = [&] {
            if (lowest == kNone)
                return;
            if (IsWindow(setup.hWnd))
                PostMessage(setup.hWnd, WM_ITEM_RANGE_LOADED, WPARAM(lowest), LPARAM(highest));
            lowest = kNone;
            highest = 0;
        };
        for (const ItemWork& work : batch)
        {
            if (events.m_hEventTerminateWork.WaitFor(std::chrono::nanoseconds(0)))
                break;
            {
                std::lock_guard<std::mutex> lock(*pInfo->pMutex);
                if (pInfo->pItemImages->count(work.nItem))
                    continue;
            }
            ShellItemEntry entry;
            LoadRow(work, cx, cy, ping, entry);
            entry.m_tLastUse = now();
            {
                std::lock_guard<std::mutex> lock(*pInfo->pMutex);
                pInfo->pItemImages->emplace(work.nItem, std::move(entry));
            }
            lowest = std::min(lowest, work.nItem);
            highest = std::max(highest, work.nItem);
            // Reported after the store, so the window finds the entry when the message arrives;
            // row 7 posts the range 7 to 7.
            report();
        }
        report();
    }
    events.m_hEventIsDead.Set();
}

void StopShellItemWorker(ItemWorkerEvents& events, std::thread& thread)
{
    if (!thread.joinable())
        return;
    events.m_hEventTerminateWork.Set();
    events.m_hEventWantKill.Set();
    // Set last: a worker woken before the kill is set could miss it and wait again.
    events.m_hEventHaveWork.Set();
    WaitServingGuiCalls([&events] { return events.m_hEventIsDead.IsSet(); });
    thread.join();
    events.m_hEventIsDead.ResetEvent();
    events.m_hEventWantKill.ResetEvent();
}
