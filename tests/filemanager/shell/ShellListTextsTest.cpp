/*
 * Checks the texts a file list shows for sizes, positions and selections, and the colour of an
 * item by its attributes. The tests are mostly tables of inputs and exact expected strings, so a
 * change in grouping, rounding or spacing shows up. The texts are computed from arguments alone,
 * while the colour test changes the shared program options and puts them back at the end.
 */
#include "filemanager/shell/ShellListTexts.h"

#include "app/core/ProgramOptions.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// Turns the result into UTF-8, so it can be compared with plain literals and printed on failure.
std::string Narrow(const WString& text)
{
    return WideToUtf8(text);
}
} // namespace

TEST(ShellListTexts, ThumbSizeTexts)
{
    struct Case
    {
        uint64_t size;
        bool folder;
        const char* text;
    };
    // The units step from bytes to KB to MB, and 5,000 MB shows there is no larger one at that
    // size. Division cuts off: 1,048,575 bytes are 1,023 KB, not 1,024. A folder of 0 bytes gives
    // no text, a file of 0 bytes gives 0.
    const Case cases[] = {
        {0, false, "0"},
        {1023, false, "1,023"},
        {1024, false, "1 KB"},
        {(1u << 20) - 1, false, "1,023 KB"},
        {1u << 20, false, "1 MB"},
        {uint64_t(5000) << 20, false, "5,000 MB"},
        {kNoSize, false, ""},
        {kNoSize, true, ""},
        {0, true, ""},
        {4096, true, "4 KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(FormatThumbSizeText(c.size, c.folder)), c.text) << c.size;
}

TEST(ShellListTexts, SizeCellTexts)
{
    struct Case
    {
        int32_t column;
        uint64_t size;
        bool folder;
        const char* text;
    };
    // Unlike the thumbnail text, the size column stays in KB, so 1 << 20 reads 1,024 KB, and a
    // folder stays empty even with 4096 bytes. kNoSize is not singled out for a file: it is
    // printed as the largest 64-bit number, or that number divided by 1024.
    const Case cases[] = {
        {CDataDisplay4Shell::COLUMN_SIZE, 1023, false, "1,023"},
        {CDataDisplay4Shell::COLUMN_SIZE, 1024, false, "1 KB"},
        {CDataDisplay4Shell::COLUMN_SIZE, (1u << 20) - 1, false, "1,023 KB"},
        {CDataDisplay4Shell::COLUMN_SIZE, 1u << 20, false, "1,024 KB"},
        {CDataDisplay4Shell::COLUMN_SIZE, kNoSize, false, "18,014,398,509,481,983 KB"},
        {CDataDisplay4Shell::COLUMN_SIZE, 4096, true, ""},
        {CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES, 1023, false, "1,023"},
        {CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES, 1024, false, "1,024"},
        {CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES, 1u << 20, false, "1,048,576"},
        {CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES, kNoSize, false, "18,446,744,073,709,551,615"},
        {CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES, 0, true, ""},
        {CDataDisplay4Shell::COLUMN_NAME, 1024, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(FormatSizeCellText(c.column, c.size, c.folder)), c.text)
            << c.column << " " << c.size;
}

TEST(ShellListTexts, ThumbTopTexts)
{
    struct Case
    {
        uint64_t size;
        bool folder;
        bool position;
        bool showSize;
        const char* text;
    };
    // The comma appears only when both parts do. An empty size text counts as no size, so kNoSize
    // leaves the position alone.
    const Case cases[] = {
        {2048, false, true, true, "2 KB, 3/10"},
        {0, true, true, true, "3/10"}, // a 0-byte folder: the position alone
        {2048, false, true, false, "3/10"},
        {2048, false, false, true, "2 KB"},
        {2048, false, false, false, ""},
        {kNoSize, false, true, true, "3/10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(FormatThumbTopText(FormatThumbSizeText(c.size, c.folder), 3, 10,
                                            c.position, c.showSize)),
                  c.text);
}

TEST(ShellListTexts, PluralForms)
{
    struct Case
    {
        uint64_t count;
        int form;
    };
    // Form 0 is for 1, form 1 for 2 to 4, form 2 for the rest, 0 included. The last digit does not
    // decide: 21 and 22 take form 2. The count is judged in 64 bits; cut to 32, (1 << 32) + 1
    // would look like 1.
    const Case cases[] = {{1, 0},  {2, 1},  {4, 1},          {5, 2},
                          {21, 2}, {22, 2}, {uint64_t(1) << 32, 2}, {(uint64_t(1) << 32) + 1, 2},
                          {0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(PluralFormIndex(c.count), c.form) << c.count;
}

TEST(ShellListTexts, StatusLine)
{
    CDataDisplay4Shell::SelectionSums sums;
    // With no rows selected, the second argument, the number of items in the list, makes the text,
    // and an empty list gives none.
    EXPECT_EQ(Narrow(FormatSelectionStatus(sums, 0)), "");
    EXPECT_EQ(Narrow(FormatSelectionStatus(sums, 1)), "1 item");
    EXPECT_EQ(Narrow(FormatSelectionStatus(sums, 7)), "7 items");

    sums.rows = 5;
    sums.files = 2;
    sums.fileBytes = 1024;
    sums.streams = 3;
    sums.streamBytes = 1234567;
    // Once rows are selected, the total of 40 is not shown. Folders are left out because their
    // count is 0.
    EXPECT_EQ(Narrow(FormatSelectionStatus(sums, 40)),
              "5 items selected ( 2 files [1,024], 3 streams [1,234,567] )");

    CDataDisplay4Shell::SelectionSums one;
    one.rows = 3;
    one.files = 2;
    one.fileBytes = 1024;
    one.folders = 1;
    // A kind is listed by its count and not by its bytes, so the folder appears with [0].
    EXPECT_EQ(Narrow(FormatSelectionStatus(one, 3)),
              "3 items selected ( 2 files [1,024], 1 folder [0] )");

    CDataDisplay4Shell::SelectionSums single;
    single.rows = 1;
    single.streams = 1;
    single.streamBytes = 10;
    EXPECT_EQ(Narrow(FormatSelectionStatus(single, 3)), "1 item selected ( 1 stream [10] )");
}

TEST(ShellListTexts, TextColourByAttributes)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The options are one shared instance, so the old colours are kept and put back below. The
    // checks use EXPECT, which carries on after a failure; an ASSERT would return before the
    // colours are restored.
    const COLORREF saved[3] = {options.m_colorCompressedFiles, options.m_colorSparseFiles,
                               options.m_colorHiddenFiles};
    options.m_colorCompressedFiles = 0x0000FF;
    options.m_colorSparseFiles = 0x00FF00;
    options.m_colorHiddenFiles = 0xFF0000;
    const COLORREF kDefault = 0x123456;
    struct Case
    {
        uint32_t attributes;
        COLORREF colour;
    };
    // Compressed wins over sparse, and sparse over hidden: with all three set the colour is
    // 0x0000FF. Other attributes, such as read-only, leave the default, and a folder is coloured
    // like a file.
    const Case cases[] = {
        {FILE_ATTRIBUTE_NORMAL, kDefault},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, kDefault},
        {FILE_ATTRIBUTE_HIDDEN, 0xFF0000},
        {FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_HIDDEN, 0x00FF00},
        {FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_HIDDEN, 0x0000FF},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, 0xFF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetItemTextColorFor(c.attributes, kDefault), c.colour) << c.attributes;
    options.m_colorCompressedFiles = saved[0];
    options.m_colorSparseFiles = saved[1];
    options.m_colorHiddenFiles = saved[2];
}
