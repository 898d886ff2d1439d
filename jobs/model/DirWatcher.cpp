#include "jobs/model/DirWatcher.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <poll.h>
#include <system_error>

CVRDirWatcher::CVRDirWatcher() = default;

CVRDirWatcher::~CVRDirWatcher()
{
    Quit();
}

bool CVRDirWatcher::Start()
{
    if (m_thread.joinable())
        return true;
    if (!m_hEventNewFolder.IsValid() || !m_hEventQuit.IsValid())
        return false;
    try
    {
        m_thread = std::thread(&CVRDirWatcher::InitInstance, this);
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

bool CVRDirWatcher::WatchFolder(IDirWatcherSink* view, const WString& folder)
{
    if (folder.empty() || !IsFolder(folder))
        return false;
    WString path = folder;
    ToLongPath(path);
    {
        std::lock_guard lock(m_lock);
        m_pView = view;
        m_strFolder = path;
        ++m_nRequested;
    }
    m_hEventNewFolder.Set();
    return true;
}

void CVRDirWatcher::Quit()
{
    if (!m_thread.joinable())
        return;
    m_hEventQuit.Set();
    m_thread.join();
}

bool CVRDirWatcher::IsWatching() const
{
    std::lock_guard lock(m_lock);
    return m_watching && m_nTaken == m_nRequested;
}

void CVRDirWatcher::OnFileNameChange()
{
    Notify(DIR_WATCHER_FILE_NAME);
}

void CVRDirWatcher::OnDirNameChange()
{
    Notify(DIR_WATCHER_DIR_NAME);
}

void CVRDirWatcher::OnAttributesChange()
{
    Notify(DIR_WATCHER_ATTRIBUTES);
}

void CVRDirWatcher::Notify(uint32_t kind)
{
    IDirWatcherSink* view;
    {
        std::lock_guard lock(m_lock);
        view = m_pView;
    }
    if (view)
        view->OnFolderChange(kind);
}

void CVRDirWatcher::InitInstance()
{
    while (WatchCycle())
    {
    }
}

bool CVRDirWatcher::WatchCycle()
{
    // The quit signal is never taken back: one given while a cycle ends
    // must still end the thread.
    m_hEventNewFolder.Reset();
    WString folder;
    uint64_t request = 0;
    {
        std::lock_guard lock(m_lock);
        folder = m_strFolder;
        request = m_nRequested;
    }
    FolderChangeWatch watch;
    const bool usable = !folder.empty() && IsFolder(folder) && watch.Open(NativePath(folder));
    {
        std::lock_guard lock(m_lock);
        m_watching = usable;
        m_nTaken = request;
    }
    pollfd fds[3] = {{m_hEventNewFolder.Fd(), POLLIN, 0},
                     {m_hEventQuit.Fd(), POLLIN, 0},
                     {usable ? watch.Fd() : -1, POLLIN, 0}};
    for (;;)
    {
        for (pollfd& p : fds)
            p.revents = 0;
        if (::poll(fds, 3, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return false; // nothing left to wait with
        }
        // The signals come first, in this order, as they always did.
        if (fds[0].revents)
        {
            // The folder this cycle already watches, given again, keeps its
            // watch: opening it anew would drop the changes that came
            // between the request and its signal.
            m_hEventNewFolder.Reset();
            std::lock_guard lock(m_lock);
            if (!usable || m_strFolder != folder)
                return true;
            m_nTaken = m_nRequested;
            continue;
        }
        if (fds[1].revents)
            return false;
        if (!fds[2].revents)
            continue;
        const uint32_t changes = watch.ReadChanges();
        if (changes & FOLDER_CHANGE_FILE_NAME)
            OnFileNameChange();
        if (changes & FOLDER_CHANGE_DIR_NAME)
            OnDirNameChange();
        if (changes & FOLDER_CHANGE_ATTRIBUTES)
            OnAttributesChange();
        // A folder that is gone leaves the watcher idle until the next one.
        if ((changes & FOLDER_CHANGE_GONE) || (fds[2].revents & (POLLERR | POLLHUP)) ||
            !IsFolder(folder))
            return true;
    }
}
