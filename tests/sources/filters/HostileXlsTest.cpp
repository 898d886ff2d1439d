// Damaged and hostile workbook streams: each gives no text or part of its
// text; nothing reads outside the record buffer or the gathered string
// table, and far rows and columns cost no memory.
#include "sources/filters/FilterXls.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/XlsDocs.h"

#include <gtest/gtest.h>

using namespace xls;

namespace
{
// A new filter is built on each call, so no case can lean on a string table or charset that an
// earlier workbook left behind.
std::string TextOf(const std::string& stream)
{
    FilterXls filter;
    return ReadTextOf(filter, XlsFile(stream));
}

// A workbook of one sheet whose records are given.
std::string Sheet(const std::string& records, const std::string& globals = "")
{
    return Workbook(globals, {records});
}

// Writes the one number as both counts of the table and never checks it against the strings given,
// so a case can claim 1000 strings while holding one.
std::string SstRecord(uint32_t unique, const std::string& strings)
{
    return Record(0x00FC, U32(unique) + U32(unique) + strings);
}
} // namespace

TEST(HostileXls, DamagedWorkbooks)
{
    struct Case
    {
        const char* what;
        std::string stream;
        // The whole expected output, in which each cell's text is followed by one space.
        std::string text;
    };
    const std::string label = Label8(0, 0, 0, u"kept");
    // Lies on row 1, below the damaged cells of row 0. Seeing it in the output proves that the
    // reader went on to the records behind the damage instead of giving up on the sheet.
    const std::string next = Label8(1, 0, 0, u"next");
    // Sizes are chosen byte by byte. The 17,999 case is 6 bytes of cell head, 2 of length, 1
    // option byte and 17,990 letters, one byte below the length that is no longer read. The cut
    // record keeps 4 bytes of header, 6 of cell head, 3 of length and option and 4 letters, which
    // leaves "trun". A MULRK claiming columns 0 to 300 but holding two numbers gives just those
    // two. A table claiming 3 strings over two gives both, while one claiming 1000 over a single
    // string gives none.
    const Case cases[] = {
        {"sound", Sheet(label), "kept "},
        {"no BOF", label + Eof() + label + Eof(), ""},
        {"BOF of length 6", Record(0x0809, std::string(6, '\0')) + label + Eof(), ""},
        {"BOF of length 12", Record(0x0809, std::string(12, '\0')) + label + Eof(), ""},
        {"BOF of length 20", Record(0x0809, std::string(20, '\0')) + label + Eof(), ""},
        {"a first BOF too short for its sheet type",
         Record(0x0809, U16(0x0600) + U16(kSheet) + U32(0)) + label + Eof(), ""},
        {"a BOF and nothing else", Bof8(kGlobals), ""},
        {"a stream of zeros", std::string(5000, '\0'), ""},
        {"record length 0", Sheet(Header(0x0204, 0) + label), "kept "},
        {"record length 17,999", Sheet(Label8(0, 0, 0, std::u16string(17990, u'q'))),
         std::string(17990, 'q') + " "},
        {"record length 18,000: not read, what follows is taken as records",
         Sheet(Header(0x0204, 18000) + label), "kept "},
        {"record length 65,535 at the end",
         Bof8(kGlobals) + Eof() + Bof8(kSheet) + label + Header(0x0204, 65535), "kept "},
        {"a record cut by the end of the stream",
         Bof8(kGlobals) + Eof() + Bof8(kSheet) + label +
             Label8(0, 1, 0, u"truncated").substr(0, 4 + 6 + 3 + 4),
         "kept trun "},
        {"MULRK whose last column lies before the first",
         Sheet(MulRk(0, 5, {{0, RkInt(1)}}, 2) + next), "next "},
        {"MULRK whose last column lies past the record",
         Sheet(MulRk(0, 0, {{0, RkInt(1)}, {0, RkInt(2)}}, 300) + next), "1 2 next "},
        {"MULRK of nothing but its columns", Sheet(Record(0x00BD, U16(0) + U16(0) + U16(9)) + next),
         "next "},
        {"MULBLANK whose last column lies before the first", Sheet(label + MulBlank(0, 5, 2)),
         "kept "},
        {"MULBLANK whose last column lies past the record",
         Sheet(label + Record(0x00BE, U16(0) + U16(0) + U16(0xFFFF))), "kept "},
        {"SST unique count past the data",
         Sheet(LabelSst(0, 0, 0, 0) + next, SstRecord(1000, Str8(u"s"))), "next "},
        {"SST unique count with its top bit set",
         Sheet(LabelSst(0, 0, 0, 0) + next, SstRecord(0x80000001, Str8(u"s"))), "next "},
        {"SST unique count 0", Sheet(LabelSst(0, 0, 0, 0) + next, SstRecord(0, Str8(u"s"))),
         "next "},
        {"SST shorter than its counts",
         Sheet(LabelSst(0, 0, 0, 0), Record(0x00FC, U32(1) + "\x01")), ""},
        {"SST of fewer strings than its count",
         Sheet(LabelSst(0, 0, 0, 0) + LabelSst(0, 1, 0, 1) + LabelSst(0, 2, 0, 2),
               SstRecord(3, Str8(u"a") + Str8(u"b"))),
         "a b "},
        {"SST string longer than the gathered data",
         Sheet(LabelSst(0, 0, 0, 0), SstRecord(1, U16(50) + '\0' + "abc")), "abc "},
        {"SST string without an option byte: the rest of the table is empty",
         Sheet(LabelSst(0, 0, 0, 0) + LabelSst(0, 1, 0, 1) + next,
               SstRecord(2, std::string("\x03\x02xyz", 5))),
         "next "},
        {"SST string whose rich-text count passes the data",
         Sheet(LabelSst(0, 0, 0, 0) + LabelSst(0, 1, 0, 1),
               SstRecord(2, U16(2) + '\x08' + U16(0xFFFF) + "ab" + Str8(u"lost"))),
         "ab "},
        {"a label longer than its record",
         Sheet(Record(0x0204, CellHead(0, 0, 0) + U16(200) + '\0' + "abc")), "abc "},
        {"a rich-text count past the record",
         Sheet(Record(0x0204, CellHead(0, 0, 0) + U16(2) + '\x08' + U16(5000) + "ab") + next),
         "ab next "},
        {"an extended-data count past the record",
         Sheet(Record(0x0204, CellHead(0, 0, 0) + U16(2) + '\x04' + U32(0xFFFFFFF0) + "ab") + next),
         "ab next "},
        {"a STRING longer than its record",
         Sheet(Formula(0, 0, 0, ResultString()) + Record(0x0207, U16(9) + '\0' + "str")), "str "},
        {"FILEPASS", Sheet(label, Record(0x002F, "")), "kept "},
        {"cell records too short for their fields",
         Sheet(Record(0x0203, CellHead(0, 0, 0)) + Record(0x027E, CellHead(0, 1, 0) + "\x01") +
                   Record(0x00FD, CellHead(0, 2, 0)) + Record(0x0006, CellHead(0, 3, 0) + U32(0)) +
                   Record(0x0202, U16(0) + U16(4)) + Record(0x0201, "\x01") +
                   Record(0x00BD, U16(0) + "\x05") + Record(0x00BE, U16(0)) +
                   Record(0x0204, "\x01\x02") + Record(0x0207, "") + next,
               Sst({u"s"}) + Record(0x00E0, "\x01") + Record(0x041E, "\x0e")),
         "next "},
    };
    for (const Case& c : cases)
    {
        // Lives for one case, so the notes a damaged stream may raise are captured and do not
        // carry into the next.
        DiagnosticsCapture quiet;
        // Compares the complete text, so stray output from misread bytes fails as surely as
        // missing text does.
        EXPECT_EQ(TextOf(c.stream), c.text) << c.what;
    }
}

TEST(HostileXls, FarRowsAndColumnsCostOnlyTheirText)
{
    // About 20 KB of blank cells in column 65,535 on rows all the way down.
    std::string records = Label8(0, 0, 0, u"first");
    // The counter is 32 bits wide because a uint16_t could never pass 0xFFFF and the loop would
    // not end. It takes 2,048 steps, the last at row 65,504, so row + 1 still fits the 16-bit row
    // of the blank cell.
    for (uint32_t row = 0; row <= 0xFFFF; row += 32)
        records += MulBlank(uint16_t(row), 0xFFFF, 0xFFFF) + Blank(uint16_t(row + 1), 0xFFFF);
    // The corner is the highest row and column that 16 bits can name. The blank behind it goes
    // back one column, so the last row also gets a cell out of order.
    records += Label8(0xFFFF, 0xFFFF, 0, u"corner") + Blank(0xFFFF, 0xFFFE);
    // Keeps the input itself small, so that large row and column numbers, not a large stream, are
    // what the reader is tried with.
    ASSERT_LT(records.size(), 64000u);
    // Two texts and two spaces: neither the blank cells nor the empty rows between them leave a
    // separator.
    EXPECT_EQ(TextOf(Sheet(records)), "first corner ");
}
