#include "platform/RewriteCalls.h"

#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
void Fill(const struct stat& st, RewriteSnapshot& s)
{
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = uint64_t(st.st_size);
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.atimeSec = st.st_atim.tv_sec;
    s.atimeNsec = st.st_atim.tv_nsec;
    s.mode = st.st_mode;
    s.uid = st.st_uid;
    s.gid = st.st_gid;
    s.links = uint32_t(st.st_nlink);
}

bool Fail(RewriteFault& fault, RewriteFaultKind kind, int error = 0)
{
    fault.kind = kind;
    fault.error = error;
    return false;
}

RewriteFaultKind KindOfErrno(int error)
{
    switch (error)
    {
    case ENOENT:
        return RewriteFaultKind::Vanished;
    case ENOTDIR:
        // A name below a file: a member of an archive.
        return RewriteFaultKind::NotChangeable;
    case EROFS:
        return RewriteFaultKind::ReadOnlyFs;
    case EACCES:
    case EPERM:
        return RewriteFaultKind::Access;
    case ELOOP:
        return RewriteFaultKind::Link;
    default:
        return RewriteFaultKind::Io;
    }
}

// The state of the name as it is now, as a fault when it is not a regular
// file of its own.
bool Look(const std::string& path, RewriteSnapshot& s, RewriteFault& fault)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return Fail(fault, KindOfErrno(errno), errno);
    if (S_ISLNK(st.st_mode))
        return Fail(fault, RewriteFaultKind::Link);
    if (!S_ISREG(st.st_mode))
        return Fail(fault, RewriteFaultKind::NotRegular);
    Fill(st, s);
    return true;
}

// As Look, and a fault when the file is no longer the one read (its size,
// time or inode moved on) or has other names.
bool LookUnchanged(const std::string& path, const RewriteSnapshot& snapshot, RewriteSnapshot& now,
                   RewriteFault& fault)
{
    if (!Look(path, now, fault))
        return false;
    if (!now.SameContentAs(snapshot))
        return Fail(fault, RewriteFaultKind::Changed);
    if (now.links > 1)
        return Fail(fault, RewriteFaultKind::HardLinks);
    return true;
}

// The user's named streams (user.* attributes) go with the content: they are
// the file's data as much as its bytes are.
bool CopyUserAttributes(const std::string& from, int to)
{
    const ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP;
    std::vector<char> names(size_t(size) + 1);
    const ssize_t got = ::llistxattr(from.c_str(), names.data(), names.size());
    if (got < 0)
        return false;
    std::vector<char> value;
    for (ssize_t at = 0; at < got;)
    {
        const char* name = names.data() + at;
        at += ssize_t(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        const ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        value.resize(size_t(length) + 1);
        const ssize_t read = ::lgetxattr(from.c_str(), name, value.data(), value.size());
        if (read < 0 || ::fsetxattr(to, name, value.data(), size_t(read), 0) != 0)
            return false;
    }
    return true;
}

// The new file beside the rewritten one, made by the one maker of
// temporaries, removed unless it was put in place.
class TempFile
{
public:
    ~TempFile()
    {
        m_fd.Reset();
        if (!m_name.empty())
            ::unlinkat(m_folder.Get(), m_name.c_str(), 0);
    }
    bool Create(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : path.substr(0, slash);
        m_base = slash == std::string::npos ? path : path.substr(slash + 1);
        m_folder.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_folder.IsValid())
            return false;
        m_fd.Reset(CreateTempFileInFolder(m_folder.Get(), m_base, 0600, m_name));
        return m_fd.IsValid();
    }
    int Fd() const { return m_fd.Get(); }
    const std::string& Name() const { return m_name; }
    bool Close() { return ::close(m_fd.Release()) == 0; }
    // Puts the new file in place of the rewritten one.
    bool Replace()
    {
        if (!RenameInFolder(m_folder.Get(), m_name, m_base, true))
            return false;
        m_name.clear();
        return true;
    }

private:
    FileHandle m_folder;
    FileHandle m_fd;
    std::string m_base;
    std::string m_name;
};
} // namespace

bool TakeRewriteSnapshot(const std::string& path, RewriteSnapshot& snapshot)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Fill(st, snapshot);
    return true;
}

bool CheckRewritable(const std::string& path, const RewriteSnapshot& snapshot, bool plainWriter,
                     RewriteFault& fault)
{
    fault = {};
    RewriteSnapshot now;
    if (!LookUnchanged(path, snapshot, now, fault))
        return false;
    if ((now.mode & S_IWUSR) == 0)
        return Fail(fault, RewriteFaultKind::ReadOnlyFile);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return Fail(fault, errno == EROFS ? RewriteFaultKind::ReadOnlyFs : RewriteFaultKind::ReadOnlyFile,
                    errno);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return Fail(fault, KindOfErrno(errno), errno);
    if (!plainWriter)
        return true;
    // A new file is the process's, in the folder's group when the folder
    // hands its group on, else in the process's.
    struct stat parent;
    if (::stat(folder.c_str(), &parent) != 0)
        return Fail(fault, KindOfErrno(errno), errno);
    const gid_t group = (parent.st_mode & S_ISGID) != 0 ? parent.st_gid : ::getegid();
    if (now.uid != ::geteuid() || now.gid != group)
        return Fail(fault, RewriteFaultKind::OwnerNotKept);
    return true;
}

namespace
{
// The file opened for reading, with its snapshot: never through a symlink,
// never anything but a regular file (a device is not even opened), and the
// file opened the one the name showed. Not valid, with the fault, otherwise.
FileHandle OpenForRewrite(const std::string& path, uint64_t maxSize, RewriteSnapshot& snapshot,
                          RewriteFault& fault)
{
    fault = {};
    if (path.empty() || path[0] != '/')
        return Fail(fault, RewriteFaultKind::NotChangeable), FileHandle();
    RewriteSnapshot named;
    if (!Look(path, named, fault))
        return {};
    if (named.size > maxSize)
        return Fail(fault, RewriteFaultKind::TooLarge), FileHandle();
    if (const int injected = CheckFileFault(FileOp::Read, path))
        return Fail(fault, KindOfErrno(injected), injected), FileHandle();
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.IsValid())
        return Fail(fault, KindOfErrno(errno), errno), FileHandle();
    struct stat st;
    const bool ok = ::fstat(fd.Get(), &st) == 0;
    if (ok)
        Fill(st, snapshot);
    if (!ok || !S_ISREG(st.st_mode) || !snapshot.SameContentAs(named))
        return Fail(fault, RewriteFaultKind::Changed), FileHandle();
    return fd;
}

// Reads size bytes at offset; the bytes read (fewer at the end of the file
// or on an error, which goes to error).
size_t ReadFullyAt(int fd, char* to, size_t size, uint64_t offset, int& error)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::pread(fd, to + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

// A file that shrank meanwhile; one that grew or was written is caught by
// WriteRewrite's look at its size and time before the rename.
bool FailShortRead(RewriteFault& fault, int readError)
{
    return Fail(fault, readError != 0 ? RewriteFaultKind::Io : RewriteFaultKind::Changed,
                readError);
}

} // namespace

char* RewriteBuffer::Room(size_t size)
{
    if (size > m_capacity)
    {
        // Doubled, so files that grow one after another do not each make
        // it anew; the old memory goes first, its bytes are not kept.
        const size_t capacity = std::max(size, m_capacity * 2);
        m_data.reset();
        m_data = std::make_unique_for_overwrite<char[]>(capacity);
        m_capacity = capacity;
    }
    return m_data.get();
}

void RewriteBuffer::Release()
{
    m_data.reset();
    m_capacity = 0;
}

bool ReadForRewrite(const std::string& path, uint64_t maxSize, RewriteSnapshot& snapshot,
                    std::string& bytes, RewriteFault& fault)
{
    bytes.clear();
    const FileHandle file = OpenForRewrite(path, maxSize, snapshot, fault);
    if (!file.IsValid())
        return false;
    const int fd = file.Get();
    const size_t size = size_t(snapshot.size);
    bytes.resize(size);
    int readError = 0;
    if (ReadFullyAt(fd, bytes.data(), size, 0, readError) < size)
    {
        bytes.clear();
        return FailShortRead(fault, readError);
    }
    return true;
}

bool ReadForRewrite(const std::string& path, uint64_t maxSize, RewriteSnapshot& snapshot,
                    RewriteBuffer& buffer, std::string_view& bytes, RewriteFault& fault,
                    const RewritePrefilter* prefilter, bool* passedOver)
{
    bytes = {};
    if (passedOver)
        *passedOver = false;
    const FileHandle file = OpenForRewrite(path, maxSize, snapshot, fault);
    if (!file.IsValid())
        return false;
    const int fd = file.Get();
    const size_t size = size_t(snapshot.size);
    int readError = 0;
    // How much of the file is in the buffer from its start.
    size_t have = 0;
    if (prefilter && prefilter->take)
    {
        // A piece at a time through memory that stays in the cache: most
        // files of a tree hold no match and are never read whole.
        const size_t keep = std::min(prefilter->overlap, kRewritePieceBytes);
        char* room = buffer.Room(std::min(size, keep + kRewritePieceBytes));
        size_t kept = 0;
        uint64_t at = 0;
        for (bool first = true;; first = false)
        {
            const size_t want = size_t(std::min<uint64_t>(kRewritePieceBytes, size - at));
            if (ReadFullyAt(fd, room + kept, want, at, readError) < want)
                return FailShortRead(fault, readError);
            at += want;
            const size_t total = kept + want;
            if (prefilter->take(std::string_view(room, total), first))
            {
                if (first && at == size)
                    have = size;
                break;
            }
            if (at == size)
            {
                if (passedOver)
                    *passedOver = true;
                return true;
            }
            kept = std::min(keep, total);
            std::memmove(room, room + total - kept, kept);
        }
        if (prefilter->wholeSize)
            prefilter->wholeSize(size);
    }
    char* room = have == size ? buffer.Room(0) : buffer.Room(size);
    if (have < size && ReadFullyAt(fd, room, size, 0, readError) < size)
        return FailShortRead(fault, readError);
    bytes = std::string_view(room, size);
    return true;
}

bool WriteRewrite(const std::string& path, const RewriteSnapshot& snapshot, std::string_view bytes,
                  RewriteFault& fault, RewriteSnapshot* after, const RewriteSnapshot* times)
{
    fault = {};
    RewriteSnapshot now;
    if (!LookUnchanged(path, snapshot, now, fault))
        return false;
    // The rename needs only the folder's write permission: a file its user
    // marked read-only, or may not write, is left alone all the same.
    if ((now.mode & S_IWUSR) == 0)
        return Fail(fault, RewriteFaultKind::ReadOnlyFile);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return Fail(fault,
                    errno == EROFS ? RewriteFaultKind::ReadOnlyFs : RewriteFaultKind::ReadOnlyFile,
                    errno);

    TempFile temp;
    if (!temp.Create(path))
        return Fail(fault, KindOfErrno(errno), errno);
    // The owner first: a change of owner clears the set-id bits the mode
    // then restores.
    struct stat made;
    if (::fstat(temp.Fd(), &made) != 0)
        return Fail(fault, RewriteFaultKind::Io, errno);
    if ((made.st_uid != now.uid || made.st_gid != now.gid) &&
        ::fchown(temp.Fd(), now.uid, now.gid) != 0)
        return Fail(fault, RewriteFaultKind::OwnerNotKept, errno);
    if (const int injected = CheckFileFault(FileOp::Write, temp.Name()))
        return Fail(fault, RewriteFaultKind::Io, injected);
    if (!WriteWhole(temp.Fd(), bytes))
        return Fail(fault, RewriteFaultKind::Io, errno);
    if (!CopyUserAttributes(path, temp.Fd()))
        return Fail(fault, RewriteFaultKind::Io, errno);
    if (::fchmod(temp.Fd(), now.mode & 07777) != 0)
        return Fail(fault, KindOfErrno(errno), errno);
    // Only the modification time is new: the access time is the one before
    // the replace read the file. A file put back gets its old times again.
    const struct timespec stamps[2] = {times ? timespec{times->atimeSec, times->atimeNsec}
                                             : timespec{snapshot.atimeSec, snapshot.atimeNsec},
                                       times ? timespec{times->mtimeSec, times->mtimeNsec}
                                             : timespec{0, UTIME_NOW}};
    if (::futimens(temp.Fd(), stamps) != 0 || ::fdatasync(temp.Fd()) != 0)
        return Fail(fault, RewriteFaultKind::Io, errno);
    if (!temp.Close())
        return Fail(fault, RewriteFaultKind::Io, errno);
    // A last look: what another program wrote meanwhile is not overwritten.
    RewriteFault late;
    if (!Look(path, now, late) || !now.SameContentAs(snapshot))
        return Fail(fault, RewriteFaultKind::Changed);
    if (!temp.Replace())
        return Fail(fault, KindOfErrno(errno), errno);
    if (after && !TakeRewriteSnapshot(path, *after))
        *after = {};
    return true;
}
