// The file-system layer on real temporary trees: statx find data and the
// attribute mapping, getdents64 listings, long paths, opening rules, the
// read-only bit and times, and the fault-injection seam.
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileFaults.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/PathRef.h"
#include "platform/Utf8.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
WString Name(const WIN32_FIND_DATAW& data)
{
    return WString(data.cFileName);
}

// Fills the find data of one item by its path, without following a link. The name is what follows
// the last slash; with no slash, npos + 1 wraps to 0 and the whole path is the name. Returns
// false, leaving data unfilled, when the status can't be read.
bool Find(const std::string& path, WIN32_FIND_DATAW& data)
{
    FileStatus st;
    if (!GetFileStatus(path, st))
        return false;
    const size_t slash = path.rfind('/');
    FillFindData(st, path.substr(slash + 1), data);
    return true;
}
} // namespace

TEST(FileStatus, AttributeMappingOnRealItems)
{
    TempTree t;
    t.File("plain.txt", "12345");
    t.File("locked.txt", "ab", 0444);
    t.File(".hidden", "");
    t.Folder("dir");
    t.Folder("rodir", 0555);
    t.Link("link", "plain.txt");
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0644), 0);

    struct Case
    {
        const char* name;
        DWORD attributes;
        uint64_t size;
    };
    // The attributes come from the item's type, its write bits and its name: 0444 and 0555 have no
    // write bit and give READONLY, a leading dot gives HIDDEN. NORMAL stands only where nothing
    // else applies. The link reports size 0, not the 9 bytes of its target text "plain.txt".
    const Case cases[] = {
        {"plain.txt", FILE_ATTRIBUTE_NORMAL, 5},
        {"locked.txt", FILE_ATTRIBUTE_READONLY, 2},
        {".hidden", FILE_ATTRIBUTE_HIDDEN, 0},
        {"dir", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"rodir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, 0},
        {"link", FILE_ATTRIBUTE_REPARSE_POINT, 0}, // never the folder bit, size 0
        {"fifo", FILE_ATTRIBUTE_DEVICE, 0},
    };
    for (const auto& c : cases)
    {
        WIN32_FIND_DATAW data;
        ASSERT_TRUE(Find(t.Path(c.name), data)) << c.name;
        EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.name;
        EXPECT_EQ(FindDataSize(data), c.size) << c.name;
        EXPECT_EQ(Name(data), Utf8ToWide(c.name));
    }
    WIN32_FIND_DATAW link;
    ASSERT_TRUE(Find(t.Path("link"), link));
    // For a reparse point, dwReserved0 carries the tag that tells a symbolic link from other
    // kinds.
    EXPECT_EQ(link.dwReserved0, IO_REPARSE_TAG_SYMLINK);
}

TEST(FileStatus, TimesAndLinkFollowing)
{
    TempTree t;
    t.File("f", "data");
    t.Link("l", "f");
    // 2001-09-09 01:46:40 UTC plus half a second.
    const timespec times[2] = {{1000000000, 500000000}, {1000000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, t.Path("f").c_str(), times, 0), 0);
    FileStatus st;
    ASSERT_TRUE(GetFileStatus(t.Path("f"), st));
    // Windows file times count 100 ns ticks from 1601, and 11644473600 is the number of seconds
    // from there to 1970. The half second adds 5000000 ticks, so the value is 126444736005000000.
    // A conversion that dropped the nanoseconds would miss it.
    const uint64_t expected = (1000000000ULL + 11644473600ULL) * 10000000ULL + 5000000ULL;
    EXPECT_EQ(st.writeTime, expected);
    EXPECT_EQ(st.accessTime, expected);
    // utimensat can't set a creation time, so only its presence is checked.
    EXPECT_NE(st.creationTime, 0u);

    FileStatus linkSelf, target;
    ASSERT_TRUE(GetFileStatus(t.Path("l"), linkSelf));
    // The third argument asks for the link's target; without it the status is that of the link
    // itself. Equal inode numbers then show that the target reached is f.
    ASSERT_TRUE(GetFileStatus(t.Path("l"), target, true));
    EXPECT_TRUE(linkSelf.IsLink());
    EXPECT_TRUE(target.IsRegular());
    EXPECT_EQ(target.inode, st.inode);
}

TEST(FolderListing, NamesOfAnyBytesRoundTripAndDotsAreLeftOut)
{
    TempTree t;
    t.Folder("d");
    // Linux allows any byte in a name but the slash and NUL. The second name is not valid UTF-8,
    // and the others hold characters that a Windows path would treat specially or that are easily
    // trimmed or split on.
    const std::string names[] = {
        "plain", "bad\xFF\xFEutf8", "new\nline", "back\\slash", "co:lon", "пример", " lead",
    };
    for (const auto& n : names)
        t.File("d/" + n);
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(t.Path("d"), entries));
    std::set<std::string> got;
    for (const auto& e : entries)
        got.insert(e.name);
    // Comparing whole sets also shows that "." and ".." were left out.
    EXPECT_EQ(got, std::set<std::string>(std::begin(names), std::end(names)));

    // The UTF-16 name of the find data converts back to the same bytes.
    FileHandle fd(OpenFolder(t.Path("d")));
    ASSERT_TRUE(fd.IsValid());
    for (const auto& n : names)
    {
        WIN32_FIND_DATAW data;
        ASSERT_TRUE(GetEntryFindData(fd.Get(), n, data));
        // Even the bytes 0xFF 0xFE must survive the trip through UTF-16; otherwise a file found in
        // a listing could not be opened again by its name.
        EXPECT_EQ(WideToUtf8(Name(data)), n);
    }
}

TEST(FolderListing, LargeFolderSpansManyReads)
{
    TempTree t;
    t.Folder("big");
    const int count = 3000; // well past one 32 KiB getdents buffer
    // Each directory record takes 48 or 56 bytes for these names, some 167000 bytes together, so
    // the listing needs more than five full buffers.
    for (int i = 0; i < count; ++i)
        t.File("big/entry-with-a-longish-name-" + std::to_string(i), "");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(t.Path("big"), entries));
    std::set<std::string> unique;
    for (const auto& e : entries)
        unique.insert(e.name);
    // The total and the number of different names are both checked: an entry lost between two
    // reads and another given twice would cancel out in the total alone.
    EXPECT_EQ(entries.size(), size_t(count));
    EXPECT_EQ(unique.size(), size_t(count));
}

TEST(FolderListing, RefusesFilesAndLinksWhenAsked)
{
    TempTree t;
    t.File("f");
    t.Folder("d");
    t.Link("l", "d");
    std::vector<FolderEntry> entries;
    EXPECT_FALSE(ListFolder(t.Path("f"), entries));
    // errno is compared right after the failing call, before another call can change it.
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(ListFolder(t.Path("missing"), entries));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(ListFolder(t.Path("l"), entries));
    // The last argument false refuses a path that is itself a link, although the same link to a
    // folder was listed just above.
    EXPECT_FALSE(ListFolder(t.Path("l"), entries, false));
}

// What a completion offers: the names of one folder that begin with what is
// typed, folders alone when asked (a link to a folder is none: never
// followed), sorted and bounded; special files are listed by name and never
// opened (a FIFO without a writer would hold the listing for good).
TEST(FolderListing, NamesStartingWithWhatIsTyped)
{
    TempTree tree;
    tree.Folder("b-folder");
    tree.Folder("a-folder");
    tree.File("a-file.txt");
    tree.Link("a-link", tree.Path("a-folder"));
    ASSERT_EQ(::mkfifo(tree.Path("a-fifo").c_str(), 0600), 0);
    using Names = std::vector<std::string>;
    // Four names begin with "a-", so a maximum of 2 gives a cut listing with complete false. A
    // file, a missing folder, a relative path and a URL are not errors here: each gives no names
    // and counts as complete.
    const struct
    {
        std::string folder;
        std::string prefix;
        bool foldersOnly;
        size_t max;
        Names names;
        bool complete;
    } cases[] = {
        {tree.Root(), "", true, 10, {"a-folder", "b-folder"}, true},
        {tree.Root(), "a-", false, 10, {"a-fifo", "a-file.txt", "a-folder", "a-link"}, true},
        {tree.Root(), "a-f", true, 10, {"a-folder"}, true},
        {tree.Root(), "b", false, 10, {"b-folder"}, true},
        {tree.Root(), "a-", false, 2, {"a-fifo", "a-file.txt"}, false},
        {tree.Root(), "z", false, 10, {}, true},
        {tree.Path("a-file.txt"), "", false, 10, {}, true},
        {tree.Path("missing"), "", false, 10, {}, true},
        {"relative/folder", "", false, 10, {}, true},
        {"ftp://host/", "", false, 10, {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder + " " + c.prefix);
        // A maximum of 10 is never reached by this tree, so those cases can compare the exact
        // names in sorted order.
        NameListing listing = ListNamesStartingWith(c.folder, c.prefix, c.foldersOnly, c.max);
        if (!c.complete)
        {
            // Which ones a bounded listing keeps is the folder's order.
            EXPECT_EQ(listing.names.size(), c.max);
            EXPECT_FALSE(listing.complete);
            continue;
        }
        EXPECT_EQ(listing.names, c.names);
        EXPECT_TRUE(listing.complete);
    }
}

TEST(PathRef, LongPathsAreWalked)
{
    TempTree t;
    // The path passes PATH_MAX, the longest the kernel takes in one call, by some 600 bytes, so
    // each operation below has to reach its item in shorter steps.
    const std::string deep = t.DeepFolder("deep", PATH_MAX + 600);
    const std::string full = t.Path(deep);
    ASSERT_GT(full.size(), size_t(PATH_MAX));

    ASSERT_TRUE(MakeFolder(full + "/inner"));
    FileHandle fd(OpenFileForWrite(full + "/inner/f.txt", OpenMode::CreateNew));
    ASSERT_TRUE(fd.IsValid());
    ASSERT_EQ(WriteAt(fd.Get(), "hello", 5, 0), 5);
    FileStatus st;
    ASSERT_TRUE(GetFileStatus(full + "/inner/f.txt", st));
    EXPECT_EQ(st.size, 5u);
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(full + "/inner", entries));
    ASSERT_EQ(entries.size(), 1u);
    // The file goes first, since a folder that still has entries can't be removed.
    EXPECT_TRUE(RemoveFile(full + "/inner/f.txt"));
    EXPECT_TRUE(RemoveFolder(full + "/inner"));
    EXPECT_FALSE(GetFileStatus(full + "/inner", st));
}

TEST(PathRef, BadPathsFailCleanly)
{
    struct Case
    {
        std::string path;
        int error;
    };
    // The explicit length 8 keeps the NUL and the "b" after it in the string; built from the
    // literal alone it would end at "/tmp/a". The long name can't be helped by walking, because it
    // has no slash to split at.
    const Case cases[] = {
        {std::string("/tmp/a\0b", 8), EINVAL}, // a NUL must not cut the path short
        {"", ENOENT},
        {"/" + std::string(PATH_MAX + 10, 'x'), ENAMETOOLONG}, // one component too long to walk
    };
    for (const auto& c : cases)
    {
        FileStatus st;
        EXPECT_FALSE(GetFileStatus(c.path, st));
        EXPECT_EQ(errno, c.error);
        // The removal must refuse the same paths with the same errors; a path cut at its NUL would
        // name another file, here "/tmp/a".
        EXPECT_FALSE(RemoveFile(c.path));
        EXPECT_EQ(errno, c.error);
    }
}

TEST(FileAccess, OpenForReadTakesOnlyRegularFiles)
{
    TempTree t;
    t.File("f", "content");
    t.Folder("d");
    t.Link("l", "f");
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0644), 0);

    FileHandle fd(OpenFileForRead(t.Path("f")));
    ASSERT_TRUE(fd.IsValid());
    char buf[16] = {};
    // "content" has 7 bytes, so a read of 16 from offset 3 returns the 4 that remain, "tent". From
    // offset 100, past the end, it returns 0 and not an error.
    EXPECT_EQ(ReadAt(fd.Get(), buf, sizeof(buf), 3), 4);
    EXPECT_EQ(std::string(buf, 4), "tent");
    EXPECT_EQ(ReadAt(fd.Get(), buf, sizeof(buf), 100), 0);

    // A FIFO with no writer would block an ordinary open.
    EXPECT_EQ(OpenFileForRead(t.Path("fifo")), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(OpenFileForRead(t.Path("d")), -1);
    EXPECT_EQ(errno, EISDIR);
    // With false the link itself is refused; by default, as just below, it is followed to f.
    EXPECT_EQ(OpenFileForRead(t.Path("l"), false), -1);
    FileHandle viaLink(OpenFileForRead(t.Path("l")));
    EXPECT_TRUE(viaLink.IsValid());

    // Opened in its folder with its status read through the descriptor: the
    // status a read by name gives, and the same refusals, never through a
    // link.
    FileHandle folder(OpenFolder(t.Path("")));
    ASSERT_TRUE(folder.IsValid());
    struct Case
    {
        const char* name;
        int error; // 0: opened
    };
    // Here the link fails with ELOOP, as this call has no way to follow one.
    for (const Case& c : {Case{"f", 0}, Case{"fifo", EINVAL}, Case{"d", EISDIR}, Case{"l", ELOOP},
                          Case{"missing", ENOENT}})
    {
        SCOPED_TRACE(c.name);
        FileStatus opened;
        // Cleared so that an error left over from the previous case can't pass for this one's.
        errno = 0;
        FileHandle entry(OpenFolderEntryWithStatus(folder.Get(), c.name, opened));
        EXPECT_EQ(entry.IsValid(), c.error == 0);
        if (c.error != 0)
        {
            EXPECT_EQ(errno, c.error);
            continue;
        }
        FileStatus byName;
        // The status by name is the reference: each field read through the descriptor must equal
        // it, down to the creation time and the statx attributes.
        ASSERT_TRUE(GetEntryStatus(folder.Get(), c.name, byName));
        EXPECT_EQ(opened.inode, byName.inode);
        EXPECT_EQ(opened.device, byName.device);
        EXPECT_EQ(opened.mode, byName.mode);
        EXPECT_EQ(opened.size, byName.size);
        EXPECT_EQ(opened.writeTime, byName.writeTime);
        EXPECT_EQ(opened.creationTime, byName.creationTime);
        EXPECT_EQ(opened.hasCreationTime, byName.hasCreationTime);
        EXPECT_EQ(opened.statxAttributes, byName.statxAttributes);
        // All 7 bytes of "content" are readable, so the descriptor is open for reading and not
        // merely a handle for its status.
        EXPECT_EQ(ReadAt(entry.Get(), buf, sizeof(buf), 0), 7);
    }
}

TEST(FileAccess, OpenModes)
{
    TempTree t;
    t.File("present", "old");
    struct Case
    {
        const char* name;
        OpenMode mode;
        bool opens;
        int64_t sizeAfter; // -1: no file
    };
    // The cases run in order on one tree. "present" keeps its 3 bytes until CreateAlways empties
    // it, so that case has to stay after the others that use the file. Each missing file has a
    // name of its own, because a case that creates one would spoil the next.
    const Case cases[] = {
        {"present", OpenMode::OpenExisting, true, 3},
        {"missing1", OpenMode::OpenExisting, false, -1},
        {"present", OpenMode::CreateNew, false, 3},
        {"missing2", OpenMode::CreateNew, true, 0},
        {"present", OpenMode::OpenAlways, true, 3},
        {"missing3", OpenMode::OpenAlways, true, 0},
        {"present", OpenMode::CreateAlways, true, 0},
        {"missing4", OpenMode::CreateAlways, true, 0},
    };
    for (const auto& c : cases)
    {
        FileHandle fd(OpenFileForWrite(t.Path(c.name), c.mode));
        EXPECT_EQ(fd.IsValid(), c.opens) << c.name;
        FileStatus st;
        // The file is looked up again by name, so a refused open is also checked for what it left:
        // CreateNew on "present" must not shorten it, and OpenExisting must not create "missing1".
        const bool exists = GetFileStatus(t.Path(c.name), st);
        EXPECT_EQ(exists, c.sizeAfter >= 0) << c.name;
        if (exists)
        {
            EXPECT_EQ(int64_t(st.size), c.sizeAfter) << c.name;
        }
    }
}

TEST(FileAccess, ReadOnlyBitAndTimesLeaveLinkTargetsAlone)
{
    TempTree t;
    t.File("f", "x", 0664);
    t.File("target", "x", 0644);
    t.Link("l", "target");

    // The mode goes from 0664 to 0444, as READONLY takes the write bit from everybody; HIDDEN adds
    // no change to the mode.
    ASSERT_TRUE(
        ApplyWindowsAttributes(t.Path("f"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(t.Mode("f") & 0777, 0444u);
    ASSERT_TRUE(ApplyWindowsAttributes(t.Path("f"), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(t.Mode("f") & 0777, 0644u); // the owner gets the write bit back, nobody else

    // The call on a link succeeds but leaves the target's mode as it was: following the link would
    // have turned 0644 into 0444.
    ASSERT_TRUE(ApplyWindowsAttributes(t.Path("l"), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(t.Mode("target") & 0777, 0644u);

    FileStatus before, linkBefore;
    ASSERT_TRUE(GetFileStatus(t.Path("target"), before));
    ASSERT_TRUE(GetFileStatus(t.Path("l"), linkBefore));
    // The same conversion as for the times above: 12844473600 seconds since 1601, or
    // 128444736000000000 ticks.
    const uint64_t when = (1200000000ULL + 11644473600ULL) * 10000000ULL;
    // The access time comes first, then the write time, and they are set on the link itself.
    ASSERT_TRUE(SetItemTimes(t.Path("l"), 0, when));
    FileStatus link, after;
    ASSERT_TRUE(GetFileStatus(t.Path("l"), link));
    ASSERT_TRUE(GetFileStatus(t.Path("target"), after));
    EXPECT_EQ(link.writeTime, when);
    EXPECT_EQ(after.writeTime, before.writeTime);
    EXPECT_EQ(link.accessTime, linkBefore.accessTime); // 0 left the access time alone
}

TEST(FileFaults, HookFailsTheChosenCallWithoutTouchingTheDisk)
{
    TempTree t;
    t.File("keep.txt");
    t.File("other.txt");
    int calls = 0;
    {
        // While the object lives, the hook is asked before an operation: an error number makes it
        // fail with that errno, 0 lets it go on to the disk.
        ScopedFileFault fault(
            [&](FileOp op, std::string_view name)
            {
                // The name is matched by its ending, "keep.txt" being 8 characters. The length
                // test has to come first: for a shorter name size() - 8 would wrap round and
                // substr would throw.
                if (op == FileOp::RemoveFile && name.size() >= 8 &&
                    name.substr(name.size() - 8) == "keep.txt")
                {
                    ++calls;
                    return EACCES;
                }
                return 0;
            });
        EXPECT_FALSE(RemoveFile(t.Path("keep.txt")));
        EXPECT_EQ(errno, EACCES);
        EXPECT_TRUE(t.Exists("keep.txt"));
        // The same operation on another file passes, so the fault strikes the chosen name only.
        EXPECT_TRUE(RemoveFile(t.Path("other.txt")));
    }
    // One call for one removal: the failed attempt was not repeated, and the other file didn't
    // count.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(RemoveFile(t.Path("keep.txt"))); // the hook is gone
}

TEST(FileCopy, RenamesBetweenFoldersNeverReplaceUnlessAsked)
{
    TempTree tree;
    tree.Folder("from");
    tree.Folder("to");
    tree.File("from/a.txt", "A");
    tree.File("from/b.txt", "B");
    tree.File("to/a.txt", "old");
    const int from = ::open(tree.Path("from").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int to = ::open(tree.Path("to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    // Both folders hold an a.txt, so without leave to replace the rename fails, and the source
    // must still be in its place afterwards.
    EXPECT_FALSE(RenameBetweenFolders(from, "a.txt", to, "a.txt", false));
    EXPECT_EQ(errno, EEXIST);
    struct stat st = {};
    EXPECT_EQ(::stat(tree.Path("from/a.txt").c_str(), &st), 0);
    EXPECT_TRUE(RenameBetweenFolders(from, "b.txt", to, "b.txt", false));
    EXPECT_NE(::stat(tree.Path("from/b.txt").c_str(), &st), 0);
    EXPECT_EQ(::stat(tree.Path("to/b.txt").c_str(), &st), 0);
    EXPECT_TRUE(RenameBetweenFolders(from, "a.txt", to, "a.txt", true));
    ASSERT_EQ(::stat(tree.Path("to/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1);  // "A" replaced "old"
    ::close(from);
    ::close(to);
}

// Kernels before 6.10 refuse to link an open file without the capability
// to search every folder (ENOENT). A child whose filter answers so to every
// such link still gets its unnamed files into place, through /proc, and
// with them whole.
TEST(FileCopy, UnnamedFilesAreLinkedWhereTheKernelRefusesTheirDescriptor)
{
    TempTree tree;
    tree.Folder("to");
    const int folder = ::open(tree.Path("to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // A seccomp filter can't be taken off again once installed, so it goes into a child and the
    // tests that follow keep their linkat.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // linkat(..., flags) with flags == AT_EMPTY_PATH: ENOENT.
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AT_EMPTY_PATH, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // The filter loads the call number; anything but linkat jumps 3 ahead to ALLOW. For linkat
        // it loads the fifth argument, the flags: exactly AT_EMPTY_PATH falls through to the
        // ENOENT answer, and any other value jumps 1 ahead to ALLOW. A link made through /proc
        // uses other flags and so still passes.
        sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
        // The order matters: without no_new_privs an unprivileged process may not install a
        // filter. Status 2 marks a failure here, 3 one in the file steps. The child leaves by
        // _exit, so it runs neither the destructors of this test nor the exit handlers inherited
        // from the parent.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
            ::_exit(2);
        for (const char* name : {"a.txt", "b.txt"})
        {
            // The file has no name until LinkUnnamedFile gives it one, after the content is
            // written, so nobody can find it half written under its final name.
            const int fd = CreateUnnamedFileInFolder(folder, name, 0644);
            if (fd < 0 || ::write(fd, "whole", 5) != 5 || !LinkUnnamedFile(fd, folder, name))
                ::_exit(3);
            ::close(fd);
        }
        ::_exit(0);
    }
    // Anything but 0 is a failure: 2 or 3 from the child itself, or the end WaitChildEnd reports
    // if it was killed or hung.
    EXPECT_EQ(WaitChildEnd(child, std::chrono::seconds(60)), 0);
    ::close(folder);
    for (const char* name : {"a.txt", "b.txt"})
    {
        struct stat st;
        ASSERT_EQ(::stat(tree.Path(std::string("to/") + name).c_str(), &st), 0) << name;
        // The parent, which has no filter, finds both files under their names with all 5 bytes of
        // "whole".
        EXPECT_EQ(st.st_size, 5) << name;
    }
}
