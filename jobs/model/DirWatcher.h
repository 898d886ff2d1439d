// Watches the one folder a file panel shows and tells the panel when that
// folder's entries change, so it refreshes without polling. Its own thread
// waits on the folder's changes, a new-folder signal and a quit signal.
//
//   CVRDirWatcher watcher;
//   watcher.Start();
//   watcher.WatchFolder(&panelSink, u"/home/user/docs");
//   ...                      // the sink hears 1, 2 or 3 on the watcher's thread
//   watcher.Quit();          // also done by the destructor
#pragma once

#include "platform/FolderChanges.h"
#include "platform/WinTypes.h"

#include <mutex>
#include <thread>

// What the watcher says to the panel: 1 a file name changed (created,
// deleted, renamed), 2 a folder name changed, 3 an attribute, size or time
// changed. Called on the watcher's thread; the panel turns it into its
// window's message 10044 with the kind as wParam.
class IDirWatcherSink
{
public:
    virtual ~IDirWatcherSink() = default;
    virtual void OnFolderChange(uint32_t kind) = 0;
};

enum DirWatcherChange : uint32_t
{
    DIR_WATCHER_FILE_NAME = 1,
    DIR_WATCHER_DIR_NAME = 2,
    DIR_WATCHER_ATTRIBUTES = 3,
};

class CVRDirWatcher
{
public:
    CVRDirWatcher();
    virtual ~CVRDirWatcher();
    CVRDirWatcher(const CVRDirWatcher&) = delete;
    CVRDirWatcher& operator=(const CVRDirWatcher&) = delete;

    // Starts the thread; false when it could not start.
    bool Start();
    // False (and the old folder kept) when the path is empty or not an
    // existing folder; otherwise the thread moves on to this folder.
    bool WatchFolder(IDirWatcherSink* view, const WString& folder);
    // Ends the thread, from watching or idle, and waits for it.
    void Quit();

    // Whether the thread is now waiting on the changes of the folder last
    // given (not idle, no newer folder waiting to be taken).
    bool IsWatching() const;

protected:
    virtual void OnFileNameChange();
    virtual void OnDirNameChange();
    virtual void OnAttributesChange();

private:
    void InitInstance();
    bool WatchCycle();
    void Notify(uint32_t kind);

    // The view and the folder are handed over under this lock: the thread
    // takes them at the start of each cycle.
    mutable std::mutex m_lock;
    IDirWatcherSink* m_pView = nullptr;
    WString m_strFolder;
    const bool m_bWatchSubtree = false; // only the folder itself, always
    bool m_watching = false;
    // Folders given and the last one a cycle took: the thread is watching
    // the folder last given only when the two agree.
    uint64_t m_nRequested = 0;
    uint64_t m_nTaken = 0;

    PollableEvent m_hEventNewFolder;
    PollableEvent m_hEventQuit;
    std::thread m_thread;
};
