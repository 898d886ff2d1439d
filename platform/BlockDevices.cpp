#include "platform/BlockDevices.h"

#include "platform/MountTable.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

bool IsBlockDevice(const std::string& path)
{
    struct stat st = {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

std::string GetMountDevice(const std::string& mountPoint)
{
    std::string point = mountPoint;
    while (point.size() > 1 && point.back() == '/')
        point.pop_back();
    if (point.empty() || point[0] != '/')
        return std::string();
    const auto table = GetCurrentMountTable();
    if (!table)
        return std::string();
    const MountEntry* mount = FindMountOfPath(*table, point);
    if (!mount || mount->mountPoint != point)
        return std::string();
    return IsBlockDevice(mount->source) ? mount->source : std::string();
}

namespace
{
// The sysfs value of the device number's queue, or 0.
uint32_t SysfsLogicalBlockSize(dev_t device)
{
    char path[128];
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/queue/logical_block_size", major(device),
                  minor(device));
    FILE* file = std::fopen(path, "re");
    if (!file)
    {
        // A partition has no queue of its own: its disk's is one level up.
        std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/../queue/logical_block_size",
                      major(device), minor(device));
        file = std::fopen(path, "re");
    }
    if (!file)
        return 0;
    unsigned value = 0;
    const bool read = std::fscanf(file, "%u", &value) == 1;
    std::fclose(file);
    return read ? value : 0;
}
} // namespace

uint32_t GetLogicalSectorSize(const std::string& device)
{
    struct stat st = {};
    if (device.empty() || ::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return 0;
    // A device that cannot be opened (no right to it) still has its size in
    // sysfs, which anyone may read.
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0)
    {
        int size = 0;
        const bool asked = ::ioctl(fd, BLKSSZGET, &size) == 0;
        ::close(fd);
        if (asked && size > 0)
            return uint32_t(size);
    }
    return SysfsLogicalBlockSize(st.st_rdev);
}
