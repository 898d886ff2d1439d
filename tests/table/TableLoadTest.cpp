// Reading table files: which reader a file gets, the header line, the two
// line readers, quoted CSV fields over line breaks, code pages, and files
// that must be refused or cut without harm.
#include "table/TableStructure.h"

#include "base/AnsiCodePage.h"
#include "base/OperationProgress.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableTestFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace table_test;

namespace
{
struct Loaded
{
    bool result = false;
    Grid cells;
    std::vector<std::u16string> names;
    std::u16string delimiters;
    uint32_t codePage = 0;
    TableLoadEnd end = TableLoadEnd::Complete;
};

Loaded LoadFile(const std::string& path, uint64_t maxRows = ITableStructureBase::kOpenCount,
                uint64_t maxBytes = ITableStructureBase::kOpenCount)
{
    CTableStructure table;
    table.m_strDelimiters = u";: ,";
    table.m_strPath = W(path);
    Loaded loaded;
    loaded.result = table.Load(nullptr, maxRows, maxBytes);
    loaded.cells = Cells(table);
    loaded.names = table.m_vecColumnNames;
    loaded.delimiters = table.m_strDelimiters;
    loaded.codePage = table.m_nCodePage;
    loaded.end = table.GetLoadEnd();
    return loaded;
}

Loaded LoadBytes(const TempTree& tree, const std::string& name, const std::string& bytes)
{
    WriteBytes(tree.Path(name), bytes);
    return LoadFile(tree.Path(name));
}
} // namespace

TEST(TableLoad, TheExtensionCsvChoosesTheCsvReader)
{
    TempTree tree;
    const std::string line = "a,\"b;c\"\r\n";
    const Grid csv = {{u"a", u"b;c"}};
    const Grid delimited = {{u"a", u"\"b", u"c\""}};
    for (const auto& [name, expected] : std::vector<std::pair<std::string, Grid>>{
             {"x.csv", csv}, {"x.CSV", csv}, {"x.Csv", csv}, {"x.txt", delimited},
             {"noextension", delimited}, {"x.csvx", delimited}, {"csv", delimited}})
    {
        EXPECT_EQ(LoadBytes(tree, name, line).cells, expected) << name;
    }
}

TEST(TableLoad, HeaderLines)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::u16string delimiters;
        std::vector<std::u16string> names;
        uint32_t codePage; // 0: the ANSI page
        Grid cells;
    } const cases[] = {
        {"a full header", "table;3;2;1251;A;B;C;\r\n1;2;3;\r\n4;5;6;\r\n7;8;9;\r\n", u";",
         {u"A", u"B", u"C"}, 1251, {{u"1", u"2", u"3"}, {u"4", u"5", u"6"}}},
        {"open counts with a tab", "table\t\t\t\tName\r\nx\ty\r\n", u"\t", {u"Name"}, 0,
         {{u"x", u"y"}}},
        {"an empty first row after open counts makes one column", "table;;;;\r\n\r\na;b\r\n",
         u";", {}, 0, {{kNull}, {u"a"}}},
        {"a capital T keeps the delimiter set", "Table;2;;;\r\na b c\r\n", u";: ,", {}, 0,
         {{u"a", u"b"}}},
        {"empty names in the middle count, at the end not", "table;2;;;;X;;\r\na;b\r\n", u";",
         {u"", u"X"}, 0, {{u"a", u"b"}}},
        {"a header of no rows", "table;2;0;;P;Q;\r\n", u";", {u"P", u"Q"}, 0, {}},
        {"a first data line beginning with table keeps the delimiter set", "tablet;x y\r\n",
         u";: ,", {}, 0, {{u"tablet", u"x", u"y"}}},
        {"empty lines before the first are skipped", "\r\n  \r\ntable;1;;;N;\r\nv\r\n", u";",
         {u"N"}, 0, {{u"v"}}},
        {"a code page no converter knows is ignored", "table;1;1;4294967295;N;\r\nv\r\n", u";",
         {u"N"}, 0, {{u"v"}}},
        {"a header of a CSV file", "table,2,1,,A,B,\r\nx,y\r\n", u",", {u"A", u"B"}, 0,
         {{u"x", u"y"}}},
        {"a CSV header leaving the width open: the first row sets it", "table,,,,\r\nx,y\r\nz\r\n1,2,3\r\n",
         u",", {}, 0, {{u"x", u"y"}, {u"z", kNull}, {u"1", u"2"}}},
    };
    TempTree tree;
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.what).find("CSV") != std::string::npos ? "h.csv"
                                                                                       : "h.txt";
        const Loaded loaded = LoadBytes(tree, name, c.text);
        EXPECT_TRUE(loaded.result) << c.what;
        EXPECT_EQ(loaded.delimiters, c.delimiters) << c.what;
        EXPECT_EQ(loaded.names, c.names) << c.what;
        EXPECT_EQ(loaded.codePage, c.codePage ? c.codePage : GetAnsiCodePage()) << c.what;
        EXPECT_EQ(loaded.cells, c.cells) << c.what;
    }
}

// Declared counts are hints: a count the file cannot back reads as open, and
// nothing is allocated for it.
TEST(TableLoad, DeclaredCountsTheFileCannotBackReadAsOpen)
{
    const char* const headers[] = {
        "table;4294967295;4294967295;;A;\r\n", "table;100000000000000000000;;;A;\r\n",
        "table;-1;-1;-1;A;\r\n", "table;;;;A;\r\n", "table;1000000000;1000000000;;A;\r\n",
    };
    TempTree tree;
    for (const char* header : headers)
    {
        const std::string text = std::string(header) + "a;b\r\nc;d\r\n";
        WriteBytes(tree.Path("t.txt"), text);
        CTableStructure table;
        table.m_strPath = W(tree.Path("t.txt"));
        EXPECT_TRUE(table.Load(nullptr, ITableStructureBase::kOpenCount)) << header;
        EXPECT_EQ(Cells(table), (Grid{{u"a", u"b"}, {u"c", u"d"}})) << header;
        EXPECT_LE(table.GetElemsMax(), uint64_t(1) << 22) << header;
    }
}

// A header's names are kept up to the most columns a table takes.
TEST(TableLoad, HeaderNamesAreBounded)
{
    std::string header = "table;;;;";
    for (int i = 0; i < 70000; ++i)
        header += "n;";
    TempTree tree;
    const Loaded loaded = LoadBytes(tree, "n.txt", header + "\r\na;b\r\n");
    EXPECT_TRUE(loaded.result);
    EXPECT_EQ(loaded.names.size(), ITableStructureBase::kMaxColumns);
    EXPECT_EQ(loaded.cells, (Grid{{u"a", u"b"}}));
}

TEST(TableLoad, DelimitedLines)
{
    struct Case
    {
        const char* what;
        std::string text;
        Grid cells;
    } const cases[] = {
        {"any character of the set splits", "a b,c;d\r\n", {{u"a", u"b", u"c", u"d"}}},
        {"two delimiters give an empty field", "a;;b\r\n", {{u"a", u"", u"b"}}},
        {"delimiters at the end add nothing", "a;b;\r\nc;;;\r\n", {{u"a", u"b"}, {u"c", kNull}}},
        {"fields are trimmed", "\t a\t;\tb \r\n", {{u"a", u"b"}}},
        {"short rows are filled, long ones cut", "a;b;c\r\nd\r\ne;f;g;h\r\n",
         {{u"a", u"b", u"c"}, {u"d", kNull, kNull}, {u"e", u"f", u"g"}}},
        {"an empty line after the first is a row", "a;b\r\n\r\nc\r\n",
         {{u"a", u"b"}, {kNull, kNull}, {u"c", kNull}}},
        {"a leading tab is trimmed with the line", "a\tb\r\n\tc\r\n",
         {{u"a\tb"}, {u"c"}}},
        {"a line of delimiters alone is one empty column", ";;;\r\nx\r\n", {{kNull}, {u"x"}}},
        {"line feeds alone end lines too", "a;b\nc;d", {{u"a", u"b"}, {u"c", u"d"}}},
    };
    TempTree tree;
    for (const Case& c : cases)
        EXPECT_EQ(LoadBytes(tree, "d.txt", c.text).cells, c.cells) << c.what;
}

// Saved as table text with a tab, an empty first cell must come back in its
// place: the header's white-space delimiter is never trimmed away.
TEST(TableLoad, TheHeadersWhiteSpaceDelimiterIsNotTrimmed)
{
    TempTree tree;
    const Loaded loaded = LoadBytes(tree, "t.txt",
                                    "table\t3\t3\t1252\tA\tB\tC\t\r\n"
                                    "\tb\tc\t\r\n"
                                    "\t\t\t\r\n"
                                    "x\t\tz\t\r\n");
    EXPECT_EQ(loaded.cells,
              (Grid{{u"", u"b", u"c"}, {kNull, kNull, kNull}, {u"x", u"", u"z"}}));
}

TEST(TableLoad, CsvLines)
{
    struct Case
    {
        const char* what;
        std::string text;
        Grid cells;
    } const cases[] = {
        {"quoted comma and doubled quote", "a,\"b\"\"c\",d\r\n", {{u"a", u"b\"c", u"d"}}},
        {"one quoted field", "\"x,y\"\r\n", {{u"x,y"}}},
        {"a trailing comma adds an empty field", "a,b,\r\n", {{u"a", u"b", u""}}},
        {"fields are not trimmed", " a , b \r\n", {{u" a ", u" b "}}},
        {"an empty line is a row of no cells", "a,b\r\n\r\nc,d\r\n",
         {{u"a", u"b"}, {kNull, kNull}, {u"c", u"d"}}},
        {"empty lines before the first row are rows", "\r\n\na,b\r\n",
         {{kNull, kNull}, {kNull, kNull}, {u"a", u"b"}}},
        {"one empty quoted cell", "\"\"\r\nx\r\n", {{u""}, {u"x"}}},
        {"text before a quote is dropped", "a,xy\"z\",b\r\n", {{u"a", u"z", u"b"}}},
        {"text after a closing quote stays in its field up to the separator",
         "\"a\"b\"c,d\r\n\"x\" ,\"y\" \r\n", {{u"ab\"c", u"d"}, {u"x ", u"y "}}},
        {"long rows are cut", "a,b\r\nc,d,e\r\n", {{u"a", u"b"}, {u"c", u"d"}}},
        {"an empty quoted field", "\"\",x\r\n", {{u"", u"x"}}},
    };
    TempTree tree;
    for (const Case& c : cases)
        EXPECT_EQ(LoadBytes(tree, "c.csv", c.text).cells, c.cells) << c.what;
}

// A quoted field runs on over line breaks, which it keeps as they stood,
// however many lines it takes; a quote left open keeps the rest of the
// file, its last line break with it.
TEST(TableLoad, QuotedCsvFieldsRunOverLineBreaks)
{
    struct Case
    {
        const char* what;
        std::string text;
        Grid cells;
    } const cases[] = {
        {"CR LF inside", "a,\"b\r\nc\",d\r\ne,f,g\r\n", {{u"a", u"b\r\nc", u"d"}, {u"e", u"f", u"g"}}},
        {"LF alone inside", "\"x\ny\",z\n1,2\n", {{u"x\ny", u"z"}, {u"1", u"2"}}},
        {"several lines", "\"1\r\n2\r\n3\"\r\nq\r\n", {{u"1\r\n2\r\n3"}, {u"q"}}},
        {"an escaped quote at a line end does not close", "\"a\"\"\r\nb\"\r\n", {{u"a\"\r\nb"}}},
        {"a closing quote at a line end closes", "\"a\"\r\nb\r\n", {{u"a"}, {u"b"}}},
        {"an unterminated quote at the end", "x\r\n\"open\r\nrest", {{u"x"}, {u"open\r\nrest"}}},
        {"an unterminated quote and a last line break", "\"open\nrest\n", {{u"open\nrest\n"}}},
        {"a quote among cells past the width runs on", "a\r\nb,\"x\r\ny\"\r\nc\r\n",
         {{u"a"}, {u"b"}, {u"c"}}},
    };
    TempTree tree;
    for (const Case& c : cases)
        EXPECT_EQ(LoadBytes(tree, "q.csv", c.text).cells, c.cells) << c.what;

    // 12,000 lines in one cell, and rows after it.
    std::string many = "\"start\r\n";
    for (int i = 0; i < 12000; ++i)
        many += "x\r\n";
    many += "end\",z\r\nq,r\r\n";
    const Loaded loaded = LoadBytes(tree, "many.csv", many);
    ASSERT_EQ(loaded.cells.size(), 2u);
    EXPECT_EQ(loaded.cells[0][0].size(), 7u + 12000 * 3 + 3);
    EXPECT_EQ(loaded.cells[0][1], u"z");
    EXPECT_EQ(loaded.cells[1], (std::vector<std::u16string>{u"q", u"r"}));
}

TEST(TableLoad, CodePagesOfTheBytes)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint32_t codePage; // 0: the ANSI page
        Grid cells;
    } const cases[] = {
        {"plain ASCII", "a;b\r\n", 0, {{u"a", u"b"}}},
        // Cells keep the ANSI reading of their bytes; the page says UTF-8.
        {"UTF-8 without a mark",
         "\xD0\x98;\xD0\x9D\r\n",
         65001,
         {{u"\u00D0\u02DC", u"\u00D0\u009D"}}},
        {"UTF-8 with a mark", "\xEF\xBB\xBFx;y\r\n", 65001, {{u"x", u"y"}}},
        {"invalid UTF-8 is the ANSI page", "\xD0;\xFF\r\n", 0, {{u"\u00D0", u"\u00FF"}}},
        {"UTF-16 with its mark",
         Utf16Bytes(u"\u0418;\u041D\r\nx\r\n"),
         1200,
         {{u"\u0418", u"\u041D"}, {u"x", kNull}}},
        {"UTF-16 of odd length",
         Utf16Bytes(u"a;b\r\nc") + "d",
         1200,
         {{u"a", u"b"}, {u"c\u0064", kNull}}},
        {"UTF-16 with empty lines",
         Utf16Bytes(u"a;b\r\n\r\nc\r\n"),
         1200,
         {{u"a", u"b"}, {kNull, kNull}, {u"c", kNull}}},
        {"UTF-16 lone surrogates stay",
         Utf16Bytes(u"\xD800;\xDC00"),
         1200,
         {{u"\xD800", u"\xDC00"}}},
        {"a UTF-16 mark alone", "\xFF\xFE", 1200, {}},
        {"UTF-16 big-endian with its mark",
         Utf16Bytes(u"\u0418;b\r\nc\r\n", true, true),
         1201,
         {{u"\u0418", u"b"}, {u"c", kNull}}},
        {"UTF-16 without a mark",
         Utf16Bytes(u"\u0418;b\r\nc\r\n", false),
         1200,
         {{u"\u0418", u"b"}, {u"c", kNull}}},
        {"UTF-16 big-endian without a mark",
         Utf16Bytes(u"x;b\nc\n", false, true),
         1201,
         {{u"x", u"b"}, {u"c", kNull}}},
        // Characters whose low byte is 0 put zero bytes on both sides of
        // their units: the zeros of the whole sample still tell the order.
        {"UTF-16 without a mark, characters ending in 00",
         Utf16Bytes(u"\u0100;\u3000\r\n\u4E00;x\r\n", false),
         1200,
         {{u"\u0100", u"\u3000"}, {u"\u4E00", u"x"}}},
        {"UTF-16BE without a mark, characters ending in 00",
         Utf16Bytes(u"\u0100;\u3000\r\n\u4E00;x\r\n", false, true),
         1201,
         {{u"\u0100", u"\u3000"}, {u"\u4E00", u"x"}}},
        {"a NUL byte stays in its cell", std::string("a\0b;c\r\n", 7), 0, {{u"a\uF700b", u"c"}}},
        {"an empty file", "", 0, {}},
        {"the word table alone is a header of nothing", "table", 0, {}},
    };
    TempTree tree;
    for (const Case& c : cases)
    {
        const Loaded loaded = LoadBytes(tree, "e.txt", c.bytes);
        EXPECT_TRUE(loaded.result) << c.what;
        EXPECT_EQ(loaded.codePage, c.codePage ? c.codePage : GetAnsiCodePage()) << c.what;
        EXPECT_EQ(loaded.cells, c.cells) << c.what;
    }
}

// What a read changes from the file's own text is noted, to be told to the
// user: the table keeps the reader's rules, the user knows a save would not
// give the file back.
TEST(TableLoad, WhatTheReadChangesIsNoted)
{
    const auto notes = [](auto set)
    {
        TableLoadNotes n;
        set(n);
        return n;
    };
    const struct
    {
        const char* what;
        std::string name;
        std::string bytes;
        TableLoadNotes notes;
    } cases[] = {
        {"a file read as it stands", "ok.csv", "a,\"b\"\"c\"\r\n\r\n\"x\r\ny\",\r\n", {}},
        {"a longer row is cut", "cut.csv", "a,b\r\nc,d,e\r\nf,g,\r\n",
         notes([](TableLoadNotes& n) { n.rowsCut = 2; })},
        {"a shorter row is filled up", "fill.csv", "a,b\r\nc\r\n",
         notes([](TableLoadNotes& n) { n.rowsFilled = 1; })},
        {"text before a quote", "before.csv", "a,xy\"z\",b\r\n",
         notes([](TableLoadNotes& n) { n.textBeforeQuote = 1; })},
        {"text after a closing quote, first in the second row", "after.csv",
         "x,y\r\n\"a\" ,b\r\n\"c\"d,e\r\n",
         notes([](TableLoadNotes& n) { n.textAfterQuote = 2, n.textAfterQuoteRow = 2; })},
        {"text after a closing quote in a row after empty lines", "after-empty.csv",
         "\r\n\r\n\"a\" ,b\r\n",
         notes([](TableLoadNotes& n) { n.textAfterQuote = 1, n.textAfterQuoteRow = 3; })},
        // A save quotes only what needs it: quotes around plain text, and
        // around an empty cell beside others, are said.
        {"quotes a cell does not need", "quotes.csv",
         "\"a\",\"b,c\",\"\"\r\n\"d\"\"\",\"e\r\nf\",g\r\n",
         notes([](TableLoadNotes& n) { n.quotesLeftOut = 2; })},
        {"a row of one empty quoted cell is written so again", "lone.csv", "\"\"\r\n\"x\"\r\n",
         notes([](TableLoadNotes& n) { n.quotesLeftOut = 1; })},
        {"a quote left open", "open.csv", "a,\"b\r\nc",
         notes([](TableLoadNotes& n) { n.openQuoteAtEnd = true; })},
        {"only empty lines", "empty.csv", "\r\n\r\n",
         notes([](TableLoadNotes& n) { n.emptyLinesLeftOut = true; })},
        {"UTF-16 of odd length", "odd.txt", Utf16Bytes(u"a;b\r\nc") + "d",
         notes([](TableLoadNotes& n) { n.oddByteAtEnd = true; })},
        {"table text: a longer row is cut", "cut.txt", "a;b\r\nc;d;e\r\n",
         notes([](TableLoadNotes& n) { n.rowsCut = 1; })},
        // Table text ends its rows with the delimiter: an empty last cell
        // reads as a shorter row, which is no change.
        {"table text: a shorter row", "fill.txt", "a;b\r\nc\r\n", {}},
    };
    TempTree tree;
    for (const auto& c : cases)
    {
        WriteBytes(tree.Path(c.name), c.bytes);
        CTableStructure table;
        table.m_strPath = W(tree.Path(c.name));
        table.m_strDelimiters = u";";
        table.Load(nullptr, ITableStructureBase::kOpenCount);
        EXPECT_EQ(table.GetLoadNotes(), c.notes) << c.what;
    }
}

// A file without a mark whose zero bytes fit more than one reading is
// noted: the save must say so before it writes.
TEST(TableLoad, AnEncodingTheBytesDoNotTellIsNoted)
{
    const struct
    {
        const char* what;
        std::string bytes;
        uint32_t codePage; // 0: the ANSI page
        bool unsure;
    } cases[] = {
        {"8-bit text without zero bytes", "a;b\r\n\xE9;c\r\n", 0, false},
        {"UTF-16 with its mark", Utf16Bytes(u"\u4E00;\u3000\r\n"), 1200, false},
        {"UTF-16 without a mark, Latin", Utf16Bytes(u"a;b\r\nc;d\r\n", false), 1200, false},
        {"UTF-16 without a mark, a few characters ending in 00",
         Utf16Bytes(u"name;\u0100\r\nx;\u4E00\u3000\r\n", false), 1200, false},
        {"UTF-16BE without a mark, a few characters ending in 00",
         Utf16Bytes(u"name;\u0100\r\nx;\u4E00\r\n", false, true), 1201, false},
        // As many zeros on each side: the line feed units choose, unsure.
        {"UTF-16 of one ideograph a line", Utf16Bytes(u"\u4E00\n\u4E00\n", false), 1200, true},
        {"UTF-16BE of ideographs ending in 00", Utf16Bytes(u"\u0100\u3000\u4E00\r\n", false, true),
         1201, true},
        {"8-bit text with NUL bytes", std::string("a\0b;c\r\n", 7), 0, true},
        {"zero bytes and an odd length", std::string("a\0b\0c", 5), 0, true},
        {"line feeds no zero follows", std::string("a\0b\nc\0d\n", 8), 0, true},
    };
    TempTree tree;
    for (const auto& c : cases)
    {
        WriteBytes(tree.Path("u.txt"), c.bytes);
        CTableStructure table;
        table.m_strPath = W(tree.Path("u.txt"));
        table.m_strDelimiters = u";";
        table.Load(nullptr, ITableStructureBase::kOpenCount);
        EXPECT_EQ(table.m_nCodePage, c.codePage ? c.codePage : GetAnsiCodePage()) << c.what;
        EXPECT_EQ(table.GetLoadNotes().encodingUnsure, c.unsure) << c.what;
    }
}

// A carriage return alone ends a row as a line feed does, as Python's csv
// module and spreadsheets read it; inside a quoted field it stays, and the
// file's line end is kept for the save.
TEST(TableLoad, ACarriageReturnAloneEndsARow)
{
    // A CR LF whose CR is the last byte of the first block read.
    const std::string edge = std::string(256 * 1024 - 1, 'x') + "\r\ny\r\n";
    const struct
    {
        const char* what;
        std::string name;
        std::string bytes;
        Grid cells;
        TableLineEnd lineEnd;
    } cases[] = {
        {"CSV, CR alone", "cr.csv", "a,b\rc,d\r", {{u"a", u"b"}, {u"c", u"d"}}, TableLineEnd::Cr},
        {"CSV, a quoted CR stays",
         "q.csv",
         "a,\"x\ry\"\rz,w\r",
         {{u"a", u"x\ry"}, {u"z", u"w"}},
         TableLineEnd::Cr},
        {"CSV, quoted CR LF and LF stay",
         "q2.csv",
         "a,\"x\r\ny\nz\"\r",
         {{u"a", u"x\r\ny\nz"}},
         TableLineEnd::Cr},
        {"CSV, mixed line ends",
         "m.csv",
         "a\r\nb\rc\nd",
         {{u"a"}, {u"b"}, {u"c"}, {u"d"}},
         TableLineEnd::CrLf},
        {"CSV, an empty line between CRs",
         "e.csv",
         "a,b\r\rc,d\r",
         {{u"a", u"b"}, {kNull, kNull}, {u"c", u"d"}},
         TableLineEnd::Cr},
        {"table text, CR alone",
         "cr.txt",
         "a;b\rc;d\r",
         {{u"a", u"b"}, {u"c", u"d"}},
         TableLineEnd::Cr},
        {"UTF-16, CR alone",
         "w.csv",
         Utf16Bytes(u"a,\u0418\rc,\"d\re\"\r"),
         {{u"a", u"\u0418"}, {u"c", u"d\re"}},
         TableLineEnd::Cr},
        {"UTF-16BE without a mark, CR alone",
         "wb.csv",
         Utf16Bytes(u"a,b\rc,d\r", false, true),
         {{u"a", u"b"}, {u"c", u"d"}},
         TableLineEnd::Cr},
        {"a CR LF over the first block's end",
         "edge.csv",
         edge,
         {{std::u16string(256 * 1024 - 1, u'x')}, {u"y"}},
         TableLineEnd::CrLf},
    };
    TempTree tree;
    for (const auto& c : cases)
    {
        WriteBytes(tree.Path(c.name), c.bytes);
        CTableStructure table;
        table.m_strPath = W(tree.Path(c.name));
        table.m_strDelimiters = u";";
        EXPECT_TRUE(table.Load(nullptr, ITableStructureBase::kOpenCount)) << c.what;
        EXPECT_EQ(Cells(table), c.cells) << c.what;
        EXPECT_EQ(table.GetFileEncoding().lineEnd, c.lineEnd) << c.what;
    }
}

// A UTF-16 file holding the character 0 cannot be kept in cells: refused,
// with the byte offset of the character.
TEST(TableLoad, AUtf16NulIsRefusedWhereItStands)
{
    TempTree tree;
    WriteBytes(tree.Path("n.csv"), Utf16Bytes(std::u16string(u"a,b\r\nc\0d\r\n", 10)));
    CTableStructure table;
    table.m_strPath = W(tree.Path("n.csv"));
    EXPECT_FALSE(table.Load(nullptr, ITableStructureBase::kOpenCount));
    EXPECT_EQ(table.GetLoadEnd(), TableLoadEnd::NulCharacter);
    EXPECT_EQ(table.GetLoadErrorOffset(), 2u + 2 * 6) << "after the mark, the seventh unit";
    EXPECT_EQ(table.GetRows(), 0u);
}

TEST(TableLoad, LimitsEndTheReadingWithFalse)
{
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 1500; ++i)
        lines += "r" + std::to_string(i) + ";x\r\n";
    WriteBytes(tree.Path("l.txt"), lines);
    Loaded loaded = LoadFile(tree.Path("l.txt"), 1000);
    EXPECT_FALSE(loaded.result);
    EXPECT_EQ(loaded.end, TableLoadEnd::RowLimit);
    EXPECT_EQ(loaded.cells.size(), 1000u);
    EXPECT_EQ(loaded.cells.back()[0], u"r999");

    // Exactly as many rows as the limit: nothing follows, the file is read.
    loaded = LoadFile(tree.Path("l.txt"), 1500);
    EXPECT_TRUE(loaded.result);
    EXPECT_EQ(loaded.cells.size(), 1500u);

    // The byte limit ends the reading before the line that would pass it.
    loaded = LoadFile(tree.Path("l.txt"), ITableStructureBase::kOpenCount, 100);
    EXPECT_FALSE(loaded.result);
    EXPECT_EQ(loaded.end, TableLoadEnd::ByteLimit);
    EXPECT_EQ(loaded.cells.size(), 15u) << "ten lines of 6 bytes and five of 7: 95 bytes";

    // A declared row count ends the reading with true.
    WriteBytes(tree.Path("d.txt"), "table;2;3;;A;B;\r\n" + lines);
    loaded = LoadFile(tree.Path("d.txt"));
    EXPECT_TRUE(loaded.result);
    EXPECT_EQ(loaded.cells.size(), 3u);
}

TEST(TableLoad, AStopEndsTheReadingWithFalse)
{
    TempTree tree;
    WriteBytes(tree.Path("s.txt"), "a\r\nb\r\nc\r\n");
    CTableStructure table;
    table.m_strPath = W(tree.Path("s.txt"));
    StopFlag stop;
    stop.RequestStop();
    EXPECT_FALSE(table.Load(&stop, ITableStructureBase::kOpenCount));
    EXPECT_EQ(table.GetLoadEnd(), TableLoadEnd::Stopped);
    EXPECT_EQ(table.GetRows(), 1u) << "the first line is read before the flag is looked at";
    EXPECT_FALSE(stop.IsStopRequested()) << "the flag is reset once seen";
}

// Files that are not regular files are never opened for reading: a FIFO
// would block the reader until someone writes to it.
TEST(TableLoad, OnlyRegularFilesAreRead)
{
    TempTree tree;
    tree.Folder("folder");
    ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0600), 0);
    const struct
    {
        std::string path;
        int error;
    } cases[] = {
        {tree.Path("folder"), EISDIR},
        {tree.Path("fifo"), EINVAL},
        {tree.Path("missing.csv"), ENOENT},
        {"", ENOENT},
        {"/dev/null", EINVAL},
    };
    for (const auto& c : cases)
    {
        CTableStructure table;
        table.m_strPath = W(c.path);
        EXPECT_FALSE(table.Load(nullptr, ITableStructureBase::kOpenCount)) << c.path;
        EXPECT_EQ(table.GetLoadEnd(), TableLoadEnd::OpenFailed) << c.path;
        EXPECT_EQ(table.GetLoadError(), c.error) << c.path;
        EXPECT_EQ(table.GetRows(), 0u);
    }
}

TEST(TableLoad, AnUnreadableFileIsRefused)
{
    TempTree tree;
    WriteBytes(tree.Path("secret.txt"), "a;b\r\n", 0600);
    ::chmod(tree.Path("secret.txt").c_str(), 0000);
    ::chmod(tree.Root().c_str(), 0755);
    EXPECT_TRUE(InChild(BecomeNobody,
                        [&]
                        {
                            CTableStructure table;
                            table.m_strPath = W(tree.Path("secret.txt"));
                            return !table.Load(nullptr, ITableStructureBase::kOpenCount) &&
                                   table.GetLoadError() == EACCES;
                        }));
}

namespace
{
// Loads the file in a child process whose address space is limited to what
// it has mapped now (the sanitizers' reserves included) and 1 GB more, so
// that an unbounded allocation fails it; true when the load ended as
// expected (a refused file leaves the table empty).
bool LoadsWithinMemory(const std::string& path, TableLoadEnd expected,
                       unsigned long long extraBytes = 1ull << 30)
{
    auto limitMemory = [extraBytes]
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        FILE* status = std::fopen("/proc/self/status", "r");
        unsigned long long kb = 0;
        char line[256];
        while (status && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1)
                break;
        if (status)
            std::fclose(status);
        limit.rlim_cur = rlim_t(kb * 1024 + extraBytes);
        return kb > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
    };
    return InChild(limitMemory,
                   [&]
                   {
                       CTableStructure table;
                       table.m_strPath = W(path);
                       const bool loaded = table.Load(nullptr, ITableStructureBase::kOpenCount);
                       const bool refused = expected != TableLoadEnd::Complete;
                       return table.GetLoadEnd() == expected && loaded == !refused &&
                              (!refused || (table.GetRows() == 0 && table.getCols() == 0));
                   });
}
} // namespace

// Shapes a table cannot hold are refused with an error, the memory they
// took given back; the others load.
TEST(TableLoad, HostileFilesAreBoundedInMemory)
{
    TempTree tree;
    std::string wideThenEmpty;
    for (int i = 0; i < 60000; ++i)
        wideThenEmpty += "a;";
    wideThenEmpty += "\n" + std::string(100000, '\n');
    std::string millionFields;
    for (int i = 0; i < 1000000; ++i)
        millionFields += "f;";
    std::string nulBytes = "a;b\r\n";
    nulBytes += std::string("c\0d;e\r\n", 7);
    const struct
    {
        const char* what;
        std::string name;
        std::string bytes;
        TableLoadEnd end;
    } cases[] = {
        {"a wide line then empty lines", "w.txt", wideThenEmpty, TableLoadEnd::TooManyCells},
        {"a line of a million fields", "m.txt", millionFields, TableLoadEnd::TooManyColumns},
        {"1 KB declaring 10^9 columns", "h.txt",
         "table;1000000000;;;\r\n" + std::string(1000, '\n'), TableLoadEnd::Complete},
        {"NUL bytes", "n.txt", nulBytes, TableLoadEnd::Complete},
        {"an unterminated quote", "u.csv", "a,\"b\r\nc,d", TableLoadEnd::Complete},
    };
    for (const auto& c : cases)
    {
        WriteBytes(tree.Path(c.name), c.bytes);
        EXPECT_TRUE(LoadsWithinMemory(tree.Path(c.name), c.end)) << c.what;
    }
}

// Memory the system refuses ends the load with an error, the table empty.
TEST(TableLoad, OutOfMemoryEndsTheLoad)
{
    TempTree tree;
    std::string rows;
    for (int i = 0; i < 400000; ++i)
        rows += "cell" + std::to_string(i) + ";second cell;third cell;x;y;z\n";
    WriteBytes(tree.Path("big.txt"), rows);
    EXPECT_TRUE(LoadsWithinMemory(tree.Path("big.txt"), TableLoadEnd::OutOfMemory, 24 << 20));
}

// A quoted cell grows in place as its lines are read: 32 MB of text over
// 400,000 lines loads in little more than its characters (two bytes each).
TEST(TableLoad, AQuotedCellOverManyLinesTakesLittleMoreThanItsText)
{
    TempTree tree;
    std::string text = "a,\"";
    const std::string line(78, 'x');
    while (text.size() < (32u << 20))
        text += line + "\r\n";
    text += "\",b\r\n";
    WriteBytes(tree.Path("c.csv"), text);
    EXPECT_TRUE(LoadsWithinMemory(tree.Path("c.csv"), TableLoadEnd::Complete,
                                  4ull * text.size() + (64ull << 20)));
}

TEST(TableLoad, AFiftyMegabyteLineIsOneCell)
{
    TempTree tree;
    WriteBytes(tree.Path("l.csv"), std::string(50 << 20, 'x'));
    EXPECT_TRUE(LoadsWithinMemory(tree.Path("l.csv"), TableLoadEnd::Complete));
}

TEST(TableLoad, RowsPastTheLimitAreRefused)
{
    TempTree tree;
    WriteBytes(tree.Path("r.txt"), "a\r\nb\r\nc\r\nd\r\n");
    CTableStructure table;
    table.m_strPath = W(tree.Path("r.txt"));
    table.SetRowLimit(3);
    EXPECT_FALSE(table.Load(nullptr, ITableStructureBase::kOpenCount));
    EXPECT_EQ(table.GetLoadEnd(), TableLoadEnd::TooManyRows);
    EXPECT_EQ(table.GetRows(), 0u);
    table.SetRowLimit(4);
    EXPECT_TRUE(table.Load(nullptr, ITableStructureBase::kOpenCount));
    EXPECT_EQ(table.GetRows(), 4u);
}
