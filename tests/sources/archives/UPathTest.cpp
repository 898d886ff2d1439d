// The viewer's path value: the forms of a path, and its path on disk for
// archive items (nested ones too) and stream items.
#include "sources/archives/UPath.h"
#include "base/Strings.h"
#include "platform/Utf8.h"
#include "platform/WinTypes.h"
#include "tests/sources/archives/ArchiveFixtures.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Lists what lies directly in the folder, sorted so that results can be compared whole. The error
// code keeps a folder that can't be opened from throwing: the loop then has nothing to visit, so a
// missing folder and an empty one both give an empty list.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the path by non-const reference because asking can extract the item and add to its
// m_vecExtracted.
std::string OnDisc(UPath& path)
{
    return WideToUtf8(path.GetPathOnDisc());
}
} // namespace

TEST(UPath, SetPathForms)
{
    struct Case
    {
        const char* path;
        const char* stored;
        const char* prefix;
    };
    const Case cases[] = {
        {"/d/f.txt", "/d/f.txt", ""},
        {"/d/back\\slash", "/d/back\\slash", ""},
        {"smb://srv/share/f", "smb://srv/share/f", "smb://"},
        {"smb://srv", "smb://srv", "smb://"},
        {"ftp://h\\a\\b", "ftp://h/a/b", "ftp://"},
        {"http://h/x\\y", "http://h/x/y", "http://"},
        {"FTP://h\\a", "FTP://h\\a", ""},
        {"", "", ""},
    };
    UPath path(u"/nonexistent-temp");
    for (const Case& c : cases)
    {
        path.SetPath(Utf8ToWide(c.path));
        EXPECT_EQ(WideToUtf8(path.m_strPath), c.stored) << c.path;
        EXPECT_EQ(WideToUtf8(path.m_strNormalPath), c.stored) << c.path;
        EXPECT_EQ(WideToUtf8(path.m_strPrefix), c.prefix) << c.path;
        EXPECT_EQ(WideToUtf8(path.m_strSeparator), "/") << c.path;
        EXPECT_EQ(path.m_dwAttributes, 0u) << c.path;
    }
    const UPath made(u"ftp://h\\z", u"/t");
    EXPECT_EQ(WideToUtf8(made.m_strPath), "ftp://h/z");
}

TEST(UPath, ArchiveItemsAreExtractedOncePerPath)
{
    TempTree t;
    t.Folder("src/docs");
    t.File("src/docs/x.txt", "inside the zip");
    ASSERT_TRUE(SevenZip({"a", "-tzip", t.Path("a.zip"), "docs"}, t.Path("src")));
    t.File("plain.txt", "plain");
    const std::string temp = t.Path("tmp");

    UPath path(Utf8ToWide(t.Path("a.zip/docs/x.txt")), Utf8ToWide(temp));
    // The clock is read on both sides of the extraction, as the second may change while it runs.
    const uint64_t before = uint64_t(std::time(nullptr));
    const std::string disc = OnDisc(path);
    const uint64_t after = uint64_t(std::time(nullptr));
    const std::vector<std::string> folders = Entries(temp);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(disc, temp + "/" + folders[0] + "/docs/x.txt");
    // Named by the seconds since 1970 in hexadecimal.
    const uint64_t named = std::stoull(folders[0], nullptr, 16);
    EXPECT_TRUE(named >= before && named <= after) << folders[0];
    // std::stoull stops at the first character that is no hex digit, so writing the number back is
    // what shows that the name holds nothing more.
    EXPECT_EQ(WideToUtf8(UInt64ToHexStr(named)), folders[0]);
    EXPECT_EQ(ReadWholeFile(disc), "inside the zip");
    EXPECT_EQ(t.Mode("tmp") & 0777, 0700u);
    EXPECT_EQ(t.Mode("tmp/" + folders[0]) & 0777, 0700u);

    // Asked again: the same text, nothing extracted again.
    t.File("tmp/" + folders[0] + "/docs/x.txt", "changed");
    EXPECT_EQ(OnDisc(path), disc);
    EXPECT_EQ(Entries(temp), folders);
    // Extracting again over the same file would bring back "inside the zip"; a new folder would
    // show in the listing above.
    EXPECT_EQ(ReadWholeFile(disc), "changed");
    EXPECT_EQ(path.m_vecExtracted.size(), 1u);

    // A new path discards what the old one extracted.
    path.SetPath(Utf8ToWide(t.Path("plain.txt")));
    EXPECT_TRUE(Entries(temp).empty());
    EXPECT_EQ(OnDisc(path), t.Path("plain.txt"));
    path.SetPath(Utf8ToWide(t.Path("missing/x")));
    EXPECT_EQ(OnDisc(path), t.Path("missing/x"));
    path.SetPath(Utf8ToWide(t.Path("a.zip/no/such.txt")));
    EXPECT_EQ(OnDisc(path), t.Path("a.zip/no/such.txt")) << "a failed extraction answers the path";
    EXPECT_TRUE(path.m_vecExtracted.empty());
}

TEST(UPath, AnArchiveInsideAnArchiveTakesTwoPasses)
{
    TempTree t;
    t.Folder("src");
    t.File("src/x.txt", "deep inside");
    ASSERT_TRUE(SevenZip({"a", "-tzip", t.Path("src/in.zip"), "x.txt"}, t.Path("src")));
    ASSERT_TRUE(SevenZip({"a", t.Path("outer.7z"), "in.zip"}, t.Path("src")));
    const std::string temp = t.Path("tmp");
    {
        // The first pass takes in.zip out of outer.7z, the second takes x.txt out of that in.zip.
        // The block ends the path's life before the last check, while the tree still exists.
        UPath path(Utf8ToWide(t.Path("outer.7z/in.zip/x.txt")), Utf8ToWide(temp));
        const std::string disc = OnDisc(path);
        EXPECT_EQ(ReadWholeFile(disc), "deep inside");
        ASSERT_EQ(path.m_vecExtracted.size(), 2u);
        // The last folder extracted holds the answer; x.txt lies at the root of in.zip, so no
        // folder comes between.
        EXPECT_EQ(disc, WideToUtf8(path.m_vecExtracted[1]) + "/x.txt");
        EXPECT_EQ(Entries(temp).size(), 2u) << "two time-named folders";
    }
    EXPECT_TRUE(Entries(temp).empty()) << "the destructor deletes them";
}

TEST(UPath, StreamItems)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "no user attributes here";
    t.File("f.txt", "file");
    ASSERT_TRUE(t.Stream("f.txt", "s", "stream data"));
    UPath path(Utf8ToWide(t.Path("f.txt/s")), Utf8ToWide(t.Path("tmp")));
    EXPECT_EQ(OnDisc(path), t.Path("f.txt:s"));
    // An item found as a stream is answered as "f.txt:s" and flagged; SetPath clears the flag
    // again, and a stream that isn't there leaves the path unchanged and unflagged.
    EXPECT_EQ(path.m_dwAttributes, FILE_ATTRIBUTE_STREAM_ITEM);
    path.SetPath(Utf8ToWide(t.Path("f.txt")));
    EXPECT_EQ(path.m_dwAttributes, 0u);
    EXPECT_EQ(OnDisc(path), t.Path("f.txt"));
    path.SetPath(Utf8ToWide(t.Path("f.txt/nostream")));
    EXPECT_EQ(OnDisc(path), t.Path("f.txt/nostream"));
    EXPECT_EQ(path.m_dwAttributes, 0u);
}

TEST(UPath, TemporaryFoldersArePrivateAndRemovedWhole)
{
    TempTree t;
    // The upper 16 bits of external_attr hold the Unix mode: 0100444 is a regular file that
    // everyone may read and nobody may write.
    ASSERT_TRUE(Python("import zipfile\n"
                       "z = zipfile.ZipFile('" +
                       t.Path("ro.zip") +
                       "', 'w')\n"
                       "for n in ['d/ro.txt', 'd/other.txt']:\n"
                       "    zi = zipfile.ZipInfo(n)\n"
                       "    zi.external_attr = 0o100444 << 16\n"
                       "    z.writestr(zi, 'fixed')\n"));
    // Made with 0755 beforehand, so the 0700 checked below shows that an existing folder is
    // tightened too.
    t.Folder("tmp", 0755);
    const WString temp = Utf8ToWide(t.Path("tmp"));

    // Two extractions within one second get two folders.
    UPath first(Utf8ToWide(t.Path("ro.zip/d/ro.txt")), temp);
    UPath second(Utf8ToWide(t.Path("ro.zip/d/other.txt")), temp);
    const std::string a = OnDisc(first);
    const std::string b = OnDisc(second);
    EXPECT_EQ(ReadWholeFile(a), "fixed");
    EXPECT_EQ(ReadWholeFile(b), "fixed");
    EXPECT_EQ(t.Mode("tmp") & 0777, 0700u) << "made private";
    ASSERT_EQ(Entries(t.Path("tmp")).size(), 2u);
    EXPECT_NE(first.m_vecExtracted[0], second.m_vecExtracted[0]);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only as archived";

    // Removal never follows a link planted in the folder.
    t.Folder("keep");
    t.File("keep/precious.txt", "precious");
    // Link takes a name relative to the tree, so the root and the slash after it are cut off. This
    // has to come before DeleteTempItems, which empties m_vecExtracted.
    t.Link(WideToUtf8(first.m_vecExtracted[0]).substr(t.Root().size() + 1) + "/d/link",
           t.Path("keep"));
    first.DeleteTempItems();
    EXPECT_TRUE(first.m_vecExtracted.empty());
    EXPECT_TRUE(first.m_strPath2OnDisc.empty());
    // The folder left is the second path's: each path removes only what it extracted itself.
    EXPECT_EQ(Entries(t.Path("tmp")).size(), 1u);
    EXPECT_EQ(ReadWholeFile(t.Path("keep/precious.txt")), "precious");
    second.DeleteTempItems();
    EXPECT_TRUE(Entries(t.Path("tmp")).empty());

    // A temporary folder that is a link is not used.
    t.Folder("real");
    t.Link("linked", t.Path("real"));
    UPath linked(Utf8ToWide(t.Path("ro.zip/d/ro.txt")), Utf8ToWide(t.Path("linked")));
    // The same item was extracted above, so here it is the linked folder that makes the path come
    // back unchanged.
    EXPECT_EQ(OnDisc(linked), t.Path("ro.zip/d/ro.txt"));
    EXPECT_TRUE(Entries(t.Path("real")).empty());
}
