#include "platform/FileCopy.h"

#include "platform/AttributeCalls.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FileTimes.h"
#include "platform/PrivateTemp.h"
#include "platform/StaleTemporaries.h"
#include "platform/XattrStreams.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
bool NoAttributes(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Six characters that differ from call to call and from process to process.
std::string UniqueSuffix()
{
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = (uint64_t(::getpid()) << 32) ^ uint64_t(now.tv_nsec) ^
                 (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'a');
    for (char& c : s)
    {
        c = digits[x % 36];
        x /= 36;
    }
    return s;
}

} // namespace

int CreateTempFileInFolder(int folderFd, const std::string& baseName, uint32_t permissions,
                           std::string& tempName)
{
    // "." + base + "." + six characters + ".tmp" must stay a legal name.
    constexpr size_t kExtra = 1 + 1 + 6 + 4;
    const std::string base = baseName.substr(0, NAME_MAX - kExtra);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string name = "." + base + "." + UniqueSuffix() + ".tmp";
        const int fd = CreateRecordedTemporary(folderFd, name, permissions);
        if (fd >= 0)
        {
            tempName = std::move(name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int CreateUnnamedFileInFolder(int folderFd, const std::string& name, uint32_t permissions)
{
    if (CheckFileFault(FileOp::Open, name) != 0)
        return -1;
    return ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, permissions);
}

bool UnnamedFilesUnsupported(int error)
{
    // EISDIR: a kernel older than unnamed files; the others: a file system
    // without them, or no /proc to link one through.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT ||
           error == EXDEV;
}

bool LinkUnnamedFile(int fd, int folderFd, const std::string& name)
{
    if (CheckFileFault(FileOp::Rename, name) != 0)
        return false;
    // Through its own descriptor the file is linked without a lookup of a
    // /proc path. Kernels before 6.10 allow that only to a process that may
    // search every folder and say ENOENT to the others: once the /proc road
    // then served, it serves alone.
    static std::atomic<bool> direct{true};
    if (direct.load(std::memory_order_relaxed))
    {
        if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, link, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    direct.store(false, std::memory_order_relaxed);
    return true;
}

int CreateNewFileInFolder(int folderFd, const std::string& name, uint32_t permissions,
                          std::string& tempName)
{
    tempName.clear();
    const int fd = CreateUnnamedFileInFolder(folderFd, name, permissions);
    if (fd >= 0 || !UnnamedFilesUnsupported(errno))
        return fd;
    return CreateTempFileInFolder(folderFd, name, 0600, tempName);
}

bool PlaceNewFile(int fd, int folderFd, const std::string& tempName, const std::string& name)
{
    if (tempName.empty())
        return LinkUnnamedFile(fd, folderFd, name);
    return RenameInFolder(folderFd, tempName, name, false);
}

int FindReplaceTarget(std::string& path)
{
    for (int hops = 0;; ++hops)
    {
        FileStatus status;
        if (!GetFileStatus(path, status, false))
            return 0; // a new file
        if (status.IsFolder())
            return EISDIR;
        if (!status.IsLink())
            return status.IsRegular() ? 0 : EINVAL;
        if (hops == 40)
            return ELOOP;
        std::string target;
        if (!ReadLinkTarget(path, target))
            return errno != 0 ? errno : EINVAL;
        if (target.empty() || target[0] != '/')
        {
            const size_t slash = path.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
}

bool CreatePrivateFolderInFolder(int folderFd, const std::string& baseName, std::string& folderName)
{
    constexpr size_t kExtra = 1 + 1 + 6;
    const std::string base = baseName.substr(0, NAME_MAX - kExtra);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string name = "." + base + "." + UniqueSuffix();
        if (CheckFileFault(FileOp::MakeFolder, name) != 0)
            return false;
        if (::mkdirat(folderFd, name.c_str(), 0700) == 0)
        {
            folderName = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

int OpenRegularFileForUpdate(const PathRef& file, bool create, uint32_t permissions)
{
    if (!CheckItemFault(file, FileOp::Open))
        return -1;
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (create)
        flags |= O_CREAT;
    FileHandle fd(::openat(file.Dir(), file.Name(), flags, permissions));
    if (!fd.IsValid())
        return -1;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode))
    {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int fl = ::fcntl(fd.Get(), F_GETFL);
    if (fl >= 0)
        ::fcntl(fd.Get(), F_SETFL, fl & ~O_NONBLOCK);
    return fd.Release();
}

bool RenameInFolder(int folderFd, const std::string& from, const std::string& to, bool replace)
{
    return RenameBetweenFolders(folderFd, from, folderFd, to, replace);
}

bool RenameBetweenFolders(int fromFolderFd, const std::string& from, int toFolderFd,
                          const std::string& to, bool replace)
{
    if (CheckFileFault(FileOp::Rename, to) != 0)
        return false;
    bool renamed = false;
    if (replace)
        renamed = ::renameat(fromFolderFd, from.c_str(), toFolderFd, to.c_str()) == 0;
    else if (::renameat2(fromFolderFd, from.c_str(), toFolderFd, to.c_str(), RENAME_NOREPLACE) ==
             0)
        renamed = true;
    else if (errno == EINVAL || errno == ENOSYS)
    {
        // A file system without the no-replace rename: a hard link fails on
        // an existing name just the same, and the old name then goes.
        if (::linkat(fromFolderFd, from.c_str(), toFolderFd, to.c_str(), 0) != 0)
            return false;
        ::unlinkat(fromFolderFd, from.c_str(), 0);
        renamed = true;
    }
    if (renamed)
        TemporaryPlaced(toFolderFd, from, to);
    return renamed;
}

bool ReplaceFileInFolder(int folderFd, const std::string& name, uint32_t permissions,
                         const std::string& bytes)
{
    RemoveStaleTemporariesOf(folderFd, name);
    std::string tempName;
    FileHandle out(CreateTempFileInFolder(folderFd, name, permissions, tempName));
    if (!out.IsValid())
        return false;
    // Renamed while still open, so that its lock keeps other runs from
    // taking it for a leftover until it is in place.
    bool ok = WriteAt(out.Get(), bytes.data(), bytes.size(), 0) == int64_t(bytes.size()) &&
              SetOpenItemPermissions(out.Get(), permissions, std::string()) &&
              SyncFileData(out.Get()) && RenameInFolder(folderFd, tempName, name, true);
    const int code = errno;
    ok = CloseFileChecked(out.Release()) && ok;
    if (!ok)
    {
        RemoveFile(PathRef(folderFd, tempName));
        errno = code;
        return false;
    }
    // The new name itself reaches the disk, not only the bytes behind it.
    return SyncFolder(folderFd);
}

bool ReadItemExtras(const PathRef& item, ItemExtras& extras)
{
    extras = ItemExtras();
    if (!CheckItemFault(item, FileOp::ListStreams))
        return false;
    const std::string path = item.PathForCall();
    std::vector<std::string> names;
    if (!ListAttributeNames(path, names))
        return false;
    const size_t prefix = std::strlen(kStreamAttributePrefix);
    std::string value;
    for (const std::string& name : names)
    {
        const bool stream =
            name.size() > prefix && name.compare(0, prefix, kStreamAttributePrefix) == 0;
        if (!stream && name != kAclAccessAttribute)
            continue;
        if (!ReadAttributeValue(path, name, value))
        {
            if (errno == ENODATA)
                continue; // removed since the list was read
            return false;
        }
        if (stream)
            extras.streams.emplace_back(name.substr(prefix), value);
        else
            extras.acl = value;
    }
    return true;
}

bool WriteStreamsToOpenItem(int fd, const ItemExtras& extras, std::string& failed)
{
    failed.clear();
    for (const auto& [stream, value] : extras.streams)
        if (!WriteStreamOfOpenItem(fd, stream, value))
        {
            failed = stream;
            return false;
        }
    return true;
}

bool ItemHasStreams(const PathRef& item)
{
    if (item.Error() != 0)
        return false;
    std::vector<std::string> names;
    if (!ListAttributeNames(item.PathForCall(), names))
        return false;
    const size_t prefix = std::strlen(kStreamAttributePrefix);
    for (const std::string& name : names)
        if (name.size() > prefix && name.compare(0, prefix, kStreamAttributePrefix) == 0)
            return true;
    return false;
}

bool ReadStreamOfOpenItem(int fd, const std::string& stream, std::string& data)
{
    if (CheckFileFault(FileOp::ReadStream, stream) != 0)
        return false;
    return ReadOpenAttributeValue(fd, kStreamAttributePrefix + stream, data);
}

bool WriteStreamOfOpenItem(int fd, const std::string& stream, const std::string& data)
{
    if (stream.empty() || stream.find('\0') != std::string::npos)
    {
        errno = EINVAL;
        return false;
    }
    if (CheckFileFault(FileOp::WriteStream, stream) != 0)
        return false;
    const std::string name = kStreamAttributePrefix + stream;
    return ::fsetxattr(fd, name.c_str(), data.data(), data.size(), 0) == 0;
}

bool SetOpenItemOwner(int fd, uint32_t uid, uint32_t gid)
{
    if (CheckFileFault(FileOp::SetAttributes, std::string_view()) != 0)
        return false;
    return ::fchown(fd, uid, gid) == 0;
}

bool SetOpenItemPermissions(int fd, uint32_t permissions, const std::string& acl)
{
    if (CheckFileFault(FileOp::SetAttributes, std::string_view()) != 0)
        return false;
    if (::fchmod(fd, permissions & 07777) != 0)
        return false;
    if (acl.empty())
        return true;
    return ::fsetxattr(fd, kAclAccessAttribute, acl.data(), acl.size(), 0) == 0 ||
           NoAttributes(errno);
}

bool SetOpenItemTimes(int fd, uint64_t accessTime, uint64_t writeTime)
{
    if (CheckFileFault(FileOp::SetTimes, std::string_view()) != 0)
        return false;
    timespec times[2];
    times[0] = accessTime ? FileTimeToTimespec(accessTime) : timespec{0, UTIME_OMIT};
    times[1] = writeTime ? FileTimeToTimespec(writeTime) : timespec{0, UTIME_OMIT};
    return ::futimens(fd, times) == 0;
}

bool FlushFileSystem(int fd)
{
    if (CheckFileFault(FileOp::Write, std::string_view()) != 0)
        return false;
    return ::syncfs(fd) == 0;
}

bool CloseFileChecked(int fd)
{
    // The descriptor is gone whatever close answers: never close it twice.
    return ::close(fd) == 0 || errno == EINTR;
}

bool SyncFolder(int folderFd)
{
    if (CheckFileFault(FileOp::Write, std::string_view()) != 0)
        return false;
    int rc;
    do
        rc = ::fsync(folderFd);
    while (rc != 0 && errno == EINTR);
    // Some file systems take no flush of a folder: nothing more can be done.
    return rc == 0 || errno == EINVAL || errno == EROFS;
}

namespace
{
void CopiedStatusFromStatx(const struct statx& sx, CopiedItemStatus& status)
{
    status.mode = sx.stx_mode;
    status.uid = sx.stx_uid;
    status.gid = sx.stx_gid;
    status.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    status.inode = sx.stx_ino;
    status.size = sx.stx_size;
    status.accessTime = {time_t(sx.stx_atime.tv_sec), long(sx.stx_atime.tv_nsec)};
    status.writeTime = {time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
    status.changeTime = {time_t(sx.stx_ctime.tv_sec), long(sx.stx_ctime.tv_nsec)};
}

bool StatxAt(int dir, const char* name, int flags, CopiedItemStatus& status)
{
    struct statx sx;
    if (::statx(dir, name, flags | AT_STATX_SYNC_AS_STAT | AT_NO_AUTOMOUNT, STATX_BASIC_STATS,
                &sx) != 0)
        return false;
    CopiedStatusFromStatx(sx, status);
    return true;
}
} // namespace

bool GetOpenItemCopyStatus(int fd, CopiedItemStatus& status)
{
    return StatxAt(fd, "", AT_EMPTY_PATH, status);
}

void AdviseSequentialRead(int fd)
{
    // Advice only: a file system that ignores it reads as before.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int OpenEntryForCopy(int folderFd, const std::string& name,
                     const std::function<std::string()>& path, CopiedItemStatus& status)
{
    if (FileFaultHookInstalled() && CheckFileFault(FileOp::Open, path()) != 0)
        return -1;
    FileHandle fd(::openat(folderFd, name.c_str(),
                           O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.IsValid() || !GetOpenItemCopyStatus(fd.Get(), status))
        return -1;
    if (!S_ISREG(status.mode))
    {
        errno = S_ISDIR(status.mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd.Release();
}

FileStatus ToFileStatus(const CopiedItemStatus& st)
{
    FileStatus status;
    status.mode = st.mode;
    status.device = st.device;
    status.inode = st.inode;
    status.size = st.size;
    status.uid = st.uid;
    status.gid = st.gid;
    status.accessTime = TimespecToFileTime(st.accessTime);
    status.writeTime = TimespecToFileTime(st.writeTime);
    status.changeTime = TimespecToFileTime(st.changeTime);
    return status;
}

bool GetEntryCopyStatus(int folderFd, const std::string& name, CopiedItemStatus& status)
{
    if (CheckFileFault(FileOp::Stat, name) != 0)
        return false;
    return StatxAt(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, status);
}

bool SetOpenItemExactTimes(int fd, const timespec& accessTime, const timespec& writeTime)
{
    if (CheckFileFault(FileOp::SetTimes, std::string_view()) != 0)
        return false;
    const timespec times[2] = {accessTime, writeTime};
    return ::futimens(fd, times) == 0;
}

bool SetEntryExactTimes(int folderFd, const std::string& name, const timespec& accessTime,
                        const timespec& writeTime)
{
    if (CheckFileFault(FileOp::SetTimes, name) != 0)
        return false;
    const timespec times[2] = {accessTime, writeTime};
    return ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SetEntryOwner(int folderFd, const std::string& name, uint32_t uid, uint32_t gid)
{
    if (CheckFileFault(FileOp::SetAttributes, name) != 0)
        return false;
    return ::fchownat(folderFd, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) == 0;
}

bool MakeFifoInFolder(int folderFd, const std::string& name, const CopiedItemStatus& like,
                      bool& whole)
{
    whole = false;
    if (CheckFileFault(FileOp::Open, name) != 0)
        return false;
    if (::mkfifoat(folderFd, name.c_str(), 0600) != 0)
        return false;
    // Opening a FIFO to read without waiting never blocks on a writer.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat made{};
    if (::fstat(fd, &made) == 0 && S_ISFIFO(made.st_mode))
    {
        whole = true;
        if ((like.uid != made.st_uid || like.gid != made.st_gid) &&
            ::fchown(fd, like.uid, like.gid) != 0 && ::geteuid() == 0)
            whole = false;
        // After the owner: a change of owner clears the set-id bits.
        if (::fchmod(fd, like.mode & 07777) != 0)
            whole = false;
        const timespec times[2] = {like.accessTime, like.writeTime};
        if (::futimens(fd, times) != 0)
            whole = false;
    }
    ::close(fd);
    return true;
}

bool MakeLinkInFolder(int folderFd, const std::string& name, const std::string& target)
{
    if (CheckFileFault(FileOp::Open, name) != 0)
        return false;
    if (target.empty() || target.find('\0') != std::string::npos)
    {
        errno = EINVAL;
        return false;
    }
    return ::symlinkat(target.c_str(), folderFd, name.c_str()) == 0;
}

bool ReadOpenItemExtras(int fd, ItemExtras& extras)
{
    extras = ItemExtras();
    if (CheckFileFault(FileOp::ListStreams, std::string_view()) != 0)
        return false;
    std::vector<std::string> names;
    if (!ListOpenAttributeNames(fd, names, nullptr))
        return false;
    const size_t prefix = std::strlen(kStreamAttributePrefix);
    std::string value;
    for (const std::string& name : names)
    {
        const bool stream =
            name.size() > prefix && name.compare(0, prefix, kStreamAttributePrefix) == 0;
        if (!stream && name != kAclAccessAttribute)
            continue;
        if (!ReadOpenAttributeValue(fd, name, value))
        {
            if (errno == ENODATA)
                continue;
            return false;
        }
        if (stream)
            extras.streams.emplace_back(name.substr(prefix), value);
        else
            extras.acl = value;
    }
    return true;
}
