// Character conversion and the charset files.
#include "sources/filters/CharConverter.h"
#include "sources/filters/CharsetFiles.h"

#include "base/AnsiCodePage.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

TEST(CharConverter, ConvertsToWindows1251WithReplacements)
{
    CharConverter converter;
    converter.Init(nullptr, 0);
    struct Case
    {
        uint32_t code;
        std::string text;
    };
    // A character that Windows-1251 has becomes its byte; otherwise a replacement text is used,
    // which may be longer than one character (U+00BD gives "1/2"), and "?" stands in when there is
    // none. Only the low 16 bits count, so 0x10410 converts like 0x0410. The control codes 28 and
    // 30 become a tab and a line feed.
    const Case cases[] = {
        {'A', "A"},       {0x0410, "\xC0"}, {0x044F, "\xFF"}, {0x0401, "\xA8"},  {28, "\t"},
        {30, "\n"},       {0x2014, "\x97"}, {0x00E9, "e"},    {0x00C6, "AE"},    {0x00DF, "ss"},
        {0x00A9, "\xA9"}, {0x00BD, "1/2"},  {0x4E2D, "?"},    {0x10410, "\xC0"}, {0xFFFE, "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(converter.Convert(c.code)), c.text) << std::hex << c.code;
}

TEST(CharConverter, SourceTableStartsAsWindows1251)
{
    CharConverter converter;
    converter.Init(nullptr, 0);
    std::array<WChar, 256> page{};
    ASSERT_TRUE(GetSingleBytePageTable(1251, page));
    for (unsigned b = 0; b < 256; ++b)
    {
        // The converter's starting table has 0 at 0x88 and 0x98; every other entry must equal code
        // page 1251.
        const uint16_t expected = (b == 0x88 || b == 0x98) ? 0 : page[b];
        EXPECT_EQ(converter.GetSource()[BYTE(b)], expected) << b;
    }
}

TEST(SubstMap, BuiltInTableHoldsItsReplacements)
{
    SubstMap map;
    map.AddReplacements();
    // Pins the size of the built-in table, so adding or removing a replacement means changing this
    // number too.
    EXPECT_EQ(map.GetCount(), 161u);
    EXPECT_EQ(map.Find(173), nullptr); // listed with an empty text
    EXPECT_STREQ(map.Find(1046), "ZH");
    EXPECT_STREQ(map.Find(8230), "...");
    EXPECT_STREQ(map.Find(0x10000 + 1046), "ZH"); // the low 16 bits count
    // A missing character gives null, not "?"; the question mark is put in by the converter.
    EXPECT_EQ(map.Find(0x4E2D), nullptr);
}

TEST(CharsetFiles, NamesOfCodePages)
{
    struct Case
    {
        int32_t codePage;
        std::u16string name;
    };
    // An empty name means the page has no charset name, as with the two UTF-16 pages 1200 and
    // 1201. The ISO pages are named by their distance from 28590, so 28605 becomes 8859-15.
    const Case cases[] = {
        {1251, u"cp1251"},  {866, u"cp866"},       {9999, u"cp9999"},        {1200, u""},
        {1201, u""},        {10000, u"mac-roman"}, {10007, u"mac-cyrillic"}, {20866, u"koi8-r"},
        {28595, u"8859-5"}, {28605, u"8859-15"},   {65001, u"utf-8"},        {12345, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePageCharsetName(c.codePage), c.name) << c.codePage;
}

TEST(CharsetFiles, GeneratedFilesLieBesideTheProgramAndMatchTheConverters)
{
    EXPECT_TRUE(FindCharsetFile(u"cp1251"));
    EXPECT_TRUE(FindCharsetFile(u"koi8-r"));
    EXPECT_TRUE(FindCharsetFile(u"utf-8"));
    EXPECT_FALSE(FindCharsetFile(u"mac-japanese"));
    EXPECT_FALSE(FindCharsetFile(u""));
    for (const CharsetFileSpec& charset : GetCharsetFileSpecs())
    {
        ASSERT_TRUE(FindCharsetFile(charset.name)) << WideToUtf8(charset.name);
        CharSet set;
        ASSERT_NE(set.Load(charset.name), nullptr) << WideToUtf8(charset.name);
        std::array<WChar, 256> page{};
        ASSERT_TRUE(GetSingleBytePageTable(charset.codePage, page));
        // Starts at 32 because codes 0 to 31 map to themselves whatever the file lists.
        for (unsigned b = 32; b < 256; ++b)
        {
            // 0xFFFE marks a byte without a character. Bytes the code page leaves undefined
            // (0xFFFD) and codes above 0xFEFE are expected as that marker, since Load rejects a
            // value such as 0xFFFF.
            const unsigned expected = page[b] == 0xFFFD || page[b] > 0xFEFE ? 0xFFFE : page[b];
            EXPECT_EQ(set[BYTE(b)], expected) << WideToUtf8(charset.name) << " byte " << b;
        }
    }
}

// Points the charset lookup at a temporary folder, so that each test can write its own file and
// load it by name.
class CharSetLoad : public ::testing::Test
{
protected:
    void SetUp() override { SetCharsetsFolder(Utf8ToWide(m_tmp.Root())); }
    // The folder set above stays in force beyond the test, so it has to be reset here or later
    // tests would look for their charset files in this temporary folder.
    void TearDown() override { SetCharsetsFolder(WString()); }

    // A set whose every entry is 0x7777, loaded from a file of these lines.
    CharSet* Load(CharSet& set, const std::string& lines)
    {
        m_tmp.File("test.txt", lines);
        std::array<uint16_t, 256> filled;
        // Filling the table with a value that no test file contains shows afterwards which entries
        // Load wrote and which it left alone.
        filled.fill(0x7777);
        set.SetTable(filled);
        return set.Load(u"test");
    }

    TempTree m_tmp;
};

TEST_F(CharSetLoad, ReadsLinesItCanScanAndSkipsTheRest)
{
    CharSet set;
    // Numbers follow the C prefixes: 0x41 is hex, 66 decimal and 0104 octal, that is 68 or 'D'.
    // Lines that do not start with two numbers are skipped, and words after the second number are
    // ignored.
    ASSERT_NE(Load(set, "# comment\n0x41 0x0410 trailing words\n66\t1041\n0104 0x42\n"
                        "not a line\n0xFF 0xFFFE\n0xFE 0xFEFE"),
              nullptr);
    EXPECT_EQ(set['A'], 0x0410);
    EXPECT_EQ(set['B'], 1041);
    EXPECT_EQ(set[0104], 0x42); // octal
    EXPECT_EQ(set[0xFF], 0xFFFE);
    EXPECT_EQ(set[0xFE], 0xFEFE); // the last line needs no line end
    EXPECT_EQ(set[5], 5);         // 0-31 are themselves
    EXPECT_EQ(set['C'], 0x7777);  // not listed: kept
}

// A line with two numbers of which one is out of range ends the load, unlike a line that cannot be
// scanned. Load then returns null, but the table is already partly changed: 'A' from the line
// before is set, while 'D' from the line after is never reached.
TEST_F(CharSetLoad, AnInvalidLineKeepsTheEntriesReadSoFar)
{
    const char* invalid[] = {"0x100 0x41", "-1 0x41", "0x43 -5", "0x43 0xFEFF0", "0x43 0xFFFF"};
    for (const char* bad : invalid)
    {
        DiagnosticsCapture notes;
        CharSet set;
        EXPECT_EQ(Load(set, std::string("0x41 0x0410\n") + bad + "\n0x44 0x0413\n"), nullptr)
            << bad;
        EXPECT_EQ(set['A'], 0x0410) << bad;
        EXPECT_EQ(set['D'], 0x7777) << bad;
        EXPECT_TRUE(notes.Saw(DocStream::Error, "Invalid charset file " + m_tmp.Path("test.txt")))
            << bad;
    }
}

TEST_F(CharSetLoad, AMissingFileSaysSo)
{
    DiagnosticsCapture notes;
    CharSet set;
    EXPECT_EQ(set.Load(u"nosuch"), nullptr);
    // This note gives the bare charset name, while the one for an invalid file gives its full
    // path.
    EXPECT_TRUE(notes.Saw(DocStream::Error, "Cannot load charset nosuch"));
}
