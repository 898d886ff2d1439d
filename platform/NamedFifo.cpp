/*
 * Creates, opens and uses FIFOs in the private runtime folder, and builds an auto-reset event on
 * them. Create and Open both end in OpenPath, which checks the opened descriptor before the object
 * keeps it. NamedEvent stores its signal as a byte in the FIFO, so a Set outlasts the call and
 * waits for a taker.
 */
#include "platform/NamedFifo.h"

#include "platform/RuntimeFolder.h"
#include "platform/WaitObjects.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NamedFifo::~NamedFifo()
{
    Close();
}

std::string NamedFifo::PathOf(const std::string& name)
{
    // The name must be a single path component, or it could lead out of the folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::string();
    const std::string folder = GetPrivateRuntimeFolder();
    return folder.empty() ? folder : folder + "/" + name;
}

bool NamedFifo::OpenPath(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The descriptor is checked, not the path, so what is tested is what gets used. Mode 0640
    // fails, for example: 0640 & 077 is 040.
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
    {
        ::close(fd);
        errno = EACCES;
        return false;
    }
    m_fd = fd;
    return true;
}

bool NamedFifo::Create(const std::string& name)
{
    Close();
    const std::string path = PathOf(name);
    if (path.empty() || ::mkfifo(path.c_str(), 0600) != 0)
        return false;
    // mkfifo's mode is reduced by the umask, so chmod sets it exactly. If a step fails, the new
    // FIFO is removed, or the name would stay taken.
    if (::chmod(path.c_str(), 0600) != 0 || !OpenPath(path))
    {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool NamedFifo::Open(const std::string& name)
{
    Close();
    const std::string path = PathOf(name);
    return !path.empty() && OpenPath(path);
}

void NamedFifo::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool NamedFifo::Write(const void* record, size_t size)
{
    if (m_fd < 0)
        return false;
    ssize_t written;
    do
        written = ::write(m_fd, record, size);
    while (written < 0 && errno == EINTR);
    // A partial write counts as a failure too.
    return written == ssize_t(size);
}

size_t NamedFifo::Read(void* buffer, size_t size)
{
    if (m_fd < 0)
        return 0;
    ssize_t got;
    do
        got = ::read(m_fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got > 0 ? size_t(got) : 0;
}

bool NamedFifo::Unlink(const std::string& name)
{
    const std::string path = PathOf(name);
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool NamedFifo::Exists(const std::string& name)
{
    const std::string path = PathOf(name);
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool NamedEvent::Set()
{
    if (!m_fifo.IsOpen())
        return false;
    // A full FIFO holds signals enough: the event is set already.
    const char one = 1;
    m_fifo.Write(&one, 1);
    return true;
}

bool NamedEvent::Consume()
{
    return m_fifo.IsOpen() && ConsumeSignal(m_fifo.Fd());
}

bool NamedEvent::Wait(int timeoutMs)
{
    const WaitObject object{m_fifo.Fd(), WaitReset::Auto};
    // The object is built even when closed, but the check keeps its -1 descriptor from being
    // waited on.
    return m_fifo.IsOpen() && WaitForObjects(&object, 1, timeoutMs) == 0;
}
