// The pieces of the workbook reader on their own: date texts, strings as
// the records and the shared-string table hold them, and the sparse sheet.
#include "sources/filters/XlsParse.h"
#include "sources/filters/CharConverter.h"
#include "sources/filters/DeviceStructDoc.h"
#include "sources/filters/SheetXls.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/XlsDocs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A reader whose sheet writes into a buffer of its own.
struct Reader
{
    Reader()
    {
        converter.Init(nullptr, 0);
        sink.Init(reinterpret_cast<BYTE*>(out.data()), uint32_t(out.size()), nullptr);
    }
    std::string Text() const { return out.substr(0, sink.GetUsed()); }

    std::string out = std::string(1 << 16, '\0');
    DeviceStructDoc sink;
    CharConverter converter;
    SheetXls sheet{sink};
    XlsParse parse{converter, sheet};
};

struct tm Time(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}
} // namespace

TEST(FormatDate, DirectivesOfTheDatePatterns)
{
    struct Case
    {
        const char* pattern;
        struct tm time;
        const char* text;
    };
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S", Time(2021, 3, 4, 15, 5, 9), "2021-03-04 15:05:09"},
        {"%d-%b-%y", Time(1999, 12, 31, 0, 0, 0), "31-Dec-99"},
        {"%y", Time(2000, 1, 1, 0, 0, 0), "00"},
        {"%l|%p", Time(2021, 1, 1, 0, 30, 0), "12|AM"},
        {"%l|%p", Time(2021, 1, 1, 9, 0, 0), " 9|AM"},
        {"%l|%p", Time(2021, 1, 1, 12, 0, 0), "12|PM"},
        {"%l|%p", Time(2021, 1, 1, 23, 0, 0), "11|PM"},
        {"100%%", Time(2021, 1, 1, 0, 0, 0), "100%"},
        {"a%qb%", Time(2021, 1, 1, 0, 0, 0), "ab"},
        {"%b%b", Time(2021, 5, 1, 0, 0, 0), "MayMay"},
    };
    for (const Case& c : cases)
    {
        char buffer[kMaxDateText + 2];
        const size_t n = FormatDate(buffer, c.pattern, &c.time);
        EXPECT_EQ(std::string(buffer, n), c.text) << c.pattern;
        EXPECT_EQ(buffer[n], '\0') << c.pattern;
    }
}

TEST(FormatDate, TextLongerThan126CharactersGivesNothing)
{
    const struct tm t = Time(2021, 3, 4, 15, 5, 9);
    char buffer[kMaxDateText + 2];
    EXPECT_EQ(FormatDate(buffer, std::string(126, 'x').c_str(), &t), 126u);
    EXPECT_EQ(FormatDate(buffer, std::string(127, 'x').c_str(), &t), 0u);
    // 31 four-digit years are 124 characters; the next one would pass 126.
    std::string years;
    for (int i = 0; i < 31; ++i)
        years += "%Y";
    EXPECT_EQ(FormatDate(buffer, years.c_str(), &t), 124u);
    EXPECT_EQ(FormatDate(buffer, (years + "%Y").c_str(), &t), 0u);
    EXPECT_LE(std::strlen(buffer), kMaxDateText);
    EXPECT_EQ(FormatDate(buffer, (years + "%%%%").c_str(), &t), 126u);
    EXPECT_EQ(FormatDate(buffer, "%Y", nullptr), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(XlsParse, DateKindsOfTheBuiltInFormats)
{
    const std::pair<uint16_t, int> kinds[] = {{14, 1},  {15, 2},  {16, 3},  {17, 4}, {18, 5},
                                              {19, 6},  {20, 7},  {21, 8},  {22, 9}, {45, 10},
                                              {46, 11}, {47, 12}, {164, 13}};
    for (const auto& k : kinds)
        EXPECT_EQ(XlsParse::DateKind(k.first), k.second) << k.first;
    for (uint16_t plain : {0, 1, 13, 23, 44, 48, 163, 165, 0xFFFF})
        EXPECT_EQ(XlsParse::DateKind(plain), 0) << plain;
}

TEST(XlsParse, ReadStringFromRecordsAndTheStringTable)
{
    using xls::U16;
    using xls::U32;
    struct Case
    {
        const char* what;
        std::string data;
        std::string text;
        size_t end; // the position behind the string
    };
    const std::string cyrillic = office::Utf16(u"Мир");
    const Case cases[] = {
        {"8-bit characters", U16(3) + '\0' + "abc", "abc", 6},
        {"UTF-16 characters", U16(3) + '\1' + cyrillic, Cp1251(u"Мир"), 9},
        // The euro sign is one of the two bytes the filters' Windows-1251
        // table leaves out.
        {"8-bit characters in Windows-1252 by default", U16(3) + '\0' + "\xE9\x80x", "e?x", 6},
        {"a one-byte length (BIFF5)", std::string("\x03\x00xyz", 5), "xyz", 5},
        {"no option byte: nothing", "\x03\x02xyz", "", 0},
        {"rich-text runs skipped", U16(2) + '\x08' + U16(2) + "ab" + std::string(8, 'r') + "!",
         "ab", 15},
        {"extended data skipped", U16(2) + '\x04' + U32(3) + "abeee!", "ab", 12},
        {"runs and extended data, runs first",
         U16(1) + '\x0C' + U16(1) + U32(2) + "a" + "rrrr" + "ee", "a", 16},
        {"a continuation switches to UTF-16", U16(3) + '\0' + "ab" + '\1' + office::Utf16(u"в"),
         "ab" + Cp1251(u"в"), 8},
        {"and back to 8 bits", U16(3) + '\1' + office::Utf16(u"в") + '\0' + "ab",
         Cp1251(u"в") + "ab", 8},
        {"a unit of 0x04 high byte is a letter", U16(1) + '\1' + office::Utf16(u"Ё"), Cp1251(u"Ё"),
         5},
        {"length past the data: cut there", U16(100) + '\0' + "abc", "abc", 6},
        {"UTF-16 cut in a unit", U16(2) + '\1' + office::Utf16(u"Д") + "\x14", Cp1251(u"Д"), 6},
        {"run count past the data", U16(2) + '\x08' + U16(900) + "ab", "ab", 7},
        {"extended count past the data", U16(2) + '\x04' + U32(0xFFFFFFFF) + "ab", "ab", 9},
        {"run count cut", U16(2) + '\x08' + "\x01", "", 4},
        {"nothing left", "", "", 0},
    };
    for (const Case& c : cases)
    {
        Reader r;
        std::string text;
        const size_t end = r.parse.ReadString(reinterpret_cast<const BYTE*>(c.data.data()),
                                              c.data.size(), 0, text);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
}

TEST(XlsParse, EightBitStringsReadInTheWorkbooksCodePage)
{
    using xls::U16;
    // café, then the bytes 0xC0 0xE9 0x80 0xFC in each page; every text
    // arrives in Windows-1251, and what that page lacks is spelled out.
    const std::string data = U16(8) + '\0' + "caf\xE9\xC0\xE9\x80\xFC";
    struct Case
    {
        uint16_t codePage;
        bool known;
        std::u16string text; // of the characters, before the conversion
    };
    const Case cases[] = {
        {1252, true, u"caféÀé€ü"},
        {1251, true, u"cafйАй\u0402ь"},
        {1250, true, u"caféŔé€ü"},
        // Unicode: the 8-bit form holds the low bytes of the characters.
        {1200, true, u"caféÀé\u0080ü"},
        // Pages the reader cannot read 8-bit strings in leave the last one.
        {932, false, u"caféÀé€ü"},
        {0, false, u"caféÀé€ü"},
    };
    for (const Case& c : cases)
    {
        Reader r;
        EXPECT_EQ(r.parse.SetCodePage(c.codePage), c.known) << c.codePage;
        std::string text;
        r.parse.ReadString(reinterpret_cast<const BYTE*>(data.data()), data.size(), 0, text);
        std::string want;
        for (const char16_t ch : c.text)
            want += r.converter.Convert(ch);
        EXPECT_EQ(text, want) << c.codePage;
    }
}

TEST(SheetXls, KeepsOnlyCellsWithTextAndWritesThemInRowOrder)
{
    Reader r;
    SheetXls& sheet = r.sheet;
    EXPECT_FALSE(sheet.HasRows());
    // Blank cells down to the far corner cost nothing (beyond an empty
    // string's own room).
    for (uint32_t row = 0; row <= 0xFFFF; row += 7)
        sheet.SetCell(uint16_t(row), 0xFFFF, "");
    EXPECT_TRUE(sheet.HasRows());
    EXPECT_EQ(sheet.GetCellCount(), 0u);
    EXPECT_LT(sheet.GetMemoryUsage(), 64u);

    sheet.SetCell(2, 0, "c");
    sheet.SetCell(2, 0, "c2"); // the last cell again
    sheet.SetCell(0xFFFF, 0xFFFF, "z");
    sheet.SetCell(0, 5, "b");
    sheet.SetCell(0, 1, "a");
    sheet.SetCell(1, 0, "x");
    sheet.SetCell(1, 0, "");  // a blank cell takes the text away
    sheet.SetCell(2, 0, "C"); // a cell set again holds the last text
    sheet.SetCell(7, 3, "");
    EXPECT_EQ(sheet.GetCell(2, 0), "C");
    EXPECT_EQ(sheet.GetCell(1, 0), "");
    EXPECT_EQ(sheet.GetCellCount(), 4u);
    sheet.Output();
    EXPECT_EQ(r.Text(), "a b C z ");
    sheet.Clear();
    EXPECT_FALSE(sheet.HasRows());
    EXPECT_EQ(sheet.GetCellCount(), 0u);
}

TEST(SheetXls, CellsSetOverAndOverOutOfOrderKeepTheLastTextInLittleRoom)
{
    Reader r;
    SheetXls& sheet = r.sheet;
    sheet.SetCell(9, 9, "end");
    // Many more out-of-order entries than may wait: the sheet sorts them
    // out on the way, and the last text of each cell wins.
    const size_t rounds = SheetXls::kUnorderedMin * 50 + 3;
    std::string last[3];
    size_t most = 0;
    for (size_t i = 0; i < rounds; ++i)
    {
        const uint16_t column = uint16_t(i % 3);
        last[column] = i % 4 == 1 ? "" : "t" + std::to_string(i);
        sheet.SetCell(1, column, last[column]);
        most = std::max(most, sheet.GetMemoryUsage());
    }
    // Kept as they came, the entries alone would take 3 MB.
    EXPECT_LT(most, 600000u);
    std::string expected;
    for (const std::string& text : last)
        if (!text.empty())
            expected += text + " ";
    ASSERT_EQ(expected, "t204802 t204800 ");
    EXPECT_EQ(sheet.GetCellCount(), 3u);
    sheet.Output();
    EXPECT_EQ(r.Text(), expected + "end ");
}
