// The background worker of a file list: it loads the pictures of the rows
// the list hands over (the visible ones, filemanager/lists/ItemWorker.h) and
// tells the list window which rows to redraw.
//
// Addresses (ftp:, http:) are not touched; an smb:// item is opened only when
// its host answers the ping service, so a dead host does not hold the worker;
// a folder inside an archive or another file gets the folder picture. Each
// loaded row gets a cache entry (also an empty one, so it is not asked
// again), and WM_ITEM_RANGE_LOADED (smallest row, largest row) is posted to
// the list window while it exists.
#pragma once

#include "filemanager/lists/ItemWorker.h"
#include "filemanager/shell/PingServer.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"

#include <functional>

constexpr UINT WM_ITEM_RANGE_LOADED = WM_USER + 1;

// A row's pictures in the list's cache.
struct ShellItemEntry
{
    QImage bitmap;
    // What became of the file's picture, and the errno of Unreadable.
    PictureDecodeStatus status = PictureDecodeStatus::NoPicture;
    int error = 0;
    ItemIcon largeIcon;
    ItemIcon smallIcon;
    uint32_t m_tLastUse = 0;
};

using ShellWorkerInfo = ItemWorkerInfo<ShellItemEntry>;

struct ShellWorkerSetup
{
    // The list window, the target of WM_ITEM_RANGE_LOADED.
    HWND hWnd = nullptr;
    // The host check; null takes CPingServer::GetInstance().
    CPingServer* pPing = nullptr;
    // The time stamp of new entries; null takes the steady clock in ms.
    std::function<uint32_t()> now;
};

// The thread's body: runs until m_hEventWantKill, then sets m_hEventIsDead.
void ShellItemWorkerMain(ShellWorkerInfo* pInfo, ShellWorkerSetup setup);

// Asks the worker to end and waits for it, serving the calls other threads
// wait for on the GUI thread meanwhile; joins the thread.
void StopShellItemWorker(ItemWorkerEvents& events, std::thread& thread);
