// Where copies land: each target layout as a source tree, a selection and
// the target tree it gives.
#include "tests/kestrin/CopyFixture.h"

#include <gtest/gtest.h>

namespace
{
// The source tree every case starts from (below "src").
void MakeSource(const TempTree& t)
{
    t.Folder("src/a/sub");
    // An empty folder has no file to bring it along, so a listing shows "a/empty/" only if the
    // copy makes folders for their own sake.
    t.Folder("src/a/empty");
    t.File("src/a/x.txt", "X");
    t.File("src/a/sub/y.txt", "Y");
    t.File("src/b.txt", "B");
    t.File("src/c.txt", "C");
    t.Folder("dst");
    // Stands in the target before the copy. It turns up again as "file.txt=F" in the listings of
    // dst, which shows that the copy left its bytes alone.
    t.File("dst/file.txt", "F");
    // The link lies beside src and dst, so it appears in neither listing.
    t.Link("dstlink", t.Path("dst"));
}

// One row of the table: a copy to set up, and the exact listing it must give.
struct LayoutCase
{
    const char* what;
    int32_t layout;
    const char* from;                // folderFrom, below the temporary folder
    const char* to;                  // folderTo, likewise
    std::vector<const char*> starts; // the selection, below the temporary folder
    // 0 stands for a count that is not known, so it need not equal the number of starts.
    uint32_t items;                  // m_nSourceItems
    const char* listed;              // the folder whose listing is compared
    // In the form Listing gives: a folder ends in "/", a file is "path=bytes", a stream is
    // "path:stream=bytes".
    std::vector<std::string> expected;
    bool needsStreams = false;
};

// GoogleTest finds this by the argument's type and prints the case's name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.what;
}

// The mirror cases keep the path below folderFrom: src/a/sub/y.txt gives a/sub/y.txt. The contents
// cases drop the first-level folder: src/a/x.txt gives x.txt. For files and a missing folderTo the
// item count matters: with 1, dst/renamed.txt becomes the file itself, listed as "=B" because its
// path relative to itself is empty; with 2 or 0, "new" becomes a folder.
const LayoutCase kLayoutCases[] = {
    {"mirror: a folder and a file into an existing folder",
     CopyDataI::LayoutMirror,
     "src",
     "dst",
     {"src/a", "src/b.txt"},
     2,
     "dst",
     {"a/", "a/empty/", "a/sub/", "a/sub/y.txt=Y", "a/x.txt=X", "b.txt=B", "file.txt=F"}},
    {"mirror: a file one folder down gets its folder made",
     CopyDataI::LayoutMirror,
     "src",
     "dst",
     {"src/a/sub/y.txt"},
     1,
     "dst",
     {"a/", "a/sub/", "a/sub/y.txt=Y", "file.txt=F"}},
    {"mirror: several files into a missing folder make the folder",
     CopyDataI::LayoutMirror,
     "src",
     "new",
     {"src/b.txt", "src/c.txt"},
     2,
     "new",
     {"b.txt=B", "c.txt=C"}},
    {"mirror: files into a missing folder, count not known, make the folder",
     CopyDataI::LayoutMirror,
     "src",
     "new",
     {"src/b.txt", "src/c.txt"},
     0,
     "new",
     {"b.txt=B", "c.txt=C"}},
    {"mirror: one file to a missing name is a copy under that name",
     CopyDataI::LayoutMirror,
     "src",
     "dst/renamed.txt",
     {"src/b.txt"},
     1,
     "dst/renamed.txt",
     {"=B"}},
    {"mirror: a folder into a missing folder",
     CopyDataI::LayoutMirror,
     "src",
     "new/deeper",
     {"src/a"},
     1,
     "new",
     {"deeper/", "deeper/a/", "deeper/a/empty/", "deeper/a/sub/", "deeper/a/sub/y.txt=Y",
      "deeper/a/x.txt=X"}},
    {"mirror: folderTo a link to a folder is that folder",
     CopyDataI::LayoutMirror,
     "src",
     "dstlink",
     {"src/b.txt"},
     1,
     "dst",
     {"b.txt=B", "file.txt=F"}},
    {"mirror: a file outside the base goes straight in",
     CopyDataI::LayoutMirror,
     "src/a",
     "dst",
     {"src/b.txt"},
     1,
     "dst",
     {"b.txt=B", "file.txt=F"}},
    {"single file: folderTo is the target",
     CopyDataI::LayoutSingleFile,
     "src",
     "dst/one.txt",
     {"src/a/x.txt"},
     1,
     "dst",
     {"file.txt=F", "one.txt=X"}},
    {"contents: a first-level folder's items go straight in",
     CopyDataI::LayoutMirrorContents,
     "src",
     "dst",
     {"src/a"},
     1,
     "dst",
     {"empty/", "file.txt=F", "sub/", "sub/y.txt=Y", "x.txt=X"}},
    {"contents: first-level files go straight in",
     CopyDataI::LayoutMirrorContents,
     "src",
     "dst",
     {"src/b.txt", "src/a/x.txt"},
     2,
     "dst",
     {"b.txt=B", "file.txt=F", "x.txt=X"}},
    {"streams of a file: 'file:' as the target",
     CopyDataI::LayoutMirror,
     "src",
     "dst/file.txt:",
     {"src/b.txt", "src/c.txt"},
     2,
     "dst",
     {"file.txt:b.txt=B", "file.txt:c.txt=C", "file.txt=F"},
     true},
    {"streams of a file: an existing file as the target",
     CopyDataI::LayoutMirror,
     "src",
     "dst/file.txt",
     {"src/a/x.txt"},
     1,
     "dst",
     {"file.txt:a/x.txt=X", "file.txt=F"},
     true},
};

class CopyLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// Each case builds a temporary tree of its own, so no case sees what another one copied.
TEST_P(CopyLayout, SourceTreeGivesTargetTree)
{
    const LayoutCase& c = GetParam();
    TempTree t;
    if (c.needsStreams && !t.SupportsStreams())
        GTEST_SKIP() << "no user attributes here";
    MakeSource(t);
    ScriptedCopy copy;
    copy.m_nLayout = c.layout;
    // Taken from the case and not from the size of the selection, so that a case can select two
    // files and still say 0.
    copy.m_nSourceItems = c.items;
    copy.SetFolderFrom(Utf8ToWide(t.Path(c.from)));
    copy.SetFolderTo(Utf8ToWide(t.Path(c.to)));
    std::vector<std::string> starts;
    for (const char* s : c.starts)
        starts.push_back(t.Path(s));
    WalkAndCopy(copy, starts);
    copy.CompleteFolders();
    // The whole listing is compared, so an item too many fails the test just as a missing one
    // does.
    EXPECT_EQ(Listing(t.Path(c.listed)), c.expected) << c.what;
    // This holds for the stream cases too: dst/file.txt exists there, but the streams to be
    // written do not.
    EXPECT_TRUE(copy.m_asked.empty()) << c.what << ": no target existed";
    // A copy never touches its sources.
    EXPECT_EQ(Listing(t.Path("src")),
              (std::vector<std::string>{"a/", "a/empty/", "a/sub/", "a/sub/y.txt=Y", "a/x.txt=X",
                                        "b.txt=B", "c.txt=C"}))
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Layouts, CopyLayout, ::testing::ValuesIn(kLayoutCases));

// A named stream of a file goes with that file; copied on its own (the file
// itself not selected) it lands in a stream of the file's copy.
TEST(CopyLayoutStreams, StreamsFollowTheirFile)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "no user attributes here";
    MakeSource(t);
    // Asserted, because without both streams at the source the comparisons below would say
    // nothing.
    ASSERT_TRUE(t.Stream("src/a/x.txt", "note", "N1"));
    ASSERT_TRUE(t.Stream("src/a/x.txt", "other", "N2"));
    {
        ScriptedCopy copy;
        copy.SetFolderFrom(Utf8ToWide(t.Path("src")));
        copy.SetFolderTo(Utf8ToWide(t.Path("dst")));
        WalkAndCopy(copy, {t.Path("src/a/x.txt")});
        copy.CompleteFolders();
        EXPECT_TRUE(copy.m_asked.empty()) << "the streams went with the file: no question";
    }
    EXPECT_EQ(Listing(t.Path("dst/a")),
              (std::vector<std::string>{"x.txt:note=N1", "x.txt:other=N2", "x.txt=X"}));

    // The stream alone, to a target folder whose copy of the file exists.
    ::unlink(t.Path("dst/a/x.txt").c_str());
    // The unlink took the streams of the first copy with the file. This new one starts with none,
    // so a "note" found on it comes from the second copy.
    t.File("dst/a/x.txt", "X");
    ScriptedCopy copy;
    copy.SetFolderFrom(Utf8ToWide(t.Path("src")));
    copy.SetFolderTo(Utf8ToWide(t.Path("dst")));
    // Feeds the one stream without a walk over its file. Its path below src, a/x.txt:note, leads
    // to the file of the same path below dst.
    FeedResource(copy, t.Path("src/a/x.txt:note"), "note");
    copy.CompleteFolders();
    // "other" is absent: only the stream that was fed is copied, not its siblings.
    EXPECT_EQ(Listing(t.Path("dst/a")), (std::vector<std::string>{"x.txt:note=N1", "x.txt=X"}));

    // A stream of a file outside folderFrom: under its file's name, straight
    // into folderTo.
    ScriptedCopy outside;
    // src/a/x.txt is not below src/a/sub, so there is no relative path to mirror.
    outside.SetFolderFrom(Utf8ToWide(t.Path("src/a/sub")));
    outside.SetFolderTo(Utf8ToWide(t.Path("dst")));
    FeedResource(outside, t.Path("src/a/x.txt:other"), "other");
    outside.CompleteFolders();
    // There was no dst/x.txt before, and a stream needs a file to carry it: "=" with nothing after
    // it is that file, empty, since its bytes were not selected.
    EXPECT_EQ(Listing(t.Path("dst/x.txt")), (std::vector<std::string>{"=", ":other=N2"}));
}
} // namespace
