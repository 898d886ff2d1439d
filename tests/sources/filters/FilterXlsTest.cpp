// The Xls Filter over workbooks made by the test writer: what each kind of
// record shows, the dates, the string table, the sheets, the notes on
// standard error, and BIFF5 "Book" streams.
#include "sources/filters/FilterXls.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/XlsDocs.h"

#include <gtest/gtest.h>

using namespace xls;

namespace filter_xls_test
{
namespace
{
// The text of a workbook stream held in a compound file under that name.
std::string TextOf(const std::string& stream, const std::string& name = "Workbook")
{
    // A new filter for each text, so no string table, format or sheet carries over from the case
    // before.
    FilterXls filter;
    return ReadTextOf(filter, XlsFile(stream, name));
}

// 18,628 days after serial 25569, which is 1970-01-01.
constexpr double kJan2021 = 44197; // 2021-01-01 in the 1900 date system
// XF 16 shows format 14 (month-day-year).
const std::string kDateXfs = Xfs({14});

struct Case
{
    const char* what;
    std::string stream;
    // Each shown cell is followed by one space, the last one too, so the expected texts end with a
    // space.
    std::string text;
};

// The check is not fatal: a failing row prints its name and the others still run.
void Check(const Case& c)
{
    EXPECT_EQ(TextOf(c.stream), c.text) << c.what;
}
} // namespace

// Whether a number shows as a date depends on its XF, on the format that XF names, and on any
// FORMAT record that redefines it. With the 1904 record set, 44197 + 1462 = 45659, which is
// 2025-01-02. Serial 25404.5 is 165 days before 1970-01-01 at noon, so days before that date must
// work too; serial 1 comes out as 1899-12-31.
TEST(FilterXls, CellsAsTheyAreShown)
{
    // Workbook takes the global records first, then one string of records for each sheet. An RK
    // flagged for hundredths is divided by 100, so 350 shows as 3.5. In the split string, two of
    // five characters come before the CONTINUE record, whose first byte 1 makes the other three
    // 16-bit. The junk record in the last row has a 4-byte header and 126 bytes of data, which
    // puts the BOF exactly at offset 130.
    const Case cases[] = {
        {"the 1904 record holding 0",
         Workbook(Date1904(0) + kDateXfs, {Number(0, 0, 16, kJan2021)}), "01-01-21 "},
        {"the 1904 record holding 1: 1,462 days later",
         Workbook(Date1904(1) + kDateXfs, {Number(0, 0, 16, kJan2021)}), "01-02-25 "},
        {"a one-byte 1904 record changes nothing",
         Workbook(Record(0x0022, "\x01") + kDateXfs, {Number(0, 0, 16, kJan2021)}), "01-01-21 "},
        {"2021-01-01 with format 14", Workbook(kDateXfs, {Number(0, 0, 16, kJan2021)}),
         "01-01-21 "},
        {"a date before 1970", Workbook(kDateXfs, {Number(0, 0, 16, 25404.5)}), "07-20-69 "},
        {"the first serial of the 1900 system", Workbook(kDateXfs, {Rk(0, 0, 16, RkInt(1))}),
         "12-31-99 "},
        {"a FORMAT record for index 14 turns its dates into numbers",
         Workbook(Format(14, u"yyyy") + kDateXfs, {Number(0, 0, 16, kJan2021)}), "44197 "},
        {"a FORMAT record for another kind leaves 14 a date",
         Workbook(Format(15, u"d") + kDateXfs, {Number(0, 0, 16, kJan2021)}), "01-01-21 "},
        {"an XF index past the table is a number", Workbook(kDateXfs, {Number(0, 0, 17, kJan2021)}),
         "44197 "},
        {"RK 1.5 and 0.015 from the same bits",
         Workbook(Xfs({}), {Rk(0, 0, 0, RkDouble(1.5)) + Rk(0, 1, 0, RkDouble(1.5, true))}),
         "1.5 0.015 "},
        {"RK integers", Workbook(Xfs({}), {Rk(0, 0, 0, RkInt(-7)) + Rk(0, 1, 0, RkInt(350, true))}),
         "-7 3.5 "},
        {"numbers to 15 significant digits",
         Workbook(Xfs({}),
                  {Number(0, 0, 0, 1234567) + Number(0, 1, 0, 0.1 + 0.2) + Number(0, 2, 0, 1e20) +
                   Number(0, 3, 0, -2.25) + Number(0, 4, 0, 123456789012345678.0)}),
         "1234567 0.3 1e+20 -2.25 1.23456789012346e+17 "},
        {"an INTEGER record", Workbook("", {Integer(0, 0, 65535)}), "65535 "},
        {"MULRK: one value per column",
         Workbook(kDateXfs,
                  {MulRk(3, 2, {{0, RkInt(1)}, {0, RkInt(2)}, {16, RkInt(int32_t(kJan2021))}})}),
         "1 2 01-01-21 "},
        {"formula results",
         Workbook(Xfs({}), {Formula(0, 0, 0, ResultBool(true)) +
                            Formula(0, 1, 0, ResultBool(false)) + Formula(0, 2, 0, ResultError()) +
                            Formula(0, 3, 0, ResultNumber(2.5)) + Formula(0, 4, 0, ResultString()) +
                            StringRecord(u"joined") + Formula(0, 5, 0, ResultSpecial(3))}),
         "1 0 ERROR 2.5 joined "},
        {"two sheets: every cell followed by one space, in order",
         Workbook(Sst({u"first", u"second"}), {LabelSst(0, 0, 0, 0) + Label8(1, 0, 0, u"b"),
                                               LabelSst(0, 0, 0, 1) + Number(0, 1, 0, 4)}),
         "first b second 4 "},
        {"cells in row and column order, whatever the record order",
         Workbook("", {Label8(1, 0, 0, u"d") + Label8(0, 2, 0, u"b") + Label8(0, 0, 0, u"a") +
                       Label8(1, 0, 0, u"c")}),
         "a b c "},
        {"blank cells take text away",
         Workbook("", {Label8(0, 0, 0, u"gone") + Blank(0, 0) + Label8(0, 1, 0, u"a") +
                       Label8(0, 2, 0, u"b") + MulBlank(0, 1, 2)}),
         "a "},
        {"a string split by CONTINUE switches from 8-bit to 16-bit characters",
         Workbook(Record(0x00FC, U32(2) + U32(2) + Str8(u"first") + U16(5) + '\0' + "ab") +
                      Continue("\x01" + office::Utf16(u"вгд")),
                  {LabelSst(0, 0, 0, 0) + LabelSst(0, 1, 0, 1)}),
         "first ab" + Cp1251(u"вгд") + " "},
        {"a LABELSST index at or past the table leaves the cell",
         Workbook(Sst({u"zero", u"one"}), {Label8(0, 0, 0, u"kept") + LabelSst(0, 0, 0, 2) +
                                           LabelSst(0, 1, 0, 1) + LabelSst(0, 2, 0, 0xFFFFFFFF)}),
         "kept one "},
        {"a LABELSST without a table", Workbook("", {LabelSst(0, 0, 0, 0) + Label8(0, 1, 0, u"x")}),
         "x "},
        {"Cyrillic labels", Workbook("", {Label8(0, 0, 0, u"Привет, мир")}),
         Cp1251(u"Привет, мир") + " "},
        {"a stream that ends without EOF still gives its last sheet",
         Bof8(kGlobals) + Eof() + Bof8(kSheet) + Label8(0, 0, 0, u"tail"), "tail "},
        {"records after the last EOF are not read",
         Workbook("", {Label8(0, 0, 0, u"a")}) + Label8(0, 0, 0, u"after") + Eof(), "a "},
        {"the BOF is looked for in steps of 130 bytes",
         Record(0x0001, std::string(126, 'j')) + Workbook("", {Label8(0, 0, 0, u"found")}),
         "found "},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(FilterXls, EachDateKindThroughItsPattern)
{
    // 2021-03-04 15:05:09 in every built-in date format, one row each.
    const double serial = 44259 + (15 * 3600 + 5 * 60 + 9) / 86400.0;
    // The position in this list decides the XF: format i is held by XF 16 + i and used by row i,
    // so the list, the XF table and the rows stay in step.
    const uint16_t formats[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47, 164};
    std::string sheet;
    for (uint16_t i = 0; i < std::size(formats); ++i)
        sheet += Number(i, 0, uint16_t(16 + i), serial);
    // 44259 is 62 days after 2021-01-01, hence March 4, and the fraction is 54,309 seconds of
    // 86,400. Hours on the 12-hour clock are padded to two places, so " 3:05 PM" after the
    // separating space shows as two spaces. The last text, with dots and a four-digit year,
    // belongs to format 164.
    EXPECT_EQ(TextOf(Workbook(Xfs(std::vector<uint16_t>(std::begin(formats), std::end(formats))),
                              {sheet})),
              "03-04-21 04-Mar-21 04-Mar Mar-04  3:05 PM  3:05:09 PM 15:05 15:05:09 "
              "03-04-21 15:05 05:09 15:05:09 05:09 03.04.2021  3:05:09 PM ");
}

TEST(FilterXls, NotesOnStandardError)
{
    struct NoteCase
    {
        const char* what;
        std::string stream;
        std::string text;
        std::string note;
    };
    // A note does not stop the reading: text is expected beside each one. A string formula still
    // waiting when its sheet ends is forgotten, so the STRING record opening the next sheet counts
    // as stray and adds no cell. In the last row the second BOF discards "lost", and the sheet it
    // opens is read as usual.
    const NoteCase cases[] = {
        {"an encrypted workbook is still read",
         Workbook(Record(0x002F, U16(0) + U32(0)), {Label8(0, 0, 0, u"plain")}), "plain ",
         "File is encrypted"},
        {"write protection", Workbook(Record(0x0086, ""), {Label8(0, 0, 0, u"x")}), "x ",
         "File is write protected"},
        {"a STRING record without a string formula",
         Workbook("", {Label8(0, 0, 0, u"a") + StringRecord(u"stray")}), "a ",
         "String record without preceeding string formula"},
        {"a string formula's cell ends with its sheet",
         Workbook(
             "", {Formula(0, 0, 0, ResultString()), StringRecord(u"late") + Label8(0, 0, 0, u"b")}),
         "b ", "String record without preceeding string formula"},
        {"a BOF inside a sheet drops the sheet read so far",
         Bof8(kGlobals) + Eof() + Bof8(kSheet) + Label8(0, 0, 0, u"lost") + Bof8(kSheet) +
             Label8(0, 0, 0, u"second") + Eof(),
         "second ", "BOF when current sheet is not flushed"},
    };
    for (const NoteCase& c : cases)
    {
        // Must be in place before the text is read, and is made anew for each row so that a note
        // from an earlier row cannot satisfy a later one.
        DiagnosticsCapture notes;
        EXPECT_EQ(TextOf(c.stream), c.text) << c.what;
        EXPECT_TRUE(notes.Saw(DocStream::Error, c.note)) << c.what;
    }
}

TEST(FilterXls, BookStreamsReadLikeWorkbookStreams)
{
    // The same cells in both versions, so one expected text serves for both: two sheets, with a
    // Cyrillic label and a date in the first.
    const std::string biff8 =
        Workbook(Xfs({14}), {Label8(0, 0, 0, u"Привет") + Number(0, 1, 16, kJan2021),
                             Label8(0, 0, 0, u"end")});
    // A BIFF5 workbook's 8-bit strings are in the code page its CODEPAGE
    // record names.
    const std::string biff5 = Workbook5(
        Record(0x0042, U16(1251)) + Xfs({14}),
        {Label5(0, 0, 0, Cp1251(u"Привет")) + Number(0, 1, 16, kJan2021), Label5(0, 0, 0, "end")});
    const std::string text = Cp1251(u"Привет") + " 01-01-21 end ";
    // The four reads cover both versions and show that the stream's name is matched without regard
    // to case. The version does not follow from the name: "BOOK" and "workbook" are read by their
    // contents.
    EXPECT_EQ(TextOf(biff8), text);
    EXPECT_EQ(TextOf(biff5, "Book"), text);
    EXPECT_EQ(TextOf(biff5, "BOOK"), text);
    EXPECT_EQ(TextOf(biff8, "workbook"), text);
    // Other streams are not workbooks.
    EXPECT_EQ(TextOf(biff8, "Workbook2"), "");
}

TEST(FilterXls, ReadTextStopsAtTheCallersBuffer)
{
    std::string sheet;
    // Each cell gives 12 characters, a letter and the separating space, 14 bytes in all, so 2000
    // rows make about 28,000 bytes.
    for (uint16_t row = 0; row < 2000; ++row)
        sheet += Label8(row, 0, 0, u"cell number " + std::u16string(1, char16_t(u'a' + row % 26)));
    // One filter does both reads on purpose: the second has to start again from the beginning of
    // the document.
    FilterXls filter;
    const std::string bytes = XlsFile(Workbook("", {sheet}));
    const std::string all = ReadTextOf(filter, bytes);
    // Makes sure the text is far longer than the 100 bytes asked for below; with a short text the
    // cut would prove nothing.
    ASSERT_GT(all.size(), 20000u);
    // The result must be exactly the first 100 bytes, even though that ends in the middle of a
    // cell.
    EXPECT_EQ(ReadTextOf(filter, bytes, 100), all.substr(0, 100));
}
} // namespace filter_xls_test
