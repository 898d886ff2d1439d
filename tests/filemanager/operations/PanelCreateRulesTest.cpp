/*
 * Checks the rules for naming, creating and renaming items in a panel, from pure path building to
 * real changes on disk. The location decides the mode (plain file, stream of a file, or ftp), the
 * mode decides how location and name are joined, and the joined path is what the create function
 * takes. Path and history rules are compared as strings, while creating and renaming run in a temp
 * tree. Checks on streams come last in their tests, so a file system without user extended
 * attributes skips nothing else.
 */
#include "filemanager/operations/PanelCreateRules.h"

#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace panel_create_rules_test
{
namespace
{
WString W(const std::string& s) { return Utf8ToWide(s); }
std::string U(const WString& s) { return WideToUtf8(s); }

// Reads the whole file as raw bytes. A file that cannot be opened gives "" just as an empty one
// does, so existence has to be checked separately.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PanelCreateRules, RenameTargetTakesTheNameAfterTheLastSlash)
{
    struct Case
    {
        const char* path;
        const char* answer;
        const char* expected;
    };
    // Only the part after the answer's last "/" is used, so "x/y/new" renames within /d and moves
    // nothing. An answer whose last part is empty, "." or ".." gives an empty target, which means
    // there is nothing to rename to. A path without a slash has no folder to keep, so "old" simply
    // becomes "new".
    const Case cases[] = {
        {"/d/old", "new", "/d/new"},
        {"/d/old", "x/y/new", "/d/new"},
        {"/d/old", "a\\b", "/d/a\\b"}, // "\" is a name character
        {"/d/old", "-lead %#", "/d/-lead %#"},
        {"/d/old", "", ""},
        {"/d/old", ".", ""},
        {"/d/old", "..", ""},
        {"/d/old", "a/", ""},
        {"/old", "new", "/new"},
        {"old", "new", "new"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(MakeRenameTarget(W(c.path), W(c.answer))), c.expected)
            << c.path << " <- " << c.answer;
}

TEST(PanelCreateRules, NewFileAndFolderPathsByMode)
{
    TempTree tree;
    tree.Folder("d");
    tree.File("d/f");
    const std::string d = tree.Path("d");
    EXPECT_EQ(GetNewFileMode(W(d)), NewFileMode::Plain);
    // A location that is itself a file means the panel shows its streams, so a new item there
    // becomes a stream of that file.
    EXPECT_EQ(GetNewFileMode(W(d + "/f")), NewFileMode::Stream);
    EXPECT_EQ(GetNewFileMode(W(d + "/f/")), NewFileMode::Stream) << "trailing '/' removed";
    EXPECT_EQ(GetNewFileMode(W(d + "/f:")), NewFileMode::Stream) << "a stream list";
    EXPECT_EQ(U(TrimLocation(W(d + "/f:"))), d + "/f");
    // Once a file really named "g:" exists, its colon belongs to the name. For "f:" no such file
    // exists, so there the colon is taken as the mark of a stream list and removed.
    tree.File("d/g:");
    EXPECT_EQ(U(TrimLocation(W(d + "/g:"))), d + "/g:") << "a real file of that name wins";
    EXPECT_EQ(GetNewFileMode(u"ftp://127.0.0.1:2121/up"), NewFileMode::Ftp);

    struct Case
    {
        const char* what;
        std::string location;
        std::string name;
        NewFileMode mode;
        bool ok;
        std::string full;
        // The row to select once the item exists. For "s/n.txt" that is <d>/s, because the panel
        // at d lists the folder s and not the file inside it.
        std::string selectAfter;
    };
    // A stream has two spellings: full uses the colon form that the create function takes, and
    // selectAfter uses file/stream. As "/" and ":" are the separators in those forms, a stream
    // name containing either one is refused.
    const Case cases[] = {
        {"plain", d + "/", "n.txt", NewFileMode::Plain, true, d + "/n.txt", d + "/n.txt"},
        {"plain in a sub-folder selects its first step", d, "s/n.txt", NewFileMode::Plain, true,
         d + "/s/n.txt", d + "/s"},
        {"at the root", "/", "n", NewFileMode::Plain, true, "/n", "/n"},
        {"stream", d + "/f", "note", NewFileMode::Stream, true, d + "/f:note", d + "/f/note"},
        {"stream name with '/'", d + "/f", "a/b", NewFileMode::Stream, false, "", ""},
        {"stream name with ':'", d + "/f", "a:b", NewFileMode::Stream, false, "", ""},
        {"ftp", "ftp://h/up/", "n", NewFileMode::Ftp, true, "ftp://h/up/n", "ftp://h/up/n"},
        {"empty name", d, "", NewFileMode::Plain, false, "", ""},
        {"no location (no result)", "", "n", NewFileMode::Plain, false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NewItemPaths paths;
        // Stops the test on a mismatch, so the paths below are compared only when the function
        // reported success. Refused cases say nothing about what paths holds.
        ASSERT_EQ(MakeNewFilePaths(W(c.location), W(c.name), c.mode, paths), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(U(paths.full), c.full);
        EXPECT_EQ(U(paths.selectAfter), c.selectAfter);
    }

    // Folder paths are built without a mode argument; the location alone tells whether "\"
    // separates. On ftp, "a\b" becomes the chain a/b and selects a, while locally it is a single
    // folder with a backslash in its name.
    const Case folders[] = {
        {"a chain", d, "a/b", NewFileMode::Plain, true, d + "/a/b", d + "/a"},
        {"'\\' is a name locally", d, "a\\b", NewFileMode::Plain, true, d + "/a\\b", d + "/a\\b"},
        {"'\\' separates on ftp", "ftp://h/up", "a\\b", NewFileMode::Ftp, true, "ftp://h/up/a/b",
         "ftp://h/up/a"},
        {"empty", d, "", NewFileMode::Plain, false, "", ""},
    };
    for (const Case& c : folders)
    {
        SCOPED_TRACE(c.what);
        NewItemPaths paths;
        ASSERT_EQ(MakeNewFolderPaths(W(c.location), W(c.name), paths), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(U(paths.full), c.full);
        EXPECT_EQ(U(paths.selectAfter), c.selectAfter);
    }
}

TEST(PanelCreateRules, NameHistorySwapsInsertsAndCaps)
{
    // Makes count names numbered upwards from the given start: list(0, 3) is n0, n1, n2. Index 0
    // is the newest entry.
    auto list = [](int from, int count)
    {
        std::vector<WString> names;
        for (int i = from; i < from + count; ++i)
            names.push_back(W("n" + std::to_string(i)));
        return names;
    };
    struct Case
    {
        const char* what;
        std::vector<WString> before;
        WString name;
        std::vector<WString> after;
    };
    // Choosing a name already in the list exchanges it with the first entry and leaves the others
    // in place. Picking n4 from n0 to n5 gives n4, n1, n2, n3, n0, n5, and not a shift of the
    // names between.
    std::vector<WString> swapped = list(0, 6);
    std::swap(swapped[0], swapped[4]);
    std::vector<WString> pushed = list(0, 20);
    pushed.insert(pushed.begin(), u"new");
    pushed.pop_back();
    // A stored list of 1000 names has to shrink to 20 in one update: z in front, then n0 to n18.
    std::vector<WString> thousand = list(0, 1000);
    std::vector<WString> trimmed = list(0, 19);
    trimmed.insert(trimmed.begin(), u"z");
    const Case cases[] = {
        {"the fifth entry swaps with the first", list(0, 6), u"n4", swapped},
        {"the first stays first", list(0, 3), u"n0", list(0, 3)},
        {"a new name goes in front", {u"a"}, u"b", {u"b", u"a"}},
        {"letter case counts", {u"Name"}, u"name", {u"name", u"Name"}},
        {"an empty name is recorded", {u"a"}, u"", {u"", u"a"}},
        {"the 21st name pushes the oldest out", list(0, 20), u"new", pushed},
        {"an overlong stored list is cut to 20", thousand, u"z", trimmed},
        {"empty history", {}, u"a", {u"a"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<WString> history = c.before;
        UpdateNameHistory(history, c.name);
        EXPECT_EQ(history, c.after);
    }
}

TEST(PanelCreateRules, RenameNeverReplacesAndStreamsRenameTheirAttribute)
{
    TempTree tree;
    tree.Folder("d");
    tree.File("d/a", "A");
    tree.File("d/b", "B");
    const std::string d = tree.Path("d");
    // The target exists, so the call reports EEXIST, and both files must keep their content. A
    // plain POSIX rename would have replaced b without an error.
    EXPECT_EQ(RenamePanelItem(W(d + "/a"), 0, W(d + "/b")), EEXIST);
    EXPECT_EQ(Content(d + "/a"), "A");
    EXPECT_EQ(Content(d + "/b"), "B");
    // A line break and a byte that is not valid UTF-8 are both legal in a Linux file name, so the
    // conversion to WString and back must not change them.
    const std::string odd = d + "/new\nline \xFF";
    EXPECT_EQ(RenamePanelItem(W(d + "/a"), 0, W(odd)), 0);
    EXPECT_EQ(Content(odd), "A");
    EXPECT_FALSE(tree.Exists("d/a"));

    if (!tree.Stream("d/b", "one", "1") || !tree.Stream("d/b", "two", "2"))
        GTEST_SKIP() << "no user extended attributes here";
    // The attribute marks the path as file/stream, so "one" and "two" are attributes of the file
    // b. The rule against replacing holds here too, and "one" has to remain after the refusal.
    EXPECT_EQ(RenamePanelItem(W(d + "/b/one"), FILE_ATTRIBUTE_STREAM_ITEM, W(d + "/b/two")),
              EEXIST);
    EXPECT_TRUE(tree.HasStream("d/b", "one"));
    EXPECT_EQ(RenamePanelItem(W(d + "/b/one"), FILE_ATTRIBUTE_STREAM_ITEM, W(d + "/b/three")), 0);
    EXPECT_FALSE(tree.HasStream("d/b", "one"));
    EXPECT_TRUE(tree.HasStream("d/b", "three"));
    EXPECT_TRUE(tree.HasStream("d/b", "two"));
}

TEST(PanelCreateRules, NewFilesEmptyExistingOnesAndFailCleanly)
{
    TempTree tree;
    tree.Folder("d");
    tree.File("d/old", "content");
    const std::string d = tree.Path("d");
    EXPECT_EQ(CreateEmptyLocalFile(W(d + "/n"), NewFileMode::Plain), 0);
    EXPECT_TRUE(tree.Exists("d/n"));
    EXPECT_EQ(CreateEmptyLocalFile(W(d + "/old"), NewFileMode::Plain), 0);
    EXPECT_EQ(Content(d + "/old"), "") << "an existing file is emptied";
    // The parent folder is missing and is not created along the way, so the call returns an error
    // number.
    EXPECT_NE(CreateEmptyLocalFile(W(d + "/missing/n"), NewFileMode::Plain), 0);
    {
        // The callback returns the errno to inject, and 0 lets the operation through. Only opening
        // a name that ends in "full" fails. The fault ends with this block, so the existence check
        // after it sees the real file system.
        ScopedFileFault fault([](FileOp op, std::string_view name)
                              { return op == FileOp::Open && name.ends_with("full") ? ENOSPC : 0; });
        EXPECT_EQ(CreateEmptyLocalFile(W(d + "/full"), NewFileMode::Plain), ENOSPC);
    }
    EXPECT_FALSE(tree.Exists("d/full")) << "nothing half made";
    if (!tree.SupportsStreams())
        GTEST_SKIP() << "no user extended attributes here";
    // Takes the colon form that MakeNewFilePaths gives as the full path in stream mode.
    EXPECT_EQ(CreateEmptyLocalFile(W(d + "/old:note"), NewFileMode::Stream), 0);
    EXPECT_TRUE(tree.HasStream("d/old", "note"));
}
} // namespace
} // namespace panel_create_rules_test
