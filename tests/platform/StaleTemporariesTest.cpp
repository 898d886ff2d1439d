// Temporary files of writers that died: told from those a living writer
// still holds by their lock, removed only when they are this user's plain
// files of our naming, never through a link.
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/StaleTemporaries.h"
#include "tests/support/HeldTemporary.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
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

TEST(StaleTemporaries, OnlyTheUnheldOnesOfThisUserGo)
{
    TempTree tree;
    FileHandle folder(OpenFolder(tree.Root()));
    tree.File("dead.tmp", "left by a run that died");
    tree.File("held.tmp", "still written");
    tree.Folder("folder.tmp");
    tree.File("target", "keep");
    tree.Link("link.tmp", tree.Path("target"));
    const HeldTemporary held(tree.Path("held.tmp"));
    // One the writer made and still holds open.
    std::string open;
    FileHandle writing(CreateTempFileInFolder(folder.Get(), "a.txt", 0600, open));
    ASSERT_TRUE(writing.IsValid());

    const struct
    {
        std::string name;
        bool gone;
    } cases[] = {
        {"dead.tmp", true}, {"held.tmp", false}, {open, false},
        {"folder.tmp", false}, {"link.tmp", false}, {"missing.tmp", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RemoveStaleTemporary(folder.Get(), c.name), c.gone) << c.name;
        EXPECT_EQ(tree.Exists(c.name), !c.gone && c.name != "missing.tmp") << c.name;
    }
    EXPECT_EQ(ReadAll(tree.Path("target")), "keep") << "a link is never followed";

    // Once its writer is gone, the temporary is stale; the file's own name
    // and other names are never touched.
    writing.Reset();
    tree.File("a.txt", "the file");
    tree.File(".a.txt.zzzzzz.tmp", "stale");
    tree.File(".b.txt.zzzzzz.tmp", "another file's");
    RemoveStaleTemporariesOf(folder.Get(), "a.txt");
    EXPECT_FALSE(tree.Exists(open));
    EXPECT_FALSE(tree.Exists(".a.txt.zzzzzz.tmp"));
    EXPECT_EQ(ReadAll(tree.Path("a.txt")), "the file");
    EXPECT_TRUE(tree.Exists(".b.txt.zzzzzz.tmp"));
}
