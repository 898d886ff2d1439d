/*
 * Makes or opens a POSIX shared memory object and holds its descriptor, mapping and size as one
 * set. Create and Open first close what was held and build the object name, and Map fills the
 * three fields as the last step, so a failed call leaves nothing open. Reserve and Discard work on
 * ranges of that mapping, while Unlink and Exists go by name and need no open object.
 */
#include "platform/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// shm_open takes "/name"; a name with a '/' of its own would be refused by
// it anyway, but is refused here before any call.
bool ObjectName(const std::string& name, std::string& object)
{
    if (name.empty() || name.find('/') != std::string::npos || name.size() > 250)
        return false;
    object = "/" + name;
    return true;
}
} // namespace

SharedMemory::~SharedMemory()
{
    Close();
}

// Takes over fd on success alone: when mmap fails the fields stay as they were and the caller
// still has to close fd.
bool SharedMemory::Map(int fd, size_t size)
{
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
    {
        m_error = errno;
        return false;
    }
    m_fd = fd;
    m_data = data;
    m_size = size;
    return true;
}

bool SharedMemory::Create(const std::string& name, size_t size, bool reserveAll, size_t reserve)
{
    Close();
    std::string object;
    if (!ObjectName(name, object) || size == 0)
    {
        m_error = EINVAL;
        return false;
    }
    // With O_EXCL a success means this call made the object, so the failure path below can unlink
    // the name without removing another creator's.
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        m_error = errno;
        return false;
    }
    // The umask may have cleared bits, never added any; make it exact.
    const size_t reserved = reserveAll ? size : (reserve < size ? reserve : size);
    // The length is set before mapping, because touching a mapped page past the object's end
    // raises SIGBUS. With reserveAll false, size 65536 and reserve 4096, pages are allocated for
    // the first 4096 bytes.
    if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, off_t(size)) != 0 ||
        (reserved > 0 && ::posix_fallocate(fd, 0, off_t(reserved)) != 0) || !Map(fd, size))
    {
        if (m_error == 0)
            m_error = errno ? errno : ENOSPC;
        ::close(fd);
        ::shm_unlink(object.c_str());
        return false;
    }
    return true;
}

bool SharedMemory::Open(const std::string& name, size_t size)
{
    Close();
    std::string object;
    if (!ObjectName(name, object) || size == 0)
    {
        m_error = EINVAL;
        return false;
    }
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
    {
        m_error = errno;
        return false;
    }
    // Checked on the object we hold, so nothing can be swapped in between.
    struct stat st;
    // The mask 077 covers the group and other bits: mode 0600 passes, 0640 leaves 040 and is
    // refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size < 0 || size_t(st.st_size) != size)
    {
        m_error = EACCES;
        ::close(fd);
        return false;
    }
    if (!Map(fd, size))
    {
        ::close(fd);
        return false;
    }
    return true;
}

void SharedMemory::Close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_fd >= 0)
        ::close(m_fd);
    m_data = nullptr;
    m_fd = -1;
    m_size = 0;
}

bool SharedMemory::Reserve(size_t offset, size_t length)
{
    // Testing offset first keeps m_size - offset from wrapping, and no sum is formed that could
    // overflow.
    if (m_fd < 0 || offset > m_size || length > m_size - offset)
        return false;
    // posix_fallocate refuses a zero length with EINVAL, so an empty range succeeds here.
    if (length == 0)
        return true;
    // posix_fallocate returns its error number instead of setting errno.
    const int result = ::posix_fallocate(m_fd, off_t(offset), off_t(length));
    m_error = result;
    return result == 0;
}

void SharedMemory::Discard(size_t offset, size_t length)
{
    if (!m_data || offset > m_size || length > m_size - offset)
        return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // The start rounds up and the end rounds down, so bytes sharing a page with the range's
    // surroundings survive. With 4096-byte pages, offset 100 and length 10000 give 4096 to 8192:
    // one page is dropped.
    const size_t first = (offset + page - 1) / page * page;
    const size_t end = (offset + length) / page * page;
    if (end > first)
        ::madvise(static_cast<char*>(m_data) + first, end - first, MADV_REMOVE);
}

bool SharedMemory::Unlink(const std::string& name)
{
    std::string object;
    return ObjectName(name, object) && ::shm_unlink(object.c_str()) == 0;
}

bool SharedMemory::Exists(const std::string& name)
{
    std::string object;
    if (!ObjectName(name, object))
        return false;
    struct stat st;
    return ::stat(("/dev/shm" + object).c_str(), &st) == 0;
}
