#include "platform/PrivateTemp.h"

#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/SystemFolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace
{
// The run folder's lock file: held locked while the run lives, and marked
// so that a file of another kind that happens to bear the name is no proof.
constexpr char kLockName[] = "varkel-run.lock";
constexpr char kLockMark[] = "varkel run ";
// The record of the temporary files the run made beside its targets.
constexpr char kRecordName[] = "temporaries";
constexpr char kRunPrefix[] = "run-";
// Entries written before the record is rewritten with only the temporaries
// that still exist: a long copy writes one per file.
constexpr size_t kCompactEvery = 4096;
// A record larger than this is not the program's.
constexpr off_t kMaxRecordBytes = off_t(256) << 20;

std::mutex g_lock;
std::string g_folder;  // the process's folder, ending in '/'
std::string g_runName; // its name in the parent; empty for a fallback folder
int g_folderLock = -1; // the lock file, held locked
int g_record = -1; // the record, open for appending
// Held shared while a line is appended to the record, and alone (after
// g_lock) while the record is opened, closed or rewritten.
std::shared_mutex g_recordLock;
std::atomic<size_t> g_recorded{0}; // entries since the record was last rewritten
std::vector<std::string> g_notes;
std::string g_lastRefusal;

// What keeps a folder from being the user's own private one, or empty.
std::string PrivateFolderFault(const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return "not a folder";
    if (st.st_uid != ::geteuid())
        return "owned by user id " + std::to_string(st.st_uid);
    if ((st.st_mode & 077) != 0)
        return "open to others (mode " + ModeText(st.st_mode) + ")";
    return std::string();
}

bool IsOwnClosedFolder(const char* path)
{
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

int RemoveItem(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

// Depth first, without following links or leaving the file system.
void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveItem, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

void NoteLocked(const std::string& note)
{
    if (g_notes.size() < 64)
        g_notes.push_back(note);
}

// ------------------------------------------------ identities and records

struct Identity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t birthSec = -1; // -1: the file system keeps no birth time
    uint32_t birthNsec = 0;
};

bool IdentityOf(int dirFd, const char* path, int flags, Identity& id)
{
    struct statx sx;
    if (::statx(dirFd, path, flags, STATX_INO | STATX_BTIME, &sx) != 0)
        return false;
    id.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.inode = sx.stx_ino;
    id.birthSec = (sx.stx_mask & STATX_BTIME) != 0 ? int64_t(sx.stx_btime.tv_sec) : -1;
    id.birthNsec = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime.tv_nsec : 0;
    return true;
}

bool IdentityOfOpen(int fd, Identity& id)
{
    return IdentityOf(fd, "", AT_EMPTY_PATH, id);
}

// The file now is the one recorded: same device and inode and, where the
// file system keeps it, the same birth time (an inode number is used again
// once its file is gone).
bool IsRecordedFile(const Identity& recorded, const Identity& now)
{
    return recorded.device == now.device && recorded.inode == now.inode &&
           (recorded.birthSec < 0 ||
            (now.birthSec == recorded.birthSec && now.birthNsec == recorded.birthNsec));
}

struct RecordEntry
{
    Identity id;
    std::string path;
};

std::string EscapePath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

std::string EntryLine(const RecordEntry& e)
{
    char head[96];
    std::snprintf(head, sizeof head, "%llu %llu %lld %u ", (unsigned long long)e.id.device,
                  (unsigned long long)e.id.inode, (long long)e.id.birthSec, e.id.birthNsec);
    return head + EscapePath(e.path) + "\n";
}

bool ParseEntry(const std::string& line, RecordEntry& e)
{
    unsigned long long device = 0, inode = 0;
    long long birth = 0;
    unsigned nsec = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%llu %llu %lld %u %n", &device, &inode, &birth, &nsec, &used) <
            4 ||
        used <= 0)
        return false;
    e.id = Identity{device, inode, birth, nsec};
    e.path.clear();
    for (size_t i = size_t(used); i < line.size(); ++i)
    {
        if (line[i] == '\\' && i + 1 < line.size())
            e.path.push_back(line[++i] == 'n' ? '\n' : line[i]);
        else
            e.path.push_back(line[i]);
    }
    return !e.path.empty() && e.path[0] == '/';
}

std::vector<RecordEntry> ReadRecord(int fd)
{
    std::vector<RecordEntry> entries;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size > kMaxRecordBytes)
        return entries;
    std::string text(size_t(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size())
    {
        const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    text.resize(got);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        RecordEntry e;
        if (ParseEntry(text.substr(start, end - start), e))
            entries.push_back(std::move(e));
    }
    return entries;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the recorded file when it is still the very file recorded, a
// regular file of the user's own, and nobody holds it (a writer that lives
// holds its temporary locked).
bool RemoveRecordedFile(const RecordEntry& e)
{
    const size_t slash = e.path.rfind('/');
    const std::string name = e.path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    FileHandle folder(::open(slash == 0 ? "/" : e.path.substr(0, slash).c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsValid())
        return false;
    FileHandle fd(::openat(folder.Get(), name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsValid())
        return false;
    struct stat st;
    Identity now;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        !IdentityOfOpen(fd.Get(), now) || !IsRecordedFile(e.id, now))
        return false;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat named;
    if (::fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != st.st_dev || named.st_ino != st.st_ino)
        return false;
    return ::unlinkat(folder.Get(), name.c_str(), 0) == 0;
}

// ------------------------------------------------------------ run folders

// A run folder in the parent, opened, with its lock file.
struct RunFolder
{
    FileHandle folder;
    FileHandle lock;
};

enum class RunState
{
    NotARun, // no proof that the program made it
    Living,
    Ended,
};

// Opens the run folder `name` of the open parent and tells whether it is a
// run's of the program and whether that run ended (its lock file, marked,
// held by nobody: taken now with `lockKind`). `why` says what keeps a
// folder that is no run's from being one.
RunState OpenRun(int parentFd, const std::string& name, int lockKind, RunFolder& run,
                 std::string& why)
{
    run.folder.Reset(
        ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!run.folder.IsValid())
    {
        why = errno == ELOOP || errno == ENOTDIR ? "it is a link or no folder"
                                                 : std::string(std::strerror(errno));
        return RunState::NotARun;
    }
    if (::fstat(run.folder.Get(), &st) != 0 || st.st_uid != ::geteuid())
    {
        why = "owned by user id " + std::to_string(st.st_uid);
        return RunState::NotARun;
    }
    run.lock.Reset(::openat(run.folder.Get(), kLockName,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!run.lock.IsValid())
    {
        why = errno == ELOOP ? "its lock file is a link"
              : errno == ENOENT
                  ? "it has no lock file"
                  : "its lock file cannot be opened (" + std::string(std::strerror(errno)) + ")";
        return RunState::NotARun;
    }
    if (::fstat(run.lock.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    {
        why = "its lock file is no regular file of the user's";
        return RunState::NotARun;
    }
    if (::flock(run.lock.Get(), lockKind | LOCK_NB) != 0)
        return RunState::Living;
    char mark[sizeof kLockMark - 1];
    if (::pread(run.lock.Get(), mark, sizeof mark, 0) != ssize_t(sizeof mark) ||
        std::memcmp(mark, kLockMark, sizeof mark) != 0)
    {
        why = "its lock file carries no mark of the program";
        return RunState::NotARun;
    }
    return RunState::Ended;
}

// Makes a run folder in the parent with its lock file, locked and marked.
bool MakeRunFolderLocked(const std::string& parent)
{
    std::string pattern = parent + kRunPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
    {
        NoteLocked("No temporary folder can be made in " + parent + " (" + std::strerror(errno) +
                   ")");
        return false;
    }
    FileHandle lock(::open((pattern + "/" + kLockName).c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Locked before the mark is written: a run that looks in meanwhile finds
    // no mark and leaves the folder alone.
    bool ok = lock.IsValid();
    while (ok && ::flock(lock.Get(), LOCK_EX) != 0)
        ok = errno == EINTR;
    ok = ok && WriteWhole(lock.Get(), kLockMark + std::to_string(::getpid()) + "\n");
    if (!ok)
    {
        NoteLocked("The lock file of the temporary folder " + pattern + " cannot be made (" +
                   std::strerror(errno) + ")");
        lock.Reset();
        RemoveTree(pattern);
        return false;
    }
    g_runName = pattern.substr(parent.size());
    g_folder = pattern + "/";
    g_folderLock = lock.Release();
    return true;
}

void CloseRunLocked()
{
    if (g_folderLock >= 0)
        ::close(g_folderLock);
    {
        const std::unique_lock<std::shared_mutex> owning(g_recordLock);
        if (g_record >= 0)
            ::close(g_record);
        g_record = -1;
    }
    g_folderLock = -1;
    g_recorded = 0;
    g_folder.clear();
    g_runName.clear();
}

std::string GetFolderLocked()
{
    if (!g_folder.empty() && IsOwnClosedFolder(g_folder.c_str()))
        return g_folder;
    CloseRunLocked();
    const PrivateTempParent parent = CheckPrivateTempParent();
    if (!parent.folder.empty() && MakeRunFolderLocked(parent.folder))
        return g_folder;
    if (!parent.refusal.empty() && parent.refusal != g_lastRefusal)
    {
        g_lastRefusal = parent.refusal;
        NoteLocked(parent.refusal +
                   "; this run keeps its temporary files in a new folder that no later run "
                   "removes");
    }
    // A folder that cannot be told from a user's: no run ever sweeps it.
    std::string pattern = GetSystemTempFolder() + "varkel-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::string();
    g_folder = pattern + "/";
    return g_folder;
}

// Rewrites the record with only the temporaries that are still there
// (g_lock and g_recordLock held).
void CompactRecordLocked()
{
    const std::string path = g_folder + kRecordName;
    const std::string fresh = path + ".new";
    std::string kept;
    for (const RecordEntry& e : ReadRecord(g_record))
    {
        Identity now;
        if (IdentityOf(AT_FDCWD, e.path.c_str(), AT_SYMLINK_NOFOLLOW, now) &&
            IsRecordedFile(e.id, now))
            kept += EntryLine(e);
    }
    FileHandle out(
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.IsValid() || !WriteWhole(out.Get(), kept) ||
        ::rename(fresh.c_str(), path.c_str()) != 0)
    {
        ::unlink(fresh.c_str());
        return;
    }
    ::close(g_record);
    g_record = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    g_recorded = 0;
}

// Whether the record open as `fd` names the file as a temporary.
bool RecordNames(int fd, const Identity& id, const std::string& name)
{
    for (const RecordEntry& e : ReadRecord(fd))
        if (IsRecordedFile(e.id, id) && BaseName(e.path) == name)
            return true;
    return false;
}
} // namespace

PrivateTempParent CheckPrivateTempParent()
{
    PrivateTempParent parent;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && runtime[0] == '/' && IsOwnClosedFolder(runtime))
    {
        folder = runtime;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folder += "/varkel";
    }
    else
        folder = GetSystemTempFolder() + "varkel-" + std::to_string(::geteuid());
    std::string why;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        why = std::string("it cannot be made: ") + std::strerror(errno);
    else
    {
        struct stat st;
        FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.IsValid() ? ::fstat(fd.Get(), &st) != 0 : ::lstat(folder.c_str(), &st) != 0)
            why = std::strerror(errno);
        else if (S_ISLNK(st.st_mode))
            why = "it is a link";
        else
            why = PrivateFolderFault(st);
    }
    if (why.empty())
        parent.folder = folder + "/";
    else
        parent.refusal = "The folder " + folder + " is not used for temporary files (" + why + ")";
    return parent;
}

std::string GetPrivateTempParent()
{
    return CheckPrivateTempParent().folder;
}

std::string GetPrivateTempFolder()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return GetFolderLocked();
}

void RemovePrivateTempFolder()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (g_folder.empty())
        return;
    RemoveTree(g_folder);
    CloseRunLocked();
}

StaleRunsSweep RemoveStalePrivateTempFolders()
{
    StaleRunsSweep sweep;
    const PrivateTempParent parent = CheckPrivateTempParent();
    if (parent.folder.empty())
    {
        sweep.notes.push_back(parent.refusal + ": no folder of an earlier run is removed");
        return sweep;
    }
    FileHandle parentFd(
        ::open(parent.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<FolderEntry> entries;
    if (!parentFd.IsValid() || !ReadFolderEntries(parentFd.Get(), entries))
        return sweep;
    std::string own;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        own = g_runName;
    }
    for (const FolderEntry& entry : entries)
    {
        // The name only picks what to look at; the lock file is the proof.
        if (entry.name.rfind(kRunPrefix, 0) != 0 || entry.name == own)
            continue;
        RunFolder run;
        std::string why;
        const RunState state = OpenRun(parentFd.Get(), entry.name, LOCK_EX, run, why);
        if (state == RunState::NotARun)
            sweep.notes.push_back("Kept " + parent.folder + entry.name + " (" + why + ")");
        if (state != RunState::Ended)
            continue;
        FileHandle record(::openat(run.folder.Get(), kRecordName,
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (record.IsValid())
            for (const RecordEntry& e : ReadRecord(record.Get()))
                sweep.temporaries += RemoveRecordedFile(e) ? 1 : 0;
        RemoveTree(parent.folder + entry.name);
        ++sweep.folders;
    }
    return sweep;
}

std::vector<std::string> TakePrivateTempNotes()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return std::exchange(g_notes, {});
}

bool RecordOwnTemporary(int fd)
{
    RecordEntry e;
    if (!IdentityOfOpen(fd, e.id))
        return false;
    char path[PATH_MAX + 1];
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path);
    if (n <= 0 || size_t(n) >= sizeof path || path[0] != '/')
        return false;
    e.path.assign(path, size_t(n));
    const std::string line = EntryLine(e);
    // A copy records one temporary per file, from many threads at once:
    // appends share the record (each write is one whole line, O_APPEND),
    // and only opening, closing or rewriting it waits for the others.
    bool written = false;
    {
        const std::shared_lock<std::shared_mutex> appending(g_recordLock);
        if (g_record >= 0)
        {
            if (!WriteWhole(g_record, line))
            {
                const int code = errno;
                const std::lock_guard<std::mutex> hold(g_lock);
                NoteLocked("A temporary file cannot be recorded in " + g_folder + " (" +
                           std::strerror(code) + "): if this run ends before it, it stays");
                return false;
            }
            written = true;
        }
    }
    if (!written)
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        if (GetFolderLocked().empty())
            return false;
        const std::unique_lock<std::shared_mutex> owning(g_recordLock);
        if (g_record < 0)
            g_record = ::open((g_folder + kRecordName).c_str(),
                              O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (g_record < 0 || !WriteWhole(g_record, line))
        {
            NoteLocked("A temporary file cannot be recorded in " + g_folder + " (" +
                       std::strerror(errno) + "): if this run ends before it, it stays");
            return false;
        }
    }
    if (g_recorded.fetch_add(1) + 1 >= kCompactEvery)
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        const std::unique_lock<std::shared_mutex> owning(g_recordLock);
        if (g_record >= 0 && g_recorded.load() >= kCompactEvery)
            CompactRecordLocked();
    }
    return true;
}

TemporaryOwner FindTemporaryRecord(int fd, const std::string& name)
{
    Identity id;
    if (!IdentityOfOpen(fd, id))
        return TemporaryOwner::None;
    std::string own;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        if (g_record >= 0 && RecordNames(g_record, id, name))
            return TemporaryOwner::ThisRun;
        own = g_runName;
    }
    const std::string parent = GetPrivateTempParent();
    if (parent.empty())
        return TemporaryOwner::None;
    FileHandle parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<FolderEntry> entries;
    if (!parentFd.IsValid() || !ReadFolderEntries(parentFd.Get(), entries))
        return TemporaryOwner::None;
    for (const FolderEntry& entry : entries)
    {
        if (entry.name.rfind(kRunPrefix, 0) != 0 || entry.name == own)
            continue;
        RunFolder run;
        std::string why;
        const RunState state = OpenRun(parentFd.Get(), entry.name, LOCK_SH, run, why);
        if (state == RunState::NotARun)
            continue;
        FileHandle record(::openat(run.folder.Get(), kRecordName,
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (record.IsValid() && RecordNames(record.Get(), id, name))
            return state == RunState::Ended ? TemporaryOwner::EndedRun : TemporaryOwner::LivingRun;
    }
    return TemporaryOwner::None;
}
