/*
 * Checks StdioFileHandle against real files in a temporary directory that the fixture makes before
 * each test and removes after it. One test takes a single file through reads, writes and
 * truncation, where the sizes expected depend on the steps before. The other gives Open a missing
 * name, a directory and a FIFO and expects each refusal to leave its own errno in GetLastError.
 */
#include "platform/StdioFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
class StdioFileHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the real suffix over the X's in place, so the path is known only after
        // the call.
        std::string pattern = (fs::temp_directory_path() / "varkel-handle-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    fs::path m_dir;
};
} // namespace

TEST_F(StdioFileHandleTest, CreatesTruncatesAndReadsAtOffsets)
{
    std::ofstream(Path("f")) << "0123456789";
    StdioFileHandle file;
    // Create without truncate keeps what is there.
    ASSERT_TRUE(file.Open(Path("f"), StdioFileHandle::Access::ReadWrite, true, false));
    EXPECT_EQ(file.GetSize(), 10);
    char buffer[8] = {};
    // 8 bytes asked at 7 of a 10-byte file give the 3 that remain; at 10 the answer is 0, not an
    // error.
    EXPECT_EQ(file.ReadAt(7, buffer, sizeof(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.ReadAt(10, buffer, sizeof(buffer)), 0);
    ASSERT_TRUE(file.WriteAt(12, "xy", 2)); // past the end: a hole of zeros
    EXPECT_EQ(file.GetSize(), 14);
    ASSERT_TRUE(file.Truncate(4));
    EXPECT_EQ(file.GetSize(), 4);
    file.Close();

    // The open after this one comes without a Close: Open on a handle still open must take up the
    // new mode.
    ASSERT_TRUE(file.Open(Path("f"), StdioFileHandle::Access::Write, true, true));
    EXPECT_EQ(file.GetSize(), 0);
    // A read-only handle cannot write.
    ASSERT_TRUE(file.Open(Path("f"), StdioFileHandle::Access::Read, false, false));
    EXPECT_FALSE(file.WriteAt(0, "a", 1));
    EXPECT_EQ(file.GetLastError(), EBADF);
}

TEST_F(StdioFileHandleTest, RefusesWhatIsNotARegularFile)
{
    StdioFileHandle file;
    EXPECT_FALSE(file.Open(Path("missing"), StdioFileHandle::Access::Read, false, false));
    EXPECT_EQ(file.GetLastError(), ENOENT);
    EXPECT_FALSE(file.Open(m_dir.string(), StdioFileHandle::Access::Read, false, false));
    EXPECT_EQ(file.GetLastError(), EISDIR);
    // A FIFO without a writer must not block the open.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(file.Open(Path("fifo"), StdioFileHandle::Access::Read, false, false));
    EXPECT_EQ(file.GetLastError(), EINVAL);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ReadAt(0, nullptr, 0), -1);
}
