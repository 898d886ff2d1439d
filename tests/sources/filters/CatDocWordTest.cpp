// The Doc Filter's readers other than RTF: recognition by the first bytes,
// Word text (8-bit, UTF-16 and mixed blocks), Word 2, Windows Write and
// plain 8-bit text.
#include "sources/filters/CatDoc.h"
#include "sources/filters/FilterDoc.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/OfficeDocs.h"

#include <gtest/gtest.h>

using office::Utf16;

// ReadTextOf hands over a memory stream without setting a name, so the content alone can choose
// the reader.
TEST(CatDocRecognition, FirstBytesDecideWhateverTheExtension)
{
    DiagnosticsCapture notes;
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // Plain text must come back byte for byte: each byte goes to Unicode and back through the same
    // code page, and "\r\n" stays as it is, whereas the Write reader turns it into a single line
    // feed.
    const std::string plain = "plain \x01\x80\xC0\xFF text\r\n";
    const Case cases[] = {
        {"rtf", "{\\rtf1 rich text}", "rich text\n"},
        {"write", office::WriteFile("Write text\r\n"), "Write text\n"},
        {"word 2", office::Word2File("Word two\rsecond\r", 0), "Word two\nsecond\n"},
        {"word", office::WordFile(office::WordStream("Word text\r", 0)), "Word text\n"},
        // Anything else is 8-bit text: every byte through Windows-1251, the
        // byte 0x80 included (U+0402), 0xC0 as U+0410.
        {"plain", plain, plain},
        {"short", "ab", "ab"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
    {
        FilterDoc filter;
        EXPECT_EQ(ReadTextOf(filter, c.bytes), c.text) << c.what;
    }
}

TEST(CatDocRecognition, WriteNoteGoesToStandardOutputNotIntoTheText)
{
    DiagnosticsCapture notes;
    FilterDoc filter;
    EXPECT_EQ(ReadTextOf(filter, office::WriteFile("hello\r\n")), "hello\n");
    EXPECT_TRUE(notes.Saw(DocStream::Output, "[Windows Write file. Some garbage expected]"));
}

// The container is sound but holds only a Workbook stream. The filter must then succeed with no
// text and not fall back to reading the container's bytes as plain text.
TEST(CatDocRecognition, CompoundFileWithoutWordDocumentGivesNoText)
{
    CompoundFileWriter writer;
    writer.Add("Workbook", std::string(5000, 'x'));
    FilterDoc filter;
    EXPECT_EQ(ReadTextOf(filter, writer.Build().bytes), "");
}

TEST(CatDocWord, TextRunBecomesParagraphs)
{
    struct Case
    {
        const char* what;
        std::string text; // the Word text run, 8-bit (Windows-1251)
        std::string expected;
    };
    // In the table case the first 7 becomes a tab, the pair 7 7 a line feed, and the closing \r
    // adds the second line feed at the end. Each field mark (0x13, 0x14, 0x15) becomes one space,
    // so "see", a space, the mark and another space give three spaces. The byte 0x01 discards the
    // text collected so far, except inside a field, where only the byte itself disappears.
    // Literals are split after an escape such as \x07 because a following a-f would be read as
    // another hex digit.
    const Case cases[] = {
        {"cyrillic", Cp1251(u"Привет мир\rвторой абзац\r"), Cp1251(u"Привет мир\nвторой абзац\n")},
        // Cells end with 7, a row with 7 7: a tab per cell, a line feed per row.
        {"table",
         "a\x07"
         "b\x07\x07"
         "c\x07"
         "d\x07\x07\r",
         "a\tb\nc\td\n\n"},
        {"fields", "see \x13 HYPERLINK x \x14shown\x15 end\r", "see   HYPERLINK x  shown  end\n"},
        {"picture in a field kept", "\x13 x\x01y\x14z\x15\r", "  xy z \n"},
        {"one-character paragraph dropped", "one\r\rtwo\r", "one\ntwo\n"},
        {"single letter without end dropped", "x", ""},
        {"control characters discard", "lost\x01kept\r", "kept\n"},
        {"line break and soft hyphen",
         "a\x0b"
         "b\x1f"
         "c\x1e"
         "d\r",
         "a\nb\xAD"
         "c-d\n"},
        {"no final paragraph end", "last words", "last words"},
    };
    for (const Case& c : cases)
    {
        FilterDoc filter;
        EXPECT_EQ(ReadTextOf(filter, office::WordFile(office::WordStream(c.text, 0))), c.expected)
            << c.what;
    }
}

TEST(CatDocWord, UnicodeTextInEverySectorSize)
{
    const std::string expected = Cp1251(u"Съешь же ещё, этих булок.\nsecond\n");
    const std::string run = Utf16(u"Съешь же ещё, этих булок.\rsecond\r");
    // The shift is the power of two of the sector size: 9 gives 512 bytes and 12 gives 4096.
    for (uint32_t shift : {9u, 12u})
    {
        FilterDoc filter;
        EXPECT_EQ(ReadTextOf(filter, office::WordFile(
                                         office::WordStream(run, office::kExtendedChars), shift)),
                  expected)
            << "sector shift " << shift;
    }
}

TEST(CatDocWord, EachBlockOf256BytesIsJudgedOnItsOwn)
{
    // An 8-bit block (its spaces are followed by letters), then a UTF-16
    // block (a space followed by a zero byte), then an 8-bit block again.
    std::string eight = Cp1251(u"Восемь бит ");
    // Pads to 255 bytes so that the \r is byte 256 and the next block starts exactly where the
    // encoding changes. The padding has no spaces, which leaves the spaces at the front to decide
    // how the block is read.
    while (eight.size() < 255)
        eight += 'x';
    eight += '\r';
    std::string wide = Utf16(u"sixteen bits ");
    // Stops at 254 because the closing \r takes two bytes in UTF-16.
    while (wide.size() < 254)
        wide += Utf16(u"y");
    wide += Utf16(u"\r");
    const std::string run = eight + wide + eight;
    // The three parts must be exactly 256 bytes each; any other size would put both encodings into
    // one block and test something else.
    ASSERT_EQ(run.size(), 768u);
    // The Cyrillic prefix is 11 characters, so 244 x follow it. The wide block holds 127
    // characters before its \r, 13 of them the prefix, which leaves 114 y.
    const std::string eightOut = Cp1251(u"Восемь бит ") + std::string(255 - 11, 'x') + "\n";
    const std::string wideOut = "sixteen bits " + std::string(127 - 13, 'y') + "\n";
    FilterDoc filter;
    EXPECT_EQ(ReadTextOf(filter, office::WordFile(office::WordStream(run, office::kExtendedChars))),
              eightOut + wideOut + eightOut);
}

TEST(CatDocWord, HeaderFlagsGiveTheirNotes)
{
    struct Case
    {
        const char* what;
        uint16_t flags;
        DocStream where;
        std::string note;
        std::string text;
    };
    // The save count sits in the flag bits from bit 4 up, so 3 << 4 is printed as 3 times. A
    // fast-saved file still gives its text, while an encrypted one gives only the note, with the
    // key in hex.
    const Case cases[] = {
        {"fast-saved", office::kFastSaved | (3 << 4), DocStream::Error,
         "[This was fast-saved  3 times. Some information is lost]", "text\n"},
        {"encrypted", office::kEncrypted, DocStream::Error,
         "[File is encrypted. Encryption key = 12345678]", ""},
    };
    for (const Case& c : cases)
    {
        DiagnosticsCapture notes;
        FilterDoc filter;
        EXPECT_EQ(ReadTextOf(filter, office::WordFile(
                                         office::WordStream("text\r", c.flags, 0x400, 0x12345678))),
                  c.text)
            << c.what;
        EXPECT_TRUE(notes.Saw(c.where, c.note)) << c.what;
    }
}

// Word 2 files have no container around them, so the text offset counts from the first byte of the
// file itself.
TEST(CatDocWord, Word2TextStartsAtItsFileOffset)
{
    FilterDoc filter;
    EXPECT_EQ(ReadTextOf(filter, office::Word2File(Cp1251(u"Привет\r"), 0, 0x300)),
              Cp1251(u"Привет\n"));
}

TEST(CatDocWord, HeadersPointingOutsideTheStreamGiveNoText)
{
    struct Case
    {
        const char* what;
        uint32_t start;
        int64_t end;
    };
    // The first range is 15 bytes long and in order, but lies beyond the data. The second has a
    // negative length, 0x100 - 0x400, which would be huge if taken as unsigned. The third is valid
    // but has no bytes.
    const Case cases[] = {
        {"start past the end", 0x7FFFFFF0, 0x7FFFFFFF},
        {"end before the start", 0x400, 0x100},
        {"empty", 0x400, 0x400},
    };
    for (const Case& c : cases)
    {
        std::string stream = office::WordStream("text\r", 0);
        // Bytes 24 to 27 of the header hold the start of the text and bytes 28 to 31 its end. The
        // Word 2 header keeps them at the same place, so the same eight bytes are copied into that
        // file below.
        cfb::PutU32(stream, 24, c.start);
        cfb::PutU32(stream, 28, uint32_t(c.end));
        FilterDoc filter;
        EXPECT_EQ(ReadTextOf(filter, office::WordFile(stream)), "") << c.what;
        EXPECT_EQ(
            ReadTextOf(filter, office::Word2File("text\r", 0).replace(24, 8, stream.substr(24, 8))),
            "")
            << c.what << " (Word 2)";
    }
}

// Only the end is wrong here, so the reader gives what it can reach. The unfinished last paragraph
// is kept and gets no line feed.
TEST(CatDocWord, TextEndingBeforeItsStatedLengthGivesWhatThereIs)
{
    std::string stream = office::WordStream("partial\rtext", 0);
    cfb::PutU32(stream, 28, 0x7FFFFFFF);
    FilterDoc filter;
    EXPECT_EQ(ReadTextOf(filter, office::WordFile(stream)), "partial\ntext");
}
