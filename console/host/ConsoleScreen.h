// The console host's screen: a terminal (libvterm) whose screen is the
// live part of a console screen buffer, with the console's rules.
//
// The buffer is `BufferColumns` wide and `BufferRows` high. The terminal's
// columns are the buffer's width and its rows are the window's height;
// lines that leave the top of the terminal go to a scrollback of
// (buffer rows - window rows) lines, oldest first, so the buffer reads:
// the scrollback, then the terminal's rows, then blank rows while the
// scrollback is not full. The window is a rectangle of the buffer that
// follows the cursor when output arrives. Cells are UTF-16 characters with
// console attributes (16 colours; other colours go to the nearest of them);
// a double-width character is a leading and a trailing cell.
//
// Key and mouse input is encoded for the terminal through libvterm and
// handed to the input sink. Not thread-safe: the host holds one lock
// around every call.
#pragma once

#include "console/protocol/ConsoleTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include <vterm.h>

class ConsoleScreen
{
public:
    // The largest window (40,000 cells, what the screen block holds) and
    // the largest buffer.
    static constexpr int kLargestColumns = 250;
    static constexpr int kLargestRows = 160;
    static constexpr int64_t kMaxWindowCells = 40000;
    static constexpr int kMaxBufferSide = 32767;
    static constexpr int64_t kMaxBufferCells = int64_t(8) << 20;
    // The terminal keeps every cell of its rows in two screens: its rows
    // (the window's height) times its columns (the buffer's width) are
    // bounded too.
    static constexpr int64_t kMaxTerminalCells = int64_t(1) << 20;

    // Bytes for the terminal's input: encoded keys and the terminal's
    // answers to the program's queries.
    using InputSink = std::function<void(const char* bytes, size_t size)>;
    // Called when the terminal's size changes (rows, columns).
    using ResizeSink = std::function<void(int rows, int columns)>;

    // Buffer sizes of 0 take the window's; everything is clamped to the
    // console's limits.
    ConsoleScreen(int rows, int columns, int bufferRows, int bufferColumns);
    ~ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    void SetInputSink(InputSink sink) { m_input = std::move(sink); }
    // Whether output that would only scroll through the screen is left out
    // before the terminal sees it (on by default; the result is the same,
    // the work is not).
    void SetSkipScrolledOutput(bool skip) { m_skipScrolledOutput = skip; }
    // Bytes of output left out so far.
    uint64_t SkippedOutput() const { return m_skippedOutput; }
    void SetResizeSink(ResizeSink sink) { m_resize = std::move(sink); }

    // Output of the program on the terminal.
    void Write(const char* bytes, size_t size);

    // The console calls.
    CONSOLE_SCREEN_BUFFER_INFO GetInfo() const;
    bool ReadOutput(CHAR_INFO* buffer, COORD bufferSize, COORD bufferCoord,
                    SMALL_RECT& region) const;
    bool SetWindow(bool absolute, const SMALL_RECT& window);
    bool SetBufferSize(COORD size);
    COORD GetLargestWindowSize() const { return COORD{kLargestColumns, kLargestRows}; }
    CONSOLE_CURSOR_INFO GetCursorInfo() const;

    // Input records: key downs are typed, mouse records reported when the
    // program asked for mouse reports (and dropped otherwise).
    void TypeKey(const KEY_EVENT_RECORD& key);
    void TypeMouse(const MOUSE_EVENT_RECORD& mouse);
    // A key pressed in the console window: its virtual key, control-key
    // state and the text the keyboard made of it.
    void PressKey(WORD virtualKey, DWORD keyState, WStringView text);
    // The wheel turned over a cell of the window: reported to a program
    // that asked for mouse reports, else the window scrolls.
    void Wheel(int delta, int column, int row, DWORD keyState);

    // The title the program set last (OSC 0 or 2), in UTF-8, and how many
    // times a title was set so far.
    const std::string& ProgramTitle() const { return m_title; }
    uint64_t TitleSerial() const { return m_titleSerial; }
    bool WantsMouse() const { return m_mouseMode != 0; }

    int WindowRows() const { return m_windowRows; }
    int WindowColumns() const { return m_windowColumns; }
    int BufferRows() const { return m_bufferRows; }
    int BufferColumns() const { return m_bufferColumns; }
    int ScrollbackLines() const { return int(m_scrollback.size()); }

private:
    static int OnPushLine(int cols, const VTermScreenCell* cells, void* user);
    static int OnPopLine(int cols, VTermScreenCell* cells, void* user);
    static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
    static void OnOutput(const char* bytes, size_t size, void* user);

    // One buffer row, `m_bufferColumns` cells.
    void ReadRow(int row, std::vector<CHAR_INFO>& cells) const;
    CHAR_INFO ToCell(const VTermScreenCell& cell) const;
    void TrimScrollback();
    void SetTerminalSize(int rows, int columns);
    // The terminal's callbacks: lines that leave the top are taken only
    // while there is a scrollback to keep them.
    void SetCallbacks();
    size_t ScrolledOutput(const char* bytes, size_t size) const;
    // Follows the escape sequences the terminal sees, as far as they
    // decide whether output may be left out.
    void Scan(const char* bytes, size_t size);
    void TypeChar(uint32_t c, int modifiers);
    int ScreenTop() const { return int(m_scrollback.size()); }

    VTerm* m_vterm = nullptr;
    VTermScreen* m_screen = nullptr;
    InputSink m_input;
    ResizeSink m_resize;

    int m_bufferColumns = 0;
    int m_bufferRows = 0;
    int m_windowRows = 0;
    int m_windowColumns = 0;
    int m_windowLeft = 0;
    int m_windowTop = 0;
    std::deque<std::vector<CHAR_INFO>> m_scrollback;

    bool m_cursorVisible = true;
    int m_mouseMode = 0;
    DWORD m_mouseButtons = 0;
    WChar m_pendingHighSurrogate = 0;
    std::string m_title;
    uint64_t m_titleSerial = 0;

    bool m_skipScrolledOutput = true;
    uint64_t m_skippedOutput = 0;
    enum class ScanState
    {
        Ground,
        Escape,
        EscapeIntermediate,
        Csi,
        String,
        StringEscape,
    };
    ScanState m_scanState = ScanState::Ground;
    std::string m_csi;
    // Scroll margins or left and right margins set: scrolling may not move
    // the whole screen.
    bool m_marginsSet = false;
    bool m_leftRightMargins = false;
};
