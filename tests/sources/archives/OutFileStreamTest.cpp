// The split output stream on its own: volumes made as they fill, seeks back
// into earlier volumes, and cutting the stream short.
#include "sources/archives/OutFileStream.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(COutMultiVolStream, VolumesSeeksAndCuts)
{
    TempTree t;
    ComPtr<COutMultiVolStream> out(new COutMultiVolStream(Utf8ToWide(t.Path("a.7z.")), {4, 6}));
    uint32_t done = 0;
    ASSERT_EQ(out->Write("0123456789abcdefghij", 20, &done), z7::S_OK);
    EXPECT_EQ(done, 20u);
    // 4, then 6 bytes for every later volume.
    EXPECT_EQ(ReadAll(t.Path("a.7z.001")), "0123");
    EXPECT_EQ(ReadAll(t.Path("a.7z.002")), "456789");
    EXPECT_EQ(ReadAll(t.Path("a.7z.003")), "abcdef");
    EXPECT_EQ(ReadAll(t.Path("a.7z.004")), "ghij");

    // Back into the first two volumes, across their border.
    uint64_t position = 0;
    ASSERT_EQ(out->Seek(2, z7::STREAM_SEEK_SET, &position), z7::S_OK);
    ASSERT_EQ(out->Write("XYZ", 3, &done), z7::S_OK);
    EXPECT_EQ(ReadAll(t.Path("a.7z.001")), "01XY");
    EXPECT_EQ(ReadAll(t.Path("a.7z.002")), "Z56789");
    ASSERT_EQ(out->Seek(-1, z7::STREAM_SEEK_END, &position), z7::S_OK);
    EXPECT_EQ(position, 19u);
    EXPECT_EQ(out->Seek(0, 7, &position), z7::STG_E_INVALIDFUNCTION);

    // Cut inside the third volume: the fourth goes.
    ASSERT_EQ(out->SetSize(12), z7::S_OK);
    EXPECT_EQ(ReadAll(t.Path("a.7z.003")), "ab");
    EXPECT_FALSE(t.Exists("a.7z.004"));
    ASSERT_EQ(out->Seek(0, z7::STREAM_SEEK_END, &position), z7::S_OK);
    EXPECT_EQ(position, 12u);
    EXPECT_TRUE(out->Close());
    EXPECT_EQ(out->VolumeNames().size(), 3u);

    // A volume that exists already is never overwritten.
    t.File("b.7z.002", "mine");
    ComPtr<COutMultiVolStream> second(new COutMultiVolStream(Utf8ToWide(t.Path("b.7z.")), {2}));
    EXPECT_NE(second->Write("abcd", 4, &done), z7::S_OK);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(ReadAll(t.Path("b.7z.002")), "mine");
}
