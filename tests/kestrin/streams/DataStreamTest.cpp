/*
 * Exercises one stream interface over three sources: prepared blocks, memory owned by the caller,
 * and files on disk. A stream is given its source, opened, and then drained either block by block,
 * with HasMore as the loop condition, or through C-style calls that share the position Tell
 * reports. The file tests write their input first; those about read errors also install a fault
 * that turns reads into EIO and a scripted prompt that cancels and records the path it was asked
 * about. The later tests detach clones and read them on another thread while the source stream
 * moves on to another file, so a clone must not depend on the stream's current state.
 */
#include "tests/kestrin/BlockStream.h"

#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "platform/FileAccess.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(DataStream, BufferedReads)
{
    BlockStream s({"0123", "4567", "89"});
    ASSERT_TRUE(s.Open());
    char buf[16] = {};
    // Read counts whole elements but consumes the trailing bytes too: 10 / 4 gives 2, while bytes
    // 8 and 9 are also stored and Tell reports 10.
    EXPECT_EQ(s.Read(buf, 4, 3), 2u) << "10 bytes: two whole elements of 4";
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.GetChar(), -1);
    EXPECT_TRUE(s.IsEOF());

    // The second argument of Seek is the origin: 0 for the start, 1 for the current position, 2
    // for the end.
    ASSERT_EQ(s.Seek(2, 0), 0);
    EXPECT_EQ(s.GetChar(), '2');
    // The skip starts at 3, after '2' was read, and moves the position to 6 just as a real read
    // would.
    EXPECT_EQ(s.Read(nullptr, 1, 3), 3u) << "a null buffer skips";
    EXPECT_EQ(s.Tell(), 6);
    EXPECT_EQ(s.GetChar(), '6');
    // 10 - 3 puts the position at 7. Reading '7' moves it to 8, and the relative seek by 1 then
    // lands on '9'.
    ASSERT_EQ(s.Seek(-3, 2), 0);
    EXPECT_EQ(s.GetChar(), '7');
    ASSERT_EQ(s.Seek(1, 1), 0);
    EXPECT_EQ(s.GetChar(), '9');
    // Targets outside 0 to 10 are refused with -1, both past the end and before the start.
    EXPECT_EQ(s.Seek(20, 0), -1);
    EXPECT_EQ(s.Seek(-1, 0), -1);
    s.SetSize(kUnknownStreamSize);
    EXPECT_EQ(s.Seek(0, 2), -1) << "the end of an unknown size";
}

TEST(DataStream, StepBack)
{
    // The literal is split because "\xffc" would be read as one hex escape, c being a hex digit.
    // Byte 0xff must come back as 255, so that it can't be confused with the -1 that marks the
    // end.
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
    // Three bytes had been read, so two steps back leave position 1, inside the first block. The
    // reads below then cross the block boundary forwards a second time.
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
    // With the buffer taken away, the accessors must answer null and 0 instead of reaching through
    // a missing buffer.
    s.SetBuffer(nullptr);
    EXPECT_EQ(s.GetBufferData(), nullptr);
    EXPECT_EQ(s.GetBufferCapacity(), 0u);
}

TEST(DataStream, MemoryStream)
{
    // A memory stream that was given no memory still opens; it is simply at its end from the
    // start.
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
    // The block is the caller's own array, not a copy, so that array has to outlive the reading.
    EXPECT_EQ(mem.GetBufferData(), data);
    // ReadBlock has used up the data, so the stream is rewound before it is read again. Read is
    // asked for 4 bytes and gets 3; the zeroed fourth byte of out ends the string for the
    // comparison.
    mem.Rewind();
    char out[4] = {};
    EXPECT_EQ(mem.Read(out, 1, 4), 3u);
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

namespace
{
// Creates or overwrites the file under the test temp folder and returns its full path. A subfolder
// in the name must already exist. Failures are reported with EXPECT because the ASSERT macros
// can't be used in a function that returns a value; the caller therefore carries on after one.
std::string TempFile(const char* name, const std::string& content)
{
    const std::string path = ::testing::TempDir() + name;
    FileHandle fd(OpenFileForWrite(path, OpenMode::CreateAlways));
    EXPECT_TRUE(fd.IsValid());
    EXPECT_EQ(WriteAt(fd.Get(), content.data(), content.size(), 0), int64_t(content.size()));
    return path;
}
} // namespace

TEST(DataStreamPlain, BlocksOfTheWholeBufferIn64KiBReads)
{
    std::string content(9 << 20, 'a');
    // Markers 4099 bytes apart don't line up with pages or 64 KiB portions, and their letters vary
    // ('a' at 0, 'r' at 4099, 'i' at 8198), so a portion that is lost, repeated or misplaced
    // changes the result.
    for (size_t i = 0; i < content.size(); i += 4099)
        content[i] = char('a' + i % 26);
    const std::string path = TempFile("plain_blocks", content);
    DataStreamPlain s;
    s.SetFullName(Utf8ToWide(path));
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(s.GetSize(), content.size());
    const uint32_t page = uint32_t(sysconf(_SC_PAGESIZE));
    EXPECT_GE(s.GetBufferCapacity(), page * 2048);
    std::string read;
    uint64_t request = kBlockRequest;
    std::vector<uint32_t> blocks;
    while (s.HasMore())
    {
        const uint32_t n = s.ReadBlock(request, 0);
        // Stops the test at an empty block, which would otherwise keep this loop running for as
        // long as HasMore stays true.
        ASSERT_GT(n, 0u);
        // Only the last block may end in the middle of a portion.
        EXPECT_EQ(n % IfStreamPlain::kPortion == 0 || !s.HasMore(), true);
        blocks.push_back(n);
        read.append(reinterpret_cast<const char*>(s.GetBufferData()), n);
    }
    // With 4 KiB pages the 9 MiB file arrives as one block of 8388608 bytes and one of 1048576.
    EXPECT_EQ(blocks, (std::vector<uint32_t>{page * 2048, uint32_t(content.size()) - page * 2048}));
    // Compared inside EXPECT_TRUE so that a failure doesn't print megabytes of text.
    EXPECT_TRUE(read == content);
    s.Close(true);
}

TEST(DataStreamPlain, CStyleReadsAndEdges)
{
    const std::string path = TempFile("plain_c", "0123456789");
    DataStreamPlain s;
    s.SetFullName(Utf8ToWide(path));
    EXPECT_EQ(s.GetFullName(), Utf8ToWide(path));
    ASSERT_TRUE(s.Open());
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, 4, 3), 2u) << "ten bytes: two whole elements";
    EXPECT_EQ(s.Tell(), 10) << "the reader read all ten";
    EXPECT_EQ(s.GetChar(), -1);
    EXPECT_EQ(s.Seek(-3, 2), 0);
    EXPECT_EQ(s.GetChar(), '7');
    EXPECT_EQ(s.StepBack('7'), '7');
    EXPECT_EQ(s.ReadChar(), '7');
    // The position is 8 after '7', so this seek lands on 10. The end itself is a valid position,
    // where GetChar gives -1; 11 is the first one refused.
    EXPECT_EQ(s.Seek(2, 1), 0);
    EXPECT_EQ(s.GetChar(), -1);
    EXPECT_EQ(s.Seek(11, 0), -1) << "beyond the size";
    EXPECT_EQ(s.Seek(0, 0), 0);
    EXPECT_EQ(s.StepBack('x'), -1) << "at position 0";
    EXPECT_EQ(s.Read(nullptr, 1, 4), 4u);
    EXPECT_EQ(s.GetChar(), '4');
    EXPECT_EQ(s.Write("x", 1, 1), 0u);
    s.Close(true);

    // An empty file opens successfully but has nothing to read, so a HasMore loop never starts.
    DataStreamPlain empty;
    empty.SetFullName(Utf8ToWide(TempFile("plain_empty", "")));
    ASSERT_TRUE(empty.Open());
    EXPECT_FALSE(empty.HasMore());
    empty.Close(true);

    DataStreamPlain missing;
    missing.SetFullName(Utf8ToWide(path + ".none"));
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.HasMore());

    // "file:stream" that names no file is read from the file's stream.
    if (WriteStream(path, "note", "stream bytes"))
    {
        DataStreamPlain stream;
        stream.SetFullName(Utf8ToWide(path + ":note"));
        ASSERT_TRUE(stream.Open());
        uint64_t request = kBlockRequest;
        const uint32_t n = stream.ReadBlock(request, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBufferData()), n),
                  "stream bytes");
        EXPECT_FALSE(stream.HasMore());
    }
}

TEST(DataStreamPlain, ShrunkenFileEndsAtItsRealEnd)
{
    const std::string path = TempFile("plain_shrunk", "abc");
    DataStreamPlain s;
    s.SetFullName(Utf8ToWide(path));
    // By the listed size 99997 bytes would still be due after the first block. The stream has to
    // go by what the read really returned, or a HasMore loop would not finish.
    s.SetSize(100000); // what the listing said before the file shrank
    ASSERT_TRUE(s.Open());
    uint64_t request = kBlockRequest;
    EXPECT_EQ(s.ReadBlock(request, 0), 3u);
    EXPECT_FALSE(s.HasMore()) << "no endless empty blocks";
    s.Close(true);
}

// The read-error question names the file being read: for a stream reused
// for one file after another, and for a detached copy read on another
// thread after the stream it came from has moved on.
TEST(DataStreamPlain, ReadErrorQuestionNamesTheFileBeingRead)
{
    const WString a = Utf8ToWide(TempFile("plain_question_a", std::string(1000, 'a')));
    const WString b = Utf8ToWide(TempFile("plain_question_b", std::string(1000, 'b')));
    // Only reads fail; other operations get 0 and go ahead, so Open still succeeds and the error
    // first shows in ReadBlock.
    ScopedFileFault fault([](FileOp op, std::string_view) { return op == FileOp::Read ? EIO : 0; });
    // One answer for each expected question: three from the reused stream and one from the
    // detached copy.
    ScriptedErrorPrompt prompt{IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL};
    ScopedErrorPrompt installed(&prompt);
    const auto readOnce = [](DataStreamI& s)
    {
        ASSERT_TRUE(s.Open());
        uint64_t request = kBlockRequest;
        // Cancelling the question makes the block come back empty and marks the stream as ended
        // early, which tells this case from a normal end of file.
        EXPECT_EQ(s.ReadBlock(request, 0), 0u);
        EXPECT_TRUE(s.EndedEarly());
        s.Close(false);
    };
    DataStreamPlain s;
    // Going back to a after b shows that the name follows the latest SetFullName, not the first or
    // the previous file.
    for (const WString& name : {a, b, a})
    {
        s.SetFullName(name);
        s.SetSize(1000);
        readOnce(s);
    }
    s.SetFullName(a);
    std::unique_ptr<DataStreamI> copy = s.CloneDetached();
    ASSERT_TRUE(copy);
    // The stream is renamed before the thread starts, so a copy that looked up its name in the
    // stream would ask about b.
    s.SetFullName(b);
    std::thread reader([&] { readOnce(*copy); });
    reader.join();
    copy.reset();

    const std::vector<ErrorPromptRequest> requests = prompt.GetRequests();
    ASSERT_EQ(requests.size(), 4u);
    const WString expected[] = {a, b, a, a};
    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ(requests[i].path, expected[i]) << "question " << i;
        EXPECT_EQ(requests[i].code, EIO);
    }
}

// A walk clones its stream for each file and reads the clone on another
// thread while the stream goes on to the next file; a clone read and spent
// is filled again for a later file. Each clone, new or filled again, holds
// what a new clone of its item holds (names, size, find data, nothing read,
// its own buffer) whatever the stream was given since, reads its own file's
// bytes (inside the listed folder or by its full name) and asks about its
// read errors under its own name. A spent clone keeps no folder open.
TEST(DataStreamPlain, ConcurrentClonesFilledAgainReadLikeNewOnes)
{
    struct Case
    {
        const char* name;
        size_t size;
        bool inFolder;
        bool sizeKnown;
        bool findData;
        bool readFails;
        bool readWhole; // else ten bytes through Read, then closed
    };
    // The order of the rows matters, since each clone is refilled from the one before. A short
    // name follows a very long one, and the fifth row refills a clone closed after 10 of its 70000
    // bytes, so a leftover name or position would show.
    const Case cases[] = {
        {"a_name_long_enough_to_need_memory_of_its_own.c", 200000, true, true, true, false, true},
        {"b.h", 70000, false, false, true, true, true},
        {"c.txt", 70000, true, true, false, false, false},
        {"d", 2, true, true, true, false, true},
        {"e_after_a_partial_read.txt", 3000, false, true, true, false, true},
        {"f.txt", 0, true, false, false, false, true},
    };
    const std::string dir = ::testing::TempDir() + "plain_clones/";
    // A folder left by an earlier run is fine.
    ASSERT_TRUE(MakeFolder(dir) || errno == EEXIST);
    // Shared ownership lets the test see through use_count which streams still hold the folder.
    const auto folder = std::make_shared<const FileHandle>(OpenFolder(dir));
    ASSERT_TRUE(folder->IsValid());
    // Atomic because this thread sets it while the fault callback reads it on the reading thread.
    std::atomic<bool> failReads{false};
    ScopedFileFault fault([&](FileOp op, std::string_view)
                          { return op == FileOp::Read && failReads ? EIO : 0; });
    // Two answers: the one row with failing reads is read by both the refilled clone and the new
    // one.
    ScriptedErrorPrompt prompt{IDCANCEL, IDCANCEL};
    ScopedErrorPrompt installed(&prompt);

    DataStreamPlain stream;
    // The reading thread's buffer, kept from one file to the next.
    LockedBuffer buffer;
    // The first spent stream is of another kind: a new clone is made.
    std::unique_ptr<DataStreamI> spent = std::make_unique<DataStreamMem>();
    std::vector<WString> asked;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string content(c.size, 'x');
        // The letters depend on the row as well as the offset: the first byte is 'a' in row 0 and
        // 'd' in row 3. Bytes from another row's file are therefore noticed.
        for (size_t k = 0; k < content.size(); k += 7)
            content[k] = char('a' + (k + i) % 26);
        const WString name = Utf8ToWide(c.name);
        const WString fullName =
            Utf8ToWide(TempFile(("plain_clones/" + std::string(c.name)).c_str(), content));
        WIN32_FIND_DATAW fd;
        fd.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        fd.nFileSizeLow = DWORD(c.size);
        fd.ftLastWriteTime = {DWORD(i + 1), 7};
        std::copy(name.begin(), name.end(), fd.cFileName);
        stream.SetName(name);
        stream.SetFullName(fullName);
        // The one stream serves all rows, so size, find data and folder are set or cleared each
        // time; otherwise values from the row before would reach the clones.
        stream.SetSize(c.sizeKnown ? c.size : kUnknownStreamSize);
        if (c.findData)
            stream.SetFindData(fd);
        else
            stream.ClearFindData();
        stream.SetFolder(c.inFolder ? folder : nullptr, c.name);
        // The plain pointer is kept because spent is moved into the call. Comparing it afterwards
        // tells whether that object was filled again, which is expected from the second row on.
        const DataStreamI* reused = spent.get();
        std::unique_ptr<DataStreamI> clone = stream.CloneDetached(std::move(spent));
        std::unique_ptr<DataStreamI> fresh = stream.CloneDetached();
        ASSERT_TRUE(clone && fresh);
        EXPECT_EQ(clone.get() == reused, i > 0);

        // Each clone is looked at and read on another thread, into that
        // thread's buffer, while the stream goes on to the next file.
        struct Seen
        {
            WString name, fullName;
            uint64_t size = 0;
            bool hasFindData = false;
            WIN32_FIND_DATAW findData;
            bool fresh = false;
            std::string bytes;
            bool endedEarly = false;
        } seen[2];
        failReads = c.readFails;
        std::thread reader(
            [&]
            {
                // The two clones are read one after the other because they share one buffer: the
                // first is closed before the second is given it.
                for (int k = 0; k < 2; ++k)
                {
                    DataStreamI& s = k == 0 ? *clone : *fresh;
                    Seen& out = seen[k];
                    out.name = s.GetName();
                    out.fullName = s.GetFullName();
                    out.size = s.GetSize();
                    out.hasFindData = s.HasFindData();
                    out.findData = s.GetFindDataRecord();
                    // Nothing read, no file, its own buffer still empty.
                    out.fresh = s.Tell() == 0 && !s.HasMore() && s.GetLocalFile() == -1 &&
                                s.GetBufferCapacity() == 0;
                    s.SetBuffer(&buffer);
                    if (!s.Open())
                        continue;
                    if (c.readWhole)
                    {
                        uint64_t request = kBlockRequest;
                        while (s.HasMore())
                        {
                            const uint32_t n = s.ReadBlock(request, 0);
                            // A failed read returns 0 bytes, and leaving here keeps the loop
                            // finite whatever HasMore says.
                            if (n == 0)
                                break;
                            out.bytes.append(reinterpret_cast<const char*>(s.GetBufferData()), n);
                        }
                    }
                    else
                    {
                        char part[10] = {};
                        // Read runs before assign does, since arguments are evaluated first, so
                        // part is already filled and the returned count gives its length.
                        out.bytes.assign(part, s.Read(part, 1, sizeof part));
                    }
                    out.endedEarly = s.EndedEarly();
                    s.Close(c.readWhole);
                }
            });
        // Changes name, path, size, find data and folder while the clones may be in use. Anything
        // a clone still shared with the stream would turn up as a wrong value in seen.
        WIN32_FIND_DATAW next;
        next.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        stream.SetName(u"next_name_longer_than_any_name_the_clones_were_given");
        stream.SetFullName(u"/next");
        stream.SetSize(1);
        stream.SetFindData(next);
        stream.SetFolder(nullptr, "next");
        // The join has to come before failReads is cleared and seen is examined, as the thread
        // uses both.
        reader.join();
        failReads = false;
        const std::string expected = c.readFails   ? std::string()
                                     : c.readWhole ? content
                                                   : content.substr(0, 10);
        for (const Seen& out : seen)
        {
            EXPECT_EQ(out.name, name);
            EXPECT_EQ(out.fullName, fullName);
            EXPECT_EQ(out.size, c.sizeKnown ? c.size : kUnknownStreamSize);
            EXPECT_EQ(out.hasFindData, c.findData);
            if (c.findData)
            {
                EXPECT_EQ(std::memcmp(&out.findData, &fd, sizeof fd), 0);
            }
            EXPECT_TRUE(out.fresh);
            EXPECT_TRUE(out.bytes == expected);
            EXPECT_EQ(out.endedEarly, c.readFails);
        }
        // Both clones ask once each, and must name the full path of this row, not "/next".
        if (c.readFails)
            asked.insert(asked.end(), 2, fullName);

        // The test holds one reference and each clone of an in-folder row one more; the stream
        // dropped its own with SetFolder(nullptr). Row 0 thus counts 3, then 2 once clone is
        // spent, with fresh still holding on; a row outside the folder stays at 1.
        EXPECT_EQ(folder.use_count(), 1 + 2 * long(c.inFolder));
        clone->Spend();
        EXPECT_EQ(folder.use_count(), 1 + long(c.inFolder)) << "the spent clone let go";
        // Hands the spent clone to the next row, where CloneDetached fills it again.
        spent = std::move(clone);
    }
    std::vector<WString> requests;
    for (const ErrorPromptRequest& request : prompt.GetRequests())
        requests.push_back(request.path);
    EXPECT_EQ(requests, asked);
}
