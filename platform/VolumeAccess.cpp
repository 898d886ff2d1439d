#include "platform/VolumeAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool IsVolumeKind(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}

int OpenChecked(const char* path, int flags)
{
    // O_NONBLOCK so that naming a FIFO never hangs here; it is refused below.
    const int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (!IsVolumeKind(fd))
    {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
} // namespace

int OpenVolumeForRead(const std::string& path)
{
    const int fd = OpenChecked(path.c_str(), O_DIRECT);
    // A file system without direct I/O refuses the flag with EINVAL.
    if (fd >= 0 || errno != EINVAL)
        return fd;
    return OpenChecked(path.c_str(), 0);
}

bool UsesDirectIo(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_DIRECT) != 0;
}

int ReopenBuffered(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return OpenChecked(self.c_str(), 0);
}
