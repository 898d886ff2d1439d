// The drive menu's list and what a choice opens, over a mount table the
// test makes.
#include "filemanager/panes/DriveList.h"

#include "tests/support/TempTree.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// The source is the same for every entry, so the drives in these tests differ by mount point, type
// and device numbers alone.
MountEntry Mount(const std::string& point, const std::string& type, uint32_t major = 0,
                 uint32_t minor = 0)
{
    MountEntry m;
    m.mountPoint = point;
    m.fsType = type;
    m.major = major;
    m.minor = minor;
    m.source = "/dev/x";
    return m;
}

// Rebuilds the entry with device numbers 0:0, so that numbers such as 8:1 cannot lead to a real
// disk of the machine running the test. The stick is answered by hand, since its file system type
// does not say that it is removable.
int TypeWithoutSysfs(const MountEntry& m)
{
    if (m.mountPoint == "/media/stick")
        return DRIVE_REMOVABLE;
    const int type = GetMountDriveType(Mount(m.mountPoint, m.fsType));
    return type;
}
}  // namespace

TEST(DriveList, DrivesHaveTypeWordsLabelsAndOnePreselection)
{
    const std::vector<MountEntry> mounts = {
        Mount("/", "ext4", 8, 1),         Mount("/proc", "proc"),
        Mount("/mnt/cd", "iso9660", 11, 0), Mount("/mnt/share", "cifs"),
        Mount("/tmp", "tmpfs"),           Mount("/media/stick", "vfat", 8, 17),
        Mount("/mnt/my disk", "ext4", 8, 2), Mount("/home/u/mnt", "nfs", 0, 50),
    };
    // Labels are keyed by major and minor number. The entry for 0:50 belongs to the nfs mount and
    // must not show up in its text.
    const std::map<std::pair<uint32_t, uint32_t>, std::string> labels = {
        {{8, 1}, "System"}, {{8, 17}, "STICK"}, {{0, 50}, "never read"}};
    const std::vector<DriveItem> drives = ListDrives(mounts, "/home/u", labels, TypeWithoutSysfs);
    std::vector<std::string> texts;
    for (const DriveItem& d : drives)
        texts.push_back(WideToUtf8(d.text));
    // The home folder comes first although it is no mount; it takes type and label from "/", which
    // holds it. The rest follow by mount point, /proc is left out, and a drive without a label
    // gets no brackets.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "/home/u fixed [System]", "/ fixed [System]", "/home/u/mnt remote",
                         "/media/stick removable [STICK]", "/mnt/cd CD-ROM", "/mnt/my disk fixed",
                         "/mnt/share remote", "/tmp RAM disk"}));

    struct Case
    {
        const char* path;
        const char* root;
    };
    // The deepest root wins, but only at a whole path part: /mnt/cdrom is not inside /mnt/cd and
    // falls back to "/". Case counts, and a relative path selects nothing, written here as an
    // empty root.
    for (const Case c : {Case{"/mnt/cd/x", "/mnt/cd"}, Case{"/mnt/cdrom", "/"},
                         Case{"/home/u/mnt/a", "/home/u/mnt"}, Case{"/home/u/docs", "/home/u"},
                         Case{"/MNT/cd", "/"}, Case{"relative", ""}})
    {
        const int index = PreselectDrive(drives, Utf8ToWide(c.path));
        EXPECT_EQ(index < 0 ? std::string() : WideToUtf8(drives[size_t(index)].root), c.root)
            << c.path;
    }
}

TEST(DriveList, VolumeLabelsAreReadFromTheLabelLinks)
{
    TempTree tree;
    tree.Folder("by-label");
    tree.Link("by-label/My\\x20Disk", "/dev/null");  // a character device: not a volume
    tree.Link("by-label/gone", tree.Path("nothing"));
    // Neither link may give a label: one leads to a device that is no volume, the other to
    // nothing. A missing folder gives an empty result too, not an error.
    EXPECT_TRUE(ReadVolumeLabels(tree.Path("by-label")).empty());
    EXPECT_TRUE(ReadVolumeLabels(tree.Path("missing")).empty());
}

TEST(DriveList, AChoiceOpensTheRightFolder)
{
    TempTree tree;
    tree.Folder("d1/sub");
    tree.Folder("d2");
    const WString d1 = Utf8ToWide(tree.Path("d1"));
    const WString d2 = Utf8ToWide(tree.Path("d2"));
    const auto exists = [](const WString& p) {
        struct stat st = {};
        return ::stat(WideToUtf8(p).c_str(), &st) == 0;
    };
    DriveMenuAnswer answer;
    answer.roots = {d1, d2, Utf8ToWide(tree.Path("gone"))};
    // Choices count from 1 and indexes from 0, so roots 0 to 2 are choices 1 to 3 and the network
    // item at index 3 is choice 4. Choice 0 means nothing was chosen.
    answer.networkIndex = 3;

    std::map<WString, WString> last;
    DriveMenuContext context;
    // Handed over by pointer because resolving a choice also writes to the map, as the check of
    // last[d2] below shows.
    context.lastFolders = &last;
    context.pathExists = exists;

    answer.chosen = 0;
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), u"");
    answer.chosen = 4;
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), u"net");
    answer.chosen = 3;  // a drive that is gone opens nothing
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), u"");

    // The other panel's drive opens the other panel's folder.
    context.otherPanelItemPath = d1 + u"/sub/file.txt";
    // The item path is cut to its folder. file.txt was never created, so only the folder d1/sub
    // can be found.
    answer.chosen = 1;
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), d1 + u"/sub");

    // The last folder per drive: recorded the first time, used the next.
    context.otherPanelItemPath.clear();
    // A remembered folder that is gone opens nothing, even though the drive d2 itself exists;
    // there is no fallback to the root.
    last[d2] = d2 + u"/remembered";
    answer.chosen = 2;
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), u"");  // remembered folder is gone
    last.erase(d2);
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), d2);
    // If nothing had been recorded, the lookup would insert an empty string and the comparison
    // would fail.
    EXPECT_EQ(last[d2], d2);

    // The FTP item opens the address typed (no path of this machine); Cancel
    // and a bare "ftp://" open nothing.
    answer.ftpIndex = 4;
    answer.chosen = 5;
    std::optional<WString> typed = u"ftp://bob@host.example/pub/";
    // typed is captured by reference, so each later assignment changes what the next call is
    // answered; an empty optional stands for Cancel.
    context.askFtpAddress = [&] { return typed; };
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), u"ftp://bob@host.example/pub/");
    // The capitals check that the bare scheme is recognised whatever its case.
    typed = u"FTP://";
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), u"");
    typed.reset();
    EXPECT_EQ(ResolveDriveMenuChoice(answer, context), u"");
}

// A machine with 500 mounts, listed backwards and each twice (a mount
// stacked on itself), some nested: each drive once, in order, and the
// preselection finds the deepest one holding the path.
TEST(DriveList, FiveHundredMountsAreListedOnceEachInOrder)
{
    std::vector<MountEntry> mounts = {Mount("/", "ext4", 8, 1)};
    std::vector<std::string> expected = {"/"};
    for (int i = 499; i >= 0; --i)
    {
        char point[32];
        // Padding to three digits makes text order equal number order: d009 comes before d010,
        // whereas d9 would come after d10.
        std::snprintf(point, sizeof point, "/mnt/d%03d", i);
        mounts.push_back(Mount(point, "ext4", 8, uint32_t(100 + i)));
        mounts.push_back(Mount(point, "ext4", 8, uint32_t(100 + i)));
    }
    // Added last, yet it must be listed directly after /mnt/d250.
    mounts.push_back(Mount("/mnt/d250/inner", "ext4", 9, 1));
    for (int i = 0; i < 500; ++i)
    {
        char point[32];
        std::snprintf(point, sizeof point, "/mnt/d%03d", i);
        expected.push_back(point);
        if (i == 250)
            expected.push_back("/mnt/d250/inner");
    }
    // The home folder is "/" here, which is also a mount, and must still appear once. The 1,002
    // entries shrink to 502 roots.
    const std::vector<DriveItem> drives =
        ListDrives(mounts, "/", {}, [](const MountEntry&) { return DRIVE_FIXED; });
    std::vector<std::string> roots;
    for (const DriveItem& d : drives)
        roots.push_back(WideToUtf8(d.root));
    EXPECT_EQ(roots, expected);

    // innerx shares only its first letters with inner, so /mnt/d250 holds it. d5000 lies under
    // none of d000 to d499 and goes to "/".
    for (const auto& [path, root] : std::vector<std::pair<std::string, std::string>>{
             {"/mnt/d250/inner/a", "/mnt/d250/inner"}, {"/mnt/d250/innerx", "/mnt/d250"},
             {"/mnt/d499", "/mnt/d499"}, {"/mnt/d5000", "/"}})
    {
        const int index = PreselectDrive(drives, Utf8ToWide(path));
        // Stops here on a negative index, which would become a huge position in the cast below.
        ASSERT_GE(index, 0) << path;
        EXPECT_EQ(WideToUtf8(drives[size_t(index)].root), root) << path;
    }
}
