#include "platform/XattrStreams.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <climits>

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
