#include "kestrin/copy/TreeCopy.h"

#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "platform/FileAccess.h"
#include "platform/FileTimes.h"
#include "platform/FolderListing.h"
#include "platform/HandleCalls.h"
#include "platform/StaleTemporaries.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// The files of one folder go to other workers in portions of this many, so
// that a large folder is copied on every core.
constexpr size_t kFilesPerTask = 48;
// Each file is copied in pieces of this size, so that progress shows and a
// stop is seen within a large file.
constexpr uint64_t kCopyPiece = 8ull << 20;
// The buffer of a copy that the kernel does not do itself.
constexpr size_t kBufferSize = 256u << 10;
// Finished copies waiting for the owner at most (each may hold a folder
// open): workers wait while the owner is behind by this many.
constexpr size_t kMostWaiting = 256;
// "." + name + "." + six characters + ".tmp"
constexpr size_t kTempExtra = 12;

// Failures that every further item would meet as well.
bool HitsEveryItem(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO ||
           error == ENOMEM || error == EMFILE || error == ENFILE;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Whether an item made by this process in that folder has the owner of `st`.
bool SameOwnerAsNewItems(const CopiedItemStatus& st, bool setGroupFolder)
{
    static const uid_t uid = ::geteuid();
    static const gid_t gid = ::getegid();
    return st.uid == uid && st.gid == gid && !setGroupFolder;
}
} // namespace

// A source folder and the target folder it is copied into, both open.
struct TreeCopy::Folders
{
    FileHandle source;
    std::shared_ptr<FileHandle> target;
    std::string sourcePath;
    std::string targetPath;
    bool targetRead = false;
    uint64_t targetDevice = 0;
    // New items in the target take its group, not the process's.
    bool targetSetGroup = false;
    // Made by this copy: nothing was there before.
    bool made = false;
    // What the target folder held when it was found, and the stale
    // temporary files among it by the (cut) name they were for.
    std::unordered_set<std::string> existing;
    std::unordered_map<std::string, std::vector<std::string>> stale;
};

struct TreeCopy::Entry
{
    std::string source; // name in the source folder
    std::string target; // name in the target folder
    bool link = false;
};

// A folder to list (the sub-folder `name` of `at`, or `at` itself when the
// name is empty), or entries of `at` to copy.
struct TreeCopy::Task
{
    std::shared_ptr<Folders> at;
    std::string name;
    bool made = false;
    bool removeEmptied = true;
    std::vector<Entry> entries;
};

struct TreeCopy::MadeFolder
{
    std::string path;
    uint32_t permissions = 0;
    std::string acl;
    timespec accessTime{};
    timespec writeTime{};
};

TreeCopy::TreeCopy(TreeCopyOwner& owner, IStopEnum* stop) : m_owner(owner), m_pStop(stop) {}

TreeCopy::~TreeCopy() = default;

bool TreeCopy::Stopped() const
{
    return m_pStop && m_pStop->IsStopRequested();
}

void TreeCopy::AddFolder(const std::string& source, const std::string& target,
                         bool removeEmptied)
{
    auto at = std::make_shared<Folders>();
    at->sourcePath = source;
    at->targetPath = target;
    Task task;
    task.at = std::move(at);
    task.removeEmptied = removeEmptied;
    m_tasks.push_back(std::move(task));
}

void TreeCopy::AddFile(const std::string& source, const std::string& target, bool link)
{
    Entry entry{NameOf(source), NameOf(target), link};
    // Items chosen in one folder for one target folder share one task.
    for (Task& task : m_tasks)
        if (!task.entries.empty() && task.at->sourcePath == ParentOf(source) &&
            task.at->targetPath == ParentOf(target))
        {
            task.entries.push_back(std::move(entry));
            return;
        }
    auto at = std::make_shared<Folders>();
    at->sourcePath = ParentOf(source);
    at->targetPath = ParentOf(target);
    Task task;
    task.at = std::move(at);
    task.entries.push_back(std::move(entry));
    m_tasks.push_back(std::move(task));
}

void TreeCopy::Run()
{
    if (m_tasks.empty())
        return;
    // The chosen items' folders are paths the user gave: opened as they are.
    for (Task& task : m_tasks)
    {
        Folders& at = *task.at;
        at.source.Reset(OpenFolder(at.sourcePath, true));
        at.target = std::make_shared<FileHandle>(OpenFolder(at.targetPath, true));
    }
    std::reverse(m_tasks.begin(), m_tasks.end());
    m_bDone = false;
    // Only a folder makes further tasks: chosen files alone (one task for
    // each folder they lie in) keep no more workers than there are tasks,
    // and a single file goes without starting the others.
    const bool folders = std::any_of(m_tasks.begin(), m_tasks.end(),
                                     [](const Task& t) { return t.entries.empty(); });
    uint32_t count = std::max(1u, m_nThreads);
    if (!folders)
        count = std::min(count, uint32_t(std::min<size_t>(m_tasks.size(), UINT32_MAX)));
    std::vector<std::thread> workers;
    for (uint32_t i = 0; i < count; ++i)
        workers.emplace_back([this] { Worker(); });
    std::unique_lock lock(m_lock);
    for (;;)
    {
        m_ownerWake.wait(lock, [this] { return !m_finished.empty() || m_bDone; });
        while (!m_finished.empty())
        {
            TreeCopyFinished finished = std::move(m_finished.front());
            m_finished.pop_front();
            m_wake.notify_all();
            lock.unlock();
            m_owner.TreeFinished(std::move(finished));
            lock.lock();
        }
        if (m_bDone)
            break;
    }
    lock.unlock();
    for (std::thread& worker : workers)
        worker.join();
}

void TreeCopy::Worker()
{
    std::vector<char> buffer;
    std::unique_lock lock(m_lock);
    for (;;)
    {
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_bDone; });
        if (m_tasks.empty())
            return;
        Task task = std::move(m_tasks.back());
        m_tasks.pop_back();
        ++m_nBusy;
        lock.unlock();
        RunTask(task, buffer);
        task = Task();
        lock.lock();
        if (--m_nBusy == 0 && m_tasks.empty())
        {
            m_bDone = true;
            m_wake.notify_all();
            m_ownerWake.notify_all();
        }
    }
}

void TreeCopy::Push(std::vector<Task>& tasks)
{
    if (tasks.empty())
        return;
    {
        std::lock_guard lock(m_lock);
        // Last pushed, first taken: the first sub-folder goes next.
        for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
            m_tasks.push_back(std::move(*it));
    }
    tasks.clear();
    m_wake.notify_all();
}

void TreeCopy::Hand(TreeCopyFinished&& finished)
{
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [this] { return m_finished.size() < kMostWaiting || Stopped(); });
    m_finished.push_back(std::move(finished));
    m_ownerWake.notify_one();
}

void TreeCopy::LeaveOver(const std::string& path, int error)
{
    // The walk would take a link it is given for what it points to: an
    // item that turned into a link since it was listed stays where it is.
    FileStatus now;
    if (GetFileStatus(path, now, false) && now.IsLink())
    {
        LogLine(u"Link not copied: " + Utf8ToWide(path), LOG_INFO);
        return;
    }
    if (HitsEveryItem(error) && !m_bFallBack.exchange(true))
        LogLine(u"The rest of the copy goes one item at a time: " + Utf8ToWide(path) +
                    u" failed with error " + IntToStr(error),
                LOG_INFO);
    std::lock_guard lock(m_lock);
    m_leftOver.push_back(path);
}

std::vector<std::string> TreeCopy::TakeLeftOver()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_leftOver, {});
}

void TreeCopy::Progress(const std::string& source, const std::string& target, uint64_t bytes)
{
    std::lock_guard lock(m_progressLock);
    m_owner.TreeProgress(source, target, bytes);
}

void TreeCopy::RunTask(Task& task, std::vector<char>& buffer)
{
    if (Stopped())
        return;
    if (task.entries.empty())
    {
        DoFolder(task, buffer);
        return;
    }
    Folders& at = *task.at;
    // A chosen item's folders are read by the first task that comes to them.
    if (!at.source.IsValid() || !at.target || !at.target->IsValid() ||
        (!at.targetRead && !ReadTarget(at)))
    {
        const int error = errno;
        for (const Entry& entry : task.entries)
            if (entry.link)
                LogLine(u"Link not copied: " + Utf8ToWide(Join(at.sourcePath, entry.source)),
                        LOG_INFO);
            else
                LeaveOver(Join(at.sourcePath, entry.source), error);
        return;
    }
    for (const Entry& entry : task.entries)
    {
        if (Stopped())
            return;
        if (m_bFallBack && !entry.link)
            LeaveOver(Join(at.sourcePath, entry.source));
        else if (entry.link)
            CopyLink(at, entry);
        else
            CopyFile(at, entry, buffer);
    }
}

// The target folder's file system and what it holds already.
bool TreeCopy::ReadTarget(Folders& at)
{
    CopiedItemStatus st;
    if (!GetOpenItemCopyStatus(at.target->Get(), st))
        return false;
    at.targetDevice = st.device;
    at.targetSetGroup = (st.mode & S_ISGID) != 0;
    at.targetRead = true;
    if (at.made)
        return true;
    std::vector<FolderEntry> entries;
    if (!ReadFolderEntries(at.target->Get(), entries, at.targetPath))
        return false;
    at.existing.reserve(entries.size());
    for (FolderEntry& entry : entries)
    {
        const std::string& name = entry.name;
        // A temporary file of ours: "." NAME "." six characters ".tmp".
        if (name.size() > kTempExtra && name[0] == '.' && name.ends_with(".tmp") &&
            name[name.size() - 11] == '.')
        {
            const std::string base = name.substr(1, name.size() - kTempExtra);
            if (IsTempNameFor(name, base))
                at.stale[base].push_back(name);
        }
        at.existing.insert(std::move(entry.name));
    }
    return true;
}

void TreeCopy::DoFolder(Task& task, std::vector<char>& buffer)
{
    std::shared_ptr<Folders> at = task.at;
    if (!task.name.empty())
    {
        const Folders& parent = *task.at;
        at = std::make_shared<Folders>();
        at->sourcePath = Join(parent.sourcePath, task.name);
        at->targetPath = Join(parent.targetPath, task.name);
        at->made = task.made;
        if (m_bFallBack)
        {
            LeaveOver(at->sourcePath);
            return;
        }
        at->source.Reset(OpenFolder(PathRef(parent.source.Get(), task.name), false));
        if (at->source.IsValid())
            at->target = std::make_shared<FileHandle>(
                OpenFolder(PathRef(parent.target->Get(), task.name), false));
    }
    if (!at->source.IsValid() || !at->target || !at->target->IsValid())
    {
        LeaveOver(at->sourcePath, errno);
        return;
    }
    std::vector<FolderEntry> entries;
    if (!ReadTarget(*at) || !ReadFolderEntries(at->source.Get(), entries, at->sourcePath))
    {
        LeaveOver(at->sourcePath, errno);
        return;
    }
    if (m_bMove && task.removeEmptied)
    {
        std::lock_guard lock(m_lock);
        m_sourceFolders.emplace_back(at->sourcePath, at->made);
    }
    std::vector<Task> tasks;
    Task files;
    files.at = at;
    for (FolderEntry& entry : entries)
    {
        if (Stopped())
            return;
        uint8_t type = entry.type;
        if (type == DT_UNKNOWN)
        {
            CopiedItemStatus st;
            if (!GetEntryCopyStatus(at->source.Get(), entry.name, st))
            {
                LeaveOver(Join(at->sourcePath, entry.name), errno);
                continue;
            }
            type = S_ISDIR(st.mode)   ? DT_DIR
                   : S_ISREG(st.mode) ? DT_REG
                   : S_ISLNK(st.mode) ? DT_LNK
                                      : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            SubFolder(at, entry.name, tasks);
        else if (type == DT_REG || type == DT_LNK)
        {
            files.entries.push_back(Entry{entry.name, entry.name, type == DT_LNK});
            if (files.entries.size() == kFilesPerTask)
            {
                tasks.push_back(std::move(files));
                files = Task();
                files.at = at;
            }
        }
        // FIFOs, sockets and devices are the copy job's pass after the
        // tree's: it makes FIFOs again and names what it leaves out.
    }
    Push(tasks);
    if (!files.entries.empty())
        RunTask(files, buffer);
}

void TreeCopy::SubFolder(const std::shared_ptr<Folders>& at, const std::string& name,
                         std::vector<Task>& tasks)
{
    const std::string sourcePath = Join(at->sourcePath, name);
    const std::string targetPath = Join(at->targetPath, name);
    if (m_bFallBack)
    {
        LeaveOver(sourcePath);
        return;
    }
    CopiedItemStatus st;
    if (!GetEntryCopyStatus(at->source.Get(), name, st) || !S_ISDIR(st.mode))
    {
        LeaveOver(sourcePath, errno);
        return;
    }
    // A folder that is there already takes the copy as it is; anything else
    // of that name is the walk's to report.
    const auto existingFolder = [&]
    {
        CopiedItemStatus there;
        if (GetEntryCopyStatus(at->target->Get(), name, there) && S_ISDIR(there.mode) &&
            !(there.device == st.device && there.inode == st.inode))
            tasks.push_back(Task{at, name, false, true, {}});
        else
            LeaveOver(sourcePath);
    };
    if (!at->made && at->existing.count(name))
    {
        existingFolder();
        return;
    }
    if (!MakeFolder(PathRef(at->target->Get(), name), 0700))
    {
        if (errno == EEXIST)
            existingFolder();
        else
            LeaveOver(sourcePath, errno);
        return;
    }
    // Owner and streams now; rights and times once everything inside is
    // written (until then the folder is the copy's alone).
    MadeFolder made{targetPath, st.mode & 07777, std::string(), st.accessTime, st.writeTime};
    FileHandle target(OpenFolder(PathRef(at->target->Get(), name), false));
    FileHandle source(OpenFolder(PathRef(at->source.Get(), name), false));
    if (target.IsValid() && !SameOwnerAsNewItems(st, at->targetSetGroup) &&
        !SetOpenItemOwner(target.Get(), st.uid, st.gid))
        made.permissions &= 0777 | S_ISVTX;
    ItemExtras extras;
    std::string failed;
    if (!target.IsValid() || !source.IsValid() || !ReadOpenItemExtras(source.Get(), extras) ||
        !WriteStreamsToOpenItem(target.Get(), extras, failed))
        LogLine(u"The streams of " + Utf8ToWide(sourcePath) + u" were not all copied to " +
                    Utf8ToWide(targetPath),
                LOG_ERROR);
    if (m_bCopyAcl)
        made.acl = extras.acl;
    {
        std::lock_guard lock(m_lock);
        m_made.push_back(std::move(made));
    }
    tasks.push_back(Task{at, name, true, true, {}});
}

bool TreeCopy::CopyBytes(int from, int to, uint64_t size, const std::string& source,
                         const std::string& target, std::vector<char>& buffer, uint64_t& reported,
                         int& error)
{
    bool inKernel = true;
    for (uint64_t done = 0; done < size;)
    {
        if (Stopped())
            return false;
        const uint64_t piece = std::min(size - done, kCopyPiece);
        int64_t n = inKernel ? CopyFileRangeAt(from, done, to, done, piece) : -1;
        if (n <= 0)
        {
            // Refused or failed inside the kernel: the rest goes through reads
            // and writes, whose errors say which side failed.
            inKernel = false;
            if (buffer.size() < kBufferSize)
                buffer.resize(kBufferSize);
            n = ReadAt(from, buffer.data(), size_t(std::min<uint64_t>(piece, buffer.size())), done);
            if (n < 0)
            {
                error = errno;
                return false;
            }
            // The source got shorter since it was looked at: the walk copies
            // it as it is now.
            if (n == 0)
                return false;
            if (WriteAt(to, buffer.data(), size_t(n), done) != n)
            {
                error = errno;
                return false;
            }
        }
        done += uint64_t(n);
        reported += uint64_t(n);
        Progress(source, target, uint64_t(n));
    }
    // A stop that came while the last piece was on its way still keeps the
    // file from taking its name.
    return !Stopped();
}

void TreeCopy::CopyFile(Folders& at, const Entry& entry, std::vector<char>& buffer)
{
    const std::string sourcePath = Join(at.sourcePath, entry.source);
    const std::string targetPath = Join(at.targetPath, entry.target);
    const int folder = at.target->Get();
    bool exists = !at.made && at.existing.count(entry.target);
    CopiedItemStatus there;
    if (exists)
    {
        if (m_existing == Existing::Skip)
            return;
        if (m_existing == Existing::LeaveOver)
        {
            LeaveOver(sourcePath);
            return;
        }
        if (!GetEntryCopyStatus(folder, entry.target, there))
            exists = false;
        else if (S_ISDIR(there.mode))
        {
            LeaveOver(sourcePath);
            return;
        }
    }
    CopiedItemStatus st;
    FileHandle in(
        OpenEntryForCopy(at.source.Get(), entry.source, [&] { return sourcePath; }, st));
    if (!in.IsValid())
    {
        LeaveOver(sourcePath, errno);
        return;
    }
    if (exists)
    {
        // The file itself, or one written since: the walk says so or asks.
        if (there.device == st.device && there.inode == st.inode)
        {
            LeaveOver(sourcePath);
            return;
        }
        if (m_existing == Existing::OnlyNewer &&
            TimespecToFileTime(st.writeTime) <= TimespecToFileTime(there.writeTime))
            return;
    }
    ItemExtras extras;
    if (!ReadOpenItemExtras(in.Get(), extras))
    {
        LeaveOver(sourcePath, errno);
        return;
    }
    if (const auto stale = at.stale.find(entry.target.substr(0, NAME_MAX - kTempExtra));
        stale != at.stale.end())
        for (const std::string& name : stale->second)
            RemoveStaleTemporary(folder, name);

    // A replacement is a temporary beside the old file until the owner puts
    // it in place; a new file is made without a name where the file system
    // allows it, so that a copy killed midway leaves nothing of it.
    std::string tempName;
    FileHandle out(exists ? CreateTempFileInFolder(folder, entry.target, 0600, tempName)
                          : CreateNewFileInFolder(folder, entry.target, 0600, tempName));
    if (!out.IsValid())
    {
        LeaveOver(sourcePath, errno);
        return;
    }
    uint64_t reported = 0;
    bool placed = false;
    const auto discard = [&](int error)
    {
        out.Reset();
        if (placed)
            RemoveFile(PathRef(folder, entry.target));
        else if (!tempName.empty())
            RemoveFile(PathRef(folder, tempName));
        if (reported > 0)
        {
            std::lock_guard lock(m_progressLock);
            m_owner.TreeBytesDropped(reported);
        }
        if (!Stopped())
            LeaveOver(sourcePath, error);
    };
    Progress(sourcePath, targetPath, 0);
    if (st.size > kCopyPiece)
        AdviseSequentialRead(in.Get());
    int error = 0;
    if (!CopyBytes(in.Get(), out.Get(), st.size, sourcePath, targetPath, buffer, reported, error))
    {
        discard(error);
        return;
    }
    std::string failed;
    bool ownerKept = true;
    if (!SameOwnerAsNewItems(st, at.targetSetGroup))
        ownerKept = SetOpenItemOwner(out.Get(), st.uid, st.gid);
    // Set-id bits only stay with the owner they were given by.
    const uint32_t permissions = (st.mode & 07777) & (ownerKept ? 07777 : 01777);
    if (!WriteStreamsToOpenItem(out.Get(), extras, failed) ||
        !SetOpenItemPermissions(out.Get(), permissions, m_bCopyAcl ? extras.acl : std::string()) ||
        !SetOpenItemExactTimes(out.Get(), st.accessTime, st.writeTime))
    {
        discard(errno);
        return;
    }
    // An unnamed file takes its name while it is still open; one that
    // appeared there meanwhile is the walk's to ask about.
    if (!exists && tempName.empty())
    {
        if (!PlaceNewFile(out.Get(), folder, tempName, entry.target))
        {
            discard(errno == EEXIST ? 0 : errno);
            return;
        }
        placed = true;
    }
    if (!CloseFileChecked(out.Release()))
    {
        discard(errno);
        return;
    }
    TreeCopyFinished finished;
    finished.folder = at.target;
    finished.name = entry.target;
    finished.targetPath = targetPath;
    finished.sourcePath = sourcePath;
    finished.source = ToFileStatus(st);
    finished.size = st.size;
    finished.device = at.targetDevice;
    if (exists)
    {
        // The old file stays until the owner has the new one on the disk.
        finished.tempName = std::move(tempName);
        Hand(std::move(finished));
        return;
    }
    if (!placed && !PlaceNewFile(-1, folder, tempName, entry.target))
    {
        discard(errno == EEXIST ? 0 : errno);
        return;
    }
    {
        std::lock_guard lock(m_progressLock);
        m_owner.TreeFileDone();
    }
    if (m_bMove)
        Hand(std::move(finished));
}

// A link is made again as a link with its own owner and times; the walk
// never takes links, so one that cannot be made is only logged, as the
// walk's own links are.
void TreeCopy::CopyLink(Folders& at, const Entry& entry)
{
    const std::string sourcePath = Join(at.sourcePath, entry.source);
    const int folder = at.target->Get();
    CopiedItemStatus st;
    std::string target;
    if ((!at.made && at.existing.count(entry.target)) ||
        !GetEntryCopyStatus(at.source.Get(), entry.source, st) || !S_ISLNK(st.mode) ||
        !ReadLinkTarget(PathRef(at.source.Get(), entry.source), target) ||
        !MakeLinkInFolder(folder, entry.target, target))
    {
        LogLine(u"Link not copied: " + Utf8ToWide(sourcePath), LOG_INFO);
        return;
    }
    if (!SameOwnerAsNewItems(st, at.targetSetGroup))
        SetEntryOwner(folder, entry.target, st.uid, st.gid);
    if (!SetEntryExactTimes(folder, entry.target, st.accessTime, st.writeTime))
        LogLine(u"Could not set the times of the link " +
                    Utf8ToWide(Join(at.targetPath, entry.target)),
                LOG_ERROR);
    if (!m_bMove)
        return;
    TreeCopyFinished finished;
    finished.folder = at.target;
    finished.name = entry.target;
    finished.targetPath = Join(at.targetPath, entry.target);
    finished.sourcePath = sourcePath;
    finished.source = ToFileStatus(st);
    finished.device = at.targetDevice;
    finished.link = true;
    Hand(std::move(finished));
}

void TreeCopy::SetFolderRightsAndTimes()
{
    std::vector<MadeFolder> made;
    {
        std::lock_guard lock(m_lock);
        made.swap(m_made);
    }
    // Children were made after their parents: the last made go first.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
    {
        FileHandle fd(OpenFolder(it->path, false));
        if (!fd.IsValid() || !SetOpenItemPermissions(fd.Get(), it->permissions, it->acl) ||
            !SetOpenItemExactTimes(fd.Get(), it->accessTime, it->writeTime))
            LogLine(u"Could not set the rights and times of " + Utf8ToWide(it->path), LOG_ERROR);
    }
}

void TreeCopy::RemoveEmptiedFolders()
{
    std::vector<std::pair<std::string, bool>> sourceFolders;
    {
        std::lock_guard lock(m_lock);
        sourceFolders.swap(m_sourceFolders);
    }
    // A move leaves no empty folders behind; what still holds an item (one
    // skipped or kept) keeps its folder, and so does one whose streams went
    // nowhere (its target folder was there before).
    for (auto it = sourceFolders.rbegin(); it != sourceFolders.rend(); ++it)
        if (it->second || !ItemHasStreams(it->first))
            RemoveFolder(it->first);
}
