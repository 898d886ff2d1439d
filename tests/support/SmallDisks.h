// Real file systems that refuse writes, for the tests of what a failure
// says: a small tmpfs that fills up, a tmpfs mounted read-only and a file
// marked immutable. The mounts live in a private mount namespace the test
// process enters, and are taken away again with the object (the files on
// them go too); a test skips when the machine gives it no namespace.
//
//   SmallDisks disks;
//   if (!disks.Enter()) GTEST_SKIP() << disks.Why();
//   ASSERT_TRUE(disks.Mount(t.Path("full"), 64 << 10));
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

class SmallDisks
{
public:
    SmallDisks() = default;
    ~SmallDisks()
    {
        for (const std::string& folder : m_mounted)
            ::umount2(folder.c_str(), MNT_DETACH);
    }
    SmallDisks(const SmallDisks&) = delete;
    SmallDisks& operator=(const SmallDisks&) = delete;

    // Enters a private mount namespace; false (Why) when there is none.
    bool Enter()
    {
        if (::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            return true;
        m_why = std::string("no private mount namespace: ") + std::strerror(errno);
        return false;
    }
    const std::string& Why() const { return m_why; }

    // A tmpfs of that many bytes on the (existing) folder.
    bool Mount(const std::string& folder, size_t bytes)
    {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("varkel-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        m_mounted.push_back(folder);
        return true;
    }
    // The file system on the folder, read-only from now on.
    bool MakeReadOnly(const std::string& folder)
    {
        return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // The file's immutable mark (as chattr +i sets it).
    static bool SetImmutable(const std::string& path, bool on)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

private:
    std::string m_why;
    std::vector<std::string> m_mounted;
};
