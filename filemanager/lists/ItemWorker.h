// What a list hands to the background worker that loads the pictures of its
// visible rows (a derived list supplies the worker): the rows to load, the
// four auto-reset events of the protocol and the picture cache the worker
// fills, all behind the list mutex.
//
// Protocol: the list signals m_hEventTerminateWork before every new work
// list (the worker abandons the rest of its batch), swaps the new list in
// under the mutex (pending work is dropped, not merged) and then signals
// m_hEventHaveWork. m_hEventWantKill asks the worker to end; it answers
// with m_hEventIsDead. The worker takes the mutex only to take its work and
// to look up and insert cache entries, never while it extracts a picture;
// when it takes a new list it resets m_hEventTerminateWork, whose signal
// belonged to the list it replaces.
#pragma once

#include "base/Types.h"
#include "filemanager/lists/ItemImageCache.h"
#include "platform/Threads.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// One row the worker is to load.
struct ItemWork
{
    uint32_t nItem = 0;
    uint32_t dwAttributes = 0;
    WString strPath;
};

// The list's four worker events, all auto-reset.
struct ItemWorkerEvents
{
    ThreadEvent m_hEventWantKill{ThreadEvent::Reset::Auto};
    ThreadEvent m_hEventIsDead{ThreadEvent::Reset::Auto};
    ThreadEvent m_hEventHaveWork{ThreadEvent::Reset::Auto};
    ThreadEvent m_hEventTerminateWork{ThreadEvent::Reset::Auto};
};

// Handed by address to the worker thread. Entry is the cache entry of the
// windowed list (its pictures and a uint32_t m_tLastUse).
template <class Entry> struct ItemWorkerInfo
{
    std::mutex* pMutex = nullptr;
    ItemWorkerEvents* pEvents = nullptr;
    void* pList = nullptr;
    std::map<uint32_t, Entry>* pItemImages = nullptr;
    std::vector<ItemWork> workMap;
    int32_t cx = 0;
    int32_t cy = 0;
    std::thread* pThread = nullptr;
};

// The last step of a visible-range update: the worker's batch is cut short,
// the cache trimmed when it holds more than cacheMax entries (the visible
// rows [first, last] stay), the new work replaces the pending work and the
// worker is woken. work is left empty.
template <class Entry>
void HandOverItemWork(ItemWorkerInfo<Entry>& info, std::vector<ItemWork>& work,
                      CItemImageTrimmer& trimmer, uint32_t cacheMax, uint32_t first, uint32_t last,
                      int32_t cx, int32_t cy, uint32_t now)
{
    info.pEvents->m_hEventTerminateWork.Set();
    {
        std::lock_guard<std::mutex> lock(*info.pMutex);
        if (info.pItemImages->size() > cacheMax)
            trimmer.TrimItemImageCache(*info.pItemImages, first, last, now);
        info.workMap.swap(work);
        work.clear();
        info.cx = cx;
        info.cy = cy;
    }
    info.pEvents->m_hEventHaveWork.Set();
}
