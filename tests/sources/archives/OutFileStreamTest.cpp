// The split output stream on its own: volumes made as they fill, seeks back
// into earlier volumes, and cutting the stream short.
#include "sources/archives/OutFileStream.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace out_file_stream_test
{
namespace
{
// The temporary file a volume is written to until the archive is whole
// (".NAME.XXXXXX.tmp" in its folder); empty when there is none.
std::string TemporaryOf(const TempTree& t, const std::string& name)
{
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(t.Path("")))
    {
        const std::string item = entry.path().filename().string();
        if (item.starts_with("." + name + ".") && item.ends_with(".tmp"))
            found = entry.path().string();
    }
    return found;
}

std::vector<std::string> Names(const TempTree& t)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(t.Path("")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST(COutMultiVolStream, VolumesSeeksAndCuts)
{
    TempTree t;
    ComPtr<COutMultiVolStream> out(new COutMultiVolStream(Utf8ToWide(t.Path("a.7z.")), {4, 6}));
    uint32_t done = 0;
    ASSERT_EQ(out->Write("0123456789abcdefghij", 20, &done), z7::S_OK);
    EXPECT_EQ(done, 20u);
    // 4, then 6 bytes for every later volume, none under its name yet.
    EXPECT_EQ(ReadWholeFile(TemporaryOf(t, "a.7z.001")), "0123");
    EXPECT_EQ(ReadWholeFile(TemporaryOf(t, "a.7z.002")), "456789");
    EXPECT_EQ(ReadWholeFile(TemporaryOf(t, "a.7z.003")), "abcdef");
    EXPECT_EQ(ReadWholeFile(TemporaryOf(t, "a.7z.004")), "ghij");
    EXPECT_FALSE(t.Exists("a.7z.001"));

    // Back into the first two volumes, across their border.
    uint64_t position = 0;
    ASSERT_EQ(out->Seek(2, z7::STREAM_SEEK_SET, &position), z7::S_OK);
    ASSERT_EQ(out->Write("XYZ", 3, &done), z7::S_OK);
    EXPECT_EQ(ReadWholeFile(TemporaryOf(t, "a.7z.001")), "01XY");
    EXPECT_EQ(ReadWholeFile(TemporaryOf(t, "a.7z.002")), "Z56789");
    ASSERT_EQ(out->Seek(-1, z7::STREAM_SEEK_END, &position), z7::S_OK);
    EXPECT_EQ(position, 19u);
    EXPECT_EQ(out->Seek(0, 7, &position), z7::STG_E_INVALIDFUNCTION);

    // Cut inside the third volume: the fourth goes.
    ASSERT_EQ(out->SetSize(12), z7::S_OK);
    EXPECT_EQ(ReadWholeFile(TemporaryOf(t, "a.7z.003")), "ab");
    EXPECT_EQ(TemporaryOf(t, "a.7z.004"), "");
    ASSERT_EQ(out->Seek(0, z7::STREAM_SEEK_END, &position), z7::S_OK);
    EXPECT_EQ(position, 12u);
    EXPECT_TRUE(out->Close());
    EXPECT_EQ(out->VolumeNames().size(), 3u);
    // Committed: every volume under its name, nothing else left.
    ASSERT_TRUE(out->Commit());
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a.7z.001", "a.7z.002", "a.7z.003"}));
    EXPECT_EQ(ReadWholeFile(t.Path("a.7z.001")), "01XY");
    EXPECT_EQ(ReadWholeFile(t.Path("a.7z.003")), "ab");

    // A volume that exists already is never overwritten: the new archive
    // does not take its names, and leaves nothing behind.
    TempTree u;
    u.File("b.7z.002", "mine");
    ComPtr<COutMultiVolStream> second(new COutMultiVolStream(Utf8ToWide(u.Path("b.7z.")), {2}));
    EXPECT_EQ(second->Write("abcd", 4, &done), z7::S_OK);
    EXPECT_TRUE(second->Close());
    EXPECT_FALSE(second->Commit());
    EXPECT_EQ(second->WriteError(), EEXIST);
    EXPECT_EQ(Names(u), (std::vector<std::string>{"b.7z.002"}));
    EXPECT_EQ(ReadWholeFile(u.Path("b.7z.002")), "mine");

    // Destroyed without a commit (a failed or stopped archive): nothing stays.
    TempTree v;
    {
        ComPtr<COutMultiVolStream> dropped(new COutMultiVolStream(Utf8ToWide(v.Path("c.7z.")), {2}));
        EXPECT_EQ(dropped->Write("abcd", 4, &done), z7::S_OK);
    }
    EXPECT_TRUE(Names(v).empty());
}
} // namespace out_file_stream_test
