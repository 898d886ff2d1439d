// The hex editor's core over real files: what the rows show, the hit test
// and the caret's steps, scrolling, typing and the edit keys, undo, saving,
// and files that cannot be shown.
#include "tests/viewers/hexview/HexFixtures.h"

#include "base/AnsiCodePage.h"
#include "platform/BlockDevices.h"
#include "platform/VirtualKeys.h"

#include <sys/stat.h>

namespace
{
// Rows of 16 bytes: no margin images, no row numbers (a 21-pixel margin),
// and a client 16 bytes wide.
void SixteenBytesARow(RecordingHex& hex)
{
    hex.SetDisplayFlags(0);
    // Counted in 8-pixel cells after the margin: the address digits and one blank, then four cells
    // a byte, three for the digit pair with its blank and one for the character. With four address
    // digits that is 21 + 69 * 8 = 573 pixels. The digit count is asked of the editor here, so the
    // callers open their file first.
    hex.width = 21 + (int(hex.GetAddressDigits()) + 1 + 16 * 4) * 8;
    hex.ApplyViewSettings();
    // A fatal assertion returns from the function it stands in, so this helper has to be void; a
    // failure here ends the helper, not the calling test.
    ASSERT_EQ(hex.GetBytesPerRow(), 16u);
}

TEST(HexViewRows, RowsShowAddressDigitsAndCharacters)
{
    TempTree tree;
    RecordingHex hex;
    // The explicit length 6 keeps the embedded zero in the string. Six bytes and fourteen z make
    // 20: a full row and one of four bytes.
    const std::string bytes = std::string("AB\x00\x7F\n\xFF", 6) + std::string(14, 'z');
    ASSERT_TRUE(hex.OpenBytes(tree, "rows.bin", bytes));
    SixteenBytesARow(hex);
    ASSERT_EQ(hex.PreparePaint(), 2);
    const HexRowEntry& first = hex.GetRowEntry(0);
    EXPECT_EQ(first.address, u"0000");
    // Three cells a byte, so the first six bytes take 18 characters, the last blank included.
    EXPECT_EQ(first.hex.substr(0, 18), u"41 42 00 7F 0A FF ");
    // The zero, 0x7F and the line feed each show as a dot, while 0xFF has a character in the page
    // a new editor starts with.
    EXPECT_EQ(first.ascii.substr(0, 6), u"AB...\u00FF");
    const HexRowEntry& second = hex.GetRowEntry(1);
    EXPECT_EQ(second.address, u"0010");
    // Past the end: blanks.
    EXPECT_EQ(second.hex, u"7A 7A 7A 7A" + WString(37, u' '));
    // Both columns keep their full width in a short row: 11 + 37 = 48 cells of digits and 4 + 12 =
    // 16 of characters.
    EXPECT_EQ(second.ascii, u"zzzz" + WString(12, u' '));

    // An empty file: one row of blanks at 0000.
    RecordingHex empty;
    ASSERT_TRUE(empty.OpenBytes(tree, "empty.bin", ""));
    ASSERT_EQ(empty.PreparePaint(), 1);
    EXPECT_EQ(empty.GetRowEntry(0).address, u"0000");
    EXPECT_EQ(empty.GetRowEntry(0).hex.find_first_not_of(u' '), WString::npos);
    EXPECT_EQ(empty.GetCaret(), 0u);
    // The caret may stand from 0 up to the size. With size 0 that leaves one place, so neither a
    // step nor Ctrl+End may move it.
    empty.KeyDown(VK_RIGHT, false, false);
    empty.KeyDown(VK_END, true, false);
    EXPECT_EQ(empty.GetCaret(), 0u);
}

// Checks that rows past the cache's first capacity get entries of their own, by comparing rows on
// both sides of that boundary with the file's bytes.
TEST(HexViewRows, ManyVisibleRowsGrowTheRowCache)
{
    // An 8-pixel font on a tall screen: more rows than the cache's 200.
    TempTree tree;
    RecordingHex hex;
    hex.SetFontMetrics(5, 8);
    hex.height = 2400;
    ASSERT_TRUE(hex.OpenBytes(tree, "tall.bin", PatternBytes(0, 100000)));
    // 2400 pixels over 8-pixel lines give 300 rows. The 100000 bytes fill all of them as long as a
    // row holds no more than 334 bytes.
    const int rows = hex.PreparePaint();
    ASSERT_EQ(rows, 300);
    EXPECT_GE(hex.GetRowCacheSize(), 300u);
    const uint32_t n = hex.GetBytesPerRow();
    // The first and last rows on screen, and the pair around the old capacity: 199 is the last row
    // that fits into 200 entries, 200 the first that does not.
    for (int r : {0, 199, 200, 299})
    {
        const HexRowEntry& entry = hex.GetRowEntry(r);
        // The view is still at the top of the file, so the screen row is also the file row and its
        // first byte lies at row times row length.
        const uint64_t offset = uint64_t(r) * n;
        EXPECT_EQ(entry.row, uint64_t(r));
        const uint8_t byte = PatternByte(offset);
        // The expected digits are built by hand, high nibble first: a byte 0x3C would give "3C".
        // The array has no terminating zero, hence the length 2 below.
        const WChar digits[] = {u"0123456789ABCDEF"[byte >> 4], u"0123456789ABCDEF"[byte & 15]};
        EXPECT_EQ(entry.hex.substr(0, 2), WString(digits, 2)) << r;
    }
    // A repaint without a reload keeps the entries it made.
    hex.PreparePaint();
    EXPECT_GE(hex.GetRowEntry(5).uses, 2u);
}

TEST(HexViewRows, BytesOutsideTheWindowDrawBlank)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "w.bin", PatternBytes(0, 4096)));
    hex.PreparePaint();
    uint8_t byte = 0;
    EXPECT_TRUE(hex.WindowByte(0, byte));
    EXPECT_EQ(byte, PatternByte(0));
    // The window is half open: start plus length is the first offset it does not hold, whether or
    // not the file goes on there.
    EXPECT_FALSE(hex.WindowByte(hex.GetWindowStart() + hex.GetWindowLength(), byte));
    // The largest 64-bit offset would wrap round to a small number in a bounds check that adds to
    // it, and so pass as inside the window.
    EXPECT_FALSE(hex.WindowByte(~uint64_t(0), byte));
}

// Maps pixels to a byte and a column. The 40 bytes make two full rows and one of eight, so that
// positions past the data can be told from positions outside the columns.
TEST(HexViewInput, HitTestEdges)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "hit.bin", PatternBytes(0, 40)));
    SixteenBytesARow(hex);
    hex.PreparePaint();
    // Columns: margin 0..20 (2 columns + 5 pixels), address 21.., hex from
    // 21 + 5 * 8 = 61, characters from 61 + 48 * 8 = 445.
    const int hexX = hex.GetHexX(), asciiX = hex.GetAsciiX();
    // The pixel offsets in the table are multiples of 8-pixel cells from the two column starts.
    // The last pair begins at cell 15 * 3 = 45; row 1 begins at y 16, so the third character there
    // is byte 16 + 2 = 18.
    ASSERT_EQ(hexX, 61);
    struct Case
    {
        const char* name;
        int x, y;
        bool hit;
        // For a miss the caret and area in the table are fillers and are not compared. Hits past
        // the data are clamped to the size: cell 39 of row 2 would be byte 32 + 13 = 45, but the
        // caret expected is 40.
        uint64_t caret;
        uint32_t area;
    } const cases[] = {
        {"margin", 5, 5, false, 0, 0},
        {"above", 100, -1, false, 0, 0},
        {"address", 25, 20, true, 16, kHexAreaAddress},
        {"first digit", hexX + 1, 2, true, 0, kHexAreaHigh},
        {"second digit", hexX + 9, 2, true, 0, kHexAreaLow},
        {"blank between pairs", hexX + 17, 2, true, 1, kHexAreaHigh},
        {"blank before the hex", hexX - 4, 2, true, 0, kHexAreaHigh},
        {"last pair", hexX + 45 * 8 + 1, 2, true, 15, kHexAreaHigh},
        {"blank before the characters", asciiX - 4, 2, true, 0, kHexAreaAscii},
        {"third character", asciiX + 2 * 8 + 3, 18, true, 18, kHexAreaAscii},
        {"beyond the characters", asciiX + 17 * 8, 2, false, 0, 0},
        {"beyond the last byte", hexX + 39 * 8 + 1, 40, true, 40, kHexAreaHigh},
        {"rows below the data", hexX + 1, 16 * 20, true, 40, kHexAreaHigh},
    };
    for (const Case& c : cases)
    {
        // 99 is neither an offset in this file nor an area the table expects, so a hit that leaves
        // an output unset fails the comparison.
        uint64_t caret = 99;
        uint32_t area = 99;
        ASSERT_EQ(hex.HitTest(c.x, c.y, caret, area), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_EQ(caret, c.caret) << c.name;
        EXPECT_EQ(area, c.area) << c.name;
    }
}

// One editor goes through the whole table, so each step starts where the one before it left the
// caret; inserting or reordering steps changes what the later ones must expect.
TEST(HexViewInput, CaretStepsByNibbleAndCharacter)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "steps.bin", PatternBytes(0, 64)));
    SixteenBytesARow(hex);
    struct Step
    {
        uint32_t key;
        bool ctrl;
        // In the hex column a byte takes two steps, high digit then low, and in the character
        // column one. End stops on the row's last byte, 31, but Ctrl+End goes to 64, the size,
        // which is one past the last byte.
        uint64_t caret;
        uint32_t area;
    } const steps[] = {
        {VK_LEFT, false, 0, kHexAreaHigh}, // the first byte stays
        {VK_RIGHT, false, 0, kHexAreaLow},    {VK_RIGHT, false, 1, kHexAreaHigh},
        {VK_LEFT, false, 0, kHexAreaLow},     {VK_LEFT, false, 0, kHexAreaHigh},
        {VK_DOWN, false, 16, kHexAreaHigh},   {VK_END, false, 31, kHexAreaHigh},
        {VK_HOME, false, 16, kHexAreaHigh},   {VK_TAB, false, 16, kHexAreaAscii},
        {VK_RIGHT, false, 17, kHexAreaAscii}, {VK_LEFT, false, 16, kHexAreaAscii},
        {VK_UP, false, 0, kHexAreaAscii},     {VK_END, true, 64, kHexAreaAscii},
        {VK_HOME, true, 0, kHexAreaAscii},
    };
    for (const Step& s : steps)
    {
        ASSERT_TRUE(hex.KeyDown(s.key, s.ctrl, false));
        EXPECT_EQ(hex.GetCaret(), s.caret) << s.key;
        EXPECT_EQ(hex.GetCaretArea(), s.area) << s.key;
    }
    // Tab in the character column hands the focus on (nowhere to go here:
    // back to the hex column).
    hex.KeyDown(VK_TAB, false, false);
    EXPECT_EQ(hex.focusMoves, 1);
    EXPECT_EQ(hex.GetCaretArea(), uint32_t(kHexAreaHigh));
    // Shift extends: Right in the hex column takes the byte under the caret.
    hex.KeyDown(VK_RIGHT, false, true);
    // Shift with Right selects by whole bytes, not by nibbles: from byte 0 the two presses give
    // the half-open range 0 to 2.
    hex.KeyDown(VK_RIGHT, false, true);
    EXPECT_EQ(hex.GetSelectionStart(), 0u);
    EXPECT_EQ(hex.GetSelectionEnd(), 2u);
    hex.KeyDown(VK_LEFT, false, false);
    EXPECT_FALSE(hex.HasSelection());
}

// Paging moves the top row and the caret together, except where the top cannot move: there Page Up
// sends the caret to offset 0 and gives up its column.
TEST(HexViewInput, PageUpAtTheTopMovesTheCaretToZero)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "pages.bin", PatternBytes(0, 100000)));
    SixteenBytesARow(hex);
    const int rows = hex.GetVisibleRows();
    // 600 pixels hold 37 whole lines of 16; the 8 pixels left over do not count as a row.
    ASSERT_EQ(rows, 600 / 16);
    // Offset 83 is row 5, column 3, with the view already at the top. The caret expected next is
    // 0, not 3.
    hex.SetCaret(5 * 16 + 3);
    hex.KeyDown(VK_PRIOR, false, false);
    EXPECT_EQ(hex.GetCaret(), 0u);
    EXPECT_EQ(hex.GetTop(), 0u);
    // Page Down keeps the caret's place in the window.
    hex.SetCaret(3 * 16);
    hex.KeyDown(VK_NEXT, false, false);
    // A page is one row less than the window, so one row stays in sight: 36 * 16 = 576. The caret
    // goes from row 3 to row 39, offset 624, and is again three rows below the top.
    EXPECT_EQ(hex.GetTop(), uint64_t(rows - 1) * 16);
    EXPECT_EQ(hex.GetCaret(), uint64_t(rows - 1 + 3) * 16);
    hex.KeyDown(VK_PRIOR, false, false);
    EXPECT_EQ(hex.GetTop(), 0u);
    EXPECT_EQ(hex.GetCaret(), 3u * 16);
    // Ctrl+End: the caret at the size, the last rows shown.
    hex.KeyDown(VK_END, true, false);
    EXPECT_EQ(hex.GetCaret(), 100000u);
    // 100000 is exactly 6250 * 16, so the caret at the size stands on row 6250, which has no
    // bytes. That row still counts as the last: with 37 rows shown the top is row 6214.
    const uint64_t lastRow = 100000 / 16;
    EXPECT_EQ(hex.GetTop() / 16, lastRow - uint64_t(rows) + 1);
    EXPECT_EQ(hex.PreparePaint(), rows);
    // The argument is the row on screen, the field the row in the file.
    EXPECT_EQ(hex.GetRowEntry(rows - 1).row, lastRow);
}

// Word steps and word selection have to read across block boundaries: the letters fill offsets 2
// to 70001 and so span offset 65536.
TEST(HexViewInput, WordStepsCrossBlocks)
{
    // A run of letters longer than a 64 KiB block, between blanks.
    TempTree tree;
    RecordingHex hex;
    const std::string bytes = "  " + std::string(70000, 'a') + "  b_9!";
    ASSERT_TRUE(hex.OpenBytes(tree, "words.bin", bytes));
    // Ctrl+Right stops at both ends of a word. From 0 it goes to 2, the first letter, then to
    // 70002, the blank after the last one, then to 70004, where the next word starts.
    hex.KeyDown(VK_RIGHT, true, false);
    EXPECT_EQ(hex.GetCaret(), 2u);
    hex.KeyDown(VK_RIGHT, true, false);
    EXPECT_EQ(hex.GetCaret(), 70002u);
    hex.KeyDown(VK_RIGHT, true, false);
    EXPECT_EQ(hex.GetCaret(), 70004u);
    hex.KeyDown(VK_RIGHT, true, false);
    EXPECT_EQ(hex.GetCaret(), 70007u); // "b_9" is one word
    hex.SetCaret(70002);
    hex.KeyDown(VK_LEFT, true, false);
    EXPECT_EQ(hex.GetCaret(), 2u);
    // A double click selects the word, not the blanks before it.
    hex.SetCaret(70004);
    hex.DoubleClick();
    EXPECT_EQ(hex.GetSelectionStart(), 70004u);
    EXPECT_EQ(hex.GetSelectionEnd(), 70007u);
    // From the middle of the run the selection has to grow both ways, back to 2 and forward over
    // the block boundary to 70002.
    hex.SetCaret(40000);
    hex.DoubleClick();
    EXPECT_EQ(hex.GetSelectionStart(), 2u);
    EXPECT_EQ(hex.GetSelectionEnd(), 70002u);
    // On a blank: that one byte.
    hex.SetCaret(1);
    hex.DoubleClick();
    // Byte 0 is a blank as well, yet the selection does not spread to it: runs are gathered for
    // word characters, not for blanks.
    EXPECT_EQ(hex.GetSelectionStart(), 1u);
    EXPECT_EQ(hex.GetSelectionEnd(), 2u);
}

TEST(HexViewInput, MarginPressSelectsTheRowAndADragSelects)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "mouse.bin", PatternBytes(0, 100)));
    SixteenBytesARow(hex);
    hex.PreparePaint();
    // x 5 lies inside the 21-pixel margin and y 19 in row 1, bytes 16 to 31. The selection's end
    // is exclusive, but the caret stays on the row's last byte.
    hex.MouseDown(5, 16 + 3, false, false);
    EXPECT_EQ(hex.GetSelectionStart(), 16u);
    EXPECT_EQ(hex.GetSelectionEnd(), 32u);
    EXPECT_EQ(hex.GetCaret(), 31u);
    // A press alone removes the selection; a drag makes one.
    const int x = hex.GetHexX() + 1;
    hex.MouseDown(x, 2, false, false);
    EXPECT_FALSE(hex.HasSelection());
    // A byte is 3 cells of 8 pixels wide, so three bytes to the right is byte 3. The byte under
    // the pointer belongs to the selection, which therefore ends at 4.
    hex.MouseMove(x + 3 * 8 * 3, 2, true);
    hex.MouseUp();
    EXPECT_EQ(hex.GetSelectionStart(), 0u);
    EXPECT_EQ(hex.GetSelectionEnd(), 4u);
    // Alt makes it a block: rows 0 to 2, columns 1 and 2.
    hex.MouseDown(x + 3 * 8, 2, false, true);
    // The press was on column 1 of row 0; this ends on column 2 of row 2, offset 34. As a plain
    // selection row 1 would be taken whole, as a block it gives columns 1 up to but not including
    // 3.
    hex.MouseMove(x + 3 * 8 * 2, 2 * 16 + 2, true);
    hex.MouseUp();
    EXPECT_EQ(hex.GetSelectionKind(), 2u);
    uint32_t from = 0, to = 0;
    ASSERT_TRUE(hex.RowSelection(1, from, to));
    EXPECT_EQ(from, 1u);
    EXPECT_EQ(to, 3u);
    // Row 3 has bytes but lies below the block, so the call reports that nothing in it is
    // selected.
    EXPECT_FALSE(hex.RowSelection(3, from, to));
}

// Each digit is applied at once and is a change of its own; the caret moves to the next byte after
// the low digit.
TEST(HexViewEditing, TypingDigitsInBothModes)
{
    struct Case
    {
        const char* name;
        uint32_t mode;
        std::string result;
        uint64_t caret;
        uint32_t area;
    } const cases[] = {
        {"overwrite", kHexOverwrite, std::string("\x41\x01", 2), 1, kHexAreaHigh},
        {"insert", kHexInsert, std::string("\x41\x7F\x01", 3), 1, kHexAreaHigh},
    };
    for (const Case& c : cases)
    {
        TempTree tree;
        RecordingHex hex;
        ASSERT_TRUE(hex.OpenBytes(tree, "type.bin", std::string("\x7F\x01", 2)));
        hex.SetEditMode(c.mode);
        // In overwrite mode 7F becomes 4F. In insert mode a new byte goes in before 7F and takes
        // its low nibble from it, so it is 4F too until the second digit makes it 41.
        hex.TypeChar(u'4', false);
        const std::string afterFirst =
            c.mode == kHexInsert ? std::string("\x4F\x7F\x01", 3) : std::string("\x4F\x01", 2);
        EXPECT_EQ(hex.Bytes(), afterFirst) << c.name;
        EXPECT_EQ(hex.GetCaretArea(), uint32_t(kHexAreaLow)) << c.name;
        // The second digit sets the low nibble of the same byte in both modes; insert mode does
        // not put in another byte for it.
        hex.TypeChar(u'1', false);
        EXPECT_EQ(hex.Bytes(), c.result) << c.name;
        EXPECT_EQ(hex.GetCaret(), c.caret) << c.name;
        EXPECT_EQ(hex.GetCaretArea(), c.area) << c.name;
        EXPECT_EQ(hex.changes, 2) << c.name;
        // Not a digit: nothing.
        hex.TypeChar(u'g', false);
        EXPECT_EQ(hex.Bytes(), c.result) << c.name;
        // Undo takes both digits back, as a selection of what changed.
        hex.Undo();
        // Two digits are two undo steps. In insert mode the second of them also removes the byte
        // that the first digit put in.
        hex.Undo();
        EXPECT_EQ(hex.Bytes(), std::string("\x7F\x01", 2)) << c.name;
        hex.Redo();
        EXPECT_TRUE(hex.IsModified()) << c.name;
    }
}

TEST(HexViewEditing, TypingAtTheEndAndInTheCharacterColumn)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "end.bin", "AB"));
    hex.SetCaret(2);
    // At the size there is no byte to overwrite, so one is added even in overwrite mode. With no
    // byte to take a low nibble from, it is 0: 7 gives 70.
    hex.TypeChar(u'7', false);
    EXPECT_EQ(hex.Bytes(), "AB\x70");
    hex.KeyDown(VK_TAB, false, false);
    // Setting the caret keeps the column that Tab chose. The x typed next is not a hex digit, so
    // it can only arrive through the character column.
    hex.SetCaret(0);
    hex.TypeChar(u'x', false); // overwrite
    EXPECT_EQ(hex.Bytes(), "xB\x70");
    EXPECT_EQ(hex.GetCaret(), 1u);
    hex.SetEditMode(kHexInsert);
    hex.TypeChar(u'\u00E9', false); // é in 1252
    // The literal is split because a hex escape runs on over every hex digit that follows: B is
    // one, and \xE9B would be read as a single number.
    EXPECT_EQ(hex.Bytes(), "x\xE9"
                           "B\x70");
    // Insert toggles the mode.
    hex.KeyDown(VK_INSERT, false, false);
    EXPECT_EQ(hex.GetEditMode(), kHexOverwrite);
    hex.KeyDown(VK_INSERT, false, false);
    EXPECT_EQ(hex.GetEditMode(), kHexInsert);
}

// Keys with nothing to remove beep and leave the document as it is; they are not counted as
// changes.
TEST(HexViewEditing, BackspaceAtZeroAndDeleteAtTheEndBeep)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "keys.bin", "abc"));
    hex.TypeChar(8, false);
    EXPECT_EQ(hex.beeps, 1);
    hex.SetCaret(3);
    hex.KeyDown(VK_DELETE, false, false);
    EXPECT_EQ(hex.beeps, 2);
    EXPECT_EQ(hex.Bytes(), "abc");
    hex.TypeChar(8, false);
    EXPECT_EQ(hex.Bytes(), "ab");
    hex.SetCaret(0);
    hex.KeyDown(VK_DELETE, false, false);
    EXPECT_EQ(hex.Bytes(), "b");
    // Two changes for four key presses: the two that beeped are not among them.
    EXPECT_EQ(hex.changes, 2);
    // A selection goes with either key.
    hex.SelectAll();
    hex.KeyDown(VK_DELETE, false, false);
    EXPECT_EQ(hex.Bytes(), "");
    // Undo and redo keys.
    hex.KeyDown('Z', true, false);
    EXPECT_EQ(hex.Bytes(), "b");
    // VK_F1 + 9 is the F10 key, so redo is on Ctrl+F10. Removing the selection was one step, which
    // one undo and one redo cover.
    hex.KeyDown(VK_F1 + 9, true, false);
    EXPECT_EQ(hex.Bytes(), "");
}

// Sends every kind of edit to a read-only document, by key and by direct call, and then shows that
// the state can be lifted.
TEST(HexViewEditing, ReadOnlyRefusesEveryChange)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "ro.bin", "abcdef", true));
    ASSERT_TRUE(hex.IsReadOnly());
    hex.TypeChar(u'4', false);
    hex.TypeChar(8, false);
    hex.SetCaret(1);
    hex.KeyDown(VK_DELETE, false, false);
    hex.SelectAll();
    hex.Clear();
    hex.Cut();
    hex.clipboard.hasBinary = true;
    hex.clipboard.binary = {1, 2};
    hex.Paste();
    hex.Undo();
    FindReplaceRequest r(u"abc", u"x", false, false, false, false, FIND_PLAIN_TEXT, true, 0);
    EXPECT_FALSE(hex.Replace(r, false));
    EXPECT_EQ(hex.Bytes(), "abcdef");
    EXPECT_EQ(hex.changes, 0);
    // Copy still works; Insert does not make it editable.
    hex.Copy();
    // The six bytes are still selected from SelectAll, since the refused Clear, Cut and Paste left
    // the selection alone. The copy replaces the bytes 1 and 2 put on the clipboard above.
    EXPECT_EQ(hex.clipboard.text, u"616263646566");
    hex.KeyDown(VK_INSERT, false, false);
    EXPECT_TRUE(hex.IsReadOnly());
    // The edit toggle does.
    hex.SetEditMode(kHexOverwrite);
    EXPECT_FALSE(hex.IsReadOnly());
    hex.SetCaret(0);
    // The digit 4 replaces the high nibble of 0x61, the letter a, and gives 0x41, the letter A.
    hex.TypeChar(u'4', false);
    EXPECT_EQ(hex.Bytes(), "Abcdef");
}

// Compares the editor with the same edits made on a plain string, before and after saving over the
// open file and again after saving to another path.
TEST(HexViewFiles, TypedEditsSavedEqualTheExpectedBytes)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "save.bin", PatternBytes(0, 300000)));
    hex.SetEditMode(kHexOverwrite);
    hex.SetCaret(100);
    // The loop runs over the array of the literal, its terminating zero included, which the test
    // on c skips. Eight digits overwrite the four bytes from offset 100.
    for (WChar c : u"DEADBEEF")
        if (c)
            hex.TypeChar(c, false);
    hex.SetEditMode(kHexInsert);
    hex.SetCaret(250000);
    // The two digits make one inserted byte, 0A, whatever low nibble the byte had after the first
    // digit.
    hex.TypeChar(u'0', false);
    hex.TypeChar(u'A', false);
    std::string expected = PatternBytes(0, 300000);
    expected.replace(100, 4, "\xDE\xAD\xBE\xEF");
    // The overwrite left the length alone and lies before this offset, so 250000 means the same
    // place in the string as in the editor.
    expected.insert(250000, "\x0A");
    EXPECT_EQ(hex.Bytes(), expected);
    // Saved onto itself: the file holds the edits and the view reads it anew.
    ASSERT_TRUE(hex.SaveAs(W(tree.Path("save.bin"))));
    EXPECT_EQ(ReadFileBytes(tree.Path("save.bin")), expected);
    EXPECT_EQ(hex.Bytes(), expected);
    EXPECT_FALSE(hex.IsModified());
    // The caret stays just after the inserted byte, although the save has read the file anew.
    EXPECT_EQ(hex.GetCaret(), 250001u);
    // Saved elsewhere: the view follows the copy.
    hex.SetEditMode(kHexOverwrite);
    hex.SetCaret(0);
    hex.TypeChar(u'1', false);
    ASSERT_TRUE(hex.SaveAs(W(tree.Path("copy.bin"))));
    // Typing 1 on the high digit keeps the low nibble: 3C would become 1C. The cast to unsigned
    // keeps a negative char from being sign-extended.
    expected[0] = char((uint8_t(expected[0]) & 0x0F) | 0x10);
    EXPECT_EQ(ReadFileBytes(tree.Path("copy.bin")), expected);
    EXPECT_EQ(hex.GetPath(), W(tree.Path("copy.bin")));
    EXPECT_EQ(hex.Bytes(), expected);
}

TEST(HexViewFiles, FilesThatCannotBeShownLeaveAnEmptyControl)
{
    TempTree tree;
    tree.File("plain.bin", "xyz");
    // Opening a FIFO for reading blocks until a writer comes, and none does here; an editor that
    // opened it in the plain way would hang the test.
    ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0600), 0);
    tree.Folder("folder");
    struct Case
    {
        const char* name;
        std::string path;
    } const cases[] = {
        {"a FIFO", tree.Path("pipe")},
        {"a character device", "/dev/zero"},
        {"a folder", tree.Path("folder")},
        {"a missing file", tree.Path("missing")},
    };
    for (const Case& c : cases)
    {
        RecordingHex hex;
        // A document that opens comes first, so the failed open after it must also drop the old
        // one instead of leaving it on show.
        ASSERT_TRUE(hex.Open(W(tree.Path("plain.bin")), false, HexViewCore::kNone,
                             HexViewCore::kNone, 0, 0));
        EXPECT_FALSE(hex.Open(W(c.path), true, HexViewCore::kNone, HexViewCore::kNone, 0, 0))
            << c.name;
        EXPECT_FALSE(hex.HasDocument()) << c.name;
        EXPECT_EQ(hex.GetSize(), 0u) << c.name;
        // Without a document there are no rows at all, unlike an empty file, which has one row of
        // blanks.
        EXPECT_EQ(hex.PreparePaint(), 0) << c.name;
        // Input is ignored without a document.
        EXPECT_FALSE(hex.KeyDown(VK_NEXT, false, false)) << c.name;
        hex.TypeChar(u'4', false);
        EXPECT_EQ(hex.GetSize(), 0u) << c.name;
    }
}

// Mostly a check that nothing divides by zero, loops for ever or reads out of range when the
// layout has no room; few results are compared.
TEST(HexViewFiles, OddWindowsAndFontsDrawWithoutFault)
{
    TempTree tree;
    struct Case
    {
        const char* name;
        int width, height, charWidth, lineHeight;
        bool address, hex, ascii;
    } const cases[] = {
        {"all columns off", 800, 600, 8, 16, false, false, false},
        {"one pixel window", 1, 1, 8, 16, true, true, true},
        {"font height 0", 800, 600, 0, 0, true, true, true},
        {"characters only", 300, 200, 8, 16, false, false, true},
    };
    for (const Case& c : cases)
    {
        RecordingHex hex;
        hex.width = c.width;
        hex.height = c.height;
        hex.SetFontMetrics(c.charWidth, c.lineHeight);
        hex.SetShowAddress(c.address);
        hex.SetShowHex(c.hex);
        hex.SetShowAscii(c.ascii);
        ASSERT_TRUE(hex.OpenBytes(tree, "odd.bin", PatternBytes(0, 5000))) << c.name;
        // The row length divides offsets to find rows, so it must stay at least 1 even when no
        // column is shown or none fits.
        EXPECT_GE(hex.GetBytesPerRow(), 1u) << c.name;
        const int rows = hex.PreparePaint();
        for (int r = 0; r < rows; ++r)
            hex.GetRowEntry(r);
        for (uint32_t key : {VK_NEXT, VK_END, VK_DOWN, VK_PRIOR, VK_HOME})
            hex.KeyDown(key, false, false);
        hex.VScroll(HXS_THUMBTRACK, 3);
        int x = 0, y = 0, w = 0, h = 0;
        hex.CaretRect(x, y, w, h);
        // The caret may equal the size, 5000, but not pass it, whichever keys were pressed.
        EXPECT_LE(hex.GetCaret(), 5000u) << c.name;
    }
}

// The same three bytes are painted under three pages; the new page has to reach rows that were
// already prepared.
TEST(HexViewFiles, CodePageChangesWhatBytesShowAs)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "cp.bin", "\xE0\xC0\x41"));
    hex.SetCodePage(1252);
    // Rows are read after a new paint each time, since that is what fills the entries.
    hex.PreparePaint();
    EXPECT_EQ(hex.GetRowEntry(0).ascii.substr(0, 3), u"\u00E0\u00C0A");
    hex.SetCodePage(1251);
    hex.PreparePaint();
    EXPECT_EQ(hex.GetRowEntry(0).ascii.substr(0, 3), u"\u0430\u0410A");
    // Alone, a UTF-8 lead byte is no character.
    hex.SetCodePage(65001);
    hex.PreparePaint();
    // Each byte is decoded on its own, so E0 is not joined with what follows and C0 is not valid
    // in UTF-8 at all. 41 is the same letter in all three pages.
    EXPECT_EQ(hex.GetRowEntry(0).ascii.substr(0, 3), u"..A");
    EXPECT_EQ(hex.GetCodePage(), 65001u);
}
} // namespace

namespace
{
// A block device of this machine that can be read and holds something.
std::string ReadableBlockDevice()
{
    for (const char* name : {"/dev/vda", "/dev/sda", "/dev/nvme0n1", "/dev/xvda", "/dev/loop0"})
    {
        if (!IsBlockDevice(name))
            continue;
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char byte = 0;
        // Opening is not enough: an empty device opens too, but its read returns 0. The result is
        // kept in a variable so that the descriptor is closed on both outcomes.
        const bool read = ::read(fd, &byte, 1) == 1;
        ::close(fd);
        if (read)
            return name;
    }
    return std::string();
}

TEST(HexViewFiles, ABlockDeviceIsAVolumeThatStaysReadOnly)
{
    const std::string device = ReadableBlockDevice();
    // Whether such a device exists depends on the machine, so its absence skips the test instead
    // of failing it.
    if (device.empty())
        GTEST_SKIP() << "no readable block device";
    RecordingHex hex;
    ASSERT_TRUE(hex.Open(W(device), false, HexViewCore::kNone, HexViewCore::kNone, 0, 0));
    hex.ApplyViewSettings();
    EXPECT_TRUE(hex.IsDrive());
    EXPECT_GT(hex.GetSize(), 0u);
    EXPECT_EQ(hex.GetSectorSize(), GetLogicalSectorSize(device));
    const uint8_t first = hex.ByteAt(0);
    // No mode makes it editable: typing, Delete and Insert change nothing.
    for (const uint32_t mode : {kHexOverwrite, kHexInsert})
    {
        // On an ordinary file this call lifts the read-only state; on a volume it may set the mode
        // but must leave the document read-only.
        hex.SetEditMode(mode);
        EXPECT_TRUE(hex.IsReadOnly()) << mode;
        hex.SetCaret(0);
        hex.TypeChar(first == 0x41 ? u'5' : u'4', false);
        hex.KeyDown(VK_DELETE, false, false);
        hex.KeyDown(VK_INSERT, false, false);
        // On an editable file Insert would have switched to the other mode; here the mode set
        // above stays.
        EXPECT_EQ(hex.GetEditMode(), mode);
        EXPECT_EQ(hex.ByteAt(0), first);
        EXPECT_FALSE(hex.IsModified());
    }
    // The rows far into the volume read as any file's.
    hex.KeyDown(VK_END, true, false);
    EXPECT_EQ(hex.GetCaret(), hex.GetSize());
    // The caret is now at the very end of the volume, so painting has to work with offsets as
    // large as the device.
    EXPECT_GT(hex.PreparePaint(), 0);
}
} // namespace
