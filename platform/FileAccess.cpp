/*
 * Wraps the Linux file calls so that failures come back as false or -1. Where a function has a
 * fault check, it comes before the system call it guards. Two private helpers do shared work: one
 * repeats partial writes for the positioned, appending and whole writes, the other opens for
 * reading and refuses what is not a regular file. No state is kept between calls, and a descriptor
 * that is returned belongs to the caller.
 */
#include "platform/FileAccess.h"

#include "platform/FileCopy.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/FileTimes.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// Hands the bytes to `write` (pointer, count, bytes done so far) until all
// are written; answers the count, or -1 with errno.
template <class Write> int64_t WriteAll(const void* buffer, size_t size, Write write)
{
    const auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = write(p + done, size - done, done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A write that takes nothing would loop forever, so it ends as a full disk.
        if (n == 0)
        {
            errno = ENOSPC;
            return -1;
        }
        // A short write only moves the start: when 3000 of 8192 bytes are taken, the next round
        // offers 5192 from p + 3000.
        done += size_t(n);
    }
    return int64_t(done);
}

// Opens first and then checks the type through the descriptor, so the file that was checked is the
// one handed out. Without followLink a final symlink makes openat itself fail.
int OpenForRead(int dir, const char* name, bool followLink)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!followLink)
        flags |= O_NOFOLLOW;
    FileHandle fd(::openat(dir, name, flags));
    if (!fd.IsValid())
        return -1;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return -1;
    if (S_ISDIR(st.st_mode))
    {
        errno = EISDIR;
        return -1;
    }
    if (!S_ISREG(st.st_mode))
    {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK stays: reads of a regular file ignore it, and clearing it
    // would cost two more calls for every file a walk reads.
    return fd.Release();
}
} // namespace

int OpenFileForRead(const PathRef& file, bool followLink)
{
    if (!CheckItemFault(file, FileOp::Open))
        return -1;
    return OpenForRead(file.Dir(), file.Name(), followLink);
}

// The name is resolved against the open folder, so renaming that folder meanwhile does not lead
// the open elsewhere.
int OpenFolderEntryForRead(int folderFd, const std::string& name,
                           const std::function<std::string()>& path)
{
    if (FileFaultHookInstalled() && CheckFileFault(FileOp::Open, path()) != 0)
        return -1;
    return OpenForRead(folderFd, name.c_str(), false);
}

int OpenFolderEntryWithStatus(int folderFd, const std::string& name, FileStatus& status)
{
    FileHandle fd(::openat(folderFd, name.c_str(),
                           O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.IsValid() || !GetOpenFileStatus(fd.Get(), status))
        return -1;
    if (!status.IsRegular())
    {
        errno = status.IsFolder() ? EISDIR : EINVAL;
        return -1;
    }
    return fd.Release();
}

int OpenListedFile(int folderFd, const std::string& name)
{
    return ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
}

int OpenFileForWrite(const PathRef& file, OpenMode mode, uint32_t permissions)
{
    if (!CheckItemFault(file, FileOp::Open))
        return -1;
    int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
    switch (mode)
    {
    case OpenMode::OpenExisting:
        break;
    case OpenMode::CreateNew:
        // O_EXCL makes the test and the creation one step: of two racing creators one succeeds,
        // and a final symlink is refused even when it dangles.
        flags |= O_CREAT | O_EXCL;
        break;
    case OpenMode::CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OpenMode::OpenAlways:
        flags |= O_CREAT;
        break;
    }
    // The process's umask is taken off the permissions, and they matter only when the file is
    // created.
    return ::openat(file.Dir(), file.Name(), flags, permissions);
}

int OpenFolder(const PathRef& folder, bool followLink)
{
    if (!CheckItemFault(folder, FileOp::Open))
        return -1;
    // O_DIRECTORY makes the open fail on anything but a folder, so no status check is needed
    // afterwards.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followLink)
        flags |= O_NOFOLLOW;
    return ::openat(folder.Dir(), folder.Name(), flags);
}

int OpenItem(const PathRef& item, bool followLink)
{
    if (!CheckItemFault(item, FileOp::Open))
        return -1;
    // O_PATH needs no read permission on the item, but the descriptor cannot be used to read or
    // write it.
    return ::openat(item.Dir(), item.Name(), O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

bool TruncateFile(int fd, uint64_t size)
{
    if (CheckFileFault(FileOp::Write, std::string_view()) != 0)
        return false;
    // off_t is signed, so a size of 2^63 or more would turn negative in the cast below.
    if (size > uint64_t(INT64_MAX))
    {
        errno = EINVAL;
        return false;
    }
    return ::ftruncate(fd, off_t(size)) == 0;
}

int64_t ReadOnceAt(int fd, void* buffer, size_t size, uint64_t offset)
{
    if (CheckFileFault(FileOp::Read, std::string_view()) != 0)
        return -1;
    if (offset > uint64_t(INT64_MAX))
    {
        errno = EINVAL;
        return -1;
    }
    for (;;)
    {
        const ssize_t n = ::pread(fd, buffer, size, off_t(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool ShortReadsOnlyAtEnd(int fd)
{
    struct statfs fs;
    // When the file system cannot be asked, or is not listed below, the answer is false: the
    // reader then has to go on until a read gives 0 bytes.
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (uint64_t(fs.f_type))
    {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

int64_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset)
{
    if (CheckFileFault(FileOp::Read, std::string_view()) != 0)
        return -1;
    if (offset > uint64_t(INT64_MAX))
    {
        errno = EINVAL;
        return -1;
    }
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::pread(fd, p + done, size - done, off_t(offset + done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Bytes already read are not thrown away for a later error: 4096 bytes followed by a
            // failure answer 4096. A short count therefore means the end or an error, and reading
            // on from there tells which.
            return done > 0 ? int64_t(done) : -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t WriteAt(int fd, const void* buffer, size_t size, uint64_t offset)
{
    if (CheckFileFault(FileOp::Write, std::string_view()) != 0)
        return -1;
    if (offset > uint64_t(INT64_MAX))
    {
        errno = EINVAL;
        return -1;
    }
    // The offset moves on with the bytes done. Unlike in ReadAt, an error after a partial write
    // answers -1, so part of the range may have changed by then.
    return WriteAll(buffer, size,
                    [&](const char* p, size_t count, size_t done)
                    { return ::pwrite(fd, p, count, off_t(offset + done)); });
}

int OpenFileForAppend(const PathRef& file, bool truncate, uint32_t permissions)
{
    FileHandle fd(OpenRegularFileForUpdate(file, true, permissions));
    if (!fd.IsValid())
        return -1;
    // The present flags are read first because F_SETFL replaces the status flags as a set.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags | O_APPEND) != 0)
        return -1;
    // Emptied as the last step, so that a failure to switch to appending does not cost the file
    // its contents.
    if (truncate && ::ftruncate(fd.Get(), 0) != 0)
        return -1;
    return fd.Release();
}

int64_t AppendToFile(int fd, const void* buffer, size_t size)
{
    if (CheckFileFault(FileOp::Write, std::string_view()) != 0)
        return -1;
    // With O_APPEND the kernel finds the end anew for each write. Only a short write splits the
    // bytes, and another writer's data may then land between the parts.
    return WriteAll(buffer, size,
                    [&](const char* p, size_t count, size_t) { return ::write(fd, p, count); });
}

// An empty view makes no call and counts as written, since the count 0 is not negative.
bool WriteWhole(int fd, std::string_view bytes)
{
    return WriteAll(bytes.data(), bytes.size(),
                    [&](const char* p, size_t count, size_t)
                    { return ::write(fd, p, count); }) >= 0;
}

bool MakeFolder(const PathRef& folder, uint32_t permissions)
{
    if (!CheckItemFault(folder, FileOp::MakeFolder))
        return false;
    // A folder that is already there gives false with EEXIST, which a caller that only needs it to
    // exist has to tell apart.
    return ::mkdirat(folder.Dir(), folder.Name(), permissions) == 0;
}

bool RemoveFile(const PathRef& file)
{
    if (!CheckItemFault(file, FileOp::RemoveFile))
        return false;
    // Without AT_REMOVEDIR a folder is refused, so this cannot remove one by mistake.
    return ::unlinkat(file.Dir(), file.Name(), 0) == 0;
}

bool RemoveFolder(const PathRef& folder)
{
    if (!CheckItemFault(folder, FileOp::RemoveFolder))
        return false;
    // The system removes only an empty folder; the contents have to go first.
    return ::unlinkat(folder.Dir(), folder.Name(), AT_REMOVEDIR) == 0;
}

// fdatasync writes the data and what is needed to read it back, such as a new size, but may leave
// out the times.
bool SyncFileData(int fd)
{
    if (CheckFileFault(FileOp::Write, std::string_view()) != 0)
        return false;
    int rc;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool ApplyWindowsAttributes(const PathRef& item, DWORD attributes)
{
    if (!CheckItemFault(item, FileOp::SetAttributes))
        return false;
    // Work on the inode that was opened, so that an item swapped for a link
    // between the look and the change cannot redirect the change.
    FileHandle fd(::openat(item.Dir(), item.Name(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsValid())
        return false;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;
    // The mask keeps the set-id and sticky bits, so the chmod below does not drop them.
    mode_t mode = st.st_mode & 07777;
    // Setting read-only turns 0664 into 0444. Taking it away turns 0444 into 0644: the group's and
    // others' write bits are not brought back.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if ((mode & S_IWUSR) == 0)
        mode |= S_IWUSR;
    if (mode == (st.st_mode & 07777))
        return true;
    // fchmod refuses an O_PATH descriptor, so the change goes through its /proc entry, which leads
    // to the pinned inode whatever the name means by now.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    return ::chmod(self.c_str(), mode) == 0;
}

bool ApplyWindowsAttributes(const PathRef& item, DWORD attributes, const FileStatus& known)
{
    const bool readOnly = (known.mode & S_IWUSR) == 0;
    const bool wantReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    const bool noWriteBits = (known.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // The two directions look at different bits. Mode 0464 already counts as read-only for the
    // owner, yet setting the attribute must still clear the group's write bit; clearing it asks
    // only about the owner's bit. The fault check runs even when nothing is to change, so injected
    // faults are met on this path too.
    if (known.IsLink() || (wantReadOnly ? noWriteBits : !readOnly))
        return CheckItemFault(item, FileOp::SetAttributes);
    return ApplyWindowsAttributes(item, attributes);
}

bool SetItemTimes(const PathRef& item, uint64_t accessTime, uint64_t writeTime)
{
    if (!CheckItemFault(item, FileOp::SetTimes))
        return false;
    timespec times[2];
    // UTIME_OMIT leaves a time alone within the call itself, so the old value need not be read and
    // written back.
    times[0] = accessTime ? FileTimeToTimespec(accessTime) : timespec{0, UTIME_OMIT};
    times[1] = writeTime ? FileTimeToTimespec(writeTime) : timespec{0, UTIME_OMIT};
    return ::utimensat(item.Dir(), item.Name(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool GetItemPermissions(const PathRef& item, uint32_t& permissions, std::string& acl)
{
    if (!CheckItemFault(item, FileOp::Stat))
        return false;
    struct stat st;
    if (::fstatat(item.Dir(), item.Name(), &st, 0) != 0)
        return false;
    permissions = st.st_mode & 0777;
    acl.clear();
    const std::string path = item.PathForCall();
    // The size is asked first and the list read second. A list that grows in between gives ERANGE,
    // and both steps are tried again, up to 8 times; after that, or on another error, the answer
    // is true with an empty list.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const ssize_t need = ::getxattr(path.c_str(), kAclAccessAttribute, nullptr, 0);
        if (need <= 0)
            return true; // no list, or a file system without them
        acl.resize(size_t(need));
        const ssize_t got = ::getxattr(path.c_str(), kAclAccessAttribute, acl.data(), acl.size());
        if (got >= 0)
        {
            // The list may have shrunk since its size was asked, so the string is cut to what was
            // read.
            acl.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)
        {
            acl.clear();
            return true;
        }
    }
    acl.clear();
    return true;
}

bool SetItemPermissions(const PathRef& item, uint32_t permissions, const std::string& acl)
{
    if (!CheckItemFault(item, FileOp::SetAttributes))
        return false;
    struct stat st;
    if (::fstatat(item.Dir(), item.Name(), &st, 0) != 0)
        return false;
    // The set-id and sticky bits come from the item, the rest from the caller: 04755 with
    // permissions 0640 gives 04640.
    const mode_t mode = (st.st_mode & 07000) | (permissions & 0777);
    // The mode goes first: on an item with an access list chmod rewrites the list's mask entry,
    // which would alter a list that was set before it.
    if (::fchmodat(item.Dir(), item.Name(), mode, 0) != 0)
        return false;
    const std::string path = item.PathForCall();
    if (!acl.empty())
        return ::setxattr(path.c_str(), kAclAccessAttribute, acl.data(), acl.size(), 0) == 0;
    // Having no list to remove, or a file system without lists, is already the wanted state, so
    // those errors count as success.
    if (::removexattr(path.c_str(), kAclAccessAttribute) != 0 && errno != ENODATA && errno != ENOTSUP &&
        errno != EOPNOTSUPP)
        return false;
    return true;
}

bool ReadLinkTarget(const PathRef& link, std::string& target)
{
    if (!CheckItemFault(link, FileOp::Stat))
        return false;
    std::string buffer(256, '\0');
    for (;;)
    {
        const ssize_t n = ::readlinkat(link.Dir(), link.Name(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        // readlinkat cuts a long target without saying so and adds no terminator, so only a count
        // below the buffer's size proves the target whole. A target of exactly 256 bytes is read
        // again with 512.
        if (size_t(n) < buffer.size())
        {
            buffer.resize(size_t(n));
            target = std::move(buffer);
            return true;
        }
        // Ends the doubling at 1048576 bytes, so the buffer cannot grow without limit.
        if (buffer.size() >= (1u << 20))
        {
            errno = ENAMETOOLONG;
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}
