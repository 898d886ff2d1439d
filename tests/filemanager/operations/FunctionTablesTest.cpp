// The pure rules of the copy, move and delete commands: typed destinations,
// captions, and the path lists a selection becomes.
#include "filemanager/operations/PanelCommands.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "tests/filemanager/operations/OperationsFixture.h"

namespace
{
// Checks the text rules for destinations and captions with tables of inputs, then how a selection
// is split into path lists. The text tests need no files. The selection tests list a small real
// folder, turn blocks of rows into items with ResolveSelection, and pass those to
// CollectSelectionPaths, which sorts them by kind into lists the caller owns. Plain paths skip the
// rows and go straight to SplitPathsByKind.
TEST(NormalizeTypedPath, FoldsStepsAtSlashesOnly)
{
    // A ".." removes the name before it: in "/a/../../b/../c" the first removes a, the second
    // finds nothing left, the third removes b, and "/c" remains. After a scheme the host acts as
    // the root and is never removed. A relative path has no root, so "a/../.." keeps its second
    // "..".
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"", u""},
        {u"/", u"/"},
        {u"/a/./b//c/", u"/a/b/c"},
        {u"/a/b/../c", u"/a/c"},
        // A ".." at the root stays there; the rest is kept.
        {u"/../x", u"/x"},
        {u"/a/..///../", u"/"},
        {u"/a/../../b/../c", u"/c"},
        // Backslashes and colons are name characters.
        {u"/a\\..\\b/c:d", u"/a\\..\\b/c:d"},
        {u"ftp://host/a/../b", u"ftp://host/b"},
        {u"ftp://host/../b", u"ftp://host/b"},
        {u"FTP://user@host:21/d/./e/", u"FTP://user@host:21/d/e"},
        {u"http://host/x/../", u"http://host"},
        {u"a/../..", u".."},
    };
    for (const auto& c : cases)
    {
        WString path = c.in;
        // Rewrites the string in place, hence the fresh copy for each case.
        NormalizeTypedPath(path);
        EXPECT_EQ(WideToUtf8(path), WideToUtf8(c.out)) << WideToUtf8(c.in);
    }
}

TEST(ResolveDestination, RelativeNamesJoinTheSourceFolderAndItselfIsRefused)
{
    // Relative names are joined to "/src" and then folded, so "../up" becomes "/up". Outer spaces
    // and a closing slash are dropped before the comparison with the item, which is why "a.txt/"
    // is refused too. Case counts: "A.txt" is a valid new name for "a.txt".
    const struct
    {
        const char16_t* typed;
        const char16_t* item;
        const char16_t* out; // empty: refused
        bool relative;
    } cases[] = {
        {u"  new.txt  ", u"a.txt", u"/src/new.txt", true},
        {u"../up", u"a.txt", u"/up", true},
        {u"..///../", u"a.txt", u"/", true},
        {u"A.txt", u"a.txt", u"/src/A.txt", true},
        {u"a.txt", u"a.txt", u"", false},
        {u"a.txt/", u"a.txt", u"", false},
        {u"", u"", u"", false},
        {u"/dst/", u"", u"/dst", false},
        {u"ftp://h/d/", u"", u"ftp://h/d", false},
        {u"smb://h/share", u"", u"smb://h/share", false},
        {u"smb://h/share/../x/", u"", u"smb://h/x", false},
        {u"-lead\nnl", u"a", u"/src/-lead\nnl", true},
    };
    for (const auto& c : cases)
    {
        ResolvedDestination out;
        // An empty return means accepted; otherwise it is the message for the user. The bool picks
        // "copy" or "move" in that message, and the attributes pick "file", "folder" or "stream".
        const WString refusal = ResolveDestination(c.typed, c.item, u"/src", true, 0, out);
        if (WString(c.out).empty())
        {
            // For a refused row only the message is checked, so its relative column has no effect.
            EXPECT_FALSE(refusal.empty()) << WideToUtf8(c.typed);
            continue;
        }
        EXPECT_TRUE(refusal.empty()) << WideToUtf8(c.typed) << ": " << WideToUtf8(refusal);
        EXPECT_EQ(WideToUtf8(out.path), WideToUtf8(c.out)) << WideToUtf8(c.typed);
        EXPECT_EQ(out.relative, c.relative) << WideToUtf8(c.typed);
    }
    ResolvedDestination out;
    // The two spaces in the expected text surround the empty item name.
    EXPECT_EQ(WideToUtf8(ResolveDestination(u"", u"", u"/src", true, 0, out)),
              "Cannot copy the file  onto itself.");
    EXPECT_EQ(WideToUtf8(ResolveDestination(u"d", u"d", u"/src", false, FILE_ATTRIBUTE_DIRECTORY,
                                            out)),
              "Cannot move the folder d onto itself.");
    EXPECT_EQ(WideToUtf8(ResolveDestination(u"s", u"s", u"/src", false,
                                            FILE_ATTRIBUTE_STREAM_ITEM, out)),
              "Cannot move the stream s onto itself.");
    // A very long destination is taken as typed.
    const WString longName(5000, u'n');
    EXPECT_TRUE(ResolveDestination(longName, u"a", u"/src", true, 0, out).empty());
    // "/src/" adds 5 units to the 5000 typed.
    EXPECT_EQ(out.path.size(), 5005u);
}

TEST(Captions, CutAtThirtyWithoutSplittingAPair)
{
    const WString path30 = u"/abcdefghijklmnopqrstuvwxy.txt"; // 30 units
    // Guards the edge case: the caption below must be tested with a path of exactly the longest
    // length that is not cut.
    ASSERT_EQ(path30.size(), 30u);
    EXPECT_EQ(WideToUtf8(MakePathCaption(path30)),
              "abcdefghijklmnopqrstuvwxy.txt (/abcdefghijklmnopqrstuvwxy.txt)");
    const WString path31 = u"/abcdefghijklmnopqrstuvwxyz.txt";
    // The name has 30 units and stays whole, while the path has 31: it becomes "..." and its last
    // 27 units, 30 together, and loses its brackets.
    EXPECT_EQ(WideToUtf8(MakePathCaption(path31)),
              "abcdefghijklmnopqrstuvwxyz.txt ...defghijklmnopqrstuvwxyz.txt");
    const WString name31 = u"0123456789012345678901234567890";
    // Both parts are cut here: a name keeps its first 27 units, a path its last 27, since the end
    // of a path tells more than its start.
    EXPECT_EQ(WideToUtf8(MakePathCaption(u"/d/" + name31)),
              "012345678901234567890123456... ...456789012345678901234567890");
    EXPECT_EQ(WideToUtf8(MakePathCaption(u"")), "");
    // The last name is dropped, and the caption is made from the folder that holds it.
    EXPECT_EQ(WideToUtf8(MakeFolderCaption(u"/d/e/f.txt")), "e (/d/e)");

    // A pair across the 27th unit of a name stays whole.
    WString paired = WString(26, u'a') + u"\U0001F600" + WString(10, u'b');
    const WString caption = MakePathCaption(u"/" + paired);
    // A cut after 27 units would fall between the halves of the pair. It is kept whole instead, so
    // this part has 26 + 2 + 3 = 31 units, one above the usual 30.
    EXPECT_EQ(caption.substr(0, 31), WString(26, u'a') + u"\U0001F600...");
    // And a pair across the path's 27th last unit.
    WString tail = u"/x/" + WString(3, u'c') + u"\U0001F600" + WString(25, u'd');
    const WString tailCaption = MakePathCaption(tail);
    // The path has 33 units; the last 27 are the two of the pair and the 25 letters after it, so
    // the kept end begins with the pair.
    EXPECT_NE(tailCaption.find(u"...\U0001F600"), WString::npos) << WideToUtf8(tailCaption);
}

class SelectionPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskEngine();
        m_tree.Folder("p/sub");
        m_tree.File("p/a.txt", "a");
        m_tree.File("p/b.txt", "b");
        m_tree.Folder("outside");
        // The link leads to a folder outside p, so the tests can tell whether a link is taken for
        // its target.
        m_tree.Link("p/link", m_tree.Path("outside"));
    }
    TempTree m_tree;
};

TEST_F(SelectionPaths, ParentRowAndItemsByKind)
{
    ListedFolder listed(m_tree.Path("p"));
    // The ".." row stands for the listed folder itself, not for its parent: it comes back below as
    // p.
    const SelectionItems items =
        ResolveSelection(listed.Blocks({"..", "a.txt", "sub", "link"}), listed.model);
    std::vector<WString> folders, files, streams, network, ftp;
    FoldersByRoot byRoot;
    CollectSelectionPaths(items, folders, files, streams, network, ftp, byRoot);
    const WString p = Utf8ToWide(m_tree.Path("p"));
    // The location without a separator added, the folder with one, a link
    // to a folder as a file.
    std::sort(folders.begin(), folders.end());
    // Sorted because the checks go by index and the order of the lists is not what is tested here.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(WideToUtf8(folders[0]), m_tree.Path("p"));
    EXPECT_EQ(WideToUtf8(folders[1]), m_tree.Path("p/sub/"));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(WideToUtf8(files[0]), m_tree.Path("p/a.txt"));
    EXPECT_EQ(WideToUtf8(files[1]), m_tree.Path("p/link"));
    EXPECT_TRUE(streams.empty());

    // Stream items and addresses.
    const SelectionItems more = {{p + u"/a.txt/note", FILE_ATTRIBUTE_STREAM_ITEM, false},
                                 {u"ftp://h\\d\\f.txt", 0, false},
                                 {u"ftp://h/d", FILE_ATTRIBUTE_DIRECTORY, false},
                                 // A found file of a share is copied like a
                                 // local one; a server is no copy source.
                                 {u"smb://127.0.0.1:1/pub/d é/f.txt", 0, false},
                                 {u"smb://127.0.0.1:1", 0, false}};
    // The lists still hold the first selection, and the sizes checked below count the new items
    // alone.
    folders.clear();
    files.clear();
    byRoot.clear();
    CollectSelectionPaths(more, folders, files, streams, network, ftp, byRoot);
    ASSERT_EQ(streams.size(), 1u);
    // The item path separates the stream's name with a slash; the collected path uses a colon.
    EXPECT_EQ(WideToUtf8(streams[0]), m_tree.Path("p/a.txt:note"));
    ASSERT_EQ(ftp.size(), 1u);
    // Backslashes in the address of a found file become slashes.
    EXPECT_EQ(WideToUtf8(ftp[0]), "ftp://h/d/f.txt");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(WideToUtf8(folders[0]), "ftp://h/d/");
    // The key is the scheme and host alone, without a path.
    EXPECT_EQ(byRoot.count(u"ftp://h"), 1u);
    EXPECT_EQ(files, std::vector<WString>{u"smb://127.0.0.1:1/pub/d é/f.txt"});
    EXPECT_EQ(network, std::vector<WString>{u"smb://127.0.0.1:1"});
}

TEST_F(SelectionPaths, BlocksLastFirstRowsAscending)
{
    ListedFolder listed(m_tree.Path("p"));
    // Blocks are half open: {1, 3} is rows 1 and 2, {4, 5} is row 4. The later block comes first,
    // but rows inside a block keep their order, giving 4, 1, 2.
    SelectedBlocks blocks = {{1, 3}, {4, 5}};
    const SelectionItems items = ResolveSelection(blocks, listed.model);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].path, listed.model.GetItemPath(listed.model.GetItemIndex(4)));
    EXPECT_EQ(items[1].path, listed.model.GetItemPath(listed.model.GetItemIndex(1)));
    EXPECT_EQ(items[2].path, listed.model.GetItemPath(listed.model.GetItemIndex(2)));
}

TEST_F(SelectionPaths, PlainPathsByKind)
{
    std::vector<WString> folders, files, streams;
    FoldersByRoot byRoot;
    // Only paths are passed, without attributes, so the kind of a local one has to come from the
    // disk.
    SplitPathsByKind({Utf8ToWide(m_tree.Path("p/sub")), Utf8ToWide(m_tree.Path("p/a.txt")),
                      Utf8ToWide(m_tree.Path("p/link")), u"ftp://h/x"},
                     folders, files, streams, byRoot);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(WideToUtf8(folders[0]), m_tree.Path("p/sub/"));
    // a.txt and the link; the FTP address is counted neither here nor among the folders.
    EXPECT_EQ(files.size(), 2u);
}
} // namespace
