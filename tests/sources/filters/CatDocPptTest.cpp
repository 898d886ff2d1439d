// The Ppt Filter: the text records of the "PowerPoint Document" stream.
#include "sources/filters/FilterPpt.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/OfficeDocs.h"

#include <gtest/gtest.h>

using office::PptBytes;
using office::PptChars;
using office::PptContainer;
using office::PptRecord;

// Each case goes through PptFile into a new filter, and every text record that is not empty must
// come out as one line in stream order, whatever containers it sits in. Characters pass through
// Windows-1251 on the way, so the byte 0xE9 arrives as a plain "e" and U+4E2D, which has no
// replacement, as "?".
TEST(CatDocPpt, TextRecordsInOrder)
{
    struct Case
    {
        const char* what;
        std::string stream;
        std::string text;
    };
    // In the odd-length case the three bytes a, 0, b hold one UTF-16 unit and half of another: "a"
    // is kept and the odd byte dropped, but the walk still has to step over all three bytes to
    // find "next". An empty text record adds no line at all, not a blank one.
    const Case cases[] = {
        {"characters and bytes",
         PptContainer(1000, PptContainer(4080, PptChars(u"Title\rline two") + PptBytes("caf\xE9") +
                                                   PptChars(u"\x4E2D"))),
         "Title\nline two\ncafe\n?\n"},
        {"cyrillic", PptContainer(1000, PptChars(u"Привет")), Cp1251(u"Привет\n")},
        {"a string record", PptContainer(4080, PptRecord(4026, office::Utf16(u"str"))), "str\n"},
        {"other records are skipped",
         PptContainer(1000, PptRecord(1001, office::Utf16(u"hidden")) + PptChars(u"shown")),
         "shown\n"},
        {"text below records that are not entered",
         PptContainer(1006, PptContainer(5000, PptChars(u"tag")) + PptChars(u"slide")), "slide\n"},
        {"a shape's text box in the slide's drawing",
         PptContainer(
             1006, PptContainer(
                       1036, PptContainer(
                                 0xF002,
                                 PptContainer(
                                     0xF003,
                                     PptContainer(
                                         0xF004, PptContainer(0xF00D, PptChars(u"shape text"))))))),
         "shape text\n"},
        {"empty records", PptChars(u"") + PptRecord(1234, "") + PptChars(u"x"), "x\n"},
        {"odd length keeps the walk aligned",
         PptRecord(4000, std::string("a\0b", 3)) + PptChars(u"next"), "a\nnext\n"},
    };
    for (const Case& c : cases)
    {
        FilterPpt filter;
        EXPECT_EQ(ReadTextOf(filter, office::PptFile(c.stream)), c.text) << c.what;
    }
}

TEST(CatDocPpt, RecordLengthsThatLieEndTheWalk)
{
    struct Case
    {
        const char* what;
        uint16_t type;
        uint32_t length;
        std::string text;
    };
    const Case cases[] = {
        {"huge text record", 4000, 0x7FFFFFFF, "before\n"},
        {"huge other record", 1001, 0x7FFFFFFF, "before\n"},
        {"top bit set", 4000, 0x80000008, "before\n"},
        {"zero", 1001, 0, "before\nafter\n"},
    };
    for (const Case& c : cases)
    {
        std::string record = PptRecord(c.type, "");
        // Offset 4 is the length field of the record header, so only the claimed length changes
        // while the record has no body. Zero is the honest value and lets both neighbours through;
        // 0x80000008 would be negative if read as a signed number.
        cfb::PutU32(record, 4, c.length);
        FilterPpt filter;
        const std::string text =
            ReadTextOf(filter, office::PptFile(PptChars(u"before") + record + PptChars(u"after")));
        // A huge text record reads on to the end of the stream (the records
        // behind it as text).
        EXPECT_EQ(text.substr(0, std::min(text.size(), c.text.size())), c.text) << c.what;
        EXPECT_LT(text.size(), 1000u) << c.what;
    }
}

// ReadTextOf returns "<failed>" when ReadText fails, so the empty string here means the filter
// succeeded with no text.
TEST(CatDocPpt, NotACompoundFileGivesNoText)
{
    FilterPpt filter;
    EXPECT_EQ(ReadTextOf(filter, "plain text, not a presentation"), "");
    EXPECT_EQ(ReadTextOf(filter, office::WordFile(office::WordStream("word\r", 0))), "");
}
