// The text document without its worker: format detection, reading text in
// 256-byte steps, the position conversions, edits in each format, undo
// ranges, the chunked readers and bad input.
#include "viewers/textview/TextDocument.h"
#include "tests/viewers/textview/LineIndexFixtures.h"
#include "tests/viewers/textview/TextFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Reads from position 0 in blocks until a read gives 0 units. A byte order mark is not part of the
// text that comes out.
std::u16string ReadAll(TextDocument& doc)
{
    std::u16string text;
    TextReader reader = doc.MakeReader(0);
    std::vector<WChar> chunk(kTextReaderChunk);
    while (size_t n = reader.Read(chunk.data(), chunk.size()))
        text.append(chunk.data(), n);
    return text;
}

// The blocks come last one first, but each is in reading order inside, so each goes in front of
// what is already there.
std::u16string ReadBackward(TextDocument& doc, uint64_t bytePosition)
{
    std::u16string text;
    BackwardTextReader reader(&doc, bytePosition);
    std::vector<WChar> chunk(kTextReaderChunk);
    // Read is given no size, so the buffer must have room for a whole block.
    while (size_t n = reader.Read(chunk.data()))
        text.insert(0, chunk.data(), n);
    return text;
}

std::string Repeat(const std::string& piece, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += piece;
    return s;
}

std::u16string Repeat16(const std::u16string& piece, size_t n)
{
    std::u16string s;
    for (size_t i = 0; i < n; ++i)
        s += piece;
    return s;
}

// Writes the low byte first, so U+0431 becomes 31 04. A surrogate pair goes through as two
// separate units.
std::string Utf16Le(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
    {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}
} // namespace

TEST(TextDocument, DetectsTheFormat)
{
    // The first 65,536 bytes end between D0 and B1, and the FF lies beyond them, so neither counts
    // against UTF-8. The 65,537 characters, wrapped at 1,024 columns, make 64 full lines and a
    // 65th.
    const std::string cutAtTheEdge = std::string(0xFFFF, 'a') + "\xD0\xB1" + "\xFF";
    // Some cases guard an order or a limit. FF FE also begins the UTF-32 mark, so the longer mark
    // has to be tried first. A lone C3 at the real end of the text makes it invalid UTF-8, unlike
    // a character cut by the 64 KiB limit.
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t format;
        uint32_t header;
        uint64_t lines;
        std::u16string start; // how the text begins
    } cases[] = {
        {"ascii", "plain\ntext", NCP_ASCII, 0, 2, u"plain"},
        {"utf-8 without a mark", "caf\xC3\xA9", NCP_UTF8, 0, 1, u"caf\u00E9"},
        {"latin-1", "caf\xE9", NCP_ASCII, 0, 1, u"caf\u00E9"},
        {"utf-8 mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         NCP_UTF8, 3, 1, u"caf\u00E9"},
        {"utf-32 mark before utf-16",
         std::string("\xFF\xFE\0\0"
                     "a\0\0\0",
                     8),
         NCP_UTF32LE, 4, 1, u""},
        {"utf-16 mark",
         std::string("\xFF\xFE"
                     "A\0",
                     4),
         NCP_UTF16LE, 2, 1, u"A"},
        {"a mark and no text", "\xFF\xFE", NCP_UTF16LE, 2, 1, u""},
        // Only the first 64 KiB are looked at; a character they cut counts.
        {"utf-8 cut at 64 KiB", cutAtTheEdge, NCP_UTF8, 0, 65, u"aaaa"},
        {"invalid utf-8", "caf\xC3\xA9\xC3", NCP_ASCII, 0, 1, u"caf"},
    };
    TempTree t;
    for (const Case& c : cases)
    {
        const std::string path = t.Path("f.txt");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        // The same bytes must give the same answers whether they come from a file or from memory.
        for (bool fromFile : {true, false})
        {
            TextDocument doc(true);
            ASSERT_TRUE(fromFile
                            ? doc.OpenDocumentFile(nullptr, W(path), true)
                            : doc.OpenDocumentBuffer(nullptr, c.bytes.data(), c.bytes.size(), true))
                << c.name;
            // No case expects a header of 9, so a header that DetectFormat leaves unset would
            // show.
            uint32_t header = 9, format = 9;
            doc.DetectFormat(header, format);
            EXPECT_EQ(format, c.format) << c.name;
            EXPECT_EQ(header, c.header) << c.name;
            EXPECT_EQ(doc.GetFormat(), c.format) << c.name;
            EXPECT_EQ(doc.LineCount(), c.lines) << c.name;
            // The size includes the mark: the "utf-8 mark" case has 3 + 5 = 8 bytes.
            EXPECT_EQ(doc.size(), c.bytes.size()) << c.name;
            EXPECT_EQ(ReadAll(doc).substr(0, c.start.size()), c.start) << c.name;
        }
    }
}

TEST(TextDocument, ReadTextDecodesCharactersCutByItsStepsWhole)
{
    // The run of 'a' sets where the 256-byte step cuts. After 255 of them D0 is the last byte of
    // the first step and B1 the first of the next; after 254, a four-byte character is cut in its
    // middle. In code page 932 a double-byte character gives its own unit and then U+200B, so
    // units and bytes stay equal in number. An incomplete or overlong sequence becomes one U+FFFD,
    // while the odd last byte of UTF-16 gives nothing.
    struct Case
    {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"utf-8 across 256 bytes", 65001, std::string(255, 'a') + "\xD0\xB1\xF0\x9F\x98\x80z",
         std::u16string(255, u'a') + u"\u0431\xD83D\xDE00z"},
        {"utf-8 pair across 256 bytes", 65001, std::string(254, 'a') + "\xF0\x9F\x98\x80",
         std::u16string(254, u'a') + u"\xD83D\xDE00"},
        {"cut by the end of the text", 65001, "ab\xE4\xB8", u"ab\xFFFD"},
        {"overlong", 65001, "\xC0\x80x", u"\xFFFDx"},
        {"932 across 256 bytes", 932,
         std::string(255, 'a') + "\x93\xFA"
                                 "b",
         std::u16string(255, u'a') + u"\u65E5\u200Bb"},
        {"utf-16 odd length", 1200,
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         u"a"},
    };
    for (const Case& c : cases)
    {
        TextDocument doc(true);
        ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, c.bytes.data(), c.bytes.size(), true));
        // Set after opening, so the bytes are read in the page of the case whatever detection made
        // of them.
        ASSERT_TRUE(doc.SetCodePage(c.codePage));
        EXPECT_EQ(ReadAll(doc), c.text) << c.name;
        // A small buffer is filled, never overrun.
        std::vector<WChar> small(4, u'#');
        // Goes in as the room in units and comes back as the units written. The buffer really has
        // 4, and the '#' in the last one would be lost if ReadText went past the 3 it was allowed.
        size_t capacity = 3;
        doc.ReadText(0, doc.size(), small.data(), capacity);
        EXPECT_LE(capacity, 3u) << c.name;
        EXPECT_EQ(small[3], u'#') << c.name;
    }
}

TEST(TextDocument, PositionConversions)
{
    // Byte positions are counted from after the mark: 4 characters of UTF-16 are byte 8, not 10.
    // On the second line of the UTF-8 case, the first line takes 2 characters in 3 bytes and two
    // more letters take 4 bytes, which gives character 4 at byte 7.
    struct Case
    {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        uint64_t chars;
        uint64_t bytesAt;
    } cases[] = {
        // Two one-byte letters, then eight of two bytes.
        {"utf-8", 65001, "ab" + Repeat("\xD0\xB1", 8), 10, 18},
        {"utf-8 second line", 65001, "\xD0\xB1\n" + Repeat("\xD0\xB1", 4), 4, 7},
        {"utf-8 above U+FFFF", 65001, "\xF0\x9F\x98\x80x", 2, 4},
        {"utf-16le", 1200, std::string("\xFF\xFE", 2) + Utf16Le(u"abcdef"), 4, 8},
        {"1252", 1252, "abcdef", 4, 4},
    };
    for (const Case& c : cases)
    {
        TextDocument doc(true);
        ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, c.bytes.data(), c.bytes.size(), false));
        ASSERT_TRUE(doc.SetCodePage(c.codePage));
        EXPECT_EQ(doc.CharsToBytes(c.chars), c.bytesAt) << c.name;
        EXPECT_EQ(doc.BytesToChars(c.bytesAt), c.chars) << c.name;
    }
    // A character above U+FFFF counts two; asking for one of them takes it whole.
    TextDocument doc(true);
    const std::string bytes = "\xF0\x9F\x98\x80x";
    ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, bytes.data(), bytes.size(), false));
    EXPECT_EQ(doc.CountBytes(0, 2), 4u);
    EXPECT_EQ(doc.CountBytes(0, 1), 4u);
    // The pair takes 4 bytes and the "x" one more.
    EXPECT_EQ(doc.CountBytes(0, 3), 5u);
    EXPECT_EQ(doc.CharCount(), 3u);
}

TEST(TextDocument, EditsInEachFormat)
{
    struct Case
    {
        const char* name;
        uint32_t codePage;
        std::string bytes;
        std::string afterInsert;  // "[\u0431]" inserted at character 1
        std::string afterReplace; // characters 2 and 3 replaced by "XY"
        std::string afterErase;   // character 0 erased
    } cases[] = {
        {"1251", 1251, "abcd", "a[\xE1]bcd", "a[XYbcd", "[XYbcd"},
        {"utf-8", 65001,
         "\xEF\xBB\xBF"
         "abcd",
         "\xEF\xBB\xBF"
         "a[\xD0\xB1]bcd",
         "\xEF\xBB\xBF"
         "a[XYbcd",
         "\xEF\xBB\xBF"
         "[XYbcd"},
        {"utf-16be", 1201, std::string("\xFE\xFF\0a\0b\0c\0d", 10),
         std::string("\xFE\xFF\0a\0[\x04\x31\0]\0b\0c\0d", 16),
         std::string("\xFE\xFF\0a\0[\0X\0Y\0b\0c\0d", 16),
         std::string("\xFE\xFF\0[\0X\0Y\0b\0c\0d", 14)},
    };
    for (const Case& c : cases)
    {
        TextDocument doc(true);
        ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, c.bytes.data(), c.bytes.size(), false));
        ASSERT_TRUE(doc.SetCodePage(c.codePage));
        const std::u16string insert = u"[\u0431]";
        // InsertText takes a byte position, hence the conversion, while ReplaceAt and EraseAt
        // below take character positions.
        doc.InsertText(doc.CharsToBytes(1), insert.data(), insert.size());
        EXPECT_EQ(Contents(doc.GetSequence()), c.afterInsert) << c.name;
        doc.ReplaceAt(2, u"XY", 2, 2);
        EXPECT_EQ(Contents(doc.GetSequence()), c.afterReplace) << c.name;
        EXPECT_EQ(doc.EraseAt(0, 1), 1u) << c.name;
        EXPECT_EQ(Contents(doc.GetSequence()), c.afterErase) << c.name;
        EXPECT_TRUE(doc.IsModified());
    }
    TextDocument hex(false);
    ASSERT_TRUE(hex.OpenDocumentBuffer(nullptr, "abcd", 4, false));
    const uint8_t byte = 0xFF;
    // Two bytes, "b" and "c", give way to one, so the text shrinks from 4 bytes to 3.
    EXPECT_TRUE(hex.ReplaceWithByte(1, &byte, 2));
    // The literal is in two pieces because a "d" straight after \xFF would be read as part of the
    // escape.
    EXPECT_EQ(Contents(hex.GetSequence()), "a\xFF"
                                           "d");
    // A document made with false has no lines to count, even with bytes in it.
    EXPECT_EQ(hex.LineCount(), 0u);
}

TEST(TextDocument, UndoAnswersCharacterPositions)
{
    // In both texts a character takes two bytes, so a byte position given back by mistake would be
    // 6 instead of 3.
    struct Case
    {
        const char* name;
        std::string bytes;
        uint64_t at;
        uint64_t count;
    } cases[] = {
        {"utf-16: half the bytes", std::string("\xFF\xFE", 2) + Utf16Le(u"abcdefgh"), 3, 2},
        // With the real position the caret does not jump to the start.
        {"utf-8 cyrillic", "\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4\xD0\xB5", 3, 2},
    };
    for (const Case& c : cases)
    {
        TextDocument doc(true);
        ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, c.bytes.data(), c.bytes.size(), false));
        ASSERT_EQ(doc.EraseAt(c.at, c.count), c.count);
        // The line index is told of the edit separately: at character 3, two gone and none added,
        // so there is no text to pass.
        doc.UpdateLineIndex(c.at, c.count, 0, nullptr);
        uint64_t start = 0, end = 0;
        ASSERT_TRUE(doc.Undo(start, end)) << c.name;
        // Undo answers the range of the text it put back, here characters 3 to 5.
        EXPECT_EQ(start, c.at) << c.name;
        EXPECT_EQ(end, c.at + c.count) << c.name;
        ASSERT_TRUE(doc.Redo(start, end)) << c.name;
        EXPECT_EQ(start, c.at) << c.name;
    }
}

TEST(TextDocument, Utf32IsOneLineWithoutText)
{
    TempTree t;
    const std::string path = t.Path("u32.txt");
    // Four units of four bytes: the mark, "a", a line feed and "b". The length is given because
    // the zeros would end the string early.
    ASSERT_TRUE(WriteFileBytes(path, std::string("\xFF\xFE\0\0a\0\0\0\n\0\0\0b\0\0\0", 16)));
    TextDocument doc(true);
    ASSERT_TRUE(doc.OpenDocumentFile(nullptr, W(path), false));
    EXPECT_EQ(doc.GetFormat(), NCP_UTF32LE);
    // The line feed in the file does not start a second line, and the conversions below answer 0
    // instead of guessing at positions.
    EXPECT_EQ(doc.LineCount(), 1u);
    EXPECT_EQ(ReadAll(doc), u"");
    EXPECT_EQ(doc.BytesToChars(8), 0u);
    EXPECT_EQ(doc.CountBytes(0, 2), 0u);
}

TEST(TextDocument, Readers)
{
    // Format 0: a backward reader at 70,000 gives 4,464 to 70,000, then 0
    // to 4,464, then nothing.
    std::string text(80000, 'x');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = char('a' + i % 26);
    TextDocument doc(true);
    ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, text.data(), text.size(), true));
    BackwardTextReader back(&doc, 70000);
    std::vector<WChar> chunk(kTextReaderChunk);
    // 70,000 - 65,536 = 4,464, which is also where the reader's position must then stand.
    ASSERT_EQ(back.Read(chunk.data()), 65536u);
    EXPECT_EQ(back.position, 4464u);
    EXPECT_EQ(chunk[0], WChar(text[4464]));
    ASSERT_EQ(back.Read(chunk.data()), 4464u);
    EXPECT_EQ(back.Read(chunk.data()), 0u);
    TextReader atEnd = doc.MakeReader(text.size());
    EXPECT_EQ(atEnd.Read(chunk.data(), chunk.size()), 0u);
    TextReader copy = doc.MakeReader(10);
    // A copied reader keeps its own position. Reading 5 units from one must not move the other, so
    // both reads begin at byte 10.
    TextReader other = copy;
    EXPECT_EQ(copy.Read(chunk.data(), 5), 5u);
    EXPECT_EQ(other.Read(chunk.data(), 5), 5u);
    EXPECT_EQ(chunk[0], WChar(text[10]));
    // The text has no line breaks, so its first line is a full 1,024 columns.
    TextReader line = doc.MakeLineReader(0);
    EXPECT_EQ(line.position, 0u);
    EXPECT_EQ(line.remaining, 1024u);
    // 80,000 characters wrapped at 1,024 make 79 lines. A number past the last one gives a reader
    // without a document.
    EXPECT_EQ(doc.MakeLineReader(1000).document, nullptr);

    // A character the 64 KiB edge of a backward block cuts stays whole, in
    // UTF-8 and in UTF-16 (the last "z" puts the edge inside one).
    struct Case
    {
        // The first edge lies 65,536 bytes before the end. In the first case that is byte 80,003 -
        // 65,536 = 14,467, an odd one, while the two-byte letters start at even ones. In the
        // second it is 14,466, while characters start at 1, 5, 9 and so on. In UTF-16 it is byte
        // 14,468, or unit 7,234, the second half of a pair.
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"utf-8", "\xEF\xBB\xBF" + Repeat("\xD0\xB1", 40001) + "z",
         Repeat16(u"\u0431", 40001) + u"z"},
        {"utf-8 four bytes", "x" + Repeat("\xF0\x9F\x98\x80", 20000) + "z",
         u"x" + Repeat16(u"\xD83D\xDE00", 20000) + u"z"},
        {"utf-16 pairs", "\xFF\xFE" + Utf16Le(u"x" + Repeat16(u"\xD83D\xDE00", 20000) + u"z"),
         u"x" + Repeat16(u"\xD83D\xDE00", 20000) + u"z"},
    };
    for (const Case& c : cases)
    {
        TextDocument d(true);
        ASSERT_TRUE(d.OpenDocumentBuffer(nullptr, c.bytes.data(), c.bytes.size(), true));
        // Compared inside EXPECT_TRUE, so a failure prints the name of the case and not tens of
        // thousands of characters.
        EXPECT_TRUE(ReadAll(d) == c.text) << c.name;
        // The backward reader starts from a byte position, so the length in units is converted
        // first.
        EXPECT_TRUE(ReadBackward(d, d.CharsToBytes(c.text.size())) == c.text) << c.name;
    }
}

TEST(TextDocument, HighlightTerms)
{
    TextDocument doc(true);
    doc.SetHighlightTerms({u"abc", u"Stra\u00DFe"});
    // Terms are kept in upper case, unit by unit: the sharp s has no single capital to turn into
    // and stays as it is.
    EXPECT_EQ(doc.GetHighlightTerms(), (std::vector<WString>{u"ABC", u"STRA\u00DFE"}));
    // An empty term is refused, so the list still ends with the term before it.
    EXPECT_FALSE(doc.AddHighlightTerm(u""));
    EXPECT_TRUE(doc.AddHighlightTerm(u"\u0431"));
    EXPECT_EQ(doc.GetHighlightTerms().back(), u"\u0411");
    EXPECT_EQ(doc.GetHighlightColor(), 255u);
    EXPECT_EQ(doc.GetHighlightColor2(), 0xFFFFFFu);
}

// A page of double-byte characters on a format-0 document: every conversion
// stays inside its buffer, and the index counts one character per byte.
TEST(TextDocument, DoubleBytePageOnAFormat0Document)
{
    // Seven bytes, with the line feed at byte 5, so the second line starts at 6.
    const std::string bytes = "a\x93\xFA\x96\x7B\nb";
    TextDocument doc(true);
    ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, bytes.data(), bytes.size(), false));
    ASSERT_TRUE(doc.SetCodePage(932));
    EXPECT_EQ(doc.GetFormat(), NCP_ASCII);
    // Each double-byte character is followed by U+200B, which makes 7 units for 7 bytes and lets
    // character positions equal byte positions.
    EXPECT_EQ(ReadAll(doc), u"a\u65E5\u200B\u672C\u200B\nb");
    EXPECT_EQ(doc.LineCount(), 2u);
    EXPECT_EQ(doc.OffsetOfLine(1), 6u);
    const std::u16string kanji = u"\u65E5\u672C";
    // The answer is in bytes: two characters of two bytes each.
    EXPECT_EQ(doc.InsertText(0, kanji.data(), kanji.size()), 4u);
    // The index is told of 4 characters, not 2, because in format 0 it counts one per byte. The
    // second line then moves from 6 to 10.
    doc.UpdateLineIndex(0, 0, 4, kanji.data());
    EXPECT_EQ(doc.OffsetOfLine(1), 10u);
    // An index updated in place must equal one built from nothing over the same text.
    EXPECT_TRUE(ReadArrays(*doc.GetLinesInfo()) == FreshBuild(*doc.GetLinesInfo()));
}

// The line starts of a text beyond 4 GiB: zeros are control characters, so
// the 1,024-column wrap cuts them into lines of 342.
TEST(TextDocument, SparseZerosBeyond4GiB)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a scan of 4 GiB is left to the optimised build";
#endif
    TempTree t;
    const std::string path = t.Path("zeros.bin");
    const uint64_t size = (uint64_t(1) << 32) + 1000;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // The result is kept so that the descriptor is closed before the test may be skipped. The
        // file gets its length without data being written, and the gap reads as zeros.
        const bool ok = ::ftruncate(fd, off_t(size)) == 0;
        ::close(fd);
        if (!ok)
            GTEST_SKIP() << "no room for a sparse file of 4 GiB here";
    }
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), true));
    // Works on the sequence directly, with no document around it, so Build has indexed the whole
    // file when it returns.
    LinesInfo index(&seq);
    index.Reset(0, NCP_ASCII);
    ASSERT_TRUE(index.Build());
    // Rounded up for the last, shorter line: 12,558,386 full lines and one of 284 zeros.
    EXPECT_EQ(index.GetLineCount(), (size + 341) / 342);
    uint64_t line = 0;
    LineSpan span;
    // The last byte of the file must fall in the last line, number 12,558,386 counted from 0.
    ASSERT_TRUE(index.LineFromOffset(size - 1, 0, line, span));
    EXPECT_EQ(line, (size - 1) / 342);
    EXPECT_EQ(span.byteStart, line * 342);
    // The line starts at 4,294,968,012, which is 716 past what 32 bits can count, so a start cut
    // to 32 bits would show here.
    EXPECT_GT(span.byteStart, uint64_t(1) << 32);
    // The index costs its 4 bytes a line.
    EXPECT_LT(index.GetIndexMemoryBytes(), index.GetLineCount() * 5);
}
