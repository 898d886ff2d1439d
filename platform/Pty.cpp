/*
 * Opens pseudo-terminal masters and queries or sizes the terminal through the master descriptor,
 * which the caller owns and closes.
 */
#include "platform/Pty.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

bool OpenPty(int& master, std::string& terminalPath)
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char name[128];
    // The terminal side cannot be opened until grantpt and unlockpt have run. O_NONBLOCK is added
    // to the flags already set.
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
    {
        ::close(fd);
        return false;
    }
    // The outputs are set only on success; after a failure the caller's values are untouched.
    master = fd;
    terminalPath = name;
    return true;
}

bool SetPtySize(int master, int rows, int columns)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    return ::ioctl(master, TIOCSWINSZ, &size) == 0;
}

pid_t GetPtyForegroundGroup(int master)
{
    return ::tcgetpgrp(master);
}

namespace
{
unsigned char ControlChar(int master, int which)
{
    termios modes{};
    if (::tcgetattr(master, &modes) != 0)
        return 0;
    const cc_t c = modes.c_cc[which];
    // A disabled key is reported as 0, the same as a failed query.
    return c == _POSIX_VDISABLE ? 0 : static_cast<unsigned char>(c);
}
} // namespace

unsigned char GetPtyKillChar(int master)
{
    return ControlChar(master, VKILL);
}
