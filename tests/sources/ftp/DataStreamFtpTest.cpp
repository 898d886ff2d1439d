// The FTP file stream: its C-style operations as a table, a sparse file
// past 4 GiB, and a transfer cut off in its middle.
#include "tests/sources/ftp/FtpTestSupport.h"

#include "sources/ftp/DataStreamFtp.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/support/FtpServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace
{
// Drives the FTP stream against local servers: one with real files for the byte operations and the
// sparse file, and a scripted one that drops the transfer. Each test starts its server first,
// since the fixture's Open already connects; the stream's own Open must then succeed before
// anything is read.
class FtpStream : public FtpTest
{
protected:
    // Opens the file at the address path over a new connection.
    std::unique_ptr<DataStreamFtp> Open(FtpServerProcess& server, const std::string& address,
                                        uint64_t listedSize)
    {
        // A failed connection is recorded but does not stop here, as gtest's ASSERT macros cannot
        // be used in a function that returns a value.
        WString path;
        EXPECT_TRUE(
            ConnectFtpAddress(m_holder, Utf8ToWide(address), nullptr, nullptr, nullptr, path));
        auto stream = std::make_unique<DataStreamFtp>(m_holder, nullptr);
        stream->SetFullName(Utf8ToWide(address));
        stream->SetName(u"f");
        // Stands for the size a directory listing gave, and is set before the stream is opened.
        stream->SetSize(listedSize);
        (void)server;
        return stream;
    }

    // Belongs to the fixture, so it outlives the streams, which are locals of the test bodies.
    FtpConnectionHolder m_holder;
};
} // namespace

// The steps share one stream, and each starts at the offset the one before left, so adding or
// moving a step changes the numbers after it.
TEST_F(FtpStream, ByteOperations)
{
    FtpServer server;
    const std::string text = "0123456789abcdefghij"; // 20 bytes
    server.File("f.txt", text);
    ASSERT_TRUE(server.Start());
    auto stream = Open(server, server.Address("alice:secret", "f.txt"), 20);
    ASSERT_TRUE(stream->Open());

    // Each step: an operation, what it answers, and the offset after it.
    struct Step
    {
        const char* what;
        // One wide return type lets item counts, characters and seek results share the table.
        std::function<int64_t(DataStreamFtp&)> run;
        int64_t answer;
        int64_t tell;
    };
    // Shared between steps: "those bytes" checks what the read before it left here.
    char buffer[16] = {};
    // Read answers in items, so 2x3 gives 3 and moves 6 bytes. Seek moves from the start, the
    // current offset or the end: 10 on from 3 is 13, and -1 from the end of 20 is 19. A refused
    // seek leaves the offset alone. StepBack returns the character it was given but does not store
    // it: after 'x' the next read is still '6'.
    const Step steps[] = {
        {"start", [](DataStreamFtp& s) { return s.Tell(); }, 0, 0},
        {"read 2x3", [&](DataStreamFtp& s) { return int64_t(s.Read(buffer, 2, 3)); }, 3, 6},
        {"those bytes", [&](DataStreamFtp&) { return int64_t(std::string(buffer, 6) == "012345"); },
         1, 6},
        {"read char", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, '6', 7},
        {"step back", [](DataStreamFtp& s) { return int64_t(s.StepBack('x')); }, 'x', 6},
        {"the same char", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, '6', 7},
        {"two steps back", [](DataStreamFtp& s) { return int64_t(s.StepBack(1) + s.StepBack(2)); },
         3, 5},
        {"from there", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, '5', 6},
        {"seek from the start", [](DataStreamFtp& s) { return int64_t(s.Seek(2, 0)); }, 0, 2},
        {"char there", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, '2', 3},
        {"seek on", [](DataStreamFtp& s) { return int64_t(s.Seek(10, 1)); }, 0, 13},
        {"char there", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, 'd', 14},
        {"seek from the end", [](DataStreamFtp& s) { return int64_t(s.Seek(-1, 2)); }, 0, 19},
        {"last char", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, 'j', 20},
        {"past the end", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, -1, 20},
        {"read past the end", [&](DataStreamFtp& s) { return int64_t(s.Read(buffer, 1, 4)); }, 0,
         20},
        {"seek beyond the size", [](DataStreamFtp& s) { return int64_t(s.Seek(21, 0)); }, -1, 20},
        {"seek before the start", [](DataStreamFtp& s) { return int64_t(s.Seek(-1, 0)); }, -1, 20},
        {"seek to the end", [](DataStreamFtp& s) { return int64_t(s.Seek(0, 2)); }, 0, 20},
        {"back to the start", [](DataStreamFtp& s) { return int64_t(s.Seek(0, 0)); }, 0, 0},
        {"step back at the start", [](DataStreamFtp& s) { return int64_t(s.StepBack(7)); }, -1, 0},
        {"first char", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, '0', 1},
        {"skip 3", [](DataStreamFtp& s) { return int64_t(s.Read(nullptr, 1, 3)); }, 3, 4},
        {"char after", [](DataStreamFtp& s) { return int64_t(s.ReadChar()); }, '4', 5},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(step.run(*stream), step.answer) << step.what;
        EXPECT_EQ(stream->Tell(), step.tell) << step.what;
    }
    // Set up before the two calls below, which answer 0 and raise two assertions between them.
    AssertCatcher asserts;
    EXPECT_EQ(stream->GetChar(), 0);
    EXPECT_EQ(stream->Write("x", 1, 1), 0u);
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(stream->Close(true));
}

// The size is 5368709243, above 2^32; cut to 32 bits it would be 1073741947, so a narrow size or
// offset anywhere would show.
TEST_F(FtpStream, ASparseFilePastFourGiB)
{
    FtpServer server;
    server.File("big.bin", "");
    const uint64_t size = (uint64_t(5) << 30) + 123;
    {
        const int fd = ::open(server.Path("big.bin").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Lengthening the file this way leaves a hole, so the five tail bytes are the only data
        // written.
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ASSERT_EQ(::pwrite(fd, "tail!", 5, off_t(size - 5)), 5);
        ::close(fd);
    }
    ASSERT_TRUE(server.Start());
    // Listed as 0: the size is asked from the server.
    auto stream = Open(server, server.Address("alice:secret", "big.bin"), 0);
    ASSERT_TRUE(stream->Open());
    EXPECT_EQ(stream->GetSize(), size);
    EXPECT_TRUE(stream->HasMore());
    EXPECT_EQ(stream->Seek(-5, 2), 0);
    EXPECT_EQ(stream->Tell(), int64_t(size - 5));
    char tail[8] = {};
    // Eight bytes are asked for but only five remain.
    EXPECT_EQ(stream->Read(tail, 1, 8), 5u);
    EXPECT_EQ(std::string(tail, 5), "tail!");
    // The transfer restarted once, right at 5368709238, instead of reading through the gigabytes
    // before it.
    EXPECT_EQ(server.Count("REST " + std::to_string(size - 5)), 1u);
    EXPECT_TRUE(stream->Close(true));
}

TEST_F(FtpStream, ATransferCutOffEndsEarlyAndSaysSo)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.Start("drop"));
    auto stream = Open(server, server.Address("f.bin"), 5000);
    ASSERT_TRUE(stream->Open());
    uint64_t request = kBlockRequest;
    uint32_t total = 0;
    // The zero check also ends the loop should the stream go on claiming more after the cut.
    while (stream->HasMore())
    {
        const uint32_t n = stream->ReadBlock(request, 0);
        total += n;
        if (n == 0)
            break;
    }
    // Of the 5000 bytes listed, the 1000 that arrived are kept; EndedEarly tells this end from a
    // complete one.
    EXPECT_EQ(total, 1000u);
    EXPECT_TRUE(stream->EndedEarly());
    EXPECT_FALSE(stream->HasMore());
    stream->Close(false);
    // The connection is usable again afterwards (a new login).
    WString path;
    // Uses the same holder as the broken stream, so a connection left in a bad state would fail
    // here.
    EXPECT_TRUE(
        ConnectFtpAddress(m_holder, Utf8ToWide(server.Address()), nullptr, nullptr, nullptr, path));
}
