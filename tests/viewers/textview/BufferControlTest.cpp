#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "tests/viewers/textview/TextFixtures.h"
#include "viewers/textview/FileBufferControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/wait.h>

namespace buffer_control_test
{
namespace
{
constexpr uint64_t kWindow = FileBufferControl::kWindowSize;

// Counts the opens of one file; the test sees when a buffer goes to the disk.
class OpenCounter
{
public:
    explicit OpenCounter(const std::string& path)
        : m_fault(
              [this, path](FileOp op, std::string_view name)
              {
                  if (op == FileOp::Open && name == path)
                      ++m_opens;
                  return 0;
              })
    {
    }
    int Opens() const { return m_opens; }

private:
    std::atomic<int> m_opens{0};
    ScopedFileFault m_fault;
};

std::string FromSpan(const uint8_t* data, uint64_t count)
{
    return data ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
}
} // namespace

TEST(BufferControl, MemoryBufferAppendsAndAnswersWhatItHolds)
{
    BufferControl buffer(8, 3);
    EXPECT_EQ(buffer.GetId(), 3u);
    EXPECT_TRUE(buffer.IsWhole());
    EXPECT_FALSE(buffer.IsOpen());
    EXPECT_TRUE(buffer.GetFileName().empty());
    EXPECT_TRUE(buffer.CanAppend(8));
    EXPECT_FALSE(buffer.CanAppend(9));
    buffer.Append("abcde", 5);
    EXPECT_FALSE(buffer.CanAppend(4));
    EXPECT_EQ(FromSpan(buffer.DataAt(1, 3), 3), "bcd");
    EXPECT_EQ(buffer.DataAt(3, 3), nullptr); // past what is stored
    uint64_t available = 0;
    const uint8_t* data = buffer.SpanAt(2, available, false);
    EXPECT_EQ(FromSpan(data, available), "cde");
    EXPECT_EQ(buffer.SpanAt(5, available, false), nullptr);
    EXPECT_EQ(available, 0u);
    BufferControl huge(BufferControl::kMaxCapacity + 1, 0);
    EXPECT_EQ(huge.GetCapacity(), 0u);
    EXPECT_FALSE(huge.CanAppend(1));
}

// A file that fits the window is read whole when the buffer is made and the
// disk is never asked again; one byte more and nothing is read until first
// asked, and then through a window that starts at a multiple of 512.
TEST(FileBufferControl, WholeFileUpToTheWindowLargerFilesOnDemand)
{
    TempTree t;
    struct Case
    {
        const char* name;
        uint64_t size;
        bool whole;
    } cases[] = {{"exactly the window", kWindow, true},
                 {"one byte more", kWindow + 1, false},
                 {"small", 1000, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = t.Path("f.bin");
        ASSERT_TRUE(WritePatternFile(path, c.size));
        OpenCounter counter(path);
        FileBufferControl buffer(W(path), 1);
        EXPECT_EQ(buffer.GetFileSize(), c.size);
        EXPECT_EQ(buffer.IsWhole(), c.whole);
        EXPECT_FALSE(buffer.IsOpen());
        EXPECT_EQ(counter.Opens(), c.whole ? 1 : 0);
        EXPECT_EQ(buffer.GetWindowOffset(), c.whole ? 0 : FileBufferControl::kUnknown);
        EXPECT_EQ(FindDataSize(buffer.GetFileFindData()), c.size);

        const uint64_t at = c.size - 700;
        EXPECT_EQ(FromSpan(buffer.DataAt(at, 300), 300), PatternBytes(at, 300));
        EXPECT_EQ(buffer.GetWindowOffset(), c.whole ? 0 : at & ~uint64_t(511));
        EXPECT_FALSE(buffer.IsOpen());
        const int opens = counter.Opens();
        // A second read inside the window stays in memory.
        EXPECT_EQ(FromSpan(buffer.DataAt(at + 100, 500), 500), PatternBytes(at + 100, 500));
        EXPECT_EQ(counter.Opens(), opens);
        EXPECT_EQ(counter.Opens(), 1);
    }
}

TEST(FileBufferControl, EmptyFileHasNoStorage)
{
    TempTree t;
    t.File("empty", "");
    FileBufferControl buffer(W(t.Path("empty")), 1);
    EXPECT_TRUE(buffer.IsWhole());
    EXPECT_EQ(buffer.GetFileSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    uint64_t available = 7;
    EXPECT_EQ(buffer.SpanAt(0, available, false), nullptr);
    EXPECT_EQ(available, 0u);
}

// Slot 9 in a file larger than the window: the window starts at 0 and the
// bytes from offset 100 to its end follow.
TEST(FileBufferControl, SpanAtInALargeFileAnswersTheRestOfTheWindow)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, 3 * kWindow));
    FileBufferControl buffer(W(path), 1);
    uint64_t available = 0;
    const uint8_t* data = buffer.SpanAt(100, available, false);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(available, kWindow - 100);
    EXPECT_EQ(buffer.GetWindowOffset(), 0u);
    EXPECT_EQ(std::memcmp(data, PatternBytes(100, available).data(), available), 0);
    EXPECT_FALSE(buffer.IsOpen());

    // A walk keeps the file open and goes on inside the window it read.
    data = buffer.SpanAt(kWindow + 1000, available, true);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(buffer.IsOpen());
    EXPECT_EQ(buffer.GetWindowOffset(), kWindow + 512);
    EXPECT_EQ(available, kWindow - 488);
    EXPECT_EQ(FromSpan(data, 64), PatternBytes(kWindow + 1000, 64));
    data = buffer.SpanAt(kWindow + 5000, available, true);
    EXPECT_EQ(buffer.GetWindowOffset(), kWindow + 512);
    EXPECT_EQ(FromSpan(data, 64), PatternBytes(kWindow + 5000, 64));
    buffer.Close();
    EXPECT_FALSE(buffer.IsOpen());
    EXPECT_EQ(buffer.SpanAt(3 * kWindow, available, false), nullptr);
}

// A range whose start is not on a multiple of 512 and which nearly fills the
// window is still answered whole and right; ranges outside the file get no
// address at all.
TEST(FileBufferControl, DataAtNeverAnswersBytesOutsideTheWindowOrTheFile)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    const uint64_t size = 2 * kWindow + 12345;
    ASSERT_TRUE(WritePatternFile(path, size));
    FileBufferControl buffer(W(path), 1);
    struct Case
    {
        uint64_t offset;
        uint64_t count;
    } reads[] = {{kWindow + 300, kWindow - 200},
                 {511, kWindow},
                 {size - kWindow, kWindow},
                 {size - 1, 1},
                 {0, 1}};
    for (const auto& r : reads)
        EXPECT_EQ(FromSpan(buffer.DataAt(r.offset, r.count), r.count),
                  PatternBytes(r.offset, r.count))
            << r.offset;
    EXPECT_EQ(buffer.DataAt(size - 10, 11), nullptr);
    EXPECT_EQ(buffer.DataAt(size, 1), nullptr);
    EXPECT_EQ(buffer.DataAt(0, kWindow + 1), nullptr);
}

// The file shrinks between opening and reading (made by the fault seam's
// hook, which truncates it as the buffer reads it): the short read asks
// "ReadFile unexpected read bytes"; Cancel fails the read and nothing is
// answered, Retry reads again.
TEST(FileBufferControl, ShortReadAsksAndCancelFailsTheRead)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, kWindow + 5000));
    FileBufferControl buffer(W(path), 1);
    ScopedFileFault shrink(
        [&](FileOp op, std::string_view)
        {
            // Reads name no file: this test reads only the one.
            if (op == FileOp::Read)
                (void)!::truncate(path.c_str(), 4000);
            return 0;
        });
    ScriptedErrorPrompt prompt{IDRETRY, IDCANCEL};
    ScopedErrorPrompt installed(&prompt);
    EXPECT_EQ(buffer.DataAt(kWindow, 100), nullptr);
    uint64_t available = 1;
    EXPECT_EQ(buffer.SpanAt(0, available, false), nullptr);
    EXPECT_EQ(available, 0u);
    const auto requests = prompt.GetRequests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].operation, u"ReadFile unexpected read bytes");
    EXPECT_EQ(requests[0].code, 0);
    EXPECT_EQ(requests[0].caption, u"Cannot read");
    EXPECT_EQ(requests[0].type, MB_RETRYCANCEL | MB_ICONERROR);
    EXPECT_EQ(requests[0].path, W(path));
    EXPECT_FALSE(buffer.IsOpen());
}

// A read that fails leaves no window behind: the next read goes to the disk
// again instead of answering what the storage happened to hold, and a file
// opened for a read that failed is not left open.
TEST(FileBufferControl, FailedReadsLeaveNoWindowAndNoOpenFile)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, kWindow + 5000));
    FileBufferControl buffer(W(path), 1);
    EXPECT_EQ(FromSpan(buffer.DataAt(7, 10), 10), PatternBytes(7, 10));
    {
        ScriptedErrorPrompt prompt{IDCANCEL};
        ScopedErrorPrompt installed(&prompt);
        ScopedFileFault fault([](FileOp op, std::string_view)
                              { return op == FileOp::Read ? EIO : 0; });
        uint64_t available = 0;
        EXPECT_EQ(buffer.SpanAt(kWindow + 10, available, false), nullptr);
        EXPECT_EQ(buffer.GetWindowOffset(), FileBufferControl::kUnknown);
        EXPECT_FALSE(buffer.IsOpen());
        EXPECT_EQ(prompt.GetRequests().at(0).operation, u"ReadFile");
    }
    EXPECT_EQ(FromSpan(buffer.DataAt(7, 10), 10), PatternBytes(7, 10));

    t.File("small.txt", "hello");
    ScriptedErrorPrompt prompt{IDCANCEL};
    ScopedErrorPrompt installed(&prompt);
    ScopedFileFault fault([](FileOp op, std::string_view) { return op == FileOp::Read ? EIO : 0; });
    FileBufferControl small(W(t.Path("small.txt")), 1);
    EXPECT_FALSE(small.IsWhole());
    EXPECT_FALSE(small.IsOpen());
}

// A file cut short or replaced by another while it is shown is noticed when
// it is opened next: none of its bytes are served any more (nothing of
// another file, nothing past the cut), without a box about it. A file that
// only grew still serves the bytes it had.
TEST(FileBufferControl, FileCutShortOrReplacedIsNoticedOnTheNextOpen)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& path, TempTree& t)> change;
        bool changed;
    } const cases[] = {
        {"cut short", [](const std::string& path, TempTree&) { (void)!::truncate(path.c_str(), 100); },
         true},
        {"replaced",
         [](const std::string& path, TempTree& t)
         {
             ASSERT_TRUE(WritePatternFile(t.Path("other.bin"), 3 * kWindow));
             ASSERT_EQ(::rename(t.Path("other.bin").c_str(), path.c_str()), 0);
         },
         true},
        {"grown",
         [](const std::string& path, TempTree&) { (void)!::truncate(path.c_str(), 3 * kWindow); },
         false},
    };
    for (const Case& c : cases)
    {
        TempTree t;
        const std::string path = t.Path("big.bin");
        ASSERT_TRUE(WritePatternFile(path, 2 * kWindow));
        FileBufferControl buffer(W(path), 1);
        EXPECT_EQ(FromSpan(buffer.DataAt(7, 10), 10), PatternBytes(7, 10)) << c.name;
        c.change(path, t);
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt installed(&prompt);
        const std::string read = FromSpan(buffer.DataAt(kWindow + 7, 10), 10);
        EXPECT_EQ(buffer.HasSourceChanged(), c.changed) << c.name;
        EXPECT_EQ(read, c.changed ? std::string() : PatternBytes(kWindow + 7, 10)) << c.name;
        uint64_t available = 0;
        EXPECT_EQ(buffer.SpanAt(kWindow + 7, available, false) == nullptr, c.changed) << c.name;
        EXPECT_EQ(prompt.GetRequestCount(), 0u) << c.name;
        EXPECT_FALSE(buffer.IsOpen()) << c.name;
    }
}

// Kinds of items that are not files are refused when opened, without
// waiting on them (a FIFO with no writer would block a plain open).
TEST(FileBufferControl, FoldersFifosAndCharacterDevicesAreRefusedAtOnce)
{
    TempTree t;
    t.Folder("dir");
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0644), 0);
    const std::string items[] = {t.Path("dir"), t.Path("fifo"), "/dev/null"};
    for (const auto& item : items)
    {
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt installed(&prompt);
        FileBufferControl buffer(W(item), 1);
        EXPECT_FALSE(buffer.IsWhole()) << item;
        EXPECT_FALSE(buffer.IsOpen());
        ASSERT_EQ(prompt.GetRequestCount(), 1u) << item;
        EXPECT_EQ(prompt.GetRequests()[0].operation, u"CreateFile");
    }
}

// A volume shows the block device: its size from the device, its bytes read
// like a file's. Made with a loop device where the machine allows it.
TEST(FileBufferControl, BlockDeviceTakesItsSizeFromTheDevice)
{
    TempTree t;
    const std::string image = t.Path("volume.img");
    const uint64_t size = kWindow + 4 * 1024 * 1024;
    ASSERT_TRUE(WritePatternFile(image, size));
    std::string device;
    if (FILE* p = ::popen(("losetup -f --show " + image + " 2>/dev/null").c_str(), "r"))
    {
        char line[256] = {};
        if (std::fgets(line, sizeof line, p))
            device = line;
        ::pclose(p);
    }
    while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
        device.pop_back();
    if (device.empty())
        GTEST_SKIP() << "no loop device here";
    {
        FileBufferControl buffer(W(device), 1);
        EXPECT_EQ(buffer.GetFileSize(), size);
        EXPECT_FALSE(buffer.IsWhole());
        EXPECT_TRUE(buffer.CanOpen());
        EXPECT_EQ(FromSpan(buffer.DataAt(kWindow + 7, 100), 100), PatternBytes(kWindow + 7, 100));
    }
    const int rc = ::system(("losetup -d " + device).c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0);
}

namespace
{
// An edited document reads, for each redraw, lines at its caret (either
// side of the edit) and a line far away (one measured near the top): after
// the first round those reads are answered from memory, and the bytes are
// the file's.
TEST(FileBufferControl, ReadsTakingTurnsBetweenPlacesStayInMemory)
{
    TempTree t;
    const std::string path = t.Path("big.bin");
    ASSERT_TRUE(WritePatternFile(path, 3 * kWindow));
    OpenCounter counter(path);
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    const uint64_t middle = kWindow + kWindow / 2 + 1000;
    std::string expected = PatternBytes(0, 3 * kWindow);
    int opensAfterFirstRound = 0;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        const uint64_t caret = middle + round;
        ASSERT_TRUE(seq.Insert(caret, "k", 1));
        expected.insert(size_t(caret), "k");
        struct Read
        {
            uint64_t at;
            uint64_t count;
        } reads[] = {{0, 145},
                     {caret + 1 - 55, 55},
                     {caret, 143},
                     {caret - 5000, 200},
                     {3 * kWindow - 100, 101}};
        for (const Read& r : reads)
            EXPECT_EQ(Contents(seq, r.at, r.count), expected.substr(size_t(r.at), size_t(r.count)));
        if (round == 0)
            opensAfterFirstRound = counter.Opens();
    }
    EXPECT_EQ(counter.Opens(), opensAfterFirstRound);
    EXPECT_TRUE(Contents(seq) == expected); // not printed: 30 MiB
}
} // namespace
} // namespace buffer_control_test
