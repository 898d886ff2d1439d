// TreeCopy: the copy of local files, folders and links on several threads.
//
// CopyDataI hands it the chosen items that are plain local items bound for
// a local folder. Each worker takes a folder, lists it, makes its sub-folders
// (queued for any worker) and copies its files itself; the files of a large
// folder are shared out in portions. What needs a person or a second try
// is never done here: an existing target the user is to be asked about, a
// source or target that fails, a folder that cannot be made. Such items are
// left over, by path, for the walk that CopyDataI drives one item at a time
// with its questions and error boxes; so a failure costs nothing but the
// speed of the item it hit. A failure that will hit every item (a full disk,
// a read-only file system) leaves everything not yet done to that walk.
//
// The rules are CopyDataI's:
//   - a new file is written under a temporary name beside its target and
//     renamed into place without replacing anything, so no partial file
//     ever carries the final name;
//   - an existing file is replaced (when the answer for every existing
//     target allows it) through a temporary file too, but the rename waits
//     for the owner, who flushes a batch of them to the disk first;
//   - a move's sources are handed to the owner, who removes them once their
//     copies are flushed;
//   - owner, access rights, streams and times (to the nanosecond) go with
//     each item; folders made get their rights and times at the end
//     (Complete), a link keeps its own times;
//   - no link below a chosen item is followed, on either side.
//
// Progress and the finished copies reach the owner through TreeCopyOwner.
#pragma once

#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class IStopEnum;

// A copy that is complete but whose owner has a part left to do: a
// temporary file to put over the existing target once flushed, and for a
// move the source to remove once the copy is on the disk.
struct TreeCopyFinished
{
    std::shared_ptr<FileHandle> folder; // the target's folder
    std::string name;                   // the target's name in it
    std::string tempName;               // empty: the copy is in place already
    std::string targetPath;
    std::string sourcePath;
    FileStatus source; // as it was copied
    uint64_t size = 0;
    uint64_t device = 0; // of the target's file system
    bool link = false;
};

class TreeCopyOwner
{
public:
    // Worker threads, one call at a time: `bytes` more were written into the
    // copy of `source` (0 when a file starts); a copy given up takes back
    // the bytes it had reported; a new file is in place.
    virtual void TreeProgress(const std::string& source, const std::string& target,
                              uint64_t bytes) = 0;
    virtual void TreeBytesDropped(uint64_t bytes) = 0;
    virtual void TreeFileDone() = 0;
    // The thread that runs the copy: a copy with a part left to the owner.
    virtual void TreeFinished(TreeCopyFinished&& finished) = 0;

protected:
    ~TreeCopyOwner() = default;
};

class TreeCopy
{
public:
    // What happens to an existing target file.
    enum class Existing
    {
        LeaveOver, // someone is to be asked: the walk asks
        Overwrite,
        Skip,
        OnlyNewer, // replaced by a source written later, else kept
    };

    TreeCopy(TreeCopyOwner& owner, IStopEnum* stop);
    ~TreeCopy();
    TreeCopy(const TreeCopy&) = delete;
    TreeCopy& operator=(const TreeCopy&) = delete;

    Existing m_existing = Existing::LeaveOver;
    bool m_bMove = false;
    // The source's access list goes with each item (else the bits alone).
    bool m_bCopyAcl = false;
    uint32_t m_nThreads = 1;

    // A chosen folder whose contents go into the existing folder `target`
    // (which the owner made or found; a move removes the source folder too
    // when `removeEmptied` and it is left empty), or a chosen file or link
    // that becomes `target` (whose folder exists).
    void AddFolder(const std::string& source, const std::string& target, bool removeEmptied);
    void AddFile(const std::string& source, const std::string& target, bool link);

    // Copies everything added, on up to m_nThreads workers; the calling thread
    // hands the finished copies to the owner as they come. Returns when all
    // is done or stopped.
    void Run();
    // What was left to the walk, in the order it was left.
    std::vector<std::string> TakeLeftOver();
    // After the walk: folders made get their rights and times (deepest
    // first); then a move removes the source folders it emptied.
    void SetFolderRightsAndTimes();
    void RemoveEmptiedFolders();

    // Whether a failure that hits every item sent the rest to the walk.
    bool FellBack() const { return m_bFallBack.load(); }

private:
    struct Folders;
    struct Entry;
    struct Task;
    struct MadeFolder;

    void Worker();
    void RunTask(Task& task, std::vector<char>& buffer);
    bool ReadTarget(Folders& at);
    void DoFolder(Task& task, std::vector<char>& buffer);
    void SubFolder(const std::shared_ptr<Folders>& at, const std::string& name,
                   std::vector<Task>& tasks);
    void CopyFile(Folders& at, const Entry& entry, std::vector<char>& buffer);
    void CopyLink(Folders& at, const Entry& entry);
    bool CopyBytes(int from, int to, uint64_t size, const std::string& source,
                   const std::string& target, std::vector<char>& buffer, uint64_t& reported,
                   int& error);
    void Progress(const std::string& source, const std::string& target, uint64_t bytes);
    // An item the walk is to copy; an error that every item would meet sends
    // all that follows there too.
    void LeaveOver(const std::string& path, int error = 0);
    bool Stopped() const;
    void Push(std::vector<Task>& tasks);
    void Hand(TreeCopyFinished&& finished);

    TreeCopyOwner& m_owner;
    IStopEnum* m_pStop;

    std::mutex m_lock;
    std::condition_variable m_wake;      // workers: a task or the end
    std::condition_variable m_ownerWake; // the running thread: a finished copy or the end
    std::vector<Task> m_tasks;           // a stack: the deepest folders first
    size_t m_nBusy = 0;
    bool m_bDone = false;
    std::deque<TreeCopyFinished> m_finished;
    std::vector<std::string> m_leftOver;
    std::vector<MadeFolder> m_made;
    // A move's source folders, in the order they were taken up.
    // (with whether the copy made their target, so their streams went too).
    std::vector<std::pair<std::string, bool>> m_sourceFolders;
    std::atomic<bool> m_bFallBack{false};
    // Serializes the owner's progress calls.
    std::mutex m_progressLock;
};
