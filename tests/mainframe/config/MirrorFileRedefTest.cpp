/*
 * Checks that a save in replace mode writes to a mirror in the same folder, which takes the old
 * file's place only at Close. After a save the tests look at the bytes, the mode and owner, and
 * the names left in the folder. Failures are made with a file size limit or a fault put into one
 * kind of file operation, both bound to a scope. The calls go Open, WriteString, Close, and the
 * answer of Close tells whether the new text is in place.
 */
#include "mainframe/config/MirrorFileRedef.h"

#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HeldTemporary.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// These modes empty the file and so go through a mirror; the modes with modeNoTruncate in the last
// test work on the file itself. modeWriteUnicode gives UTF-16 with the low byte first, after the
// bytes FF FE.
constexpr uint32_t kReplace =
    CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFileEx::modeWriteUnicode;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in the folder, so that a mirror left behind shows.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(MirrorFile, ReplaceKeepsModeAndOwner)
{
    TempTree tree;
    tree.File("Varkel.ini", "old", 0640);
    const std::string path = tree.Path("Varkel.ini");
    const bool root = ::geteuid() == 0;
    // Giving a file to another owner takes root's rights. For any other user the owner checks
    // below compare the file with the ids it was created with.
    if (root)
    {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    CMirrorFileRedef file;
    ASSERT_TRUE(file.Open(Utf8ToWide(path), kReplace));
    EXPECT_FALSE(file.GetMirrorName().empty());
    EXPECT_EQ(ReadBytes(path), "old") << "the old file stays until Close";
    EXPECT_TRUE(file.WriteString(u"new"));
    ASSERT_TRUE(file.Close());

    // Eight bytes: FF FE, then two each for n, e and w. The length is passed because the literal
    // holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFEn\0e\0w\0", 8));
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the old one's place";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Names(tree.Root()), std::vector<std::string>{"Varkel.ini"});
}

// A private file (the settings) and its mirror are their owner's alone,
// whatever the umask and the rights an older file had.
TEST(MirrorFile, APrivateFileIsItsOwnersAlone)
{
    TempTree tree;
    tree.File("old.ini", "old", 0664);
    // With no umask to take bits away, a mode of 0600 can only come from the class itself. The
    // mask counts for the whole process and is put back after the loop.
    const mode_t umask = ::umask(0);
    for (const char* name : {"new.ini", "old.ini"})
    {
        CMirrorFileRedef file;
        file.SetPrivate(true);
        ASSERT_TRUE(file.Open(Utf8ToWide(tree.Path(name)), kReplace)) << name;
        // Looked at while the mirror is still open: the mode has to be tight before any text is
        // written, not just after Close.
        EXPECT_EQ(tree.Mode(file.GetMirrorName()) & 07777, 0600u) << name;
        file.WriteString(u"x");
        ASSERT_TRUE(file.Close()) << name;
        EXPECT_EQ(tree.Mode(name) & 07777, 0600u) << name;
    }
    ::umask(umask);
}

TEST(MirrorFile, NewFileAndSymlinkTarget)
{
    TempTree tree;
    tree.Folder("dotfiles");
    tree.File("dotfiles/Bookmarks.ini", "old");
    tree.Link("Bookmarks.ini", "dotfiles/Bookmarks.ini");
    for (const char* name : {"Bookmarks.ini", "New.ini"})
    {
        CMirrorFileRedef file;
        ASSERT_TRUE(file.Open(Utf8ToWide(tree.Path(name)), kReplace)) << name;
        file.WriteString(u"x");
        ASSERT_TRUE(file.Close()) << name;
    }
    // A rename onto the link's own name would have put a plain file in place of the link, so the
    // save must go to the path the link points to.
    EXPECT_TRUE(S_ISLNK(tree.Mode("Bookmarks.ini"))) << "the link stays a link";
    EXPECT_EQ(ReadBytes(tree.Path("dotfiles/Bookmarks.ini")), std::string("\xFF\xFEx\0", 4));
    EXPECT_EQ(ReadBytes(tree.Path("New.ini")), std::string("\xFF\xFEx\0", 4));
}

// However the save fails, the old file keeps every byte and no mirror is
// left behind.
TEST(MirrorFile, FailedSaveKeepsTheOldFile)
{
    struct Case
    {
        const char* what;
        // Runs the save; answers what Open and then Close said.
        std::function<std::pair<bool, bool>(const std::string& path)> save;
        // False only in the row where the mirror cannot be made; the other rows get past Open and
        // fail later.
        bool opens = true;
    };
    auto saveWith = [](std::function<void(CMirrorFileRedef&)> write, const std::string& path)
    {
        // Local to the lambda, so its destructor has run before the caller looks at which names
        // are left in the folder.
        CMirrorFileRedef file;
        const bool opened = file.Open(Utf8ToWide(path), kReplace);
        if (!opened)
            return std::pair{false, false};
        write(file);
        return std::pair{true, file.Close()};
    };
    // 65536 characters of two bytes are 131072 bytes, far beyond the limit of 4096, so the writing
    // itself runs into it.
    const std::u16string big(64 * 1024, u'z');
    const Case cases[] = {
        {"the disk fills while writing",
         [&](const std::string& path)
         {
             FileSizeLimit limit(4096);
             return saveWith([&](CMirrorFileRedef& f) { f.WriteString(big.c_str()); }, path);
         }},
        {"the disk fills at the last flush",
         [&](const std::string& path)
         {
             // Twelve characters and the two leading bytes make 26 bytes: over the limit of 16,
             // but few enough to wait in a buffer until the flush.
             FileSizeLimit limit(16);
             return saveWith([](CMirrorFileRedef& f) { f.WriteString(u"a short text"); }, path);
         }},
        {"the rename fails",
         [&](const std::string& path)
         {
             ScopedFileFault fault([](FileOp op, std::string_view)
                                   { return op == FileOp::Rename ? EXDEV : 0; });
             return saveWith([](CMirrorFileRedef& f) { f.WriteString(u"new"); }, path);
         }},
        {"the mirror cannot be made",
         [&](const std::string& path)
         {
             // The mirror's name starts with a dot and that of Bookmarks.ini does not, so only
             // opening the mirror fails.
             ScopedFileFault fault(
                 [](FileOp op, std::string_view name)
                 { return op == FileOp::Open && !name.empty() && name[0] == '.' ? EACCES : 0; });
             return saveWith([](CMirrorFileRedef& f) { f.WriteString(u"new"); }, path);
         },
         false},
        {"the mirror is dropped unclosed",
         [&](const std::string& path)
         {
             // Close is not called here: the destructor alone has to remove the mirror and leave
             // the old file. The fixed false stands for the Close that never came.
             CMirrorFileRedef file;
             const bool opened = file.Open(Utf8ToWide(path), kReplace);
             file.WriteString(u"new");
             return std::pair{opened, false};
         }},
    };
    for (const Case& c : cases)
    {
        TempTree tree;
        const std::string old(100, 'o');
        tree.File("Bookmarks.ini", old, 0600);
        const std::string path = tree.Path("Bookmarks.ini");
        const auto [opened, closed] = c.save(path);
        EXPECT_EQ(opened, c.opens) << c.what;
        EXPECT_FALSE(closed) << c.what;
        EXPECT_EQ(ReadBytes(path), old) << c.what;
        EXPECT_EQ(tree.Mode("Bookmarks.ini") & 07777, 0600u) << c.what;
        EXPECT_EQ(Names(tree.Root()), std::vector<std::string>{"Bookmarks.ini"}) << c.what;
    }
}

// A save that fails says why; the next one succeeds and takes away the
// mirrors saves that died left, but not one a living save still writes.
TEST(MirrorFile, TheNextSaveSucceedsAndTakesAwayLeftovers)
{
    TempTree tree;
    tree.File("Bookmarks.ini", "old", 0600);
    const std::string path = tree.Path("Bookmarks.ini");
    {
        // The fault ends with this block, so the save further down can rename again.
        ScopedFileFault fault([](FileOp op, std::string_view)
                              { return op == FileOp::Rename ? EXDEV : 0; });
        CMirrorFileRedef file;
        ASSERT_TRUE(file.Open(Utf8ToWide(path), kReplace));
        file.WriteString(u"new");
        // Cleared first, so that EXDEV can only come from Close, which must keep it through its
        // own clean-up.
        errno = 0;
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(errno, EXDEV);
    }
    tree.File(".Bookmarks.ini.dead00.tmp", "a save that died");
    tree.File(".Bookmarks.ini.alive0.tmp", "a save still running");
    tree.File(".Bookmarks.ini.users0.tmp", "a file of the user's");
    {
        // The save that died held and recorded its mirror, as every save does.
        const HeldTemporary died(tree.Path(".Bookmarks.ini.dead00.tmp"));
    }
    // Lives to the end of the test, so its mirror is still held while the save below cleans up;
    // the dead one was let go at the end of its block. The users0 file was never held or recorded.
    const HeldTemporary living(tree.Path(".Bookmarks.ini.alive0.tmp"));
    CMirrorFileRedef file;
    ASSERT_TRUE(file.Open(Utf8ToWide(path), kReplace));
    file.WriteString(u"new");
    EXPECT_TRUE(file.Close());
    // A file of the user's named like a mirror is no leftover of ours.
    EXPECT_EQ(Names(tree.Root()),
              (std::vector<std::string>{".Bookmarks.ini.alive0.tmp", ".Bookmarks.ini.users0.tmp",
                                        "Bookmarks.ini"}));
}

TEST(MirrorFile, OtherModesWorkOnTheFileItself)
{
    TempTree tree;
    tree.File("a.txt", "abc");
    CMirrorFileRedef file;
    ASSERT_TRUE(file.Open(Utf8ToWide(tree.Path("a.txt")), CStdioFile::modeCreate |
                                                              CStdioFile::modeNoTruncate |
                                                              CStdioFile::modeReadWrite));
    EXPECT_TRUE(file.GetMirrorName().empty());
    // modeNoTruncate has kept "abc", and the seek puts the new byte after it rather than over the
    // "a".
    file.Seek(0, CStdioFile::end);
    file.Write("d", 1);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(tree.Path("a.txt")), "abcd");

    // The same object is opened again after its Close. Both paths fail already at Open, so nothing
    // is written.
    EXPECT_FALSE(file.Open(Utf8ToWide(tree.Path("missing/b.txt")), kReplace));
    EXPECT_FALSE(file.Open(Utf8ToWide(tree.Root()), kReplace)) << "a folder is no file";
}
