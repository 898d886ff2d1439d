// The hex editor's clipboard: what a copy puts there from each column, block
// copies, the size limit, and pastes of raw bytes and of text in several
// code pages.
#include "tests/viewers/hexview/HexFixtures.h"

#include "platform/VirtualKeys.h"

namespace
{
TEST(HexViewClipboard, CopyPutsDigitsOrCharactersBesideTheRawBytes)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "copy.bin", std::string("\x0A\x1B\x00\x41\xE9", 5)));
    hex.SetSelection(0, 2);
    hex.Copy();
    ASSERT_TRUE(hex.clipboard.hasBinary);
    EXPECT_EQ(hex.clipboard.binary, (std::vector<uint8_t>{0x0A, 0x1B}));
    EXPECT_EQ(hex.clipboard.text, u"0A1B");
    // From the character column: the code page's text, zeros as blanks.
    hex.SetCaretArea(kHexAreaAscii);
    hex.SetSelection(5, 1); // either order
    hex.Copy();
    EXPECT_EQ(hex.clipboard.binary, (std::vector<uint8_t>{0x1B, 0x00, 0x41, 0xE9}));
    EXPECT_EQ(hex.clipboard.text, u"\x1B A\u00E9");
    // Ctrl+C copies only with a selection.
    hex.SetSelection(HexViewCore::kNone, HexViewCore::kNone);
    hex.clipboard = HexClipboardData();
    hex.TypeChar(3, true);
    EXPECT_FALSE(hex.clipboard.hasBinary);
}

TEST(HexViewClipboard, BlockCopyTakesColumnsOfExistingBytes)
{
    TempTree tree;
    RecordingHex hex;
    hex.SetDisplayFlags(0);
    hex.width = 21 + (5 + 4 * 4) * 8;
    ASSERT_TRUE(hex.OpenBytes(tree, "block.bin", PatternBytes(0, 14)));
    ASSERT_EQ(hex.GetBytesPerRow(), 4u);
    const auto bytesAt = [](std::initializer_list<uint64_t> offsets)
    {
        std::vector<uint8_t> bytes;
        for (uint64_t o : offsets)
            bytes.push_back(PatternByte(o));
        return bytes;
    };
    struct Case
    {
        const char* name;
        uint64_t start, end;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        // Row 0 column 2 to row 2 column 1: column 1 of rows 0 to 2.
        {"one column", 2, 9, bytesAt({1, 5, 9})},
        {"two columns backwards", 11, 0, bytesAt({0, 1, 2, 4, 5, 6, 8, 9, 10})},
        // Columns 1 and 2 down to row 3, which holds bytes 12 and 13 only:
        // nothing past them.
        {"rows past the end", 3, 13, bytesAt({1, 2, 5, 6, 9, 10, 13})},
    };
    for (const Case& c : cases)
    {
        hex.SetSelectionKind(2);
        hex.SetSelection(c.start, c.end);
        HexClipboardData data;
        ASSERT_TRUE(hex.MakeCopyData(data)) << c.name;
        EXPECT_EQ(data.binary, c.bytes) << c.name;
        EXPECT_EQ(data.text.size(), 2 * c.bytes.size()) << c.name;
    }
}

TEST(HexViewClipboard, CopiesAboveTheLimitLeaveTheClipboardAlone)
{
    // A sparse file one byte over the limit, selected whole.
    TempTree tree;
    const std::string path = tree.Path("huge.bin");
    WriteFileBytes(path, "");
    ASSERT_EQ(::truncate(path.c_str(), off_t(HexViewCore::kMaxCopyBytes + 1)), 0);
    RecordingHex hex;
    ASSERT_TRUE(hex.Open(W(path), true, HexViewCore::kNone, HexViewCore::kNone, 0, 0));
    hex.clipboard.hasText = true;
    hex.clipboard.text = u"before";
    hex.SelectAll();
    hex.Copy();
    EXPECT_EQ(hex.clipboard.text, u"before");
    EXPECT_FALSE(hex.clipboard.hasBinary);
    // One byte less may be copied.
    hex.SetSelection(1, HexViewCore::kMaxCopyBytes + 1);
    EXPECT_EQ(hex.SelectionByteCount(), HexViewCore::kMaxCopyBytes);
    // A clipboard that fails changes nothing.
    hex.clipboardWorks = false;
    hex.SetSelection(0, 4);
    hex.Copy();
    EXPECT_EQ(hex.clipboard.text, u"before");
}

TEST(HexViewClipboard, RawBytesPasteUnchangedInEveryCodePage)
{
    const std::string all = AllByteValues();
    for (const uint32_t page : {1252u, 1255u, 1253u, 65001u, 932u})
    {
        TempTree tree;
        RecordingHex hex;
        ASSERT_TRUE(hex.OpenBytes(tree, "paste.bin", "<>"));
        hex.SetCodePage(page);
        hex.SetEditMode(kHexInsert);
        hex.SetCaret(1);
        hex.clipboard = HexClipboardData();
        hex.clipboard.hasBinary = true;
        hex.clipboard.binary.assign(all.begin(), all.end());
        hex.clipboard.hasText = true;
        hex.clipboard.text = u"ignored";
        hex.TypeChar(22, true);
        EXPECT_EQ(hex.Bytes(), "<" + all + ">") << page;
        EXPECT_EQ(hex.GetCaret(), 257u) << page;
        // Overwrite mode puts them over as many bytes.
        hex.SetEditMode(kHexOverwrite);
        hex.SetCaret(0);
        hex.Paste();
        EXPECT_EQ(hex.Bytes(), all + all.substr(255) + ">") << page;
        // A copy from one editor pasted into another is the same bytes.
        hex.SelectAll();
        hex.Copy();
        RecordingHex other;
        ASSERT_TRUE(other.OpenBytes(tree, "other.bin", ""));
        other.SetCodePage(page);
        other.clipboard = hex.clipboard;
        other.Paste();
        EXPECT_EQ(other.Bytes(), hex.Bytes()) << page;
    }
}

TEST(HexViewClipboard, TextPastesInTheDocumentsPage)
{
    struct Case
    {
        const char* name;
        uint32_t page;
        WString text;
        std::string bytes;
    } const cases[] = {
        {"1252", 1252, u"h\u00E9!", "h\xE9!"},
        {"1251", 1251, u"\u0416", "\xC6"},
        {"UTF-8", 65001, u"\u0416", "\xD0\x96"},
        {"932", 932, u"\u3042", "\x82\xA0"},
        // A text is taken up to its first zero.
        {"text with a zero", 1252, WString(u"ab\0cd", 5), "ab"},
        {"only a zero", 1252, WString(u"\0x", 2), ""},
    };
    for (const Case& c : cases)
    {
        TempTree tree;
        RecordingHex hex;
        ASSERT_TRUE(hex.OpenBytes(tree, "text.bin", ""));
        hex.SetCodePage(c.page);
        hex.clipboard.hasText = true;
        hex.clipboard.text = c.text;
        hex.Paste();
        EXPECT_EQ(hex.Bytes(), c.bytes) << c.name;
        EXPECT_EQ(hex.changes, c.bytes.empty() ? 0 : 1) << c.name;
    }
}

TEST(HexViewClipboard, PastePlacesAndLimits)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "place.bin", "abcdef"));
    hex.SetEditMode(kHexInsert);
    hex.clipboard.hasBinary = true;
    hex.clipboard.binary = {'X'};
    // On the low nibble the paste goes after the byte.
    hex.SetCaret(1);
    hex.SetCaretArea(kHexAreaLow);
    hex.Paste();
    EXPECT_EQ(hex.Bytes(), "abXcdef");
    // A selection is replaced.
    hex.SetSelection(3, 5);
    hex.Paste();
    EXPECT_EQ(hex.Bytes(), "abXXef");
    EXPECT_FALSE(hex.HasSelection());
    // No bytes: nothing.
    hex.clipboard.binary.clear();
    hex.Paste();
    EXPECT_EQ(hex.Bytes(), "abXXef");
    // More than a copy can hold is refused with a beep.
    EXPECT_FALSE(
        hex.PasteBytes(reinterpret_cast<const uint8_t*>("x"), HexViewCore::kMaxCopyBytes + 1));
    EXPECT_EQ(hex.beeps, 1);
    EXPECT_EQ(hex.Bytes(), "abXXef");
    // Cut in overwrite mode copies and keeps the bytes; in insert mode it
    // takes them out.
    hex.SetEditMode(kHexOverwrite);
    hex.SetSelection(0, 2);
    hex.Cut();
    EXPECT_EQ(hex.Bytes(), "abXXef");
    EXPECT_EQ(hex.clipboard.text, u"6162");
    hex.SetEditMode(kHexInsert);
    hex.SetSelection(0, 2);
    hex.TypeChar(24, true);
    EXPECT_EQ(hex.Bytes(), "XXef");
    // The selection as find text: zeros as blanks.
    WriteFileBytes(tree.Path("zeros.bin"), std::string("a\0b", 3));
    ASSERT_TRUE(hex.Open(W(tree.Path("zeros.bin")), true, 0, 3, 0, 0));
    EXPECT_EQ(hex.SelectionAsText(), u"a b");
}
} // namespace
