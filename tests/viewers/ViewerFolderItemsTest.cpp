// The viewer's walk through the entries of its folder or archive folder, on
// real folders and a real archive made by 7z.
#include "viewers/ViewerFolderItems.h"

#include "base/FileQueries.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The tests hand UTF-8 names to the viewer through this function and read its answers back through
// N, so a name must survive the conversion both ways unchanged. The odd names below, one with a
// byte that is not valid UTF-8, rest on that.
WString W(const std::string& s)
{
    return Utf8ToWide(s);
}

std::string N(const WString& s)
{
    return WideToUtf8(s);
}

TEST(ViewerFolderItems, StepsThroughThreeEntriesAndStopsAtTheEnds)
{
    TempTree t;
    t.File("c");
    t.File("a");
    t.Folder("b");
    ViewerFolderItems items;
    // The listing is sorted by name with the folder in its place among the files: a, b, c. That
    // puts b at index 1; a listing with folders first would put it at 0.
    ASSERT_TRUE(items.Update(W(t.Root()), u"b", false));
    EXPECT_EQ(N(items.GetFolder()), t.Root() + "/");
    EXPECT_EQ(items.GetIndex(), 1);

    WString path;
    ASSERT_TRUE(items.Next(path));
    EXPECT_EQ(N(path), t.Path("c"));
    EXPECT_FALSE(items.CanNext());
    EXPECT_FALSE(items.Next(path));
    EXPECT_EQ(N(path), t.Path("c")); // unchanged at the end

    // The failed Next has left c as the current entry, so it takes two steps back, over b, to
    // reach a.
    ASSERT_TRUE(items.Previous(path));
    ASSERT_TRUE(items.Previous(path));
    EXPECT_EQ(N(path), t.Path("a"));
    EXPECT_EQ(items.GetIndex(), 0);
    EXPECT_FALSE(items.CanPrevious());
    EXPECT_FALSE(items.Previous(path));
}

TEST(ViewerFolderItems, NamesAreMatchedWholeAndCaseSensitively)
{
    TempTree t;
    // The byte 0xFF cannot occur in valid UTF-8. The name still has to be matched, and later
    // opened, with exactly the bytes it has on disk.
    const std::string odd = std::string("bad\xff") + "name";
    // An asterisk and a line feed are legal in a Linux file name. They are here so that a lookup
    // taking the name as a pattern, or a listing split at line breaks, would fail.
    for (const std::string& n : {std::string("ba.txt"), std::string("a.txt"), std::string("A.txt"),
                                 std::string("x*y"), std::string("line\nbreak"), odd})
        t.File(n);
    struct Case
    {
        std::string name;
        bool found;
    } const cases[] = {
        {"a.txt", true}, {"A.txt", true}, {"ba.txt", true}, {"x*y", true},
        {"line\nbreak", true}, {odd, true}, {"a", false}, {"x", false}, {"A.TXT", false},
    };
    // One object serves the whole table. The folder stays the same and no refresh is forced, so
    // the later cases are looked up in the listing that the first one made.
    ViewerFolderItems items;
    for (const Case& c : cases)
    {
        EXPECT_EQ(items.Update(W(t.Root()), W(c.name), false), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(N(items.GetName()), c.name);
            EXPECT_EQ(N(items.GetCurrentPath()), t.Path(c.name));
        }
        else
        {
            // A failed lookup drops the current entry although the listing itself is good: the
            // index becomes -1, the name is empty and stepping is refused.
            EXPECT_EQ(items.GetIndex(), -1) << c.name;
            EXPECT_TRUE(items.GetName().empty()) << c.name;
            WString path;
            EXPECT_FALSE(items.Next(path)) << c.name;
        }
    }
    // Every entry is reached by stepping, each as one whole name that opens.
    ASSERT_TRUE(items.Update(W(t.Root()), u"", true));
    // An empty name made the first entry current, so that one is noted before the loop. Five steps
    // then bring the count to six.
    std::vector<std::string> walked{N(items.GetName())};
    WString path;
    while (items.Next(path))
    {
        walked.push_back(N(items.GetName()));
        // The path is converted back to bytes and tried on the disk, which shows that the
        // conversion has not altered the odd names.
        EXPECT_EQ(::access(N(path).c_str(), F_OK), 0) << N(path);
    }
    EXPECT_EQ(walked.size(), 6u);
    // Sorted by name without case: "a.txt" and "A.txt" beside each other.
    EXPECT_TRUE((walked[0] == "a.txt" && walked[1] == "A.txt") ||
                (walked[0] == "A.txt" && walked[1] == "a.txt"));
    EXPECT_EQ(walked[2], "ba.txt");
}

TEST(ViewerFolderItems, UpOneLevelFromAFolderAndFromAFile)
{
    TempTree t;
    t.Folder("a/b");
    t.File("a/b/f.txt");
    t.File("a/e.txt");
    ViewerFolderItems items;
    WString open;
    // From the folder a/b: the listing of the tree's root, with a current.
    ASSERT_TRUE(items.UpOneLevel(W(t.Path("a/b")), open));
    // The path to open is the parent of the one given, and the listing is of the folder that holds
    // this parent. Stepping on from there therefore moves among the parent's siblings.
    EXPECT_EQ(N(open), t.Path("a"));
    EXPECT_EQ(N(items.GetFolder()), t.Root() + "/");
    // From the file a/b/f.txt: the listing of a, its first entry current.
    ASSERT_TRUE(items.UpOneLevel(W(t.Path("a/b/f.txt")), open));
    EXPECT_EQ(N(open), t.Path("a/b"));
    EXPECT_EQ(N(items.GetFolder()), t.Path("a") + "/");
}

TEST(ViewerFolderItems, ListsAFolderInsideAnArchive)
{
    TempTree t;
    t.Folder("src/d");
    for (const char* n : {"d/x.txt", "d/y.txt", "d/z.txt"})
        t.File(std::string("src/") + n, n);
    // The command runs inside src and is given the relative name d, so the entries are stored as
    // d/x.txt and not as src/d/x.txt. The paths below depend on this.
    ASSERT_EQ(RunCommand({"7z", "a", "-bd", "-y", t.Path("arc.zip"), "d"}, nullptr, t.Path("src")),
              0);
    ViewerFolderItems items;
    // The archive's path is used like a folder's, with the inner folder simply appended to it.
    ASSERT_TRUE(items.Update(W(t.Path("arc.zip/d")), u"y.txt", false));
    EXPECT_EQ(N(items.GetFolder()), t.Path("arc.zip/d") + "/");
    WString path;
    ASSERT_TRUE(items.Next(path));
    EXPECT_EQ(N(path), t.Path("arc.zip/d/z.txt"));
    ASSERT_TRUE(items.Previous(path));
    ASSERT_TRUE(items.Previous(path));
    EXPECT_EQ(N(path), t.Path("arc.zip/d/x.txt"));
}

TEST(ViewerFolderItems, TheSameFolderIsListedAgainOnlyWhenForcedOrCleared)
{
    TempTree t;
    t.File("a");
    ViewerFolderItems items;
    ASSERT_TRUE(items.Update(W(t.Root()), u"a", false));
    t.File("b");
    // The new file b is on the disk, but the listing still holds a alone, so the lookup fails.
    EXPECT_FALSE(items.Update(W(t.Root()), u"b", false)); // the old listing
    EXPECT_TRUE(items.Update(W(t.Root()), u"b", true));
    t.File("c");
    // Clearing forgets which folder was listed, so the next call reads it again without being
    // forced.
    items.Clear();
    EXPECT_TRUE(items.Update(W(t.Root()), u"c", false));
    // A folder that cannot be listed leaves no current entry.
    EXPECT_FALSE(items.Update(W(t.Path("missing")), u"", false));
    WString path;
    EXPECT_FALSE(items.Next(path));
    EXPECT_FALSE(items.Previous(path));
}

TEST(ViewerFolderItems, EntryChangeDecidesARefresh)
{
    TempTree t;
    t.File("f", "one");
    // This is the entry as it was when the file was opened; the checks below compare the file on
    // disk with it.
    WIN32_FIND_DATAW opened;
    ASSERT_TRUE(GetFindData(W(t.Path("f")), opened));
    EXPECT_FALSE(ViewerEntryChanged(opened, W(t.Path("f"))));
    // The new text is five bytes long instead of three, so the change shows in the size even if
    // both writes get the same time.
    t.File("f", "three");
    EXPECT_TRUE(ViewerEntryChanged(opened, W(t.Path("f"))));
    ::unlink(t.Path("f").c_str());
    // A file that has gone is not reported as changed, so its removal does not call for a refresh.
    EXPECT_FALSE(ViewerEntryChanged(opened, W(t.Path("f"))));
}
} // namespace
