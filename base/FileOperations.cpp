/*
 * Creates folder paths, deletes items and trees, and sets attributes and times. Apart from
 * CreateFolderPath, each public operation that gets past its early checks builds one
 * TreeOperation, whose Attempt runs a system call, asks the user about a failure and turns the
 * answer into an Outcome. Its m_state carries an Abort or a stop request up through the recursion,
 * and m_down records the folders being walked. Entries are reached through their parent's
 * descriptor, while the WString path carried alongside serves prompts and progress. A stop has to
 * be acted on before the next step, because SetItem and an Ignore answer set m_state back to
 * go-on.
 */
#include "base/FileOperations.h"

#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/PathRef.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace
{
constexpr UINT kAbortRetryIgnore = MB_ABORTRETRYIGNORE | MB_ICONERROR;
// Used where a folder that still holds files is expected to refuse removal: the user is told, but
// there is no button to abort or retry.
constexpr UINT kOkOnly = MB_OK | MB_ICONERROR;

// The path without trailing separators, so that a link named with one is
// never looked through; the root stays "/".
WString Bare(const WString& path)
{
    WString bare = path;
    RemoveTrailingSeparators(bare);
    // Stripping can leave nothing of "/", which would then name no folder at all. A path that was
    // empty to begin with stays empty.
    if (bare.empty() && !path.empty())
        bare = u"/";
    return bare;
}

// "/dir/f.txt" gives "f.txt", and a name without a slash comes back whole. This lets an item named
// by full path and one named relative to a descriptor yield the same kind of name.
std::string LastName(const std::string& native)
{
    const size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Adds a separator only where none is there, so that an entry of the root reads "/etc" and not
// "//etc".
WString Child(const WString& folder, const std::string& name)
{
    WString path = folder;
    if (path.empty() || path.back() != u'/')
        path.push_back(u'/');
    return path + Utf8ToWide(name);
}

// A zero time is the callers' way of saying "leave this time as it is".
bool IsZero(const FILETIME& t)
{
    return t.dwLowDateTime == 0 && t.dwHighDateTime == 0;
}

// Ignored covers more than the user's answer: it is also the result of a failure with reporting
// off, of one that left no errno, and of a folder already on the way down. Only Aborted means that
// the whole operation has to end.
enum class Outcome
{
    Done,
    Ignored,
    Aborted,
};

// One run of an operation: the failure protocol, progress, stop requests and
// the folders on the way down.
class TreeOperation
{
public:
    // The progress and stop pointers are borrowed for the length of the operation. Progress may be
    // null and is tested before each use.
    TreeOperation(bool report, HWND parent, IOperationProgress* progress, IStopEnum* stop)
        : m_report(report), m_parent(parent), m_progress(progress), m_stop(stop)
    {
    }

    // One of the kOperation... states. Retrying lies below Stopped, so a call being repeated does
    // not count as a stop.
    int m_state = kOperationGoOn;

    bool Stopped() const { return m_state >= kOperationStopped; }

    // Runs the call until it succeeds or the answer says otherwise.
    template <typename Call>
    Outcome Attempt(const char16_t* name, const WString& path, UINT type, bool showItem, Call call)
    {
        // Leaves the loop on success, on a failure that is not reported, or on an answer other
        // than Retry. It does not look at the stop request itself; callers do that between items.
        for (;;)
        {
            if (showItem && m_progress)
                m_progress->SetText(path);
            // Cleared so that an errno left by an earlier call is not taken for this one's. A call
            // that fails without setting it is passed over without a prompt.
            errno = 0;
            if (call())
            {
                if (m_state == kOperationRetrying)
                    m_state = kOperationGoOn;
                return Outcome::Done;
            }
            // Saved at once, because the prompt and the logging may make calls that change errno.
            const int error = errno;
            if (!m_report || error == 0)
                return Outcome::Ignored;
            const int answer = AskApiErrorAction(name, error, path, m_parent, type);
            if (answer == IDABORT)
            {
                m_state = kOperationStopped;
                return Outcome::Aborted;
            }
            if (answer == IDRETRY)
            {
                m_state = kOperationRetrying;
                continue;
            }
            // Any answer other than Abort and Retry lands here, so OK and Cancel act like Ignore.
            m_state = kOperationGoOn;
            return Outcome::Ignored;
        }
    }

    // Asks the caller's stop object and makes its answer permanent in m_state, so the levels above
    // see the stop through Stopped() as they unwind.
    bool CheckStop()
    {
        if (IsStopRequested(m_stop))
            m_state = kOperationStopped;
        return Stopped();
    }

    // Opens and lists a folder, never through a link. Done: `fd` and
    // `entries` are filled and the folder is on the way down until Leave.
    Outcome Enter(const PathRef& folder, const WString& path, FileHandle& fd,
                  std::vector<FolderEntry>& entries, bool& loop)
    {
        loop = false;
        const Outcome o = Attempt(u"FindFirstFile", path, kAbortRetryIgnore, false,
                                  [&]
                                  {
                                      // Opening and listing form one call, so Retry repeats both
                                      // on a fresh descriptor and the user sees a single failure
                                      // name.
                                      fd.Reset(OpenFolder(folder, false));
                                      return fd.IsValid() && ReadFolderEntries(fd.Get(), entries,
                                                                               folder.NameText());
                                  });
        if (o != Outcome::Done)
            return o;
        FileStatus st;
        if (GetOpenFileStatus(fd.Get(), st))
        {
            // Device and inode together identify a folder whatever path led to it; an inode number
            // alone can repeat on another file system.
            const auto key = std::make_pair(st.device, st.inode);
            // Nothing has been pushed at this point, so the caller must not call Leave, just as
            // after a failed open.
            if (std::find(m_down.begin(), m_down.end(), key) != m_down.end())
            {
                loop = true; // a bind mount of a folder above: not again
                return Outcome::Ignored;
            }
            m_down.push_back(key);
        }
        else
            m_down.emplace_back(0, 0);
        return Outcome::Done;
    }
    // Must be called once for each Enter that returned Done, innermost folder first. A missed call
    // would make a later visit to the same folder look like a loop.
    void Leave() { m_down.pop_back(); }

    // False only after Abort. A failure that was ignored still gives true, and the removal that
    // follows is tried anyway. A caller that already holds the item's status passes it as known.
    bool ClearReadOnly(const PathRef& item, const WString& path, const FileStatus* known = nullptr)
    {
        return Attempt(u"SetFileAttributes", path, kAbortRetryIgnore, false,
                       [&]
                       {
                           return known
                                      ? ApplyWindowsAttributes(item, FILE_ATTRIBUTE_NORMAL, *known)
                                      : ApplyWindowsAttributes(item, FILE_ATTRIBUTE_NORMAL);
                       }) != Outcome::Aborted;
    }

    // Deletes (or, without files, only removes the subfolders of) the
    // entries of an open folder.
    void RemoveInside(int dirFd, const WString& folder, std::vector<FolderEntry>& entries,
                      bool files)
    {
        // Deletes depth first: a subfolder is emptied through RemoveTree before its own removal is
        // tried. Returns nothing, so the caller learns of an Abort or a stop from Stopped().
        for (const auto& e : entries)
        {
            if (Stopped() || CheckStop())
                return;
            const WString path = Child(folder, e.name);
            // The listing's entry type spares a status call for files.
            FileStatus st;
            const bool mayBeFolder = e.MayBeFolder();
            // An entry whose status cannot be read is skipped without a prompt, as there is
            // nothing left to delete.
            if (mayBeFolder && !GetEntryStatus(dirFd, e.name, st))
                continue; // gone since the listing
            const PathRef item(dirFd, e.name);
            if (mayBeFolder && st.IsFolder())
            {
                // Linux needs the folder writable before its entries go.
                if (!ClearReadOnly(item, path, &st))
                    return;
                const bool entered = RemoveTree(item, path, files);
                // RemoveTree returns true even when it was cut short inside, so the stop is tested
                // separately before the folder's removal is tried.
                if (Stopped())
                    return;
                if (!entered)
                    continue; // passed over: its removal would only fail again
                if (!files)
                    m_state = kOperationGoOn;
                // With files kept, a folder that still has some fails here and gets the OK box,
                // and the walk then goes on with its neighbours. With files deleted, a file passed
                // over inside leads to a second prompt here for its folder.
                if (Attempt(u"RemoveDirectory", path, files ? kAbortRetryIgnore : kOkOnly, true,
                            [&] { return RemoveFolder(item); }) == Outcome::Aborted)
                    return;
            }
            else if (files)
            {
                // A file's own mode does not stop its removal here, so it
                // is left as it is (another hard link keeps it).
                const Outcome o = Attempt(u"DeleteFile", path, kAbortRetryIgnore, true,
                                          [&] { return RemoveFile(item); });
                if (o == Outcome::Aborted)
                    return;
                // Only files count as steps; removed folders show their path but do not move the
                // progress.
                if (o == Outcome::Done && m_progress)
                    m_progress->Step();
            }
        }
    }

    // Enters a folder and empties it; false when it was not entered (a
    // failure passed over, or a folder already on the way down).
    bool RemoveTree(const PathRef& folder, const WString& path, bool files)
    {
        // The descriptor has to stay open until RemoveInside returns, since the entries are named
        // relative to it. It goes out of scope with this call, before the caller removes the
        // folder.
        FileHandle fd;
        std::vector<FolderEntry> entries;
        bool loop = false;
        if (Enter(folder, path, fd, entries, loop) != Outcome::Done)
            return false;
        RemoveInside(fd.Get(), path, entries, files);
        Leave();
        return true;
    }

    // One item's attributes and times.
    bool SetItem(const PathRef& item, const WString& path, DWORD current, DWORD attributes,
                 DWORD mask, const FILETIME& write, const FILETIME& access)
    {
        // Each item starts afresh, which would also wipe out a Stopped state. Callers must
        // therefore return on false before they go on to another item.
        m_state = kOperationGoOn;
        // Zero stands for "not known", and the attributes are read from the disk. This loop is
        // written out because a failed read must skip the whole item, where Attempt would only
        // pass over one call.
        if (current == 0)
        {
            for (;;)
            {
                FileStatus st;
                errno = 0;
                if (GetFileStatus(item, st))
                {
                    current = GetWindowsAttributes(st, LastName(item.NameText()));
                    break;
                }
                // Writing attributes made up from nothing would be worse
                // than leaving the item alone.
                const int error = errno;
                // True here means "go on with the next item", not that this one was changed.
                if (!m_report || error == 0)
                    return true;
                const int answer = AskApiErrorAction(u"GetFileAttributes", error, path, m_parent,
                                                     kAbortRetryIgnore);
                if (answer == IDABORT)
                {
                    m_state = kOperationStopped;
                    return false;
                }
                if (answer != IDRETRY)
                    return true;
            }
        }
        // Bits outside the mask survive from the current value. A read-only folder, 0x11, with
        // mask 0x6B27 and attributes 0x02 becomes 0x10 | 0x02 = 0x12. The new attributes are not
        // masked themselves.
        const DWORD wanted = (current & ~mask) | attributes;
        if (Attempt(u"SetFileAttributes", path, kAbortRetryIgnore, false,
                    [&] { return ApplyWindowsAttributes(item, wanted); }) == Outcome::Aborted)
            return false;
        // The open decides whether the times are tried at all; they are then set through the item
        // and not through this handle. An item that cannot be opened keeps its times but already
        // has its new attributes.
        FileHandle handle;
        const Outcome opened = Attempt(u"CreateFile", path, kAbortRetryIgnore, false,
                                       [&]
                                       {
                                           handle.Reset(OpenItem(item, false));
                                           return handle.IsValid();
                                       });
        if (opened == Outcome::Aborted)
            return false;
        if (opened == Outcome::Done && (!IsZero(write) || !IsZero(access)))
        {
            // The outcome is not looked at here, because an Abort shows in m_state and the return
            // below reports it.
            Attempt(u"SetFileTime", path, kAbortRetryIgnore, false,
                    [&]
                    { return SetItemTimes(item, FileTimeToU64(access), FileTimeToU64(write)); });
        }
        return !Stopped();
    }

    // Everything inside an open folder: each subfolder first walked (itself,
    // then its contents), then every entry set, subfolders once more.
    bool SetInside(int dirFd, const WString& path, const std::vector<FolderEntry>& entries,
                   DWORD attributes, const FILETIME& write, const FILETIME& access)
    {
        for (const auto& e : entries)
        {
            if (Stopped())
                return false;
            const WString child = Child(path, e.name);
            FileStatus st;
            // An entry that vanished since the listing, or whose status cannot be read, is left
            // out without a prompt.
            if (!GetEntryStatus(dirFd, e.name, st))
                continue;
            const PathRef ref(dirFd, e.name);
            // The entry was just looked at: its attributes need no second look.
            const DWORD current = GetWindowsAttributes(st, e.name);
            if (st.IsFolder())
            {
                if (!SetItem(ref, child, current, attributes, kSettableAttributeMask, write,
                             access))
                    return false;
                FileHandle fd;
                std::vector<FolderEntry> inner;
                bool loop = false;
                // A folder that was passed over or is already on the way down is not walked, but
                // it still gets its second setting below.
                const Outcome entered = Enter(ref, child, fd, inner, loop);
                if (entered == Outcome::Aborted)
                    return false;
                if (entered == Outcome::Done)
                {
                    // The result is kept until Leave has run, so that m_down stays balanced on the
                    // way out after an Abort too.
                    const bool ok = SetInside(fd.Get(), child, inner, attributes, write, access);
                    Leave();
                    if (!ok)
                        return false;
                }
            }
            // A folder is looked at again: its walk may have changed it.
            if (!SetItem(ref, child, st.IsFolder() ? 0 : current, attributes,
                         kSettableAttributeMask, write, access))
                return false;
        }
        return !Stopped();
    }

private:
    bool m_report;
    HWND m_parent;
    IOperationProgress* m_progress;
    IStopEnum* m_stop;
    // Device and inode of each folder from the top of the walk to the current one, used as a
    // stack. Siblings already finished are not in it, so only a folder inside itself counts as a
    // loop.
    std::vector<std::pair<uint64_t, uint64_t>> m_down;
};

// Shared by the two public calls that empty a folder but keep it. Failures passed over further
// down still give true, while a top folder that cannot be listed gives false.
bool RemoveBelow(const WString& folder, bool files, bool report, HWND parent,
                 IOperationProgress* progress, IStopEnum* stop)
{
    if (IsStopRequested(stop))
        return false;
    // An empty name means there is nothing to do and counts as success.
    if (folder.empty())
        return true;
    if (!IsLocalPath(folder))
        return false;
    const WString bare = Bare(folder);
    TreeOperation op(report, parent, progress, stop);
    FileHandle fd;
    std::vector<FolderEntry> entries;
    bool loop = false;
    if (op.Enter(NativePath(bare), bare, fd, entries, loop) != Outcome::Done)
        return false;
    op.RemoveInside(fd.Get(), bare, entries, files);
    op.Leave();
    return !op.Stopped();
}
} // namespace

bool CreateFolderPath(const WString& path)
{
    if (!IsLocalPath(path))
        return false;
    // Without trailing separators, the last prefix tried below is the folder itself and not an
    // empty name after a slash.
    const std::string native = NativePath(Bare(path));
    // Up to the deepest part that exists, then down again creating.
    std::vector<size_t> missing;
    size_t end = native.size();
    for (;;)
    {
        FileStatus st;
        // The status is taken through links here, so a link to a folder serves as an existing
        // parent.
        if (GetFileStatus(native.substr(0, end), st, true))
        {
            if (!st.IsFolder())
                return false;
            break;
        }
        if (errno != ENOENT)
            return false; // a parent is a file, a link loop, no access...
        missing.push_back(end);
        size_t slash = native.rfind('/', end - 1);
        // Steps over doubled separators, so that "a//b" shortens to "a" and not to "a/".
        while (slash != std::string::npos && slash > 0 && native[slash - 1] == '/')
            --slash;
        if (slash == std::string::npos || slash == 0)
            break; // the first part of a relative path, or a folder of the root
        end = slash;
    }
    // Runs backwards, shortest prefix first, because a folder can only be made once its parent
    // exists. Folders made before a failure stay.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        const std::string folder = native.substr(0, *it);
        if (MakeFolder(folder))
            continue;
        FileStatus st;
        if (errno == EEXIST && GetFileStatus(folder, st, true) && st.IsFolder())
            continue; // made by someone else meanwhile
        return false;
    }
    return true;
}

bool RemoveSubfolders(const WString& folder, bool reportErrors, HWND parent,
                      IOperationProgress* progress, IStopEnum* stop)
{
    return RemoveBelow(folder, false, reportErrors, parent, progress, stop);
}

bool RemoveFolderContents(const WString& folder, bool reportErrors, HWND parent,
                          IOperationProgress* progress, IStopEnum* stop)
{
    return RemoveBelow(folder, true, reportErrors, parent, progress, stop);
}

bool DeleteItem(const WString& path, DWORD attributes, HWND parent, IOperationProgress* progress,
                IStopEnum* stop)
{
    if (IsStopRequested(stop))
        return false;
    if (!IsLocalPath(path))
        return false;
    TreeOperation op(true, parent, progress, stop);
    const WString bare = Bare(path);

    if (attributes & FILE_ATTRIBUTE_STREAM_ITEM)
    {
        // Listed as "file/stream", deleted as "file:stream".
        const size_t slash = bare.rfind(u'/');
        // Without a slash, or with the only one in front, there is no file name that the stream
        // could belong to.
        if (slash == WString::npos || slash == 0)
            return false;
        WString shown = bare;
        shown[slash] = u':';
        // "dir/f.txt/s" splits into file "dir/f.txt" and stream "s", while prompts and progress
        // show "dir/f.txt:s".
        const std::string file = NativePath(bare.substr(0, slash));
        const std::string stream = NativePath(bare.substr(slash + 1));
        return op.Attempt(u"DeleteFile", shown, kAbortRetryIgnore, true,
                          [&] { return RemoveStream(file, stream); }) == Outcome::Done;
    }

    const std::string native = NativePath(bare);
    // Whatever the attributes say, a link is removed as itself.
    FileStatus st;
    // If the status cannot be read, the caller's attributes decide alone, and the deletion itself
    // then reports what is wrong.
    const bool known = GetFileStatus(native, st);
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(known && st.IsLink());
    if (folder)
    {
        if (!op.ClearReadOnly(native, bare))
            return false;
        FileHandle fd;
        std::vector<FolderEntry> entries;
        bool loop = false;
        // An ignored failure ends the deletion too: the folder was not emptied, so removing it
        // could only bring up another prompt.
        if (op.Enter(native, bare, fd, entries, loop) != Outcome::Done)
            return false;
        op.RemoveInside(fd.Get(), bare, entries, true);
        op.Leave();
        // Closes the descriptor before the folder is removed, as happens for subfolders when
        // RemoveTree returns.
        fd.Reset();
        if (op.Stopped())
            return false;
        return op.Attempt(u"RemoveDirectory", bare, kAbortRetryIgnore, true,
                          [&] { return RemoveFolder(native); }) == Outcome::Done;
    }
    // The last point at which a stop request can still spare the file, as Attempt does not check
    // for one.
    if (IsStopRequested(stop))
        return false;
    const bool deleted = op.Attempt(u"DeleteFile", bare, kAbortRetryIgnore, true,
                                    [&] { return RemoveFile(native); }) == Outcome::Done;
    if (deleted && progress)
        progress->Step();
    return deleted;
}

bool SetItemAttributesAndTimes(const WString& path, DWORD currentAttributes, DWORD attributes,
                               DWORD mask, const FILETIME& lastWriteTime, const FILETIME&,
                               const FILETIME& lastAccessTime, int& state, bool reportErrors,
                               HWND parent)
{
    state = kOperationGoOn;
    // A path that is not local is passed over as success, with state left at go-on.
    if (!IsLocalPath(path))
        return true;
    const WString bare = Bare(path);
    TreeOperation op(reportErrors, parent, nullptr, nullptr);
    const bool ok = op.SetItem(NativePath(bare), bare, currentAttributes, attributes, mask,
                               lastWriteTime, lastAccessTime);
    // Narrows the result to two values, so that a leftover Retrying state does not reach the
    // caller.
    state = op.m_state == kOperationStopped ? kOperationStopped : kOperationGoOn;
    return ok;
}

bool SetAttributesAndTimes(const WString& path, DWORD attributes, const FILETIME& lastWriteTime,
                           const FILETIME&, const FILETIME& lastAccessTime, HWND parent)
{
    if (path.empty())
        return true;
    if (!IsLocalPath(path))
        return false;
    const WString bare = Bare(path);
    const std::string native = NativePath(bare);
    TreeOperation op(true, parent, nullptr, nullptr);
    // The item itself comes first, with 0 so that its current attributes are read from the disk.
    // An item skipped after an ignored failure gives true, and the walk below still follows.
    if (!op.SetItem(native, bare, 0, attributes, kSettableAttributeMask, lastWriteTime,
                    lastAccessTime))
        return false;
    // Looked at without following links, so a link to a folder ends here and its target's contents
    // are not touched.
    FileStatus st;
    if (!GetFileStatus(native, st))
        return false;
    if (!st.IsFolder())
        return true; // a file or a link: done with the item itself
    FileHandle fd;
    std::vector<FolderEntry> entries;
    bool loop = false;
    // Unlike a subfolder that is passed over, a top folder that cannot be listed makes the whole
    // call return false.
    if (op.Enter(native, bare, fd, entries, loop) != Outcome::Done)
        return false;
    const bool ok =
        op.SetInside(fd.Get(), bare, entries, attributes, lastWriteTime, lastAccessTime);
    op.Leave();
    return ok;
}
