/*
 * Takes a per-user lock file with flock and checks a local socket's peer by its kernel-reported
 * user id.
 */
#include "platform/ProgramInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

int TakeProgramLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st{};
    // A refused file gives EPERM, which a caller can tell from the EWOULDBLOCK of a held lock.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Saved first, because close may overwrite errno.
        const int error = errno == EINTR ? EWOULDBLOCK : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void ReleaseProgramLock(int lock)
{
    if (lock >= 0)
        ::close(lock);
}

bool IsPeerOfThisUser(int socketFd)
{
    struct ucred peer{};
    socklen_t size = sizeof(peer);
    return socketFd >= 0 && ::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof(peer) && peer.uid == ::geteuid();
}
