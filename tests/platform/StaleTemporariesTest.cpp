// Temporary files of writers that died: told from those a living writer
// still holds by their lock, removed only when they are this user's plain
// files of our naming, never through a link.
#include "platform/StaleTemporaries.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/PrivateTemp.h"
#include "tests/support/HeldTemporary.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

TEST(StaleTemporaries, NamesOfTheTemporariesOfAFile)
{
    const std::string longName(NAME_MAX, 'n');
    const struct
    {
        std::string entry;
        std::string base;
        bool temporary;
    } cases[] = {
        {".a.txt.k3x9q0.tmp", "a.txt", true},
        {".a.txt.K3X9Q0.tmp", "a.txt", false}, // not the characters we give
        {".a.txt.k3x9q.tmp", "a.txt", false},
        {".a.txt.k3x9q00.tmp", "a.txt", false},
        {"a.txt.k3x9q0.tmp", "a.txt", false},
        {".a.txt.k3x9q0.tmp", "b.txt", false},
        {".a.txt.k3x9q0.tmpx", "a.txt", false},
        {".a.tx.k3x9q0.tmp", "a.txt", false},
        // A long name is cut so that the temporary's name still fits.
        {"." + longName.substr(0, NAME_MAX - 12) + ".abcdef.tmp", longName, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTempNameFor(c.entry, c.base), c.temporary) << c.entry << " of " << c.base;

    // What CreateTempFileInFolder makes is one of them.
    TempTree tree;
    FileHandle folder(OpenFolder(tree.Root()));
    std::string temp;
    FileHandle fd(CreateTempFileInFolder(folder.Get(), longName, 0600, temp));
    ASSERT_TRUE(fd.IsValid());
    EXPECT_TRUE(IsTempNameFor(temp, longName)) << temp;
}

TEST(StaleTemporaries, OnlyRecordedUnheldOnesGoNeverAUsersFileOfTheSameName)
{
    TempTree tree;
    FileHandle folder(OpenFolder(tree.Root()));
    tree.File("users.tmp", "a file of the user's");
    tree.File("held.tmp", "still written");
    tree.Folder("folder.tmp");
    tree.File("target", "keep");
    tree.Link("link.tmp", tree.Path("target"));
    const HeldTemporary held(tree.Path("held.tmp"));
    // One the writer made and still holds open, and one whose writer let
    // it go without removing it.
    std::string open, left;
    FileHandle writing(CreateTempFileInFolder(folder.Get(), "a.txt", 0600, open));
    ASSERT_TRUE(writing.IsValid());
    ASSERT_TRUE(FileHandle(CreateTempFileInFolder(folder.Get(), "b.txt", 0600, left)).IsValid());

    const struct
    {
        std::string name;
        bool gone;
    } cases[] = {
        {"users.tmp", false},  {"held.tmp", false}, {open, false},         {left, true},
        {"folder.tmp", false}, {"link.tmp", false}, {"missing.tmp", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RemoveStaleTemporary(folder.Get(), c.name), c.gone) << c.name;
        EXPECT_EQ(tree.Exists(c.name), !c.gone && c.name != "missing.tmp") << c.name;
    }
    EXPECT_EQ(ReadAll(tree.Path("target")), "keep") << "a link is never followed";

    // Once its writer is gone, the temporary is stale; the file's own name,
    // a file of the user's named like a temporary and other names are
    // never touched.
    writing.Reset();
    tree.File("a.txt", "the file");
    tree.File(".a.txt.zzzzzz.tmp", "the user's");
    tree.File(".b.txt.zzzzzz.tmp", "another file's");
    RemoveStaleTemporariesOf(folder.Get(), "a.txt");
    EXPECT_FALSE(tree.Exists(open));
    EXPECT_EQ(ReadAll(tree.Path(".a.txt.zzzzzz.tmp")), "the user's");
    EXPECT_EQ(ReadAll(tree.Path("a.txt")), "the file");
    EXPECT_TRUE(tree.Exists(".b.txt.zzzzzz.tmp"));
}

// A writer killed with its temporary open: the next write of the same
// target removes that temporary (its record proves it the program's), and
// a user's file named like each kind of temporary the program makes stays.
TEST(StaleTemporaries, AKilledWritersTemporaryGoesAUsersLookalikeStays)
{
    TempTree tree;
    FileHandle folder(OpenFolder(tree.Root()));
    const std::vector<std::string> lookalikes = {".a.txt.abcdef.tmp", ".a.txt.replace-Ab12Cd",
                                                 "a.txt.~tmp", "a.txt.0.~tmp"};
    for (const std::string& name : lookalikes)
        tree.File(name, "the user's " + name);
    tree.File("a.txt", "old");

    RemovePrivateTempFolder();
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::string temp;
        const int fd = CreateTempFileInFolder(folder.Get(), "a.txt", 0600, temp);
        const char done = fd >= 0 && ::write(fd, "half", 4) == 4 ? '1' : '0';
        (void)!::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(done, '1');
    std::vector<std::string> killed;
    for (const char* name : {".a.txt."})
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
        {
            const std::string n = entry.path().filename();
            if (n.rfind(name, 0) == 0 && IsTempNameFor(n, "a.txt") && n != lookalikes[0])
                killed.push_back(n);
        }
    ASSERT_EQ(killed.size(), 1u);
    // A walk that changes the user's files passes the temporary over.
    EXPECT_TRUE(IsProgramTemporary(tree.Path(killed[0])));
    for (const std::string& name : lookalikes)
        EXPECT_FALSE(IsProgramTemporary(tree.Path(name))) << name;

    ASSERT_TRUE(ReplaceFileInFolder(folder.Get(), "a.txt", 0644, "new"));
    EXPECT_EQ(ReadAll(tree.Path("a.txt")), "new");
    EXPECT_FALSE(tree.Exists(killed[0])) << "the killed writer's temporary stayed";
    for (const std::string& name : lookalikes)
        EXPECT_EQ(ReadAll(tree.Path(name)), "the user's " + name) << name;
    RemovePrivateTempFolder();
}

// A long copy makes one temporary per file: the run's record keeps only the
// ones still there, so it stays small, and still proves those.
TEST(StaleTemporaries, TheRecordKeepsOnlyTemporariesStillThere)
{
    TempTree tree;
    FileHandle folder(OpenFolder(tree.Root()));
    std::string kept;
    ASSERT_TRUE(FileHandle(CreateTempFileInFolder(folder.Get(), "kept.txt", 0600, kept)).IsValid());
    for (int i = 0; i < 5000; ++i)
    {
        std::string temp;
        ASSERT_TRUE(FileHandle(CreateTempFileInFolder(folder.Get(), "f.txt", 0600, temp)).IsValid());
        ASSERT_EQ(::unlinkat(folder.Get(), temp.c_str(), 0), 0);
    }
    struct stat st;
    ASSERT_EQ(::stat((GetPrivateTempFolder() + "temporaries").c_str(), &st), 0);
    EXPECT_LT(st.st_size, 1100 * 100) << "the record was never rewritten";
    EXPECT_TRUE(RemoveStaleTemporary(folder.Get(), kept));
    EXPECT_FALSE(tree.Exists(kept));
}
