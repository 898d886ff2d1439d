// The hook thread over the test's own console (FakeConsole): the program's
// side is a ConsoleHandler of this process, whose blocks are named for this
// process's id, as the hook expects.
#include "console/ConsoleHandler.h"
#include "console/protocol/ConsoleRecords.h"
#include "hook/HookState.h"
#include "platform/ChildProcess.h"
#include "platform/RuntimeFolder.h"
#include "platform/Utf8.h"
#include "tests/hook/FakeConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

// The console and the hook state live for the whole run; they are made
// before the first test so that no test seems to leave their descriptors.
class HookEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Fake().Reset();
        GetHookState();
    }
};
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new HookEnvironment);

class HookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fake().Reset();
        m_console = std::make_unique<ConsoleHandler>(ConsoleFolders{});
        ASSERT_TRUE(m_console->CreateSharedBlocks(DWORD(::getpid())));
        Fake().instance = m_console->Instance();
        Fake().runtimeFolder = Utf8ToWide(GetPrivateRuntimeFolder());
        ConsoleParams& params = Params();
        StoreShared(params.dwOwnerProcessId, DWORD(::getpid()));
        StoreShared(params.dwRefreshInterval, 60000);
        StoreShared(params.dwOutputDelay, 0);
    }
    void TearDown() override
    {
        EXPECT_TRUE(GetHookState().StopHookThread());
        m_console.reset();
    }

    ConsoleParams& Params()
    {
        return *m_console->Block(kBlockParams).RecordAt<ConsoleParams>();
    }
    template <class Record> Record& RecordOf(ConsoleBlock block)
    {
        return *m_console->Block(block).RecordAt<Record>();
    }

    // Starts the hook thread and waits for its announcement.
    void StartHook()
    {
        GetHookState().StartHookThread();
        ASSERT_TRUE(m_console->Block(kBlockParams).RequestEvent().Wait(5000));
    }
    // Lets the hook run and waits until it reached its wait loop (it reads
    // the shell's folder just before).
    void GoAhead()
    {
        Fake().goAhead.Set();
        ASSERT_GE(WaitForLog("folder"), 0);
    }
    // The index of the first log line equal to `line` at or after `from`,
    // waiting for it; -1 when it did not come.
    static int WaitForLog(const std::string& line, size_t from = 0,
                          std::chrono::milliseconds limit = 5000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        do
        {
            const std::vector<std::string> log = Fake().Log();
            for (size_t i = from; i < log.size(); ++i)
                if (log[i] == line)
                    return int(i);
            std::this_thread::sleep_for(2ms);
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }
    static size_t LogSize() { return Fake().Log().size(); }
    // A round trip through the hook's loop: a mouse event, which the fake
    // console only logs, answered once the hook has finished what it was
    // doing and served it.
    bool RoundTrip() { return m_console->SendMouseEvent(COORD{7, 7}, 0, 0, 0); }

    std::unique_ptr<ConsoleHandler> m_console;
};

TEST_F(HookTest, RequestsPendingTogetherAreServedInPriorityOrder)
{
    StoreShared(Params().dwBufferRows, 300);
    Fake().Reset(COORD{80, 300});
    StartHook();
    // Every request at once, before the hook may run.
    RecordOf<ConsoleCopyInfo>(kBlockCopyInfo) = ConsoleCopyInfo{COORD{1, 7}, COORD{2, 7}, 0, 0, 0, 0};
    m_console->Block(kBlockCopyInfo).SignalRequest();
    RecordOf<ConsolePasteInfo>(kBlockPasteInfo).pText = m_console->Arena().WriteText(u"p");
    m_console->Block(kBlockPasteInfo).SignalRequest();
    RecordOf<NewScrollPos>(kBlockScrollPos) = NewScrollPos{0, 1};
    m_console->Block(kBlockScrollPos).SignalRequest();
    RecordOf<ConsoleMouseEvent>(kBlockMouseEvent).dwMousePosition = COORD{3, 4};
    m_console->Block(kBlockMouseEvent).SignalRequest();
    RecordOf<NewConsoleSize>(kBlockNewSize) = NewConsoleSize{25, 90, 0};
    m_console->Block(kBlockNewSize).SignalRequest();
    Fake().output.Set();
    m_console->Block(kBlockDirectoryText).SignalRequest();
    StoreShared(Params().dwColumns, 70);
    m_console->Block(kBlockParams).SignalRequest();
    const size_t before = LogSize();
    Fake().goAhead.Set();
    // The loop starts after the first folder read; block 1's request (the
    // layout again, over the window as the resize left it) is served last.
    const int start = WaitForLog("folder", before);
    ASSERT_GE(start, 0);

    const std::string order[] = {
        "read 1 7 2 7",         // copy
        "key p",                // paste
        "window rel 0 1 0 1",   // scroll
        "mouse 3 4",            // mouse
        "size 90 300",          // resize
        "folder",               // new output: refresh, then folder publishing
        "title",                // folder request
        "window abs 0 1 89 25", // block 1
    };
    int last = start;
    for (const std::string& step : order)
    {
        const int at = WaitForLog(step, size_t(last) + 1);
        EXPECT_GT(at, last) << step;
        last = std::max(last, at);
    }
    if (HasFailure())
        for (const std::string& line : Fake().Log())
            std::fprintf(stderr, "  %s\n", line.c_str());
}

TEST_F(HookTest, ANewRefreshIntervalCountsAtTheNextWait)
{
    StartHook();
    GoAhead();
    const auto countInfo = []
    {
        const std::vector<std::string> log = Fake().Log();
        return std::count(log.begin(), log.end(), std::string("info"));
    };
    // A minute's interval: no refresh on its own, within the time a short
    // one would have shown one, while the loop ran (it then serves a
    // request, which refreshes nothing).
    const auto idle = countInfo();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(countInfo(), idle);
    // The new interval is read before the next wait, which a request
    // (here a move by nothing) starts.
    StoreShared(Params().dwRefreshInterval, 10);
    m_console->RequestScroll(0, 0);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (countInfo() < idle + 10 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_GE(countInfo(), idle + 10);
}

TEST_F(HookTest, AnnouncementClampsTheWindowToTheLargest)
{
    struct Case
    {
        DWORD rows, columns, bufferRows, bufferColumns;
        DWORD wantRows, wantColumns, wantMaxRows, wantMaxColumns;
    };
    const Case cases[] = {
        {25, 80, 0, 0, 25, 80, 160, 250},
        {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 160, 250, 160, 250},
        {300, 300, 100, 120, 160, 250, 100, 120},
        {0, 0, 0, 0, 0, 0, 160, 250},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns);
        ConsoleParams& params = Params();
        StoreShared(params.dwRows, c.rows);
        StoreShared(params.dwColumns, c.columns);
        StoreShared(params.dwBufferRows, c.bufferRows);
        StoreShared(params.dwBufferColumns, c.bufferColumns);
        StartHook();
        EXPECT_EQ(LoadShared(params.dwRows), c.wantRows);
        EXPECT_EQ(LoadShared(params.dwColumns), c.wantColumns);
        EXPECT_EQ(LoadShared(params.dwMaxRows), c.wantMaxRows);
        EXPECT_EQ(LoadShared(params.dwMaxColumns), c.wantMaxColumns);
        EXPECT_EQ(LoadShared(params.hwndConsole), kFakeWindowId);
        EXPECT_NE(LoadShared(params.dwHookThreadId), 0u);
        EXPECT_EQ(RecordOf<ConsoleInfo>(kBlockConsoleInfo).dwSize.X, 80);
        ASSERT_TRUE(GetHookState().StopHookThread());
    }
}

struct ResizeCase
{
    const char* name;
    COORD buffer;         // the console's buffer before
    SMALL_RECT window;    // and window
    DWORD bufferRows;     // settings
    DWORD bufferColumns;
    NewConsoleSize request;
    COORD wantBuffer;
    SMALL_RECT wantWindow;
    DWORD wantRows;
    DWORD wantColumns;
};

TEST_F(HookTest, ResizeFollowsTheDraggedEdge)
{
    const ResizeCase cases[] = {
        {"bottom-right, 300-row buffer", {80, 300}, {0, 0, 79, 24}, 300, 0, {30, 100, WMSZ_BOTTOMRIGHT},
         {100, 300}, {0, 0, 99, 29}, 30, 100},
        {"top edge keeps the bottom row", {80, 300}, {0, 10, 79, 34}, 300, 0, {30, 80, WMSZ_TOP},
         {80, 300}, {0, 5, 79, 34}, 30, 80},
        {"top edge at the buffer's top", {80, 300}, {0, 0, 79, 24}, 300, 0, {30, 80, WMSZ_TOP},
         {80, 300}, {0, 0, 79, 29}, 30, 80},
        {"bottom edge at the buffer's end", {80, 300}, {0, 275, 79, 299}, 300, 0,
         {30, 80, WMSZ_BOTTOM}, {80, 300}, {0, 270, 79, 299}, 30, 80},
        {"left edge near the left", {200, 25}, {10, 0, 89, 24}, 0, 200, {25, 100, WMSZ_LEFT},
         {200, 25}, {0, 0, 99, 24}, 25, 100},
        {"left edge keeps the right column", {200, 25}, {110, 0, 189, 24}, 0, 200,
         {25, 100, WMSZ_LEFT}, {200, 25}, {90, 0, 189, 24}, 25, 100},
        {"buffer as large as the window, growing", {80, 25}, {0, 0, 79, 24}, 0, 0, {30, 100, 0},
         {100, 30}, {0, 0, 99, 29}, 30, 100},
        {"buffer as large as the window, shrinking", {80, 25}, {0, 0, 79, 24}, 0, 0, {20, 60, 0},
         {60, 20}, {0, 0, 59, 19}, 20, 60},
        {"larger than the largest window", {80, 25}, {0, 0, 79, 24}, 0, 0,
         {0xFFFFFFFF, 0xFFFFFFFF, WMSZ_BOTTOMRIGHT}, {250, 160}, {0, 0, 249, 159}, 160, 250},
        {"no rows at all", {80, 25}, {0, 0, 79, 24}, 0, 0, {0, 80, 0}, {80, 25}, {0, 0, 79, 24},
         25, 80},
    };
    for (const ResizeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fake().Reset(c.buffer);
        {
            std::lock_guard<std::mutex> guard(Fake().lock);
            Fake().window = c.window;
        }
        ConsoleParams& params = Params();
        StoreShared(params.dwRows, DWORD(c.window.Bottom - c.window.Top + 1));
        StoreShared(params.dwColumns, DWORD(c.window.Right - c.window.Left + 1));
        StoreShared(params.dwBufferRows, c.bufferRows);
        StoreShared(params.dwBufferColumns, c.bufferColumns);
        StartHook();
        GoAhead();
        const size_t before = LogSize();
        RecordOf<NewConsoleSize>(kBlockNewSize) = c.request;
        m_console->Block(kBlockNewSize).SignalRequest();
        // The screen is refreshed after the resize: a read of the new window.
        ASSERT_GE(WaitForLog("read" + std::string(" ") + std::to_string(c.wantWindow.Left) + " " +
                                 std::to_string(c.wantWindow.Top) + " " +
                                 std::to_string(c.wantWindow.Right) + " " +
                                 std::to_string(c.wantWindow.Top + std::min(
                                     c.wantWindow.Bottom - c.wantWindow.Top,
                                     6144 / (c.wantWindow.Right - c.wantWindow.Left + 1) - 1)),
                             before),
                  0);
        {
            std::lock_guard<std::mutex> guard(Fake().lock);
            EXPECT_EQ(Fake().buffer.X, c.wantBuffer.X);
            EXPECT_EQ(Fake().buffer.Y, c.wantBuffer.Y);
            EXPECT_EQ(Fake().window.Left, c.wantWindow.Left);
            EXPECT_EQ(Fake().window.Top, c.wantWindow.Top);
            EXPECT_EQ(Fake().window.Right, c.wantWindow.Right);
            EXPECT_EQ(Fake().window.Bottom, c.wantWindow.Bottom);
        }
        EXPECT_EQ(RecordOf<NewConsoleSize>(kBlockNewSize).dwRows, c.wantRows);
        EXPECT_EQ(RecordOf<NewConsoleSize>(kBlockNewSize).dwColumns, c.wantColumns);
        ASSERT_TRUE(GetHookState().StopHookThread());
    }
}

TEST_F(HookTest, ScrollMovesStayInsideTheBuffer)
{
    struct Case
    {
        const char* name;
        COORD buffer;
        SMALL_RECT window;
        DWORD bufferRows, bufferColumns;
        NewScrollPos move;
        SMALL_RECT want;
    };
    const Case cases[] = {
        {"down ten rows", {80, 300}, {0, 0, 79, 24}, 300, 0, {0, 10}, {0, 10, 79, 34}},
        {"up past the top", {80, 300}, {0, 3, 79, 27}, 300, 0, {0, -5}, {0, 0, 79, 24}},
        {"down past the end", {80, 300}, {0, 0, 79, 24}, 300, 0, {0, 1000}, {0, 275, 79, 299}},
        {"a buffer no higher than the window", {80, 25}, {0, 0, 79, 24}, 0, 0, {0, 7},
         {0, 0, 79, 24}},
        {"right and left", {200, 25}, {0, 0, 79, 24}, 0, 200, {500, 0}, {120, 0, 199, 24}},
        {"the largest moves", {200, 300}, {50, 100, 129, 124}, 300, 200,
         {INT32_MIN, INT32_MAX}, {0, 275, 79, 299}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fake().Reset(c.buffer);
        {
            std::lock_guard<std::mutex> guard(Fake().lock);
            Fake().window = c.window;
        }
        StoreShared(Params().dwBufferRows, c.bufferRows);
        StoreShared(Params().dwBufferColumns, c.bufferColumns);
        StoreShared(Params().dwRows, DWORD(c.window.Bottom - c.window.Top + 1));
        StoreShared(Params().dwColumns, DWORD(c.window.Right - c.window.Left + 1));
        StartHook();
        GoAhead();
        const size_t before = LogSize();
        m_console->RequestScroll(c.move.nColumnDelta, c.move.nRowDelta);
        const int moved = [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                const std::vector<std::string> log = Fake().Log();
                for (size_t j = before; j < log.size(); ++j)
                    if (log[j].rfind("window rel", 0) == 0)
                        return int(j);
                std::this_thread::sleep_for(2ms);
            }
            return -1;
        }();
        ASSERT_GE(moved, 0);
        ASSERT_GE(WaitForLog("info", size_t(moved)), 0);
        {
            std::lock_guard<std::mutex> guard(Fake().lock);
            EXPECT_EQ(Fake().window.Left, c.want.Left);
            EXPECT_EQ(Fake().window.Top, c.want.Top);
            EXPECT_EQ(Fake().window.Right, c.want.Right);
            EXPECT_EQ(Fake().window.Bottom, c.want.Bottom);
        }
        ASSERT_TRUE(GetHookState().StopHookThread());
    }
}

TEST_F(HookTest, CopiedRectanglesBecomeLines)
{
    struct Case
    {
        const char* name;
        ConsoleCopyInfo copy;
        std::u16string want;
    };
    // Rows of a 20-column buffer: row 3 runs to the last column, row 4 ends
    // in a blank, row 5 is short, row 6 is blank, row 7 has a wide
    // character.
    const std::u16string hello = u"hello world" + std::u16string(9, u' ');
    const std::u16string shortRow = u"short" + std::u16string(15, u' ');
    const std::u16string blank(20, u' ');
    const Case cases[] = {
        {"one row: no break", {{2, 3}, {6, 3}, 0, 0, 0, 0}, u"cdefg"},
        {"row 3 col 5 to row 5 col 10", {{5, 3}, {10, 5}, 0, 0, 0, 0},
         u"fghijklmnopqrst\r\n" + hello + u"\r\n" + shortRow.substr(0, 11)},
        {"last row as wide as the buffer gets a break", {{0, 4}, {19, 5}, 0, 0, 0, 0},
         hello + u"\r\n" + shortRow + u"\r\n"},
        {"no wrap joins a full row", {{0, 3}, {4, 4}, 1, 0, 0, 0}, u"abcdefghijklmnopqrsthello"},
        {"no wrap keeps a break after a blank", {{0, 4}, {4, 5}, 1, 0, 0, 0},
         hello + u"\r\nshort"},
        {"trim cuts trailing blanks", {{0, 4}, {19, 5}, 0, 1, 0, 1}, u"hello world\nshort\n"},
        {"trim keeps a row of blanks", {{0, 6}, {19, 6}, 0, 1, 0, 0}, u"                    "},
        {"newline kind 1", {{0, 4}, {3, 5}, 0, 0, 0, 1}, hello + u"\nshor"},
        {"other newline kinds", {{0, 4}, {3, 5}, 0, 0, 0, 7}, hello + u"\r\nshor"},
        {"the trailing half of a wide character", {{0, 7}, {3, 7}, 0, 0, 0, 0}, u"a中b"},
        {"an end above the start", {{0, 5}, {4, 3}, 0, 0, 0, 0}, u""},
        {"rows outside the buffer add nothing", {{0, 24}, {3, 40}, 0, 0, 0, 0},
         u"                    \r\n"},
        {"rows above the buffer add nothing", {{5, -32768}, {4, 3}, 0, 0, 0, 0},
         blank + u"\r\n" + blank + u"\r\n" + blank + u"\r\nabcde"},
    };
    Fake().Reset(COORD{20, 25});
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().window = SMALL_RECT{0, 0, 19, 24};
    }
    Fake().Put(3, 0, u"abcdefghijklmnopqrst");
    Fake().Put(4, 0, u"hello world");
    Fake().Put(5, 0, u"short");
    Fake().Put(7, 0, u"a中中b");
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().cells[7 * 20 + 1].Attributes |= COMMON_LVB_LEADING_BYTE;
        Fake().cells[7 * 20 + 2].Attributes |= COMMON_LVB_TRAILING_BYTE;
    }
    StoreShared(Params().dwColumns, 20);
    // A copy the program never took (its answer came too late) is freed
    // by the next one.
    SharedBlock clipboard;
    ASSERT_TRUE(clipboard.Open(kClipboardBlock, m_console->Instance()));
    *clipboard.RecordAt<ConsoleClipboard>() =
        ConsoleClipboard{m_console->Arena().WriteText(u"never taken"), 11};
    StartHook();
    GoAhead();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WString text;
        ASSERT_TRUE(m_console->CopySelection(c.copy, text));
        EXPECT_EQ(text, c.want);
    }
    // The program freed each copied text after taking it.
    EXPECT_EQ(m_console->Arena().CountTexts(), 0u);
}

TEST_F(HookTest, PastedLinesAreTypedWholeWithOneEnterPerBreak)
{
    StartHook();
    GoAhead();
    const auto enters = []
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        return std::count_if(Fake().posted.begin(), Fake().posted.end(), [](const auto& p)
                             { return std::get<0>(p) == kConsoleMsgKeyDown && std::get<1>(p) == 0x0D; });
    };

    // CR LF between two commands is one Enter; none follows the end.
    ASSERT_TRUE(m_console->PasteText(u"dir\r\nls"));
    EXPECT_EQ(Fake().Typed(), u"dirls");
    EXPECT_EQ(enters(), 1);
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        const std::vector<std::string>& log = Fake().log;
        const auto enter = std::find(log.begin(), log.end(), "post 256 13");
        ASSERT_NE(enter, log.end());
        EXPECT_EQ(std::count(log.begin(), enter, std::string("key r")), 1);
        EXPECT_EQ(std::count(enter, log.end(), std::string("key l")), 1);
        EXPECT_EQ(std::get<2>(Fake().posted[0]), 0x001C0001u);
        EXPECT_EQ(std::get<2>(Fake().posted[1]), 0xC01C0001u);
    }

    // 2,000 short lines arrive whole, in batches.
    Fake().Reset();
    std::u16string text;
    std::u16string typed;
    for (int i = 0; i < 2000; ++i)
    {
        const std::string number = std::to_string(i);
        const std::u16string line = u"line " + std::u16string(number.begin(), number.end());
        text += line + (i % 2 ? u"\n" : u"\r");
        typed += line;
    }
    ASSERT_TRUE(m_console->PasteText(text));
    EXPECT_EQ(Fake().Typed(), typed);
    EXPECT_EQ(enters(), 2000);
    // Freed once, by the hook, after its answer and before it lets go of
    // the block.
    SharedBlock::Lock lock(m_console->Block(kBlockPasteInfo));
    EXPECT_EQ(m_console->Arena().CountTexts(), 0u);
}

TEST_F(HookTest, AConsoleThatTakesNoMoreStopsTheTyping)
{
    StartHook();
    GoAhead();
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().inputRoom = 700;
    }
    ASSERT_TRUE(m_console->PasteText(std::u16string(5000, u'x') + u"\r"));
    EXPECT_EQ(Fake().Typed().size(), 700u);
    std::lock_guard<std::mutex> guard(Fake().lock);
    EXPECT_TRUE(Fake().posted.empty());
}

TEST_F(HookTest, AWindowLargerThanTheScreenBlockIsPublishedAsTheRowsThatFit)
{
    Fake().Reset(COORD{250, 300});
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().reportWindow = true;
        Fake().reportedWindow = SMALL_RECT{0, 0, 249, 299}; // 75,000 cells
    }
    Fake().Put(159, 0, u"last row that fits");
    StoreShared(Params().dwBufferRows, 300);
    StoreShared(Params().dwBufferColumns, 250);
    StoreShared(Params().dwRows, 160);
    StoreShared(Params().dwColumns, 250);
    StartHook();
    GoAhead();
    Fake().output.Set();
    ASSERT_TRUE(m_console->Block(kBlockConsoleBuffer).RequestEvent().Wait(5000));
    ConsoleInfo info;
    std::vector<CHAR_INFO> cells;
    ASSERT_TRUE(m_console->ReadScreen(info, cells));
    EXPECT_EQ(info.srWindow.Bottom, 159);
    EXPECT_EQ(cells.size(), 40000u);
    EXPECT_EQ(cells[159 * 250].UnicodeChar, u'l');

    // A window that makes no sense publishes nothing.
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().reportedWindow = SMALL_RECT{10, 10, 5, 5};
    }
    const size_t before = LogSize();
    Fake().output.Set();
    ASSERT_GE(WaitForLog("folder", before), 0);
    EXPECT_FALSE(m_console->Block(kBlockConsoleBuffer).RequestEvent().Wait(100));
}

TEST_F(HookTest, FoldersArePublishedAndRequestsCarriedOutOnlyAtTheShell)
{
    StartHook();
    GoAhead();
    const auto published = [this]
    {
        std::pair<DWORD, DWORD> now;
        SharedBlock::Lock a(m_console->Block(kBlockDirectoryText));
        SharedBlock::Lock b(m_console->Block(kBlockDirectoryLength));
        now = {RecordOf<CurrentDirectoryText>(kBlockDirectoryText).pText,
               RecordOf<CurrentDirectoryLength>(kBlockDirectoryLength).dwLength};
        return now;
    };
    const auto waitForPublished = [&]
    {
        for (int i = 0; i < 2500 && published().second == 0; ++i)
            std::this_thread::sleep_for(2ms);
    };

    // A new folder is published after the next refresh.
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().folder = u"/usr/share";
    }
    Fake().output.Set();
    waitForPublished();
    WString folder;
    ASSERT_TRUE(m_console->TakePublishedFolder(folder));
    EXPECT_EQ(folder, u"/usr/share");
    EXPECT_EQ(published(), std::make_pair(DWORD(0), DWORD(0)));
    EXPECT_FALSE(m_console->TakePublishedFolder(folder));

    // A request is typed as a cd the shell carries out, quoted.
    ASSERT_TRUE(m_console->RequestFolder(u"/tmp/it's here"));
    const int posted = WaitForLog("post 256 13");
    ASSERT_GE(posted, 0);
    EXPECT_EQ(Fake().Typed(), u"\x15"
                              u"cd -- '/tmp/it'\\''s here/'");
    EXPECT_EQ(published(), std::make_pair(DWORD(0), DWORD(0)));

    // A program in front of the shell (another title): the request stays.
    Fake().Reset();
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().title = u"Varkel hidden console - sleep";
    }
    ASSERT_TRUE(m_console->RequestFolder(u"/var"));
    ASSERT_GE(WaitForLog("title"), 0);
    // The hook is done with the request once it answers the next.
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(Fake().Typed(), u"");
    const DWORD waiting = published().first;
    EXPECT_NE(waiting, 0u);
    WString text;
    EXPECT_TRUE(m_console->Arena().ReadText(waiting, text));
    EXPECT_EQ(text, u"/var/");
    // Meanwhile the shell's folder changes: publishing it now would lose
    // the request, so it waits.
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().folder = u"/opt";
    }
    const size_t beforeOutput = LogSize();
    Fake().output.Set();
    ASSERT_GE(WaitForLog("folder", beforeOutput), 0);
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(published().first, waiting);
    // A second request replaces the first, which the program frees.
    ASSERT_TRUE(m_console->RequestFolder(u"/srv"));
    EXPECT_EQ(m_console->Arena().CountTexts(), 2u); // the request and the hook's last folder
    EXPECT_FALSE(m_console->Arena().ReadText(waiting, text) && text == u"/var/");

    // Back at the shell the request is carried out, then the folder is
    // published.
    {
        std::lock_guard<std::mutex> guard(Fake().lock);
        Fake().title = u"Varkel hidden console";
    }
    m_console->Block(kBlockDirectoryText).SignalRequest();
    ASSERT_GE(WaitForLog("post 256 13"), 0);
    EXPECT_EQ(Fake().Typed(), u"\x15"
                              u"cd -- '/srv/'");
    Fake().output.Set();
    waitForPublished();
    ASSERT_TRUE(m_console->TakePublishedFolder(folder));
    EXPECT_EQ(folder, u"/opt");

    // Control characters are never typed; the request is still answered
    // and freed.
    Fake().Reset();
    const size_t texts = m_console->Arena().CountTexts();
    m_console->Block(kBlockDirectoryText).ResponseEvent().Consume();
    ASSERT_TRUE(m_console->RequestFolder(u"/tmp/a\rrm -rf ~\r"));
    ASSERT_TRUE(m_console->Block(kBlockDirectoryText).ResponseEvent().Wait(5000));
    EXPECT_EQ(Fake().Typed(), u"");
    EXPECT_EQ(published(), std::make_pair(DWORD(0), DWORD(0)));
    EXPECT_EQ(m_console->Arena().CountTexts(), texts);
}

TEST_F(HookTest, GarbledBlockValuesAreRefused)
{
    StartHook();
    GoAhead();
    const size_t texts = m_console->Arena().CountTexts();
    // A paste whose text is no text of the arena types nothing.
    for (DWORD offset : {DWORD(1), DWORD(24), DWORD(0xFFFFFFF0), DWORD(kTextArenaBytes - 8)})
    {
        {
            SharedBlock::Lock lock(m_console->Block(kBlockPasteInfo));
            RecordOf<ConsolePasteInfo>(kBlockPasteInfo).pText = offset;
            m_console->Block(kBlockPasteInfo).SignalRequest();
        }
        ASSERT_TRUE(m_console->Block(kBlockPasteInfo).ResponseEvent().Wait(5000));
    }
    // A folder request the same: refused, cleared, nothing typed.
    {
        SharedBlock::Lock a(m_console->Block(kBlockDirectoryText));
        RecordOf<CurrentDirectoryText>(kBlockDirectoryText).pText = 12345;
    }
    m_console->Block(kBlockDirectoryText).SignalRequest();
    ASSERT_TRUE(m_console->Block(kBlockDirectoryText).ResponseEvent().Wait(5000));
    EXPECT_EQ(RecordOf<CurrentDirectoryText>(kBlockDirectoryText).pText, 0u);
    EXPECT_EQ(Fake().Typed(), u"");
    EXPECT_EQ(m_console->Arena().CountTexts(), texts);

    // A copy row as wide as anything the block can say ends, with rows the
    // console can read.
    StoreShared(Params().dwBufferColumns, 0xFFFFFFFF);
    WString copied;
    EXPECT_TRUE(m_console->CopySelection(ConsoleCopyInfo{{0, 0}, {-1, 2}, 0, 0, 0, 0}, copied));
    EXPECT_EQ(copied.size(), 2 * (80 + 2u));
    // The hook is still at work.
    ASSERT_TRUE(m_console->PasteText(u"ok"));
    EXPECT_EQ(Fake().Typed(), u"ok");
    // A wait after output of any length still ends when the hook is
    // stopped.
    StoreShared(Params().dwOutputDelay, 0xFFFFFFFF);
    Fake().output.Set();
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(GetHookState().StopHookThread());
}

TEST_F(HookTest, TheProgramsEndClosesTheConsoleWindow)
{
    ChildProcess program;
    ASSERT_TRUE(program.Start({"sleep", "30"}, ChildOptions{}));
    StoreShared(Params().dwOwnerProcessId, DWORD(program.Pid()));
    StartHook();
    GoAhead();
    program.Signal(SIGKILL);
    program.Reap();
    ASSERT_GE(WaitForLog("post 16 0"), 0);
    EXPECT_TRUE(GetHookState().StopHookThread());
}

TEST_F(HookTest, ConcurrentRequestsWhileTheScreenChanges)
{
    StoreShared(Params().dwRefreshInterval, 5);
    StartHook();
    GoAhead();
    std::atomic<bool> stop{false};
    std::thread output(
        [&stop]
        {
            for (int i = 0; !stop; ++i)
            {
                Fake().Put(i % 25, 0, i % 2 ? u"tick" : u"tock");
                Fake().output.Set();
                std::this_thread::sleep_for(1ms);
            }
        });
    std::thread scroller(
        [this, &stop]
        {
            for (int i = 0; !stop; ++i)
            {
                m_console->RequestScroll(0, i % 2 ? 1 : -1);
                m_console->RequestResize(25, 80, 0);
                std::this_thread::sleep_for(1ms);
            }
        });
    int answered = 0;
    for (int i = 0; i < 200; ++i)
        answered += m_console->PasteText(u"x") ? 1 : 0;
    for (int i = 0; i < 20; ++i)
    {
        ConsoleInfo info;
        std::vector<CHAR_INFO> cells;
        EXPECT_TRUE(m_console->ReadScreen(info, cells));
    }
    stop = true;
    output.join();
    scroller.join();
    EXPECT_EQ(answered, 200);
    EXPECT_EQ(Fake().Typed(), std::u16string(200, u'x'));
    SharedBlock::Lock lock(m_console->Block(kBlockPasteInfo));
    EXPECT_EQ(m_console->Arena().CountTexts(), 0u);
}
} // namespace
