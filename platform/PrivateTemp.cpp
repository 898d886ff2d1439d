#include "platform/PrivateTemp.h"

#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/StaleTemporaries.h"
#include "platform/SystemFolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <set>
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
// Lines one run leaves for the next, beside the run folders.
constexpr char kNotesName[] = "notes-for-next-run";
constexpr off_t kMaxNotesBytes = 64 << 10;
// Entries written before the record is rewritten with only the temporaries
// that still exist: a long copy writes one per file.
constexpr size_t kCompactEvery = 4096;
// A record larger than this is not the program's.
constexpr off_t kMaxRecordBytes = off_t(256) << 20;

// The locks, always taken in this order and never the other way round:
//   g_lock       the run's folder, its lock file, the notes; held while the
//                record is opened, closed or rewritten;
//   g_recordLock the record's descriptor: shared while a line is appended,
//                alone (always inside g_lock) while it is opened, closed or
//                rewritten.
// A thread holding g_recordLock takes no other lock: an append that fails
// lets it go before it takes g_lock to say so. g_placedLock (the entries
// that wait for their file to be put in place) is taken last: nothing else
// is taken while it is held.
std::mutex g_lock;
std::string g_folder;  // the process's folder, ending in '/'
std::string g_runName; // its name in the parent; empty for a fallback folder
int g_folderLock = -1; // the lock file, held locked
int g_record = -1; // the record, open for appending
std::shared_mutex g_recordLock;
std::atomic<size_t> g_recorded{0}; // entries since the record was last rewritten
std::vector<std::string> g_notes;
std::string g_lastRefusal;
bool g_appendFailureSaid = false;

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

// Depth first, without following links or leaving the file system. True
// when the folder is gone.
bool RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveItem, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void NoteLocked(const std::string& note)
{
    if (g_notes.size() < 64)
        g_notes.push_back(note);
}

// ------------------------------------------------ identities and records

struct Identity
{
    uint64_t device = 0; // 0 with inode 0: recorded by its name alone
    uint64_t inode = 0;
    int64_t birthSec = -1; // -1: the file system keeps no birth time
    uint32_t birthNsec = 0;

    bool NameOnly() const { return device == 0 && inode == 0; }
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
// once its file is gone). A file recorded by its name alone (made where no
// unnamed file can be made: the name was recorded before the file was
// created exclusively) is the one the name shows.
bool IsRecordedFile(const Identity& recorded, const Identity& now)
{
    if (recorded.NameOnly())
        return true;
    return recorded.device == now.device && recorded.inode == now.inode &&
           (recorded.birthSec < 0 ||
            (now.birthSec == recorded.birthSec && now.birthNsec == recorded.birthNsec));
}

struct RecordEntry
{
    Identity id;
    std::string path;

    bool operator==(const RecordEntry& other) const
    {
        return id.device == other.id.device && id.inode == other.id.inode &&
               id.birthSec == other.id.birthSec && id.birthNsec == other.id.birthNsec &&
               path == other.path;
    }
};

// Entries that must be taken back once their file is in place under its
// final name: recorded by name alone, or on a file system without birth
// times, where the inode number alone would one day name another file.
std::mutex g_placedLock;
std::multimap<std::string, RecordEntry> g_awaitingPlace; // by the temporary's name
std::atomic<size_t> g_awaitingCount{0};
// The lines of entries whose file is being made: recorded, not yet named.
// A rewrite of the record keeps them although no file is there yet.
std::multiset<std::string> g_beingMade;

class BeingMade
{
public:
    explicit BeingMade(std::string line) : m_line(std::move(line))
    {
        const std::lock_guard<std::mutex> hold(g_placedLock);
        m_at = g_beingMade.insert(m_line);
    }
    ~BeingMade()
    {
        const std::lock_guard<std::mutex> hold(g_placedLock);
        g_beingMade.erase(m_at);
    }
    BeingMade(const BeingMade&) = delete;
    BeingMade& operator=(const BeingMade&) = delete;
    const std::string& Line() const { return m_line; }

private:
    std::string m_line;
    std::multiset<std::string>::iterator m_at;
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

// One line of the record: "DEVICE INODE BIRTH NSEC PATH". A line that
// begins with "- " takes back the entry it repeats: its file was put in
// place under its final name, or never made.
std::string EntryLine(const RecordEntry& e, bool takenBack = false)
{
    char head[96];
    std::snprintf(head, sizeof head, "%s%llu %llu %lld %u ", takenBack ? "- " : "",
                  (unsigned long long)e.id.device, (unsigned long long)e.id.inode,
                  (long long)e.id.birthSec, e.id.birthNsec);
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

// The entries of the record open as `fd` that no later line took back.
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
    // Only whole lines count: an append cut short by a full disk ends in
    // no line end, or runs into the next line and names no file there is.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const bool takenBack = text.compare(start, 2, "- ") == 0;
        RecordEntry e;
        if (!ParseEntry(text.substr(start + (takenBack ? 2 : 0), end - start - (takenBack ? 2 : 0)),
                        e))
            continue;
        if (!takenBack)
            entries.push_back(std::move(e));
        else if (const auto found = std::find(entries.rbegin(), entries.rend(), e);
                 found != entries.rend())
            entries.erase(std::next(found).base());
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
    const std::lock_guard<std::mutex> placing(g_placedLock);
    g_awaitingPlace.clear();
    g_awaitingCount = 0;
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
    std::multiset<std::string> beingMade;
    {
        const std::lock_guard<std::mutex> placing(g_placedLock);
        beingMade = g_beingMade;
    }
    std::string kept;
    for (const RecordEntry& e : ReadRecord(g_record))
    {
        const std::string line = EntryLine(e);
        Identity now;
        if (beingMade.count(line) != 0 ||
            (IdentityOf(AT_FDCWD, e.path.c_str(), AT_SYMLINK_NOFOLLOW, now) &&
             IsRecordedFile(e.id, now)))
            kept += line;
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

// Says once in the run that the record cannot be written (g_lock held).
void NoteAppendFailedLocked(int error)
{
    if (g_appendFailureSaid)
        return;
    g_appendFailureSaid = true;
    NoteLocked("A temporary file cannot be recorded in " + g_folder + " (" + std::strerror(error) +
               "): if this run ends before such a file is put in place or removed, it stays. "
               "Later failures are not said again");
}

// Appends one line to the run's record, opening the record first when
// there is none yet. False (said once) when it cannot be written: the
// caller's work goes on.
bool AppendToRecord(const std::string& line)
{
    int failure = 0;
    {
        // Many threads append at once: each write is one whole line
        // (O_APPEND), and only opening, closing or rewriting the record
        // waits for the others.
        const std::shared_lock<std::shared_mutex> appending(g_recordLock);
        if (g_record >= 0)
        {
            if (WriteWhole(g_record, line))
                failure = -1;
            else
                failure = errno != 0 ? errno : EIO;
        }
    }
    if (failure == 0)
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        if (GetFolderLocked().empty())
            return false;
        std::unique_lock<std::shared_mutex> owning(g_recordLock);
        if (g_record < 0)
            g_record = ::open((g_folder + kRecordName).c_str(),
                              O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        failure = g_record >= 0 && WriteWhole(g_record, line) ? -1 : (errno != 0 ? errno : EIO);
        owning.unlock();
        if (failure > 0)
        {
            NoteAppendFailedLocked(failure);
            return false;
        }
    }
    else if (failure > 0)
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        NoteAppendFailedLocked(failure);
        return false;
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

void AwaitPlace(const std::string& name, const RecordEntry& e)
{
    const std::lock_guard<std::mutex> hold(g_placedLock);
    g_awaitingPlace.emplace(name, e);
    g_awaitingCount = g_awaitingPlace.size();
}

// The path of an open folder, ending in '/'; empty when unknown.
std::string PathOfOpenFolder(int folderFd)
{
    char path[PATH_MAX + 1];
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folderFd);
    const ssize_t n = ::readlink(link, path, sizeof path);
    if (n <= 0 || size_t(n) >= sizeof path || path[0] != '/')
        return std::string();
    std::string folder(path, size_t(n));
    // A folder removed meanwhile: nothing can be made in it anyway.
    if (folder.ends_with(" (deleted)"))
        return std::string();
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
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
        if (RemoveTree(parent.folder + entry.name))
            ++sweep.folders;
        else
            sweep.notes.push_back("The folder " + parent.folder + entry.name +
                                  " of a run that ended could not be removed whole");
    }
    return sweep;
}

std::vector<std::string> TakePrivateTempNotes()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return std::exchange(g_notes, {});
}

bool LeaveNoteForNextRun(const std::string& line)
{
    const std::string parent = GetPrivateTempParent();
    if (parent.empty())
        return false;
    FileHandle fd(::open((parent + kNotesName).c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat st;
    return fd.IsValid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size < kMaxNotesBytes && WriteWhole(fd.Get(), line + "\n");
}

std::vector<std::string> TakeNotesOfEarlierRuns()
{
    std::vector<std::string> lines;
    const std::string parent = GetPrivateTempParent();
    if (parent.empty())
        return lines;
    const std::string path = parent + kNotesName;
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!fd.IsValid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return lines;
    std::string text(size_t(std::min<off_t>(st.st_size, kMaxNotesBytes)), '\0');
    const ssize_t got = ::pread(fd.Get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? size_t(got) : 0);
    ::unlink(path.c_str());
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start)
            lines.push_back(text.substr(start, end - start));
    return lines;
}

int CreateRecordedTemporary(int folderFd, const std::string& name, uint32_t permissions)
{
    RecordEntry e;
    const std::string folder = PathOfOpenFolder(folderFd);
    e.path = folder + name;
    // Made without a name, recorded, and only then named: a run killed at
    // any moment leaves no temporary its record does not name.
    FileHandle fd(CreateUnnamedFileInFolder(folderFd, name, permissions));
    if (fd.IsValid())
    {
        TryWriterLock(fd.Get());
        if (folder.empty() || !IdentityOfOpen(fd.Get(), e.id))
            e.path.clear();
        const BeingMade making(e.path.empty() ? std::string() : EntryLine(e));
        const bool recorded = !e.path.empty() && AppendToRecord(making.Line());
        if (LinkUnnamedFile(fd.Get(), folderFd, name))
        {
            if (recorded && e.id.birthSec < 0)
                AwaitPlace(name, e);
            return fd.Release();
        }
        if (!UnnamedFilesUnsupported(errno))
            return -1;
    }
    else if (!UnnamedFilesUnsupported(errno))
        return -1;
    // A file system without unnamed files: the name is recorded first, then
    // the file made under it exclusively. A name something already holds
    // is never recorded.
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    e.id = Identity{};
    e.path = folder + name;
    const BeingMade making(EntryLine(e));
    const bool recorded = !folder.empty() && AppendToRecord(making.Line());
    if (CheckFileFault(FileOp::Open, name) != 0)
    {
        const int error = errno;
        if (recorded)
            AppendToRecord(EntryLine(e, true));
        errno = error;
        return -1;
    }
    fd.Reset(::openat(folderFd, name.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, permissions));
    if (!fd.IsValid())
    {
        const int error = errno;
        // Made meanwhile by someone else: the entry must not name it.
        if (recorded && error == EEXIST)
            AppendToRecord(EntryLine(e, true));
        errno = error;
        return -1;
    }
    TryWriterLock(fd.Get());
    if (recorded)
        AwaitPlace(name, e);
    return fd.Release();
}

void TemporaryPlaced(int folderFd, const std::string& temporary, const std::string& placed)
{
    if (g_awaitingCount.load(std::memory_order_relaxed) == 0)
        return;
    std::vector<RecordEntry> done;
    {
        const std::lock_guard<std::mutex> hold(g_placedLock);
        auto [first, last] = g_awaitingPlace.equal_range(temporary);
        if (first == last)
            return;
        Identity now;
        const bool known = IdentityOf(folderFd, placed.c_str(), AT_SYMLINK_NOFOLLOW, now);
        for (auto it = first; it != last;)
        {
            if (it->second.id.NameOnly() ||
                (known && it->second.id.device == now.device && it->second.id.inode == now.inode))
            {
                done.push_back(it->second);
                it = g_awaitingPlace.erase(it);
            }
            else
                ++it;
        }
        g_awaitingCount = g_awaitingPlace.size();
    }
    for (const RecordEntry& e : done)
        AppendToRecord(EntryLine(e, true));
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
