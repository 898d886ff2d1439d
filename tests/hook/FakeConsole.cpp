/*
 * Implements the console functions the hook calls on top of one process-wide fake, so a test can
 * set up the console's state and see what the hook did to it. The hook's thread and the test's
 * thread share that state, and its mutex guards the cells, the window and the records of calls.
 * Calls that change the layout are checked first and leave it as it was when refused. Tests follow
 * the hook's progress by waiting for lines in the log.
 */
#include "tests/hook/FakeConsole.h"

#include "console/protocol/ConsoleCalls.h"

#include <algorithm>

FakeConsole& Fake()
{
    static FakeConsole console;
    return console;
}

void FakeConsole::Reset(COORD size)
{
    // The object names, instance and runtimeFolder, are not reset, so a test can reset the console
    // in mid-run without setting them again.
    std::lock_guard<std::mutex> guard(lock);
    buffer = size;
    // Edges are inclusive: an 80 by 300 buffer gets the window 0, 0, 79, 24, and a 20 by 25 one
    // gets 0, 0, 19, 24.
    window = SMALL_RECT{0, 0, SHORT(std::min<int>(size.X, 80) - 1), SHORT(std::min<int>(size.Y, 25) - 1)};
    largest = COORD{250, 160};
    cursor = COORD{0, 0};
    cells.assign(size_t(size.X) * size_t(size.Y), CHAR_INFO{u' ', 7});
    log.clear();
    keys.clear();
    posted.clear();
    title = u"Varkel hidden console";
    folder = u"/start";
    killChar = 0x15;
    inputRoom = SIZE_MAX;
    reportWindow = false;
    output.Reset();
    goAhead.Reset();
}

void FakeConsole::Put(int row, int x, std::u16string_view text, WORD attributes)
{
    std::lock_guard<std::mutex> guard(lock);
    // Text past the right edge is dropped, not wrapped. Only the column is bounded here, so the
    // row must be one of the buffer's.
    for (size_t i = 0; i < text.size() && x + int(i) < buffer.X; ++i)
        cells[size_t(row) * size_t(buffer.X) + size_t(x) + i] = CHAR_INFO{text[i], attributes};
}

std::vector<std::string> FakeConsole::Log()
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

std::u16string FakeConsole::Typed()
{
    std::lock_guard<std::mutex> guard(lock);
    std::u16string typed;
    for (const KEY_EVENT_RECORD& k : keys)
        typed.push_back(k.UnicodeChar);
    return typed;
}

namespace
{
std::string Numbers(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += " " + std::to_string(v);
    return text;
}

void Log(FakeConsole& c, std::string line)
{
    // The caller must already hold the lock. The member Log() takes that same non-recursive mutex,
    // so it must not be called from the console functions below.
    c.log.push_back(std::move(line));
}
} // namespace

extern "C" {

BOOL GetConsoleScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO* info)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    Log(c, "info");
    info->dwSize = c.buffer;
    info->dwCursorPosition = c.cursor;
    info->wAttributes = 7;
    info->srWindow = c.reportWindow ? c.reportedWindow : c.window;
    // The smaller of buffer and largest window, per axis: an 80 by 300 buffer with a largest
    // window of 250 by 160 reports 80 by 160.
    info->dwMaximumWindowSize = COORD{std::min(c.buffer.X, c.largest.X), std::min(c.buffer.Y, c.largest.Y)};
    return 1;
}

BOOL ReadConsoleOutputW(CHAR_INFO* out, COORD size, COORD at, SMALL_RECT* region)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    Log(c, "read" + Numbers({region->Left, region->Top, region->Right, region->Bottom}));
    const int left = std::max<int>(region->Left, 0);
    const int top = std::max<int>(region->Top, 0);
    // The last column is limited three ways: by the request, by the buffer and by the room left in
    // the caller's array. Asking for columns 0 to 79 of a 20-column buffer with an 80-wide array
    // ends at 19.
    const int right = std::min<int>({region->Right, c.buffer.X - 1, left + size.X - at.X - 1});
    const int bottom = std::min<int>({region->Bottom, c.buffer.Y - 1, top + size.Y - at.Y - 1});
    if (right < left || bottom < top)
        return 0;
    // Both arrays are stored row by row but with different widths, so each index uses its own. The
    // first cell after clipping lands at the caller's start position.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            out[size_t(at.Y + y - top) * size_t(size.X) + size_t(at.X + x - left)] =
                c.cells[size_t(y) * size_t(c.buffer.X) + size_t(x)];
    *region = SMALL_RECT{SHORT(left), SHORT(top), SHORT(right), SHORT(bottom)};
    return 1;
}

BOOL WriteConsoleInputW(const INPUT_RECORD* records, DWORD count, DWORD* written)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    DWORD taken = 0;
    // The room counts down across calls until Reset. With 700 left and 5,000 records offered, 700
    // are taken and later calls take none. The call still returns 1, so only the written count
    // shows the shortfall.
    for (; taken < count && c.inputRoom > 0; ++taken, --c.inputRoom)
    {
        if (records[taken].EventType == KEY_EVENT)
        {
            // Whether the key goes down or up is not looked at: each key record adds one character
            // to Typed().
            c.keys.push_back(records[taken].Event.KeyEvent);
            Log(c, "key " + std::string(1, char(records[taken].Event.KeyEvent.UnicodeChar)));
        }
        else
            Log(c, "mouse" + Numbers({records[taken].Event.MouseEvent.dwMousePosition.X,
                                      records[taken].Event.MouseEvent.dwMousePosition.Y}));
    }
    *written = taken;
    return 1;
}

BOOL SetConsoleWindowInfo(BOOL absolute, const SMALL_RECT* rect)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    SMALL_RECT w = *rect;
    // A relative move adds each number to its own edge, so 0, 1, 0, 1 turns the window 0, 0, 79,
    // 24 into 0, 1, 79, 25.
    if (!absolute)
        w = SMALL_RECT{SHORT(c.window.Left + rect->Left), SHORT(c.window.Top + rect->Top),
                       SHORT(c.window.Right + rect->Right), SHORT(c.window.Bottom + rect->Bottom)};
    // Logged before the check and with the numbers as passed, so refused calls show up too.
    Log(c, std::string("window ") + (absolute ? "abs" : "rel") +
               Numbers({rect->Left, rect->Top, rect->Right, rect->Bottom}));
    if (w.Left < 0 || w.Top < 0 || w.Right >= c.buffer.X || w.Bottom >= c.buffer.Y ||
        w.Right < w.Left || w.Bottom < w.Top || w.Right - w.Left + 1 > c.largest.X ||
        w.Bottom - w.Top + 1 > c.largest.Y)
        return 0;
    c.window = w;
    return 1;
}

BOOL SetConsoleScreenBufferSize(COORD size)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    Log(c, "size" + Numbers({size.X, size.Y}));
    // The window's position counts as well as its size: with rows 10 to 34 showing, a height of 30
    // would hold the 25 rows but is refused, since row 34 would fall outside. To shrink, the
    // window has to be moved or made smaller first.
    if (size.X < c.window.Right - c.window.Left + 1 || size.Y < c.window.Bottom - c.window.Top + 1 ||
        size.X <= c.window.Right || size.Y <= c.window.Bottom)
        return 0;
    std::vector<CHAR_INFO> cells(size_t(size.X) * size_t(size.Y), CHAR_INFO{u' ', 7});
    // Cells keep their row and column. As the row width may change, they are copied one by one;
    // what the new size adds stays blank.
    for (int y = 0; y < std::min(size.Y, c.buffer.Y); ++y)
        for (int x = 0; x < std::min(size.X, c.buffer.X); ++x)
            cells[size_t(y) * size_t(size.X) + size_t(x)] = c.cells[size_t(y) * size_t(c.buffer.X) + size_t(x)];
    c.cells = std::move(cells);
    c.buffer = size;
    return 1;
}

COORD GetLargestConsoleWindowSize()
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.largest;
}

BOOL GetConsoleCursorInfo(CONSOLE_CURSOR_INFO* info)
{
    *info = CONSOLE_CURSOR_INFO{25, 1};
    return 1;
}

DWORD GetConsoleWindow()
{
    return kFakeWindowId;
}

DWORD GetConsoleTitleW(WChar* title, DWORD size)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    Log(c, "title");
    return CopyConsoleText(c.title, title, size);
}

BOOL PostConsoleMessage(DWORD window, UINT message, DWORD wParam, DWORD lParam)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    // The log line leaves out lParam; tests that need it read it from posted. A message for
    // another window is recorded too, but the call returns 0.
    Log(c, "post" + Numbers({int(message), int(wParam)}));
    c.posted.emplace_back(message, wParam, lParam);
    return window == kFakeWindowId;
}

int GetConsoleOutputEvent()
{
    return Fake().output.Fd();
}

int GetConsoleGoAheadEvent()
{
    return Fake().goAhead.Fd();
}

DWORD GetConsoleShellFolder(WChar* folder, DWORD size)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    // Tests wait for this line to learn that the hook has reached its loop or finished a refresh,
    // so it has to be logged on every call, even when the folder is unchanged.
    Log(c, "folder");
    return CopyConsoleText(c.folder, folder, size);
}

WChar GetConsoleLineKillChar()
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    // Not logged, so a test cannot wait for this call.
    return c.killChar;
}

DWORD GetConsoleObjectInstance(WChar* instance, DWORD size)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    return CopyConsoleText(c.instance, instance, size);
}

DWORD GetConsoleRuntimeFolder(WChar* folder, DWORD size)
{
    FakeConsole& c = Fake();
    std::lock_guard<std::mutex> guard(c.lock);
    return CopyConsoleText(c.runtimeFolder, folder, size);
}
}
