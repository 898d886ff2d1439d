// The hex editor's arithmetic without a document: address digits, the row
// length a window holds, the vertical bar over huge files, and the go-to
// offset dialog's units and origins.
#include "viewers/hexview/GoToOffset.h"
#include "viewers/hexview/HexViewCore.h"

#include <gtest/gtest.h>

namespace
{
// The largest 64-bit value, for the places where the arithmetic could overflow.
constexpr uint64_t kMax = ~uint64_t(0);

// The width grows once the size reaches the largest number its digits can write: 65534 takes 4
// digits, 65535 already 6. Up to 8 digits it grows in pairs, beyond that one at a time.
TEST(HexLayout, AddressDigitsGrowAtExclusiveBounds)
{
    struct Case
    {
        uint64_t size;
        uint32_t digits;
    } const cases[] = {
        {0, 4},
        {65534, 4},
        {65535, 6},
        {0xFFFFFE, 6},
        {0xFFFFFF, 8},
        {0xFFFFFFFEull, 8},
        {0xFFFFFFFFull, 9},
        {(uint64_t(1) << 36) - 2, 9},
        {(uint64_t(1) << 36) - 1, 10},
        {(uint64_t(1) << 60) - 2, 15},
        {(uint64_t(1) << 60) - 1, 16},
        {kMax, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexAddressDigits(c.size), c.digits) << c.size;
}

TEST(HexLayout, RowLengthFitsTheWindowAndNeverFallsBelowOne)
{
    struct Case
    {
        const char* name;
        int width;
        int margin;
        bool address, hex, ascii;
        // A byte takes three columns in hex and one as a character. With hex alone, 100 columns
        // less 2 of margin leave 98, and 98 / 3 gives 32. A window of 30 pixels has 3 columns,
        // fewer than address and margin need, so the subtraction must not wrap around; the result
        // is held at 1.
        uint32_t bytes;
    } const cases[] = {
        // 100 columns - 5 address - 2 margin = 93, four a byte.
        {"all columns", 800, 21, true, true, true, 23},
        {"hex only", 800, 21, false, true, false, 32},
        {"characters only", 800, 21, false, false, true, 98},
        // Nothing left to divide by: the columns themselves.
        {"all columns off", 800, 21, false, false, false, 98},
        {"narrower than a byte", 30, 21, true, true, true, 1},
        {"no width at all", 0, 21, true, true, true, 1},
        {"one pixel", 1, 21, false, false, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitBytesPerRow(c.width, 8, c.margin, c.address, c.hex, c.ascii, 4), c.bytes)
            << c.name;
    // A font without width counts one pixel a character.
    EXPECT_GE(FitBytesPerRow(800, 0, 21, true, true, true, 4), 1u);
}

TEST(HexLayout, VerticalBarScalesRowsBeyond31Bits)
{
    // Four times as many rows as the unscaled bar can hold, so positions must be scaled down to
    // the range 0 to 0x7FFF.
    const uint64_t huge = uint64_t(1) << 33;
    struct Case
    {
        const char* name;
        uint64_t rows;
        int visible;
        uint64_t top;
        // The page is one less than the visible rows, and max is the last row as long as that fits
        // in 31 bits. Scaled positions round down: half of 0x7FFF is 16383.5, which gives 0x3FFF.
        int64_t max, page, pos;
        bool enabled;
    } const cases[] = {
        {"fits", 10, 30, 0, 1, 0, 0, false},
        {"one row more than seen", 31, 30, 5, 30, 29, 5, true},
        {"2^31 - 1 rows, unscaled", 0x80000000ull, 30, 1000, 0x7FFFFFFF, 29, 1000, true},
        {"2^33 rows at the top", huge, 30, 0, 0x7FFF, 29, 0, true},
        {"2^33 rows in the middle", huge, 30, huge / 2, 0x7FFF, 29, 0x3FFF, true},
        // The scale loses a little, but the thumb is at its last place.
        {"2^33 rows at the end", huge, 30, huge - 29, 0x7FFF, 29, 0x7FFE, true},
        {"no rows seen", 100, 0, 0, 99, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        const HexScrollBar bar = MakeVerticalBar(c.rows, c.visible, c.top);
        EXPECT_EQ(bar.max, c.max) << c.name;
        EXPECT_EQ(bar.page, c.page) << c.name;
        EXPECT_EQ(bar.pos, c.pos) << c.name;
        EXPECT_EQ(bar.enabled, c.enabled) << c.name;
    }
    // The thumb maps back to rows, its last place to the last page.
    const HexScrollBar bar = MakeVerticalBar(huge, 30, 0);
    EXPECT_EQ(RowOfThumb(bar, huge, 0), 0u);
    const uint64_t middle = RowOfThumb(bar, huge, 0x4000);
    // One step of the scaled bar covers about 262152 rows, so the middle can be met only to within
    // one step.
    EXPECT_NEAR(double(middle), double(huge / 2), double(huge / 0x7FFF));
    // With a page of 29 the thumb stops at 0x7FFF - 29 + 1. Plain scaling would end some 7.3
    // million rows early there, so this place is mapped straight to the last page; otherwise
    // dragging could not reach the end of the file.
    EXPECT_EQ(RowOfThumb(bar, huge, 0x8000 - 29), huge - 1 - 29 + 1);
    EXPECT_LE(RowOfThumb(bar, huge, 0x7FFF), huge - 1);
    const HexScrollBar small = MakeVerticalBar(1000, 30, 0);
    // An unscaled bar maps positions to rows one to one, and a position past the end is held at
    // the last row, 999.
    EXPECT_EQ(RowOfThumb(small, 1000, 500), 500u);
    EXPECT_EQ(RowOfThumb(small, 1000, 5000), 999u);
}

TEST(GoToOffset, UnitsAndOriginsStayWithinTheData)
{
    struct Case
    {
        const char* name;
        // The value is multiplied by the unit's bytes and the result kept between 0 and the size:
        // 10 words are 20 bytes, cut to 15. Where the product passes 64 bits it has to saturate; a
        // wrapped product could land at a plausible but wrong offset.
        uint64_t value;
        // The caption itself names the unit, ampersand included, and its case is ignored: word&s
        // counts 2 bytes and DWORD&S counts 4.
        const WChar* unit;
        int origin;
        // The current offset is held to the size as well: a caret at 500 in 100 bytes, moved by 0,
        // gives 100.
        uint64_t current, size;
        uint64_t offset;
    } const cases[] = {
        {"10 words from a 15-byte start", 10, u"Word&s", kGoToFromBeginning, 0, 15, 15},
        {"3 double words", 3, u"DWord&s", kGoToFromBeginning, 0, 100, 12},
        {"bytes forward", 5, u"Byte&s", kGoToFromCurrent, 10, 100, 15},
        {"forward past the end", 95, u"Byte&s", kGoToFromCurrent, 10, 100, 100},
        {"back from current", 4, u"word&s", kGoToBackFromCurrent, 10, 100, 2},
        {"back past the start", 11, u"Byte&s", kGoToBackFromCurrent, 10, 100, 0},
        {"back from the end", 1, u"DWORD&S", kGoToBackFromEnd, 0, 100, 96},
        {"back from the end past the start", 100, u"Byte&s", kGoToBackFromEnd, 0, 100, 0},
        {"saturated forward", kMax / 2, u"DWord&s", kGoToFromBeginning, 0, 100, 100},
        {"saturated from current", kMax / 3, u"DWord&s", kGoToFromCurrent, 50, 100, 100},
        {"saturated back", kMax / 2, u"DWord&s", kGoToBackFromCurrent, 50, 100, 0},
        {"saturated back from end", kMax, u"DWord&s", kGoToBackFromEnd, 0, 100, 0},
        {"a caret past the size", 0, u"Byte&s", kGoToFromCurrent, 500, 100, 100},
        {"an unknown origin counts from the start", 7, u"Byte&s", 9, 50, 100, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeGoToOffset(c.value, GoToUnitBytes(c.unit, 0), c.origin, c.current, c.size),
                  c.offset)
            << c.name;
    EXPECT_EQ(GoToUnitBytes(u"Sector&s", 4096), 4096u);
    // A sector size that could not be read leaves the value in bytes.
    EXPECT_EQ(GoToUnitBytes(u"Sector&s", 0), 1u);
    // Three sectors of 512 bytes make 1536, well inside the 1 MiB size, so no limit takes part in
    // the result.
    EXPECT_EQ(ComputeGoToOffset(3, GoToUnitBytes(u"Sector&s", 512), kGoToFromBeginning, 0, 1 << 20),
              1536u);
}

TEST(GoToOffset, UnitButtonCyclesWithSectorsOnlyForDrives)
{
    for (const bool drive : {false, true})
    {
        std::vector<WString> seen;
        WString caption = kGoToUnitBytes;
        // Five captions are enough to see both cycles start again: the one for files has three
        // units, the one for drives four.
        for (int i = 0; i < 5; ++i)
        {
            seen.push_back(caption);
            caption = NextGoToUnitCaption(caption, drive);
        }
        const std::vector<WString> file = {u"Byte&s", u"Word&s", u"DWord&s", u"Byte&s", u"Word&s"};
        const std::vector<WString> volume = {u"Byte&s", u"Word&s", u"DWord&s", u"Sector&s",
                                             u"Byte&s"};
        EXPECT_EQ(seen, drive ? volume : file);
    }
    EXPECT_EQ(NextGoToUnitCaption(u"word&S", false), u"DWord&s");
    // A caption that is not one of the units starts the cycle again at bytes, so the button cannot
    // get stuck.
    EXPECT_EQ(NextGoToUnitCaption(u"anything", true), u"Byte&s");
}
} // namespace
