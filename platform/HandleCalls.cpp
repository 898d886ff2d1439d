/*
 * Gives plain descriptors a sequential position in the Windows manner. The sequential read and
 * write ask the kernel for the position, do a positioned transfer there and then seek past the
 * bytes moved; these are separate steps, so calls sharing one descriptor must not overlap. Both
 * copy calls run one loop over copy_file_range and differ in whether the target offset is the
 * descriptor's own or a local one. Block devices are checked by type once open, and the caller
 * owns the descriptor it gets.
 */
#include "platform/HandleCalls.h"

#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

bool SetFilePosition(int fd, uint64_t offset)
{
    // off_t is signed, so an offset of 2^63 or more would turn negative in the cast.
    if (offset > uint64_t(INT64_MAX))
    {
        errno = EINVAL;
        return false;
    }
    return ::lseek(fd, off_t(offset), SEEK_SET) >= 0;
}

bool GetFilePosition(int fd, uint64_t& offset)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return false;
    offset = uint64_t(at);
    return true;
}

// The positioned calls of FileAccess.h do the work; the position is moved
// past what they moved.
int64_t ReadAtPosition(int fd, void* buffer, size_t size)
{
    uint64_t at = 0;
    if (!GetFilePosition(fd, at))
        return -1;
    const int64_t n = ReadAt(fd, buffer, size, at);
    // A short count moves the position by just that much: 100 bytes read at 4096 leave it at 4196.
    // With 0 or -1 it stays where it was.
    if (n > 0 && !SetFilePosition(fd, at + uint64_t(n)))
        return -1;
    return n;
}

int64_t WriteAtPosition(int fd, const void* buffer, size_t size)
{
    uint64_t at = 0;
    if (!GetFilePosition(fd, at))
        return -1;
    const int64_t n = WriteAt(fd, buffer, size, at);
    if (n > 0 && !SetFilePosition(fd, at + uint64_t(n)))
        return -1;
    return n;
}

namespace
{
int64_t CopyRange(int from, uint64_t offset, int to, loff_t* toOffset, uint64_t count)
{
    if (CheckFileFault(FileOp::Read, std::string_view()) != 0 ||
        CheckFileFault(FileOp::Write, std::string_view()) != 0)
        return -1;
    if (offset > uint64_t(INT64_MAX) || (toOffset && *toOffset < 0))
    {
        errno = EINVAL;
        return -1;
    }
    // The kernel advances this copy, so the position of the source descriptor does not change.
    loff_t at = loff_t(offset);
    uint64_t done = 0;
    while (done < count)
    {
        // At most 1 GiB is asked for at a time: 2.5 GiB goes as 1, 1 and 0.5 when no call comes
        // back short.
        const size_t piece = size_t(std::min<uint64_t>(count - done, 1u << 30));
        const ssize_t n = ::copy_file_range(from, &at, to, toOffset, piece, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Bytes already copied outrank the error, so the caller sees a short count and must go
            // on from there to learn the cause.
            return done > 0 ? int64_t(done) : -1;
        }
        if (n == 0)
            break;
        done += uint64_t(n);
    }
    return int64_t(done);
}
} // namespace

int64_t CopyFileRange(int from, uint64_t offset, int to, uint64_t count)
{
    return CopyRange(from, offset, to, nullptr, count);
}

int64_t CopyFileRangeAt(int from, uint64_t offset, int to, uint64_t toOffset, uint64_t count)
{
    if (toOffset > uint64_t(INT64_MAX))
    {
        errno = EINVAL;
        return -1;
    }
    // Advanced by the kernel from piece to piece; the null passed by CopyFileRange makes it use
    // and move the descriptor's position instead.
    loff_t target = loff_t(toOffset);
    return CopyRange(from, offset, to, &target, count);
}

int OpenBlockDeviceForRead(const PathRef& device)
{
    if (device.Error() != 0)
    {
        errno = device.Error();
        return -1;
    }
    if (CheckFileFault(FileOp::Open, device.NameText()) != 0)
        return -1;
    // O_NONBLOCK: a FIFO named here must not hold the open; it is refused below.
    FileHandle fd(
        ::openat(device.Dir(), device.Name(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.IsValid())
        return -1;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return -1;
    if (!S_ISBLK(st.st_mode))
    {
        errno = ENOTBLK;
        return -1;
    }
    return fd.Release();
}

bool GetBlockDeviceSize(int fd, uint64_t& size)
{
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0)
        return false;
    size = bytes;
    return true;
}
