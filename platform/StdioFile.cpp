/*
 * Wraps one descriptor of a regular file for reads and writes at explicit offsets. Open stores the
 * descriptor only after its checks and any truncation succeed, so a failed Open leaves the handle
 * closed. The other calls report EBADF on a closed handle, except Close, which then succeeds.
 * Failures are kept in m_nLastError, which a later success does not clear.
 */
#include "platform/StdioFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StdioFileHandle::~StdioFileHandle()
{
    Close();
}

bool StdioFileHandle::Open(const std::string& path, Access access, bool create, bool truncate)
{
    Close();
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (access)
    {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::Write:
        flags |= O_WRONLY;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR;
        break;
    }
    if (create)
        flags |= O_CREAT;
    // Truncation waits until the file is known to be a regular file.
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        m_nLastError = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        m_nLastError = errno;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        // The error is stored before the close, which may change errno.
        m_nLastError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    // O_NONBLOCK only kept a FIFO from blocking the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // An empty file needs no truncation, and a read-only descriptor could not do it, so there the
    // request is ignored.
    if (truncate && access != Access::Read && st.st_size > 0 && ::ftruncate(fd, 0) != 0)
    {
        m_nLastError = errno;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool StdioFileHandle::Close()
{
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    m_fd = -1;
    // On Linux the descriptor is released even when close is interrupted, so it is not retried:
    // the number may already belong to another file.
    if (rc != 0 && errno != EINTR)
    {
        m_nLastError = errno;
        return false;
    }
    return true;
}

int64_t StdioFileHandle::ReadAt(uint64_t offset, void* buffer, size_t size)
{
    if (m_fd < 0)
    {
        m_nLastError = EBADF;
        return -1;
    }
    for (;;)
    {
        // One successful read is enough, so fewer bytes than asked for may come back.
        const ssize_t n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR)
        {
            m_nLastError = errno;
            return -1;
        }
    }
}

bool StdioFileHandle::WriteAt(uint64_t offset, const void* data, size_t size)
{
    if (m_fd < 0)
    {
        m_nLastError = EBADF;
        return false;
    }
    const auto* p = static_cast<const char*>(data);
    // A write may be partial: if 4 of 10 bytes at offset 100 are written, the next round writes 6
    // at 104.
    while (size > 0)
    {
        const ssize_t n = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            m_nLastError = errno;
            return false;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

int64_t StdioFileHandle::GetSize()
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
    {
        m_nLastError = m_fd < 0 ? EBADF : errno;
        return -1;
    }
    return st.st_size;
}

// A size beyond the current end extends the file with zero bytes.
bool StdioFileHandle::Truncate(uint64_t size)
{
    if (m_fd < 0 || ::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
    {
        m_nLastError = m_fd < 0 ? EBADF : errno;
        return false;
    }
    return true;
}
