/*
 * Checks how mount tables in the format of /proc/self/mountinfo are parsed and used. Most tests
 * parse one recorded table and then ask which mount holds a path, which mounts count as drives and
 * of what type, and which folders a walk leaves out. Results there depend on the order of the
 * lines, since entries are looked up by index and a later mount hides an earlier one at the same
 * point. One test reads the table of the running process instead, and can only check what holds on
 * any machine.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

namespace
{
// Recorded from real machines: a desktop with a USB stick whose label has
// spaces, an NFS home, a CD and the usual kernel mounts.
const char kDesktop[] =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "22 27 0:21 / /sys rw,relatime shared:7 - sysfs sysfs rw\n"
    "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw,discard\n"
    "30 27 0:27 / /tmp rw,nosuid,nodev shared:14 - tmpfs tmpfs rw,size=8g\n"
    "31 27 8:17 / /media/u/My\\040Stick rw,nosuid,nodev,relatime shared:200 master:3 - vfat "
    "/dev/sdb1 rw,fmask=0022\n"
    "32 27 0:50 / /home/nfs rw,relatime shared:210 - nfs4 srv:/export/home rw,vers=4.2\n"
    "33 27 11:0 / /media/cdrom ro,relatime - iso9660 /dev/sr0 ro\n"
    "34 27 8:33 / /mnt/win ro,relatime - ntfs3 /dev/sdc1 ro,uid=0\n"
    "35 27 8:34 / /mnt/win2 rw - fuseblk /dev/sdc2 rw,user_id=0\n"
    "36 22 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "37 27 0:31 /sub/dir /mnt/bind rw - ext4 /dev/vda rw\n"
    "38 27 0:27 / /tmp rw - tmpfs tmpfs rw,size=1g\n"
    "39 27 0:32 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "40 27 0:33 / /mnt/tab\\011and\\012line\\134back rw - ext4 /dev/x rw\n";
} // namespace

TEST(MountTable, ParsesRecordedTable)
{
    // Starts at a wrong value so that the parser has to write the 0 itself.
    size_t skipped = 99;
    const auto table = ParseMountInfo(kDesktop, &skipped);
    EXPECT_EQ(skipped, 0u);
    ASSERT_EQ(table.size(), 14u);
    // This line has two optional fields, shared:200 and master:3, where others have one or none.
    // The file system type can therefore be found only by looking for the "-", not at a fixed
    // position.
    const MountEntry& stick = table[4];
    EXPECT_EQ(stick.mountId, 31u);
    EXPECT_EQ(stick.parentId, 27u);
    EXPECT_EQ(stick.major, 8u);
    EXPECT_EQ(stick.minor, 17u);
    EXPECT_EQ(stick.mountPoint, "/media/u/My Stick");
    EXPECT_EQ(stick.fsType, "vfat");
    EXPECT_EQ(stick.source, "/dev/sdb1");
    EXPECT_EQ(stick.superOptions, "rw,fmask=0022");
    EXPECT_EQ(table[10].root, "/sub/dir");
    // The table writes these characters as octal escapes: \011 is a tab, \012 a line feed and \134
    // a backslash. The line feed has to be decoded after the text is split into lines, or it would
    // cut the entry in two.
    EXPECT_EQ(table[13].mountPoint, "/mnt/tab\tand\nline\\back");
}

TEST(MountTable, MalformedLinesAreSkipped)
{
    const char text[] = "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                        "garbage\n"
                        "28 1 254:0 / /a rw ext4 /dev/vda rw\n"       // no "-"
                        "29 1 254 / /b rw - ext4 /dev/vda rw\n"       // device without ':'
                        "30 1 x:0 / /c rw - ext4 /dev/vda rw\n"       // not a number
                        "31 1 1:0 / relative rw - ext4 /dev/vda rw\n" // mount point not absolute
                        "32 1 1:0 / /d rw -\n"                        // nothing after "-"
                        "33 1 1:0 / /e rw - ext4 /dev/e\n" // no super options: still fine
                        "\n";
    size_t skipped = 0;
    const auto table = ParseMountInfo(text, &skipped);
    // The six are the garbage line and those numbered 28 to 32. The empty line at the end is
    // neither an entry nor counted as skipped.
    EXPECT_EQ(skipped, 6u);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].mountPoint, "/e");
    EXPECT_EQ(table[1].superOptions, "");
}

TEST(MountTable, UnescapeKeepsWhatIsNotAnEscape)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // An escape is a backslash with three octal digits: \040 is 32, a space. Two digits, a digit 8
    // or a backslash at the end leave the text as it was.
    const Case cases[] = {
        {"a\\040b", "a b"}, {"a\\04", "a\\04"},     {"a\\089", "a\\089"},
        {"\\134", "\\"},    {"a\\000b", "a\\000b"}, // a NUL is never produced
        {"end\\", "end\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeMountField(c.in), c.out) << c.in;
}

TEST(MountTable, MountOfPathByWholeComponents)
{
    const auto table = ParseMountInfo(kDesktop);
    struct Case
    {
        const char* path;
        const char* mount;
    };
    // The deepest mount whose whole components begin the path wins; "/" holds what no other mount
    // does. "/mnt/win2" also begins with the text "/mnt/win", yet must find its own mount.
    const Case cases[] = {
        {"/", "/"},
        {"/etc/passwd", "/"},
        {"/tmp", "/tmp"},
        {"/tmp/x/y", "/tmp"},
        {"/tmpfile", "/"}, // a prefix of text, not of components
        {"/media/u/My Stick/doc.txt", "/media/u/My Stick"},
        {"/mnt/win/Windows", "/mnt/win"},
        {"/mnt/win2", "/mnt/win2"},
    };
    for (const auto& c : cases)
    {
        const MountEntry* m = FindMountOfPath(table, c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->mountPoint, c.mount) << c.path;
    }
    // The last mount on the same point is the one that is seen.
    EXPECT_EQ(FindMountOfPath(table, "/tmp/f")->mountId, 38u);
    // A path that does not start at the root belongs to no mount, not even to "/".
    EXPECT_EQ(FindMountOfPath(table, "relative/path"), nullptr);
    EXPECT_EQ(FindMountOfPath(table, ""), nullptr);
}

TEST(MountTable, DrivesTypesAndFileSystemNames)
{
    const auto table = ParseMountInfo(kDesktop);
    struct Case
    {
        const char* mountPoint;
        bool drive;
        int type;
        const char* fsName;
    };
    // /tmp and /run/user/1000 are both tmpfs, but only the first counts as a drive, so the place
    // of a mount matters as well as its type. The driver name ntfs3 is reported as ntfs.
    const Case cases[] = {
        {"/proc", false, DRIVE_FIXED, "proc"},
        {"/", true, DRIVE_FIXED, "ext4"},
        {"/tmp", true, DRIVE_RAMDISK, "tmpfs"},
        {"/home/nfs", true, DRIVE_REMOTE, "nfs4"},
        {"/media/cdrom", true, DRIVE_CDROM, "iso9660"},
        {"/mnt/win", true, DRIVE_FIXED, "ntfs"},
        {"/sys/fs/cgroup", false, DRIVE_FIXED, "cgroup2"},
        {"/run/user/1000", false, DRIVE_RAMDISK, "tmpfs"},
    };
    for (const auto& c : cases)
    {
        // Takes the first entry at the mount point, so for /tmp this is mount 30, not the mount 38
        // that FindMountOfPath returns. Both are tmpfs, and the expected values hold for either.
        const auto it =
            std::find_if(table.begin(), table.end(),
                         [&](const MountEntry& e) { return e.mountPoint == c.mountPoint; });
        ASSERT_NE(it, table.end()) << c.mountPoint;
        EXPECT_EQ(IsDriveMount(*it), c.drive) << c.mountPoint;
        // The type is compared for mounts without a block device, major 0, and for the CD. For "/"
        // at 254:0 and /mnt/win at 8:33 the type column is not looked at; those numbers belong to
        // the recorded machine, not to the one running the test.
        if (it->major == 0 || it->fsType == "iso9660")
        {
            EXPECT_EQ(GetMountDriveType(*it), c.type) << c.mountPoint;
        }
        EXPECT_EQ(GetMountFileSystemName(*it), c.fsName) << c.mountPoint;
    }
}

TEST(MountTable, ThisProcessHasARoot)
{
    const auto table = ReadMountTable();
    ASSERT_FALSE(table.empty());
    const MountEntry* root = FindMountOfPath(table, "/");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mountPoint, "/");
    const auto cached = GetCurrentMountTable();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached, GetCurrentMountTable()); // unchanged table, same snapshot
    // Holds as long as nothing is mounted or unmounted between the two reads.
    EXPECT_EQ(cached->size(), table.size());
}

// What a walk leaves out of the recorded desktop's table: the kernel's own
// folders and every mount of a virtual file system, unless a start path is
// that folder or lies inside it. tmpfs mounts (/tmp) hold user files.
TEST(MountTable, FoldersLeftOutOfWalks)
{
    const auto table = ParseMountInfo(kDesktop);
    using List = std::vector<std::string>;
    // The comparison is exact, so the order and the closing slashes count. /sys/fs/cgroup/ comes
    // from the cgroup2 mount in the table; the other four are left out even with an empty table,
    // as checked below.
    const List kernel = {"/dev/", "/proc/", "/run/", "/sys/", "/sys/fs/cgroup/"};
    struct Case
    {
        List starts;
        List left;
    };
    // A start brings back each left-out folder that it equals or lies inside, with or without a
    // closing slash. Starting at /sys/ brings back only /sys/, since the cgroup mount below it is
    // an entry of its own; /sys/fs/cgroup/x lies inside both and brings back both.
    const Case cases[] = {
        {{"/"}, kernel},
        {{"/home/u/"}, kernel},
        {{"/proc"}, {"/dev/", "/run/", "/sys/", "/sys/fs/cgroup/"}},
        {{"/", "/proc/1/"}, {"/dev/", "/run/", "/sys/", "/sys/fs/cgroup/"}},
        {{"/sys/"}, {"/dev/", "/proc/", "/run/", "/sys/fs/cgroup/"}},
        {{"/sys/fs/cgroup/x"}, {"/dev/", "/proc/", "/run/"}},
        {{"/dev/shm/X/"}, {"/proc/", "/run/", "/sys/", "/sys/fs/cgroup/"}},
        {{"/device/"}, kernel}, // a name that merely begins alike
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFoldersLeftOut(table, c.starts), c.left) << ::testing::PrintToString(c.starts);
    // Without a table the kernel's usual folders are still left out.
    EXPECT_EQ(GetFoldersLeftOut({}, {"/"}), List({"/dev/", "/proc/", "/run/", "/sys/"}));
    for (const char* type : {"proc", "sysfs", "devtmpfs", "cgroup", "cgroup2", "debugfs"})
        EXPECT_TRUE(IsVirtualFileSystemType(type)) << type;
    // Type names must match as a whole: "procfs" is not "proc".
    for (const char* type : {"ext4", "tmpfs", "nfs4", "fuseblk", "procfs", ""})
        EXPECT_FALSE(IsVirtualFileSystemType(type)) << type;
}
