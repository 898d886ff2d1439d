// Whole volumes: the device under a mount point and its logical sector size,
// checked against the mount table and sysfs of the machine the test runs on.
#include "platform/BlockDevices.h"
#include "platform/MountTable.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
TEST(BlockDevices, MountPointsNameTheirDevices)
{
    int checked = 0;
    const std::vector<MountEntry> table = ReadMountTable();
    for (const MountEntry& entry : table)
    {
        const MountEntry* found = FindMountOfPath(table, entry.mountPoint);
        // A point mounted over again answers for the last mount only.
        if (!found || found->mountId != entry.mountId)
            continue;
        const bool device = IsBlockDevice(entry.source);
        EXPECT_EQ(GetMountDevice(entry.mountPoint), device ? entry.source : std::string())
            << entry.mountPoint;
        if (entry.mountPoint != "/")
        {
            EXPECT_EQ(GetMountDevice(entry.mountPoint + "/"), GetMountDevice(entry.mountPoint));
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    struct Case
    {
        const char* path;
    } const none[] = {{""}, {"relative/path"}, {"/proc/self"}, {"/nonexistent-mount-point"}};
    for (const Case& c : none)
        EXPECT_EQ(GetMountDevice(c.path), "") << c.path;
}

TEST(BlockDevices, SectorSizesComeFromDevicesOnly)
{
    EXPECT_EQ(GetLogicalSectorSize("/dev/null"), 0u);
    EXPECT_EQ(GetLogicalSectorSize("/proc/self/status"), 0u);
    EXPECT_EQ(GetLogicalSectorSize("/nonexistent"), 0u);
    EXPECT_FALSE(IsBlockDevice("/dev/null"));
    // Every block device sysfs lists answers what sysfs says.
    DIR* dir = ::opendir("/sys/block");
    if (!dir)
        GTEST_SKIP() << "no /sys/block";
    int checked = 0;
    while (const dirent* e = ::readdir(dir))
    {
        const std::string name = e->d_name;
        if (name[0] == '.')
            continue;
        const std::string device = "/dev/" + name;
        if (!IsBlockDevice(device))
            continue;
        std::ifstream queue("/sys/block/" + name + "/queue/logical_block_size");
        uint32_t expected = 0;
        if (!(queue >> expected))
            continue;
        EXPECT_EQ(GetLogicalSectorSize(device), expected) << device;
        ++checked;
    }
    ::closedir(dir);
    if (checked == 0)
        GTEST_SKIP() << "no block device under /dev";
}
} // namespace
