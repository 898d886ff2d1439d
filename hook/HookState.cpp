#include "hook/HookState.h"

#include "console/protocol/ConsoleCalls.h"
#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/FolderBlocks.h"
#include "platform/ChildProcess.h"
#include "platform/RuntimeFolder.h"
#include "platform/Utf8.h"
#include "platform/WaitObjects.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr WORD kVkReturn = 0x0D;
constexpr int kStopWaitMs = 10000;
// Cells read per call while refreshing the screen.
constexpr int64_t kRefreshPieceCells = 6144;
// Key records written per call while typing.
constexpr size_t kTypeBatch = 512;
// The console's own bounds on a coordinate.
constexpr int64_t kShortMin = -32768;
constexpr int64_t kShortMax = 32767;

bool FitsShort(int64_t v)
{
    return v >= kShortMin && v <= kShortMax;
}

// A rectangle of buffer coordinates, when every edge fits the console's
// coordinates.
bool MakeRect(int64_t left, int64_t top, int64_t right, int64_t bottom, SMALL_RECT& rect)
{
    if (!FitsShort(left) || !FitsShort(top) || !FitsShort(right) || !FitsShort(bottom))
        return false;
    rect = SMALL_RECT{SHORT(left), SHORT(top), SHORT(right), SHORT(bottom)};
    return true;
}

// The size and the window in the order the console accepts them: the
// buffer must always hold the window, so a buffer that grows is set first
// and one that shrinks last.
void SetBufferAndWindow(int64_t columns, int64_t rows, const SMALL_RECT& window, bool bufferFirst)
{
    const bool sizeFits = FitsShort(columns) && FitsShort(rows);
    const COORD size{SHORT(sizeFits ? columns : 0), SHORT(sizeFits ? rows : 0)};
    if (bufferFirst && sizeFits)
        SetConsoleScreenBufferSize(size);
    SetConsoleWindowInfo(1, &window);
    if (!bufferFirst && sizeFits)
        SetConsoleScreenBufferSize(size);
}

bool IsBlankForTrim(WChar c)
{
    return c == u'\t' || c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r' || c == u' ';
}

bool HasControlChars(WStringView text)
{
    return std::any_of(text.begin(), text.end(),
                       [](WChar c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); });
}

void SayRecovered(const SharedBlock& block)
{
    // The hook has no log of its own: the host's standard error reaches
    // the program's.
    std::fprintf(stderr, "varkel-conhost: took over the lock of %s from a holder that died\n",
                 WideToUtf8(block.Name()).c_str());
}
} // namespace

HookState::HookState() : m_arena(m_arenaBlock), m_finished(ThreadEvent::Reset::Manual, true) {}

HookState::~HookState()
{
    StopHookThread();
}

void HookState::CloseAll()
{
    if (m_hOwnerProcess >= 0)
        ::close(m_hOwnerProcess);
    m_hOwnerProcess = -1;
    // Block 11 first, as the program closes them.
    for (size_t i = kConsoleBlockCount; i-- > 0;)
        m_blocks[i].Close();
    m_arenaBlock.Close();
    m_clipboardBlock.Close();
}

void HookState::StartHookThread()
{
    if (m_thread.joinable())
        return;
    SetBlockRecoveryReporter(&SayRecovered);
    m_hExitEvent.Reset();
    m_finished.ResetEvent();
    m_thread = std::thread([this] {
        ThreadMain();
        m_finished.Set();
    });
}

bool HookState::StopHookThread()
{
    if (!m_thread.joinable())
        return true;
    m_hExitEvent.Set();
    if (!m_finished.WaitFor(std::chrono::milliseconds(kStopWaitMs)))
    {
        // A thread that cannot end holds a lock of a program that is still
        // alive; it is left to itself.
        m_thread.detach();
        return false;
    }
    m_thread.join();
    // Stopped means unloaded: nothing of the console is held any more.
    CloseAll();
    return true;
}

void HookState::OpenSharedBlocks()
{
    // The names are the console's, as the program gave them to it: nobody
    // else knows them.
    WChar instance[128];
    const DWORD instanceLength = GetConsoleObjectInstance(instance, DWORD(std::size(instance)));
    std::vector<WChar> folder(PATH_MAX);
    const DWORD folderLength = GetConsoleRuntimeFolder(folder.data(), DWORD(folder.size()));
    if (instanceLength == 0 || instanceLength >= std::size(instance) || folderLength == 0 ||
        folderLength >= folder.size() ||
        !SetPrivateRuntimeFolder(WideToUtf8(WString(folder.data(), folderLength))))
        return;
    const WString name(instance, instanceLength);
    for (size_t i = 0; i < kConsoleBlockCount; ++i)
        m_blocks[i].Open(kConsoleBlocks[i], name);
    m_arenaBlock.Open(kArenaBlock, name);
    m_clipboardBlock.Open(kClipboardBlock, name);
}

void HookState::PublishParams(DWORD threadId)
{
    ConsoleParams& params = Params();
    const COORD largest = GetLargestConsoleWindowSize();
    DWORD maxRows = DWORD(std::max<SHORT>(largest.Y, 0));
    DWORD maxColumns = DWORD(std::max<SHORT>(largest.X, 0));
    if (LoadShared(params.dwRows) > maxRows)
        StoreShared(params.dwRows, maxRows);
    if (LoadShared(params.dwColumns) > maxColumns)
        StoreShared(params.dwColumns, maxColumns);
    const DWORD bufferRows = LoadShared(params.dwBufferRows);
    const DWORD bufferColumns = LoadShared(params.dwBufferColumns);
    if (bufferRows != 0 && bufferRows < maxRows)
        maxRows = bufferRows;
    if (bufferColumns != 0 && bufferColumns < maxColumns)
        maxColumns = bufferColumns;
    StoreShared(params.dwMaxRows, maxRows);
    StoreShared(params.dwMaxColumns, maxColumns);
    StoreShared(params.hwndConsole, GetConsoleWindow());
    StoreShared(params.dwHookThreadId, threadId);

    CONSOLE_SCREEN_BUFFER_INFO info;
    CONSOLE_CURSOR_INFO cursor;
    const bool haveInfo = GetConsoleScreenBufferInfo(&info);
    const bool haveCursor = GetConsoleCursorInfo(&cursor);
    {
        // The screen block's lock guards the information and cursor records
        // as well: the program reads all three together.
        SharedBlock::Lock lock(m_blocks[kBlockConsoleBuffer]);
        if (haveInfo && m_blocks[kBlockConsoleInfo].HasView())
            std::memcpy(m_blocks[kBlockConsoleInfo].View(), &info, sizeof info);
        if (haveCursor && m_blocks[kBlockCursorInfo].HasView())
            std::memcpy(m_blocks[kBlockCursorInfo].View(), &cursor, sizeof cursor);
    }
    m_blocks[kBlockParams].SignalRequest();
}

bool HookState::WaitForGoAhead()
{
    const WaitObject objects[] = {
        {m_hExitEvent.Fd(), WaitReset::Manual},
        {GetConsoleGoAheadEvent(), WaitReset::Manual},
        {m_hOwnerProcess, WaitReset::Manual},
    };
    for (;;)
    {
        const int which = WaitForObjects(objects, 3, -1);
        if (which == 1)
            return true;
        if (which == 2)
            PostConsoleMessage(GetConsoleWindow(), kConsoleMsgClose, 0, 0);
        return false;
    }
}

void HookState::ThreadMain()
{
    OpenSharedBlocks();
    if (!m_blocks[kBlockParams].HasView())
        return;
    m_nLastCellCount = 0;
    m_strStartTitle.clear();
    WChar title[kConsoleTitleChars + 1] = {};
    const DWORD titleLength = GetConsoleTitleW(title, DWORD(std::size(title)));
    m_strStartTitle.assign(title, std::min<size_t>(titleLength, kConsoleTitleChars));

    if (m_hOwnerProcess >= 0)
        ::close(m_hOwnerProcess);
    m_hOwnerProcess = OpenProcessHandle(pid_t(LoadShared(Params().dwOwnerProcessId)));
    if (m_hOwnerProcess < 0)
    {
        // The program is gone already: nobody will ever read the console.
        PostConsoleMessage(GetConsoleWindow(), kConsoleMsgClose, 0, 0);
        return;
    }

    PublishParams(DWORD(::gettid()));
    if (!WaitForGoAhead())
        return;

    DWORD columns = LoadShared(Params().dwColumns);
    DWORD rows = LoadShared(Params().dwRows);
    ResizeConsole(columns, rows, 0);
    StoreShared(Params().dwColumns, columns);
    StoreShared(Params().dwRows, rows);

    m_strLastFolder = ReadCurrentDirectory();
    m_dwLastFolderText = 0;
    WaitLoop();

    if (m_dwLastFolderText != 0)
        m_arena.Free(m_dwLastFolderText);
    m_dwLastFolderText = 0;
}

void HookState::WaitLoop()
{
    const WaitObject objects[] = {
        {m_hExitEvent.Fd(), WaitReset::Manual},
        {m_blocks[kBlockCopyInfo].RequestEvent().Fd(), WaitReset::Auto},
        {m_blocks[kBlockPasteInfo].RequestEvent().Fd(), WaitReset::Auto},
        {m_blocks[kBlockScrollPos].RequestEvent().Fd(), WaitReset::Auto},
        {m_blocks[kBlockMouseEvent].RequestEvent().Fd(), WaitReset::Auto},
        {m_blocks[kBlockNewSize].RequestEvent().Fd(), WaitReset::Auto},
        {GetConsoleOutputEvent(), WaitReset::Auto},
        {m_hOwnerProcess, WaitReset::Manual},
        {m_blocks[kBlockDirectoryText].RequestEvent().Fd(), WaitReset::Auto},
        {m_blocks[kBlockParams].RequestEvent().Fd(), WaitReset::Auto},
    };
    constexpr size_t count = std::size(objects);
    for (;;)
    {
        // Read again before every wait, so a new interval counts at once.
        const DWORD interval = LoadShared(Params().dwRefreshInterval);
        const int timeout = interval == 0xFFFFFFFF ? -1 : int(std::clamp<DWORD>(interval, 1, INT_MAX));
        const int which = WaitForObjects(objects, count, timeout);
        switch (which)
        {
        case 0:
            return;
        case 1:
        {
            SharedBlock::Lock lock(m_blocks[kBlockCopyInfo]);
            CopySelection();
            m_blocks[kBlockCopyInfo].SignalResponse();
            break;
        }
        case 2:
        {
            SharedBlock& block = m_blocks[kBlockPasteInfo];
            SharedBlock::Lock lock(block);
            const DWORD text = block.HasView() ? block.RecordAt<ConsolePasteInfo>()->pText : 0;
            PasteText(text);
            block.SignalResponse();
            // The pasted text is freed here and only here.
            if (text != 0)
                m_arena.Free(text);
            break;
        }
        case 3:
        {
            SharedBlock& block = m_blocks[kBlockScrollPos];
            SharedBlock::Lock lock(block);
            if (block.HasView())
            {
                const NewScrollPos move = *block.RecordAt<NewScrollPos>();
                ScrollWindow(move.nColumnDelta, move.nRowDelta);
            }
            RefreshScreen();
            break;
        }
        case 4:
        {
            SharedBlock& block = m_blocks[kBlockMouseEvent];
            SharedBlock::Lock lock(block);
            if (block.HasView())
            {
                INPUT_RECORD record{};
                record.EventType = MOUSE_EVENT;
                record.Event.MouseEvent = *block.RecordAt<ConsoleMouseEvent>();
                DWORD written = 0;
                WriteConsoleInputW(&record, 1, &written);
            }
            block.SignalResponse();
            break;
        }
        case 5:
        {
            SharedBlock& block = m_blocks[kBlockNewSize];
            SharedBlock::Lock lock(block);
            if (block.HasView())
            {
                NewConsoleSize& size = *block.RecordAt<NewConsoleSize>();
                ResizeConsole(size.dwColumns, size.dwRows, size.dwEdge);
            }
            RefreshScreen();
            break;
        }
        case 6:
        {
            // Let a burst of output settle before reading the screen, but
            // still end at once when asked to.
            const DWORD delay = std::min<DWORD>(LoadShared(Params().dwOutputDelay), 10000);
            const WaitObject ends[] = {objects[0], objects[7]};
            if (delay > 0 && WaitForObjects(ends, 2, int(delay)) != kWaitTimeout)
                continue;
            RefreshScreen();
            PublishFolder();
            break;
        }
        case kWaitTimeout:
            RefreshScreen();
            PublishFolder();
            break;
        case 7:
            PostConsoleMessage(LoadShared(Params().hwndConsole), kConsoleMsgClose, 0, 0);
            return;
        case 8:
            CarryOutFolderRequest();
            break;
        case 9:
        {
            // The layout is re-applied to the window as it is now. The
            // program's record of the size is only what its monitor saw
            // last: a resize asked for just before this request may not be
            // in it yet, and taking it would undo that resize behind the
            // program's back. Nor is the record written here: the monitor
            // tells the view of a change by comparing the screen it is
            // shown with that record, and the refresh below shows it.
            CONSOLE_SCREEN_BUFFER_INFO now;
            if (GetConsoleScreenBufferInfo(&now))
            {
                DWORD columns = DWORD(int64_t(now.srWindow.Right) - now.srWindow.Left + 1);
                DWORD rows = DWORD(int64_t(now.srWindow.Bottom) - now.srWindow.Top + 1);
                ResizeConsole(columns, rows, 0);
            }
            RefreshScreen();
            // The program's monitor waits for this before it takes the
            // buffer's size from the screen again.
            m_blocks[kBlockParams].SignalResponse();
            break;
        }
        default:
            // A wait that fails would fail again at once: end rather than
            // spin.
            return;
        }
    }
}

void HookState::RefreshScreen()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(&info))
        return;
    const int64_t width = int64_t(info.srWindow.Right) - info.srWindow.Left + 1;
    int64_t height = int64_t(info.srWindow.Bottom) - info.srWindow.Top + 1;
    if (width <= 0 || height <= 0 || width > kConsoleBufferCells)
        return;
    // The screen block holds 40,000 cells: a larger window is published as
    // the rows of it that fit, and its information says so.
    height = std::min<int64_t>(height, kConsoleBufferCells / width);
    info.srWindow.Bottom = SHORT(info.srWindow.Top + height - 1);
    const size_t cellCount = size_t(width * height);
    std::vector<CHAR_INFO> cells(cellCount, CHAR_INFO{0, 0});

    const int64_t piece = std::max<int64_t>(1, kRefreshPieceCells / width);
    for (int64_t row = 0; row < height; row += piece)
    {
        const int64_t rows = std::min(piece, height - row);
        SMALL_RECT region{info.srWindow.Left, SHORT(info.srWindow.Top + row), info.srWindow.Right,
                          SHORT(info.srWindow.Top + row + rows - 1)};
        ReadConsoleOutputW(cells.data() + row * width, COORD{SHORT(width), SHORT(rows)},
                           COORD{0, 0}, &region);
    }

    SharedBlock& screen = m_blocks[kBlockConsoleBuffer];
    SharedBlock& infoBlock = m_blocks[kBlockConsoleInfo];
    if (!screen.HasView() || screen.Count() < cellCount)
        return;
    const bool changed =
        !infoBlock.HasView() || std::memcmp(infoBlock.View(), &info, sizeof info) != 0 ||
        cellCount != m_nLastCellCount ||
        std::memcmp(screen.View(), cells.data(), cellCount * sizeof(CHAR_INFO)) != 0;
    if (!changed)
        return;
    CONSOLE_CURSOR_INFO cursor;
    const bool haveCursor = GetConsoleCursorInfo(&cursor);
    SharedBlock::Lock lock(screen);
    m_nLastCellCount = DWORD(cellCount);
    std::memcpy(screen.View(), cells.data(), cellCount * sizeof(CHAR_INFO));
    if (infoBlock.HasView())
        std::memcpy(infoBlock.View(), &info, sizeof info);
    if (haveCursor && m_blocks[kBlockCursorInfo].HasView())
        std::memcpy(m_blocks[kBlockCursorInfo].View(), &cursor, sizeof cursor);
    screen.SignalRequest();
}

void HookState::ResizeConsole(DWORD& columns, DWORD& rows, DWORD edge)
{
    CONSOLE_SCREEN_BUFFER_INFO old;
    if (!GetConsoleScreenBufferInfo(&old))
        return;
    ConsoleParams& params = Params();
    columns = std::min(columns, LoadShared(params.dwMaxColumns));
    rows = std::min(rows, LoadShared(params.dwMaxRows));
    const int64_t bufferColumns = LoadShared(params.dwBufferColumns);
    const int64_t bufferRows = LoadShared(params.dwBufferRows);
    const int64_t cols = columns;
    const int64_t rws = rows;
    const int64_t bufferWidth = bufferColumns != 0 ? bufferColumns : cols;
    const int64_t bufferHeight = bufferRows != 0 ? bufferRows : rws;
    const int64_t oldLeft = old.srWindow.Left;
    const int64_t oldTop = old.srWindow.Top;
    const int64_t oldRight = old.srWindow.Right;
    const int64_t oldBottom = old.srWindow.Bottom;

    // Each axis alike: dragging the near edge keeps the far one where it
    // was (or starts at 0 when it cannot), dragging the far edge keeps the
    // near one unless the window would leave the buffer.
    const auto span = [edge](int64_t oldStart, int64_t oldEnd, int64_t size, int64_t buffer,
                             std::initializer_list<DWORD> nearEdges,
                             std::initializer_list<DWORD> farEdges)
    {
        const auto has = [edge](std::initializer_list<DWORD> edges)
        { return std::find(edges.begin(), edges.end(), edge) != edges.end(); };
        if (has(nearEdges))
        {
            if (oldStart > 0 && oldEnd - (size - 1) > 0)
                return std::pair(oldEnd - size + 1, oldEnd);
            return std::pair(int64_t(0), size - 1);
        }
        if (has(farEdges) && buffer != 0 && oldStart + size > buffer)
            return std::pair(buffer - size, buffer - 1);
        return std::pair(oldStart, oldStart + size - 1);
    };
    const auto [top, bottom] = span(oldTop, oldBottom, rws, bufferRows,
                                    {WMSZ_TOP, WMSZ_TOPLEFT, WMSZ_TOPRIGHT},
                                    {WMSZ_BOTTOM, WMSZ_BOTTOMLEFT, WMSZ_BOTTOMRIGHT});
    const auto [left, right] = span(oldLeft, oldRight, cols, bufferColumns,
                                    {WMSZ_LEFT, WMSZ_TOPLEFT, WMSZ_BOTTOMLEFT},
                                    {WMSZ_RIGHT, WMSZ_TOPRIGHT, WMSZ_BOTTOMRIGHT});

    // Heights first, on the old width, then the widths.
    SMALL_RECT window;
    if (MakeRect(oldLeft, top, oldRight, bottom, window))
        SetBufferAndWindow(old.dwSize.X, bufferHeight, window, bufferHeight > old.dwSize.Y);
    if (MakeRect(left, top, right, bottom, window))
        SetBufferAndWindow(bufferWidth, bufferHeight, window, bufferWidth > old.dwSize.X);

    CONSOLE_SCREEN_BUFFER_INFO now;
    if (!GetConsoleScreenBufferInfo(&now))
        return;
    columns = DWORD(int64_t(now.srWindow.Right) - now.srWindow.Left + 1);
    rows = DWORD(int64_t(now.srWindow.Bottom) - now.srWindow.Top + 1);
}

void HookState::ScrollWindow(int32_t columnDelta, int32_t rowDelta)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(&info))
        return;
    ConsoleParams& params = Params();
    const int64_t columns = LoadShared(params.dwColumns);
    const int64_t rows = LoadShared(params.dwRows);
    const int64_t currentLeft = int64_t(info.srWindow.Right) - columns + 1;
    const int64_t currentTop = int64_t(info.srWindow.Bottom) - rows + 1;
    const auto clampMove = [](int64_t delta, int64_t buffer, int64_t window, int64_t current)
    {
        // The lower bound wins when the two cross, so a buffer no larger
        // than the window never moves.
        return std::max(std::min(delta, (buffer - window) - current), -current);
    };
    const int64_t columnMove =
        clampMove(columnDelta, LoadShared(params.dwBufferColumns), columns, currentLeft);
    const int64_t rowMove = clampMove(rowDelta, LoadShared(params.dwBufferRows), rows, currentTop);
    SMALL_RECT move;
    if (MakeRect(columnMove, rowMove, columnMove, rowMove, move))
        SetConsoleWindowInfo(0, &move);
}

void HookState::CopySelection()
{
    SharedBlock& block = m_blocks[kBlockCopyInfo];
    if (!block.HasView() || !m_clipboardBlock.HasView())
        return;
    const ConsoleCopyInfo copy = *block.RecordAt<ConsoleCopyInfo>();
    const ConsoleParams& params = Params();
    int64_t width = LoadShared(params.dwBufferColumns);
    if (width == 0)
        width = LoadShared(params.dwColumns);
    width = std::min<int64_t>(width, kShortMax);
    const WStringView lineBreak = copy.dwNewlineKind == 1 ? u"\n" : u"\r\n";
    const bool oneRow = copy.coordStart.Y == copy.coordEnd.Y;

    // Rows outside the buffer read nothing: a request over every coordinate
    // costs the buffer's rows, not 65,536 of them.
    int64_t firstRow = copy.coordStart.Y;
    int64_t lastRow = copy.coordEnd.Y;
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    if (GetConsoleScreenBufferInfo(&buffer))
    {
        firstRow = std::max<int64_t>(firstRow, 0);
        lastRow = std::min<int64_t>(lastRow, int64_t(buffer.dwSize.Y) - 1);
    }

    WString text;
    std::vector<CHAR_INFO> cells;
    for (int64_t y = firstRow; y <= lastRow; ++y)
    {
        const int64_t from = y == copy.coordStart.Y ? copy.coordStart.X : 0;
        const int64_t to = y == copy.coordEnd.Y ? copy.coordEnd.X : width - 1;
        SMALL_RECT region;
        if (to < from || !MakeRect(from, y, to, y, region))
            continue;
        cells.assign(size_t(to - from + 1), CHAR_INFO{});
        if (!ReadConsoleOutputW(cells.data(), COORD{SHORT(cells.size()), 1}, COORD{0, 0},
                                &region))
            continue;
        const size_t read = size_t(std::clamp<int64_t>(
            int64_t(region.Right) - region.Left + 1, 0, int64_t(cells.size())));
        WString row;
        for (size_t i = 0; i < read; ++i)
            if (!(cells[i].Attributes & COMMON_LVB_TRAILING_BYTE))
                row.push_back(cells[i].UnicodeChar);

        const bool endsInBlank = !row.empty() && row.back() == u' ';
        bool lineBreakAfter = true;
        if (oneRow)
            lineBreakAfter = false;
        else if (y == copy.coordEnd.Y)
            lineBreakAfter = int64_t(row.size()) >= width;
        else if (copy.bNoWrap && !endsInBlank)
            lineBreakAfter = false;
        if (copy.bTrimSpaces)
        {
            size_t keep = row.size();
            while (keep > 0 && IsBlankForTrim(row[keep - 1]))
                --keep;
            if (keep > 0)
                row.resize(keep);
        }
        text += row;
        if (lineBreakAfter)
            text += lineBreak;
        if (text.size() >= kTextArenaBytes / 2)
            break;
    }

    // The text waits in the arena until the program takes it; one it never
    // took is freed first.
    ConsoleClipboard& clipboard = *m_clipboardBlock.RecordAt<ConsoleClipboard>();
    if (clipboard.dwOffset != 0)
        m_arena.Free(clipboard.dwOffset);
    clipboard.dwOffset = m_arena.WriteText(text);
    clipboard.dwLength = clipboard.dwOffset != 0 ? DWORD(text.size()) : 0;
}

void HookState::PostEnter()
{
    const DWORD window = LoadShared(Params().hwndConsole);
    PostConsoleMessage(window, kConsoleMsgKeyDown, kVkReturn, 0x001C0001);
    PostConsoleMessage(window, kConsoleMsgKeyUp, kVkReturn, 0xC01C0001);
}

void HookState::TypeText(WStringView text)
{
    std::vector<INPUT_RECORD> records;
    records.reserve(kTypeBatch);
    // False once the console takes no more: the rest is not typed.
    const auto flush = [&records]
    {
        DWORD written = 0;
        const bool all = records.empty() ||
                         (WriteConsoleInputW(records.data(), DWORD(records.size()), &written) &&
                          written == records.size());
        records.clear();
        return all;
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const WChar c = text[i];
        if (c == u'\r' || c == u'\n')
        {
            // CR LF is one line break.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            if (!flush())
                return;
            PostEnter();
            continue;
        }
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = 1;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.UnicodeChar = c;
        records.push_back(record);
        if (records.size() == kTypeBatch && !flush())
            return;
    }
    flush();
}

void HookState::PasteText(DWORD text)
{
    // The console host has no clipboard of its own to type from: without a
    // text nothing is typed.
    WString pasted;
    if (text == 0 || !m_arena.ReadText(text, pasted))
        return;
    TypeText(pasted);
}

WString HookState::ReadCurrentDirectory()
{
    std::vector<WChar> buffer(4096);
    for (;;)
    {
        const DWORD length = GetConsoleShellFolder(buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return WString();
        if (length < buffer.size())
        {
            WString folder(buffer.data(), length);
            if (folder.size() > 1 && folder.back() == u'/')
                folder.pop_back();
            return folder;
        }
        if (length > (1u << 20))
            return WString();
        buffer.resize(size_t(length) + 1);
    }
}

void HookState::PublishFolder()
{
    const WString folder = ReadCurrentDirectory();
    if (folder.empty() || folder == m_strLastFolder)
        return;
    FolderBlocks blocks(m_blocks[kBlockDirectoryText], m_blocks[kBlockDirectoryLength]);
    if (!blocks.Held())
        return;
    CurrentDirectoryText& text = blocks.Text();
    CurrentDirectoryLength& length = blocks.Length();
    // A folder request of the program's still waits there: publishing now
    // would lose it, so the folder is published on a later round.
    if (text.pText != 0 && text.pText != m_dwLastFolderText)
        return;
    m_strLastFolder = folder;
    const DWORD written = m_arena.WriteText(folder);
    if (written != 0)
    {
        length.dwLength = DWORD(folder.size());
        text.pText = written;
        if (m_dwLastFolderText != 0)
            m_arena.Free(m_dwLastFolderText);
        m_dwLastFolderText = written;
    }
    m_blocks[kBlockDirectoryText].SignalRequest();
    m_blocks[kBlockDirectoryLength].SignalRequest();
}

void HookState::TypeFolderChange(const WString& folder)
{
    // No process sets another's folder here: the shell is asked, as a user
    // would ask it. The pending line goes first; the folder is quoted so
    // that nothing in it is read as shell syntax.
    WString command;
    const WChar kill = GetConsoleLineKillChar();
    if (kill != 0)
        command.push_back(kill);
    const bool rawBytes = std::any_of(folder.begin(), folder.end(),
                                      [](WChar c) { return c >= 0xDC80 && c <= 0xDCFF; });
    if (!rawBytes)
    {
        command += u"cd -- '";
        for (WChar c : folder)
            command += c == u'\'' ? WStringView(u"'\\''") : WStringView(&c, 1);
        command += u"'\r";
    }
    else
    {
        // Bytes that are no UTF-8 cannot be typed: a line editor drops
        // them. The shell's printf makes them from their octal escapes.
        command += u"cd -- \"$(printf '%b' '";
        for (WChar c : folder)
        {
            if (c >= 0xDC80 && c <= 0xDCFF)
            {
                const unsigned byte = c - 0xDC00;
                const WChar escape[] = {u'\\', u'0', WChar(u'0' + (byte >> 6)),
                                        WChar(u'0' + ((byte >> 3) & 7)), WChar(u'0' + (byte & 7))};
                command.append(escape, std::size(escape));
            }
            else if (c == u'\\')
                command += u"\\\\";
            else if (c == u'\'')
                command += u"'\\''";
            else
                command.push_back(c);
        }
        command += u"')\"\r";
    }
    TypeText(command);
}

void HookState::CarryOutFolderRequest()
{
    // Only the shell itself, idle at its prompt, may be asked: its title is
    // the start title exactly while it is in front.
    WChar title[kConsoleTitleChars + 1] = {};
    const DWORD titleLength = GetConsoleTitleW(title, DWORD(std::size(title)));
    if (WStringView(title, std::min<size_t>(titleLength, kConsoleTitleChars)) != m_strStartTitle)
        return;
    FolderBlocks blocks(m_blocks[kBlockDirectoryText], m_blocks[kBlockDirectoryLength]);
    if (!blocks.Held())
        return;
    CurrentDirectoryText& text = blocks.Text();
    CurrentDirectoryLength& length = blocks.Length();
    const DWORD request = text.pText;
    if (request != 0 && request != m_dwLastFolderText)
    {
        WString folder;
        if (m_arena.ReadText(request, folder) && !folder.empty() && !HasControlChars(folder))
            TypeFolderChange(folder);
        text.pText = 0;
        length.dwLength = 0;
        m_arena.Free(request);
    }
    m_blocks[kBlockDirectoryText].SignalResponse();
    m_blocks[kBlockDirectoryLength].SignalRequest();
}

HookState& GetHookState()
{
    static HookState state;
    return state;
}
