/*
 * Checks the buffered reading of DataStreamI through two sources: BlockStream, whose small blocks
 * make reads, seeks and steps back cross block boundaries, and DataStreamMem, which serves one
 * piece of memory. Each test keeps one position moving through its stream, so the expected values
 * depend on the calls before them. Failures show as -1 from the character and seek calls and as a
 * count of 0 from Write.
 */
#include "BlockStream.h"

#include "kestrin/DataStreamMem.h"

#include <gtest/gtest.h>

TEST(DataStream, BufferedReads)
{
    BlockStream s({"0123", "4567", "89"});
    ASSERT_TRUE(s.Open());
    char buf[16] = {};
    // The count covers whole elements, 10 / 4 = 2, yet the last two bytes are delivered too and
    // the position moves to 10.
    EXPECT_EQ(s.Read(buf, 4, 3), 2u) << "10 bytes: two whole elements of 4";
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.GetChar(), -1);
    EXPECT_TRUE(s.IsEOF());

    ASSERT_EQ(s.Seek(2, 0), 0);
    EXPECT_EQ(s.GetChar(), '2');
    // Reading '2' left the position at 3, so skipping 3 bytes gives 6.
    EXPECT_EQ(s.Read(nullptr, 1, 3), 3u) << "a null buffer skips";
    EXPECT_EQ(s.Tell(), 6);
    EXPECT_EQ(s.GetChar(), '6');
    // From the end: 10 - 3 = 7. Reading '7' moves to 8, and the relative seek by 1 then reaches
    // '9'.
    ASSERT_EQ(s.Seek(-3, 2), 0);
    EXPECT_EQ(s.GetChar(), '7');
    ASSERT_EQ(s.Seek(1, 1), 0);
    EXPECT_EQ(s.GetChar(), '9');
    EXPECT_EQ(s.Seek(20, 0), -1);
    EXPECT_EQ(s.Seek(-1, 0), -1);
    s.SetSize(kUnknownStreamSize);
    EXPECT_EQ(s.Seek(0, 2), -1) << "the end of an unknown size";
}

TEST(DataStream, StepBack)
{
    // The literal is split because a hex escape takes every hex digit after it and would swallow
    // the 'c'. The byte 0xff must come back as 255, not as the -1 that marks the end.
    BlockStream s({"ab", "\xff"
                         "c"});
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(s.StepBack('x'), -1) << "at position 0";
    EXPECT_EQ(s.GetChar(), 'a');
    EXPECT_EQ(s.StepBack('a'), 'a');
    EXPECT_EQ(s.GetChar(), 'a');
    EXPECT_EQ(s.GetChar(), 'b');
    // The next byte starts a new block; stepping back over the boundary gives
    // the last byte of the block before.
    EXPECT_EQ(s.GetChar(), 255);
    EXPECT_EQ(s.StepBack(255), 255);
    EXPECT_EQ(s.StepBack('b'), 'b');
    // Three bytes were read and two stepped back: 3 - 2 = 1.
    EXPECT_EQ(s.Tell(), 1);
    EXPECT_EQ(s.GetChar(), 'b');
    EXPECT_EQ(s.GetChar(), 255);
    EXPECT_EQ(s.GetChar(), 'c');
    EXPECT_EQ(s.GetChar(), -1);
}

TEST(DataStream, UnsupportedAndBufferless)
{
    BlockStream s({"x"});
    EXPECT_EQ(s.Write("a", 1, 1), 0u);
    EXPECT_NE(s.GetBuffer(), nullptr);
    s.SetBuffer(nullptr);
    EXPECT_EQ(s.GetBufferData(), nullptr);
    EXPECT_EQ(s.GetBufferCapacity(), 0u);
}

TEST(DataStream, MemoryStream)
{
    DataStreamMem empty;
    EXPECT_TRUE(empty.Open());
    EXPECT_FALSE(empty.HasMore());
    EXPECT_EQ(empty.GetChar(), -1);
    EXPECT_EQ(empty.GetBuffer(), nullptr);

    BYTE data[] = {'h', 'i', '!'};
    DataStreamMem mem;
    mem.SetMemory(data, 3);
    ASSERT_TRUE(mem.Open());
    EXPECT_TRUE(mem.HasMore());
    uint64_t request = kBlockRequest;
    EXPECT_EQ(mem.ReadBlock(request, 0), 3u);
    EXPECT_FALSE(mem.HasMore());
    // The buffer is the caller's memory itself, not a copy, so that memory must outlive the
    // stream's use of it.
    EXPECT_EQ(mem.GetBufferData(), data);
    mem.Rewind();
    char out[4] = {};
    EXPECT_EQ(mem.Read(out, 1, 4), 3u);
    // Three bytes were read into four zeroed ones, so the last zero ends the string.
    EXPECT_STREQ(out, "hi!");
    EXPECT_TRUE(mem.Close(true));
    EXPECT_FALSE(mem.HasMore());

    WIN32_FIND_DATAW fd;
    EXPECT_EQ(empty.FetchFindData(fd), -1) << "no find data and no name";
    fd.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    empty.SetFindData(fd);
    WIN32_FIND_DATAW back;
    EXPECT_EQ(empty.FetchFindData(back), 0);
    EXPECT_EQ(back.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
}
