#include "platform/XattrStreams.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>

TEST(XattrStreams, WriteListReadRemove)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    t.File("f.txt");
    ASSERT_TRUE(WriteStream(t.Path("f.txt"), "Zone.Identifier", std::string("a\0b", 3)));
    ASSERT_TRUE(WriteStream(t.Path("f.txt"), "empty", ""));
    ASSERT_TRUE(::lsetxattr(t.Path("f.txt").c_str(), "trusted.other", "x", 1, 0) == 0 ||
                errno == EPERM);

    std::vector<StreamInfo> streams;
    ASSERT_TRUE(ListStreams(t.Path("f.txt"), streams));
    ASSERT_EQ(streams.size(), 2u); // only the user namespace is streams
    std::sort(streams.begin(), streams.end(), [](auto& a, auto& b) { return a.name < b.name; });
    EXPECT_EQ(streams[0].name, "Zone.Identifier");
    EXPECT_EQ(streams[0].size, 3u);
    EXPECT_EQ(streams[1].name, "empty");
    EXPECT_EQ(streams[1].size, 0u);

    std::string data;
    ASSERT_TRUE(ReadStream(t.Path("f.txt"), "Zone.Identifier", data));
    EXPECT_EQ(data, std::string("a\0b", 3));
    uint64_t size = 99;
    EXPECT_FALSE(GetStreamSize(t.Path("f.txt"), "missing", size));
    EXPECT_EQ(errno, ENODATA);

    ASSERT_TRUE(RemoveStream(t.Path("f.txt"), "Zone.Identifier"));
    ASSERT_TRUE(ListStreams(t.Path("f.txt"), streams));
    EXPECT_EQ(streams.size(), 1u);
    EXPECT_FALSE(WriteStream(t.Path("f.txt"), "", "x"));
    EXPECT_EQ(errno, EINVAL);
}

TEST(XattrStreams, LinksHaveNoStreamsAndAreNotFollowed)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    t.File("target");
    t.Stream("target", "s", "v");
    t.Link("l", "target");
    std::vector<StreamInfo> streams;
    ASSERT_TRUE(ListStreams(t.Path("l"), streams));
    EXPECT_TRUE(streams.empty());
    EXPECT_FALSE(WriteStream(t.Path("l"), "s2", "v"));
    EXPECT_FALSE(t.HasStream("target", "s2"));
}

TEST(XattrStreams, StreamsBehindLongPathsAndOpenFolders)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    const std::string deep = t.Path(t.DeepFolder("deep", PATH_MAX + 300)) + "/f";
    {
        FileHandle fd(OpenFileForWrite(deep, OpenMode::CreateNew));
        ASSERT_TRUE(fd.IsValid());
    }
    ASSERT_TRUE(WriteStream(deep, "s", "long"));
    std::string data;
    ASSERT_TRUE(ReadStream(deep, "s", data));
    EXPECT_EQ(data, "long");

    t.File("g");
    FileHandle dir(OpenFolder(t.Root()));
    ASSERT_TRUE(WriteStream(PathRef(dir.Get(), "g"), "t", "rel"));
    EXPECT_TRUE(t.HasStream("g", "t"));
}

// A name inside an open folder lists the streams its whole path lists, in
// the same order and sizes: files with and without streams, a link (not
// followed), a folder, a name that is gone, a file behind a path too long
// for one call.
TEST(XattrStreams, ListedInAnOpenFolderAsByPath)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    t.Folder("d");
    t.File("d/many");
    for (const char* name : {"zeta", "alpha", "m.html", "Zone.Identifier"})
        ASSERT_TRUE(t.Stream("d/many", name, std::string(std::strlen(name), 'v')));
    t.File("d/none");
    t.Link("d/link", "many");
    t.Folder("d/sub");
    ASSERT_TRUE(t.Stream("d/sub", "on-folder", "f"));
    const std::string deepFolder = t.Path(t.DeepFolder("deep", PATH_MAX + 300));
    {
        FileHandle fd(OpenFileForWrite(deepFolder + "/f", OpenMode::CreateNew));
        ASSERT_TRUE(fd.IsValid());
    }
    ASSERT_TRUE(WriteStream(deepFolder + "/f", "far", "away"));
    struct Case
    {
        std::string folder, name;
        size_t count;
    };
    const Case cases[] = {
        {t.Path("d"), "many", 4}, {t.Path("d"), "none", 0},     {t.Path("d"), "link", 0},
        {t.Path("d"), "sub", 1},  {t.Path("d"), "missing", 0}, {deepFolder, "f", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<StreamInfo> byPath, inFolder;
        bool unsupportedByPath = true, unsupportedInFolder = true;
        errno = 0;
        const bool okByPath = ListStreams(c.folder + "/" + c.name, byPath, &unsupportedByPath);
        const int errorByPath = okByPath ? 0 : errno;
        const PathRef folderRef(c.folder);
        FileHandle dir(OpenFolder(folderRef));
        ASSERT_TRUE(dir.IsValid());
        errno = 0;
        const bool okInFolder =
            ListStreams(PathRef(dir.Get(), c.name), inFolder, &unsupportedInFolder);
        EXPECT_EQ(okInFolder, okByPath);
        if (!okByPath)
        {
            EXPECT_EQ(errno, errorByPath);
        }
        EXPECT_EQ(unsupportedInFolder, unsupportedByPath);
        ASSERT_EQ(inFolder.size(), byPath.size());
        EXPECT_EQ(byPath.size(), c.count);
        for (size_t i = 0; i < byPath.size(); ++i)
        {
            EXPECT_EQ(inFolder[i].name, byPath[i].name);
            EXPECT_EQ(inFolder[i].size, byPath[i].size);
        }
    }
}

TEST(XattrStreams, SplitStreamPath)
{
    struct Case
    {
        const char* path;
        bool ok;
        const char* file;
        const char* stream;
    };
    const Case cases[] = {
        {"/d/f.txt:s", true, "/d/f.txt", "s"},
        {"/d/a:b:c", true, "/d/a:b", "c"}, // the last ':' splits
        {"/d:x/f", false, "", ""},         // ':' in a folder name
        {"/d/f.txt:", false, "", ""},      // no stream name
        {"/d/:s", false, "", ""},          // no file name
        {"f:s", true, "f", "s"},
        {":s", false, "", ""},
        {"/d/f", false, "", ""},
    };
    for (const auto& c : cases)
    {
        std::string file, stream;
        EXPECT_EQ(SplitStreamPath(c.path, file, stream), c.ok) << c.path;
        if (c.ok)
        {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(stream, c.stream);
        }
    }
}
