// The console host's screen: terminal output turned into console cells, the
// buffer with its scrollback and window, the console's limits, and keys and
// mouse records encoded for the terminal.
#include "console/host/ConsoleScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Test fixture around one ConsoleScreen that keeps what the screen sends out: input bytes pile up
// in one string and resizes in a list, so a test can check them after the call. The sinks hold
// this object's address, so a fixture has to stay where it was built.
class Screen
{
public:
    Screen(int rows, int columns, int bufferRows = 0, int bufferColumns = 0)
        : screen(rows, columns, bufferRows, bufferColumns)
    {
        // Set in the constructor's body, when the string and the list declared after the screen
        // already exist for the sinks to append to.
        screen.SetInputSink([this](const char* b, size_t n) { input.append(b, n); });
        screen.SetResizeSink([this](int r, int c) { resizes.push_back({r, c}); });
    }
    void Write(const std::string& bytes) { screen.Write(bytes.data(), bytes.size()); }
    CHAR_INFO Cell(int x, int y)
    {
        CHAR_INFO cell;
        SMALL_RECT region{SHORT(x), SHORT(y), SHORT(x), SHORT(y)};
        EXPECT_TRUE(screen.ReadOutput(&cell, COORD{1, 1}, COORD{0, 0}, region));
        return cell;
    }
    // Reads one whole buffer row and trims the spaces at its end, so a blank row compares equal to
    // an empty string. The row counts from the top of the buffer, scrollback included, not from
    // the window. A double-width character shows up twice, once for each of its cells.
    std::u16string Row(int y)
    {
        const int width = screen.BufferColumns();
        std::vector<CHAR_INFO> cells(static_cast<size_t>(width));
        SMALL_RECT region{0, SHORT(y), SHORT(width - 1), SHORT(y)};
        std::u16string text;
        if (!screen.ReadOutput(cells.data(), COORD{SHORT(width), 1}, COORD{0, 0}, region))
            return u"<unreadable>";
        for (const CHAR_INFO& c : cells)
            text.push_back(c.UnicodeChar);
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        return text;
    }
    std::string TakeInput()
    {
        // The swap leaves the member empty, so each call returns just the bytes sent since the
        // call before.
        std::string taken;
        taken.swap(input);
        return taken;
    }

    ConsoleScreen screen;
    std::string input;
    std::vector<std::pair<int, int>> resizes;
};

TEST(ConsoleScreen, TerminalColoursBecomeConsoleAttributes)
{
    struct Case
    {
        const char* name;
        const char* sequence;
        WORD attributes;
    };
    // The low four bits are the text colour and the next four the background. The terminal numbers
    // red 1 and blue 4, the console the other way round, so 31 gives 0x04 and 44 gives 0x10. With
    // the default text colour 7 the latter makes 0x17, and bright adds 8: 94 is 8 + 1 = 0x09.
    const Case cases[] = {
        {"default", "", 0x07},
        {"red text", "\x1b[31m", 0x04},
        {"bold red is bright red", "\x1b[1;31m", 0x0C},
        {"bright blue", "\x1b[94m", 0x09},
        {"blue background", "\x1b[44m", 0x17},
        {"yellow on blue", "\x1b[33;44m", 0x16},
        {"256 colours: nearest of the 16", "\x1b[38;5;196m", 0x0C},
        {"true colour: nearest of the 16", "\x1b[38;2;0;0;250m", 0x09},
        {"true colour grey", "\x1b[38;2;130;125;128m", 0x08},
        {"reverse video", "\x1b[7m", 0x70},
        {"underline", "\x1b[4m", 0x07 | COMMON_LVB_UNDERSCORE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Screen s(5, 20);
        // Y follows a reset, so its cell shows that the attributes go back to 0x07 and that the
        // sequence coloured X alone.
        s.Write(std::string(c.sequence) + "X\x1b[0mY");
        EXPECT_EQ(s.Cell(0, 0).UnicodeChar, u'X');
        EXPECT_EQ(s.Cell(0, 0).Attributes, c.attributes);
        EXPECT_EQ(s.Cell(1, 0).Attributes, 0x07);
    }
}

TEST(ConsoleScreen, CharactersWideCharactersAndBadBytes)
{
    Screen s(5, 20);
    // The literal is split because b, c and d are hex digits: written in one piece, "\xadb" would
    // be read as a single escape.
    s.Write("a\xe4\xb8\xad" "b\xf0\x9f\x98\x80" "c\xff\xfe" "d\xc3\xa9");
    const CHAR_INFO row[] = {s.Cell(0, 0), s.Cell(1, 0), s.Cell(2, 0), s.Cell(3, 0),
                             s.Cell(4, 0), s.Cell(5, 0), s.Cell(6, 0)};
    EXPECT_EQ(row[0].UnicodeChar, u'a');
    // A double-width character is a leading and a trailing cell.
    EXPECT_EQ(row[1].UnicodeChar, u'中');
    EXPECT_EQ(row[1].Attributes & (COMMON_LVB_LEADING_BYTE | COMMON_LVB_TRAILING_BYTE),
              COMMON_LVB_LEADING_BYTE);
    EXPECT_EQ(row[2].UnicodeChar, u'中');
    EXPECT_EQ(row[2].Attributes & (COMMON_LVB_LEADING_BYTE | COMMON_LVB_TRAILING_BYTE),
              COMMON_LVB_TRAILING_BYTE);
    EXPECT_EQ(row[3].UnicodeChar, u'b');
    // Outside the 16-bit plane: the replacement character, still two cells.
    EXPECT_EQ(row[4].UnicodeChar, u'\xFFFD');
    EXPECT_EQ(row[5].Attributes & COMMON_LVB_TRAILING_BYTE, COMMON_LVB_TRAILING_BYTE);
    EXPECT_EQ(row[6].UnicodeChar, u'c');
    // Bytes that are no UTF-8 show as replacement characters.
    const std::u16string rest = s.Row(0).substr(7);
    // The seven characters cut off are a, two cells of 中, b, two cells of the emoji, and c. What
    // is left starts with the bad bytes, and é is last because Row trims the blanks. How many
    // replacement characters the two bad bytes make is left open.
    EXPECT_EQ(rest.back(), u'é');
    EXPECT_NE(rest.find(u'\xFFFD'), std::u16string::npos);
}

TEST(ConsoleScreen, LinesLeavingTheTopFillTheScrollbackAndTheWindowFollows)
{
    // A window of 5 rows in a buffer of 8: 3 lines of scrollback.
    Screen s(5, 20, 8, 0);
    for (int i = 1; i <= 6; ++i)
        s.Write("line " + std::to_string(i) + "\r\n");
    // Six lines and the cursor's row: two lines went up.
    EXPECT_EQ(s.screen.ScrollbackLines(), 2);
    CONSOLE_SCREEN_BUFFER_INFO info = s.screen.GetInfo();
    EXPECT_EQ(info.dwSize.Y, 8);
    EXPECT_EQ(info.srWindow.Top, 2);
    EXPECT_EQ(info.srWindow.Bottom, 6);
    // The cursor is given in buffer rows, not window rows: it stands on the window's last row, 4,
    // and the window starts at 2.
    EXPECT_EQ(info.dwCursorPosition.Y, 6);
    EXPECT_EQ(s.Row(0), u"line 1");
    EXPECT_EQ(s.Row(5), u"line 6");
    EXPECT_EQ(s.Row(7), u"");
    for (int i = 7; i <= 12; ++i)
        s.Write("line " + std::to_string(i) + "\r\n");
    // The oldest go once the scrollback is full.
    EXPECT_EQ(s.screen.ScrollbackLines(), 3);
    EXPECT_EQ(s.Row(0), u"line 6");
    EXPECT_EQ(s.Row(7), u"");
    info = s.screen.GetInfo();
    EXPECT_EQ(info.srWindow.Top, 3);

    // A window moved into the scrollback goes back to the cursor on output.
    ASSERT_TRUE(s.screen.SetWindow(false, SMALL_RECT{0, -3, 0, -3}));
    // A relative move adds the rectangle to the window's present edges, so -3 takes the top from 3
    // to 0.
    EXPECT_EQ(s.screen.GetInfo().srWindow.Top, 0);
    s.Write("x");
    EXPECT_EQ(s.screen.GetInfo().srWindow.Top, 3);
}

TEST(ConsoleScreen, TheConsolesLimitsHold)
{
    struct Case
    {
        const char* name;
        bool window; // else the buffer size
        // When false, the rectangle holds offsets to the current edges instead of new edges.
        bool absolute;
        SMALL_RECT rect;
        COORD size;
        bool accepted;
    };
    // An 80 x 25 window in a 200 x 300 buffer.
    const Case cases[] = {
        {"the window moved inside the buffer", true, true, {10, 100, 89, 124}, {}, true},
        {"the window past the right edge", true, true, {130, 0, 209, 24}, {}, false},
        {"the window above the top", true, false, {0, -1, 0, -1}, {}, false},
        {"a window of no rows", true, true, {0, 5, 79, 4}, {}, false},
        {"as tall as the largest window", true, true, {0, 0, 199, 159}, {}, true},
        {"taller than the largest", true, true, {0, 0, 79, 160}, {}, false},
        {"more than 40,000 cells", true, true, {0, 0, 249, 160}, {}, false},
        {"a buffer smaller than the window", false, false, {}, {79, 300}, false},
        {"a buffer of 32,767 rows", false, false, {}, {200, 32767}, true},
        {"a buffer of 32,767 columns", false, false, {}, {32767, 300}, false},
        {"a buffer of 32,768 rows", false, false, {}, {200, SHORT(-32768)}, false},
        {"a buffer of more than 8 M cells", false, false, {}, {300, 30000}, false},
        {"a buffer of exactly the window", false, false, {}, {80, 25}, true},
    };
    // Window edges are inclusive: {0, 0, 199, 159} is 200 x 160 = 32,000 cells, which fits. For
    // buffers, 200 x 32,767 is 6,553,400 cells and is taken, while 300 x 30,000 is 9,000,000 and
    // is refused.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that an accepted change does not alter the start of the
        // next. Sizes here go rows first, whereas COORD and SMALL_RECT put the column first.
        Screen s(25, 80, 300, 200);
        const CONSOLE_SCREEN_BUFFER_INFO before = s.screen.GetInfo();
        const bool accepted =
            c.window ? s.screen.SetWindow(c.absolute, c.rect) : s.screen.SetBufferSize(c.size);
        EXPECT_EQ(accepted, c.accepted);
        const CONSOLE_SCREEN_BUFFER_INFO after = s.screen.GetInfo();
        const int64_t cells = int64_t(after.srWindow.Right - after.srWindow.Left + 1) *
                              (after.srWindow.Bottom - after.srWindow.Top + 1);
        EXPECT_LE(cells, 40000);
        EXPECT_LE(int64_t(after.dwSize.X) * after.dwSize.Y, ConsoleScreen::kMaxBufferCells);
        if (!accepted)
        {
            // A refused request must leave everything as it was; comparing the whole structure
            // catches a change in any of its fields, not just the sizes.
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        }
    }
    // Sizes asked for at the start are brought inside the limits.
    ConsoleScreen huge(1000, 1000, 100000, 100000);
    const CONSOLE_SCREEN_BUFFER_INFO info = huge.GetInfo();
    EXPECT_EQ(info.srWindow.Right + 1, ConsoleScreen::kLargestColumns);
    EXPECT_EQ(info.srWindow.Bottom + 1, ConsoleScreen::kLargestRows);
    EXPECT_LE(int64_t(info.dwSize.X) * info.dwSize.Y, ConsoleScreen::kMaxBufferCells);
    // The terminal is as wide as the buffer and as tall as the window, so the buffer's width has
    // to leave room for the window growing to its largest height.
    EXPECT_LE(int64_t(info.dwSize.X) * ConsoleScreen::kLargestRows,
              ConsoleScreen::kMaxTerminalCells);
}

TEST(ConsoleScreen, TheTerminalTakesTheBuffersWidthAndTheWindowsHeight)
{
    Screen s(25, 80);
    // The buffer has to grow first, because a window reaching past the buffer's edge is refused.
    // The terminal is therefore resized twice: to 100 columns with the old 25 rows, then to 30
    // rows.
    ASSERT_TRUE(s.screen.SetBufferSize(COORD{100, 30}));
    ASSERT_TRUE(s.screen.SetWindow(true, SMALL_RECT{0, 0, 99, 29}));
    ASSERT_EQ(s.resizes.size(), 2u);
    EXPECT_EQ(s.resizes[0], std::make_pair(25, 100));
    EXPECT_EQ(s.resizes[1], std::make_pair(30, 100));
    // A cursor position beyond the screen is brought back to the last cell, so the star lands in
    // the corner only if the terminal really has 30 rows and 100 columns.
    s.Write("\x1b[999;999H*");
    EXPECT_EQ(s.Cell(99, 29).UnicodeChar, u'*');
}

TEST(ConsoleScreen, ReadsAreClippedToTheBufferAndTheTarget)
{
    Screen s(5, 10);
    s.Write("0123456789abcdefghij");
    std::vector<CHAR_INFO> cells(20);
    SMALL_RECT region{-5, 1, 50, 3};
    ASSERT_TRUE(s.screen.ReadOutput(cells.data(), COORD{4, 5}, COORD{0, 0}, region));
    // Inside the buffer, and only as wide as the target's rows.
    EXPECT_EQ(region.Left, 0);
    EXPECT_EQ(region.Right, 3);
    EXPECT_EQ(region.Top, 1);
    EXPECT_EQ(region.Bottom, 3);
    // The 20 characters wrap after column 10, so row 1 starts with 'a'. It arrives in the first
    // target cell: the five columns cut off on the left do not shift the output.
    EXPECT_EQ(cells[0].UnicodeChar, u'a');
    SMALL_RECT outside{0, 5, 9, 9};
    EXPECT_FALSE(s.screen.ReadOutput(cells.data(), COORD{10, 1}, COORD{0, 0}, outside));
    SMALL_RECT any{0, 0, 9, 0};
    // Reads with nothing to copy fail instead of returning an empty region: above, a region that
    // starts below the last row, 4; here, a target origin already past its 10 columns; then a
    // target of no size.
    EXPECT_FALSE(s.screen.ReadOutput(cells.data(), COORD{10, 1}, COORD{10, 0}, any));
    EXPECT_FALSE(s.screen.ReadOutput(cells.data(), COORD{0, 0}, COORD{0, 0}, any));
}

TEST(ConsoleScreen, HostileOutputStaysBounded)
{
    Screen s(25, 80);
    // A line of a megabyte, an escape sequence that never ends, and after
    // them ordinary text that still shows.
    s.Write(std::string(1 << 20, 'a'));
    // The title is left open at the end of this write; the \x07 that ends it comes with the next
    // one. The parser has to keep its state between writes while holding only a bounded part of
    // the four megabytes.
    s.Write("\x1b]0;" + std::string(4 << 20, 't'));
    s.Write("\x07\x1b[2J\x1b[Hvisible");
    EXPECT_EQ(s.Row(0), u"visible");
    EXPECT_LE(s.screen.ProgramTitle().size(), size_t(1) << 16);
    // The overlong number must neither swallow the text after its final m nor stop the parser.
    // "after" overwrites the start of "visible", so only the first five characters are compared.
    s.Write("\x1b[" + std::string(100000, '9') + "m" + "\x1b[H" + "after");
    EXPECT_EQ(s.Row(0).substr(0, 5), u"after");
}

TEST(ConsoleScreen, KeysAreEncodedForTheTerminal)
{
    struct Case
    {
        const char* name;
        WORD vk;
        char16_t c;
        DWORD keys;
        std::string want;
    };
    // The modifier in a cursor key's sequence is 1 plus 4 for Ctrl, hence 1;5C. Alt puts an escape
    // before the character. A raw byte travels as 0xDC00 plus its value, so 0xDCE9 is sent as the
    // single byte E9. A lone first half of a pair sends nothing, since its second half may still
    // come.
    const Case cases[] = {
        {"a letter", 'A', u'a', 0, "a"},
        {"a non-ASCII letter", 0, u'é', 0, "\xc3\xa9"},
        {"Enter", 0x0D, u'\r', 0, "\r"},
        {"Backspace", 0x08, u'\b', 0, "\x7f"},
        {"Tab", 0x09, u'\t', 0, "\t"},
        {"Ctrl+C as its character", 'C', u'\x03', LEFT_CTRL_PRESSED, "\x03"},
        {"Alt+x", 'X', u'x', LEFT_ALT_PRESSED, "\x1bx"},
        {"up", 0x26, 0, 0, "\x1b[A"},
        {"Ctrl+right", 0x27, 0, RIGHT_CTRL_PRESSED, "\x1b[1;5C"},
        {"F1", 0x70, 0, 0, "\x1bOP"},
        {"Delete", 0x2E, 0, 0, "\x1b[3~"},
        {"a name's byte that is no UTF-8", 0, u'\xDCE9', 0, "\xe9"},
        {"a lone surrogate", 0, u'\xDA00', 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Screen s(5, 20);
        KEY_EVENT_RECORD key;
        key.bKeyDown = 1;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = c.vk;
        key.UnicodeChar = c.c;
        key.dwControlKeyState = c.keys;
        s.screen.TypeKey(key);
        EXPECT_EQ(s.TakeInput(), c.want);
        // Key ups type nothing.
        key.bKeyDown = 0;
        s.screen.TypeKey(key);
        EXPECT_EQ(s.TakeInput(), "");
    }
    // A surrogate pair over two records is one character; a lone one
    // followed by something else is a replacement character.
    Screen s(5, 20);
    KEY_EVENT_RECORD key;
    key.bKeyDown = 1;
    // Each UTF-16 unit goes in a record of its own, so the emoji takes two calls and its four
    // UTF-8 bytes can be sent only after the second.
    for (char16_t c : std::u16string(u"😀\xD800x"))
    {
        key.UnicodeChar = c;
        s.screen.TypeKey(key);
    }
    EXPECT_EQ(s.TakeInput(), "\xf0\x9f\x98\x80x");
    // Keys of the window carry the text the keyboard made.
    s.screen.PressKey('A', 0, u"a");
    s.screen.PressKey(0x0D, 0, u"\r");
    // Ctrl+D comes without text, so the character has to come from the key and the Ctrl state: 'D'
    // is 0x44, and 0x44 - 0x40 is 0x04.
    s.screen.PressKey('D', LEFT_CTRL_PRESSED, u"");
    EXPECT_EQ(s.TakeInput(), "a\r\x04");
}

TEST(ConsoleScreen, MouseRecordsAreReportedOnlyWhenAskedFor)
{
    Screen s(25, 80);
    MOUSE_EVENT_RECORD click;
    click.dwMousePosition = COORD{4, 2};
    click.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
    s.screen.TypeMouse(click);
    s.screen.Wheel(120, 0, 0, 0);
    EXPECT_EQ(s.TakeInput(), "");
    // Mode 1000 is the program's request for button reports; the same click that sent nothing
    // before is now reported.
    s.Write("\x1b[?1000h");
    ASSERT_TRUE(s.screen.WantsMouse());
    s.screen.TypeMouse(click);
    // X10 encoding: button 0 at column 5, row 3 (1-based, offset by 32).
    EXPECT_EQ(s.TakeInput(), "\x1b[M" "\x20\x25\x23");
    click.dwButtonState = 0;
    s.screen.TypeMouse(click);
    // This encoding does not say which button went up: a release is always button 3, sent as 32 +
    // 3 = 0x23, with the position as before.
    EXPECT_EQ(s.TakeInput(), "\x1b[M" "\x23\x25\x23");
    s.screen.Wheel(120, 1, 1, 0);
    // Wheel up is button 64, sent as 64 + 32 = 0x60. The cell is passed counting from 0, so column
    // 1 becomes 1 + 1 + 32 = 0x22.
    EXPECT_EQ(s.TakeInput(), "\x1b[M" "\x60\x22\x22");
}

TEST(ConsoleScreen, TheWheelScrollsTheWindowWithoutMouseReports)
{
    Screen s(5, 20, 50, 0);
    for (int i = 0; i < 30; ++i)
        s.Write("line\r\n");
    // Thirty lines and the cursor's row are 31 rows, 26 more than the window shows, so the live
    // top is row 26.
    const SHORT live = s.screen.GetInfo().srWindow.Top;
    s.screen.Wheel(120, 0, 0, 0);
    EXPECT_EQ(s.screen.GetInfo().srWindow.Top, live - 3);
    s.screen.Wheel(-120, 0, 0, 0);
    EXPECT_EQ(s.screen.GetInfo().srWindow.Top, live);
    s.screen.Wheel(-120, 0, 0, 0);
    // One notch, 120, moves three rows. The window may also go below the live position, because
    // the 50-row buffer still has unused rows there.
    EXPECT_EQ(s.screen.GetInfo().srWindow.Top, live + 3);
    s.screen.Wheel(120 * 100, 0, 0, 0);
    // A hundred notches would be 300 rows up; the window stops at the top of the buffer.
    EXPECT_EQ(s.screen.GetInfo().srWindow.Top, 0);
}

TEST(ConsoleScreen, ProgramsSetTheirTitle)
{
    Screen s(5, 20);
    EXPECT_EQ(s.screen.TitleSerial(), 0u);
    s.Write("\x1b]2;far - /home\x07");
    EXPECT_EQ(s.screen.ProgramTitle(), "far - /home");
    EXPECT_EQ(s.screen.TitleSerial(), 1u);
}
} // namespace

namespace
{
// Output of the kinds programs write: lines of text (some wider than the
// screen), line ends of every sort, tabs and backspaces, colours, cursor
// moves, scroll margins, the other screen, erasures.
std::string RandomOutput(std::mt19937& random)
{
    // Some entries are whole and some break off, so that later text, or the next write, falls
    // inside an open sequence. "\x1b[6n" asks for the cursor's position, and the answer goes to
    // the input sink.
    static const char* const sequences[] = {
        "\x1b[31m", "\x1b[0m", "\x1b[5;3H", "\x1b[3;10r", "\x1b[r", "\x1b[?1049h", "\x1b[?1049l",
        "\x1b[2J", "\x1b[K", "\x1b[1;1H", "\x1bM", "\x1b[?69h", "\x1b[?69l", "\x1b[!p", "\x1b]0;t\x07",
        "\x1b[2;5r", "\x1b[L", "\x1b[3M", "\x1b[6n",
        // Controls inside sequences are carried out and leave them going;
        // sequences may stop in the middle.
        "\x1b\t[", "\x1b\r[2;", "\x1b(B", "\x1b[1;\n", "\x1b]2;open", "\x1b[?", "\x1b",
    };
    std::string out;
    const int pieces = int(random() % 200) + 1;
    for (int p = 0; p < pieces; ++p)
    {
        // 14 of 20 pieces are text. Kinds 0 to 11 have up to 29 characters; 12 and 13 have up to
        // 129, enough to wrap on an 80-column screen.
        const unsigned kind = random() % 20;
        if (kind < 14)
        {
            const int length = int(random() % (kind < 12 ? 30 : 130));
            for (int i = 0; i < length; ++i)
                out.push_back(char(' ' + random() % 95));
            // "\r\n" is listed three times, so it ends 3 of 7 text pieces on average.
            static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\t", "\b"};
            out += ends[random() % std::size(ends)];
        }
        else
            out += sequences[random() % std::size(sequences)];
    }
    return out;
}

void ExpectSameScreens(ConsoleScreen& a, ConsoleScreen& b)
{
    const CONSOLE_SCREEN_BUFFER_INFO ia = a.GetInfo();
    const CONSOLE_SCREEN_BUFFER_INFO ib = b.GetInfo();
    // Compared first, because the sizes of both reads below come from this information. A failed
    // ASSERT returns from this function only, so a caller that has to stop needs
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(std::memcmp(&ia, &ib, sizeof ia), 0);
    const int width = ia.dwSize.X;
    const int height = ia.dwSize.Y;
    std::vector<CHAR_INFO> ca(size_t(width * height));
    std::vector<CHAR_INFO> cb(ca.size());
    SMALL_RECT ra{0, 0, SHORT(width - 1), SHORT(height - 1)};
    // Each read needs its own region, since ReadOutput writes the clipped rectangle back into it.
    SMALL_RECT rb = ra;
    ASSERT_TRUE(a.ReadOutput(ca.data(), ia.dwSize, COORD{0, 0}, ra));
    ASSERT_TRUE(b.ReadOutput(cb.data(), ib.dwSize, COORD{0, 0}, rb));
    for (size_t i = 0; i < ca.size(); ++i)
        ASSERT_TRUE(ca[i].UnicodeChar == cb[i].UnicodeChar && ca[i].Attributes == cb[i].Attributes)
            << "cell " << i % size_t(width) << "," << i / size_t(width);
}
} // namespace

TEST(ConsoleScreen, LeavingOutScrolledOutputChangesNothing)
{
    // Output after a sequence that is still going belongs to the sequence:
    // here a control inside it, then what ends it.
    const char* const unfinished[] = {"\x1b\t[", "\x1b[1;\n", "\x1b(", "\x1b]2;t"};
    for (const char* start : unfinished)
    {
        SCOPED_TRACE(start);
        // With a single row every line feed scrolls, so even this short output is of the kind that
        // could be left out.
        Screen skipping(1, 10);
        Screen feeding(1, 10);
        feeding.screen.SetSkipScrolledOutput(false);
        // The start goes in a write of its own: the decision to leave out the second chunk has to
        // take into account a sequence opened by the first.
        for (const std::string& chunk : {std::string(start), std::string("x\r\nc\r\nd\x07\r\n")})
        {
            skipping.Write(chunk);
            feeding.Write(chunk);
        }
        ExpectSameScreens(skipping.screen, feeding.screen);
        EXPECT_EQ(skipping.TakeInput(), feeding.TakeInput());
    }

    struct Case
    {
        int rows, columns, bufferRows;
    };
    for (const Case& c : {Case{25, 80, 0}, Case{5, 20, 0}, Case{1, 10, 0}, Case{10, 40, 30}})
    {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns);
        // The seed comes from the size, 25 x 80 giving 25080, so each size sees the same output on
        // every run and a failing round can be repeated.
        std::mt19937 random(uint32_t(c.rows * 1000 + c.columns));
        Screen skipping(c.rows, c.columns, c.bufferRows);
        Screen feeding(c.rows, c.columns, c.bufferRows);
        feeding.screen.SetSkipScrolledOutput(false);
        // The two screens are kept for all rounds, so margins, modes and open sequences left by
        // one chunk carry over into the next.
        for (int round = 0; round < 200; ++round)
        {
            // A run of plain lines long enough to be left out, then
            // anything.
            std::string chunk;
            // Adds no plain lines, or one or two screens full of them.
            for (int i = int(random() % 3) * c.rows; i > 0; --i)
                chunk += "plain line " + std::to_string(i) + "\r\n";
            chunk += RandomOutput(random);
            skipping.Write(chunk);
            feeding.Write(chunk);
            ASSERT_NO_FATAL_FAILURE(ExpectSameScreens(skipping.screen, feeding.screen))
                << "round " << round;
            // Replies to queries must match too: leaving output out may not lose or change an
            // answer the program waits for.
            EXPECT_EQ(skipping.TakeInput(), feeding.TakeInput());
        }
        // The screens without a scrollback did leave output out.
        EXPECT_EQ(skipping.screen.SkippedOutput() > 0, c.bufferRows == 0);
        // The check above works both ways: the screen with 30 buffer rows must have left nothing
        // out, because lines that leave its window can still be read in the scrollback. A count of
        // 0 here shows that the other screen, used as the reference, took in everything.
        EXPECT_EQ(feeding.screen.SkippedOutput(), 0u);
    }
}
