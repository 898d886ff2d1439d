/*
 * Drives CTableStructure directly, with no file or model behind it: sizing the grid, reading and
 * writing cells, appending rows and columns, growth, and pooled texts. Expected contents are
 * mostly written as a Grid and compared with Cells(table), where kNull marks a null cell, so a
 * filler cell can be told from an empty text. The tests also watch GetElems, the cells counted so
 * far, apart from GetElemsMax, the room allocated, because the two move independently. Each test
 * builds its own tables, so no state passes between them.
 */
#include "table/TableStructure.h"

#include "tests/table/TableTestFiles.h"

#include <gtest/gtest.h>

using namespace table_test;

namespace
{
// A table of the given rows, cells split at ';'.
void Fill(CTableStructure& table, const std::vector<std::u16string>& rows)
{
    // Has to precede the appends: the first row is split by these delimiters and its field count
    // fixes the width of the table.
    table.m_strDelimiters = u";";
    table.Reset(ITableStructureBase::kOpenCount, ITableStructureBase::kOpenCount);
    for (const auto& row : rows)
        table.AppendRow(row);
}
} // namespace

TEST(TableStructure, ResetAllocatesTheDeclaredGridOrTheDefault)
{
    struct Case
    {
        uint64_t cols, rows;
        // An open dimension reads back as 0. Only two nonzero, declared dimensions give an exact
        // capacity, as 3 columns by 2 rows give 6; an open or zero one gets the default.
        uint64_t elemsMax, storedCols, storedRows;
    } const cases[] = {
        {ITableStructureBase::kOpenCount, ITableStructureBase::kOpenCount, 1048576, 0, 0},
        {3, 2, 6, 3, 2},
        {3, ITableStructureBase::kOpenCount, 1048576, 3, 0},
        {0, 5, 1048576, 0, 5},
        // A product past 64 bits is no size to allocate: the default serves.
        {uint64_t(1) << 40, uint64_t(1) << 40, 1048576, uint64_t(1) << 40, uint64_t(1) << 40},
    };
    for (const Case& c : cases)
    {
        CTableStructure table;
        table.Reset(c.cols, c.rows);
        EXPECT_EQ(table.GetElemsMax(), c.elemsMax) << c.cols << "x" << c.rows;
        EXPECT_EQ(table.getCols(), c.storedCols);
        EXPECT_EQ(table.GetRows(), c.storedRows);
        // Declaring a grid allocates room but counts no elements, even when its rows and columns
        // are stored.
        EXPECT_EQ(table.GetElems(), 0u);
        // Every cell of the grid, and any beyond it, reads as empty.
        EXPECT_EQ(table.GetCell(0, 0), nullptr);
        // The conditionals keep 0 - 1 from wrapping to the largest index. In the 2^40 case this
        // asks for a cell far past the 1048576 allocated, so the stored dimensions alone must not
        // be taken as proof that a cell exists.
        EXPECT_EQ(table.GetCell(c.storedRows ? c.storedRows - 1 : 0, c.storedCols ? c.storedCols - 1 : 0),
                  nullptr);
    }
}

TEST(TableStructure, CellsOutsideTheTableReadEmptyAndIgnoreWrites)
{
    CTableStructure table;
    Fill(table, {u"a;b;c", u"d"});
    EXPECT_EQ(Cells(table), (Grid{{u"a", u"b", u"c"}, {u"d", kNull, kNull}}));
    EXPECT_EQ(table.GetCell(2, 0), nullptr);
    EXPECT_EQ(table.GetCell(0, 3), nullptr);
    // With indexes this large, row times width plus column no longer fits in 64 bits, so a bounds
    // check on that sum alone could be fooled.
    EXPECT_EQ(table.GetCell(~uint64_t(0), ~uint64_t(0)), nullptr);
    table.SetCell(2, 0, u"x");
    // In a grid laid out row by row, column 3 of row 0 would be the place of "d" in row 1. The
    // comparison below shows that "d" survives, so the column has to be checked by itself.
    table.SetCell(0, 3, u"x");
    table.SetCell(1, 2, u"z");
    EXPECT_EQ(Cells(table), (Grid{{u"a", u"b", u"c"}, {u"d", kNull, u"z"}}));
}

TEST(TableStructure, AddColumnAppendsAnEmptyLastColumn)
{
    CTableStructure table;
    Fill(table, {u"a;b", u"c;d", u"e;f"});
    table.AddColumn();
    EXPECT_EQ(Cells(table), (Grid{{u"a", u"b", kNull}, {u"c", u"d", kNull}, {u"e", u"f", kNull}}));
    // Three rows of three: the null fillers count as elements too.
    EXPECT_EQ(table.GetElems(), 9u);
    table.SetCell(1, 2, u"new");
    // Reading the neighbour as well shows that the write landed in the widened row and not at an
    // offset of the old width.
    EXPECT_EQ(std::u16string(table.GetCell(1, 0)), u"c");
    EXPECT_EQ(std::u16string(table.GetCell(1, 2)), u"new");

    // Rows without columns get one empty column.
    CTableStructure empty;
    empty.Reset(ITableStructureBase::kOpenCount, ITableStructureBase::kOpenCount);
    empty.AppendRow(u"");
    empty.AppendRow(u"");
    ASSERT_EQ(empty.getCols(), 0u);
    empty.AddColumn();
    EXPECT_EQ(Cells(empty), (Grid{{kNull}, {kNull}}));

    // Declared rows with cells set in place keep them.
    CTableStructure declared;
    declared.Reset(2, 3);
    // The last cell of the declared grid, at offset 2 * 2 + 1 = 5 when laid out row by row; with
    // three columns it belongs at 2 * 3 + 1 = 7. The widening must therefore go by the declared
    // rows, as no elements were counted by Reset.
    declared.SetCell(2, 1, u"z");
    declared.AddColumn();
    EXPECT_EQ(Cells(declared),
              (Grid{{kNull, kNull, kNull}, {kNull, kNull, kNull}, {kNull, u"z", kNull}}));
}

// n columns in one step leave the table as n single steps would.
TEST(TableStructure, AddColumnsAtOnceMatchesOneByOne)
{
    const auto build = [](CTableStructure& table, int kind)
    {
        // Kind 0 has rows that were appended and counted; kind 1 has declared rows holding a
        // single cell set in place.
        if (kind == 0)
            Fill(table, {u"a;b", u"c;d", u"e;f"});
        else
        {
            table.Reset(2, 3);
            table.SetCell(2, 1, u"z");
        }
    };
    for (int kind = 0; kind < 2; ++kind)
        for (uint64_t n : {1u, 3u, 20u})
        {
            CTableStructure once, steps;
            build(once, kind);
            build(steps, kind);
            once.AddColumns(n);
            for (uint64_t i = 0; i < n; ++i)
                steps.AddColumn();
            EXPECT_EQ(Cells(once), Cells(steps)) << kind << " " << n;
            EXPECT_EQ(once.GetElems(), steps.GetElems()) << kind << " " << n;
            // Writes the far corner of the widened grid, then checks that the old last cell of
            // that row is untouched.
            once.SetCell(2, once.getCols() - 1, u"last");
            EXPECT_EQ(std::u16string(once.GetCell(2, 1)), kind == 0 ? u"f" : u"z");
        }
}

// A row of text added to rows without columns would make a width the rows
// before it lack: such a table keeps no columns.
TEST(TableStructure, RowsWithoutColumnsTakeNoFields)
{
    CTableStructure table;
    table.m_strDelimiters = u";";
    table.AppendRow(u"");
    // The row is still counted and its index, 1, returned; only its fields are dropped.
    EXPECT_EQ(table.AppendRow(u"a;b"), 1u);
    EXPECT_EQ(table.getCols(), 0u);
    EXPECT_EQ(table.GetRows(), 2u);
    EXPECT_EQ(table.GetElems(), 0u);
    // The first row of an empty table sets the width.
    CTableStructure fresh;
    fresh.m_strDelimiters = u";";
    fresh.AppendRow(u"a;b");
    EXPECT_EQ(Cells(fresh), (Grid{{u"a", u"b"}}));
}

TEST(TableStructure, SetDelimitersTellsAChange)
{
    CTableStructure table;
    table.m_strDelimiters = u";";
    EXPECT_FALSE(table.SetDelimiters(u";"));
    EXPECT_TRUE(table.SetDelimiters(u"\t"));
    EXPECT_EQ(table.m_strDelimiters, u"\t");
}

// A table grows by at least half of what it holds, so that millions of
// cells move the grid a few dozen times, not once per fixed step.
TEST(TableStructure, GrowthIsGeometric)
{
    CTableStructure table;
    table.Reset(ITableStructureBase::kOpenCount, ITableStructureBase::kOpenCount);
    const WChar* cell = table.AddString(u"x", 1);
    uint64_t moves = 0;
    uint64_t last = table.GetElemsMax();
    for (uint64_t i = 0; i < 6000000; ++i)
    {
        table.AppendCell(cell);
        if (table.GetElemsMax() != last)
        {
            ++moves;
            // Growth by exactly half would go 1048576, 1572864, 2359296, 3538944, 5308416,
            // 7962624: five moves to hold 6 million cells, within the limit of six below.
            EXPECT_GE(table.GetElemsMax() - last, last / 2);
            last = table.GetElemsMax();
        }
    }
    EXPECT_LE(moves, 6u) << "6 million cells from 1 million: a handful of moves";
    EXPECT_EQ(table.GetElems(), 6000000u);
    // AppendCell raises the element count but not the row count, so row 0 is still outside the
    // table.
    EXPECT_EQ(table.GetCell(0, 0), nullptr) << "no row was counted";
}

TEST(TableStructure, TextsLongerThanAPoolBlockAreKeptWhole)
{
    CTableStructure table;
    table.InitPool();
    // 102399 characters and a terminator make 102400; the next length goes one past that, and the
    // last is many times larger.
    for (size_t length : {size_t(102399), size_t(102400), size_t(3000000)})
    {
        const std::u16string text(length, u'q');
        const WChar* pooled = table.AddString(text.data(), text.size());
        ASSERT_NE(pooled, nullptr) << length;
        EXPECT_EQ(std::u16string(pooled), text) << length;
    }
}

TEST(TableStructure, AppendRowsReorderedCutsRowsByFieldCount)
{
    struct Case
    {
        const char* what;
        std::vector<std::u16string> start; // rows of a table split at ';'
        std::u16string text;
        uint64_t nColumns;
        // Entry i names the column that receives field i of each row. With {2, 0} in three
        // columns, "a" goes to column 2, "b" to column 0, and column 1 stays null.
        std::vector<uint32_t> order; // empty: none
        Grid appended;
    } const cases[] = {
        {"line breaks are no row boundary", {u"x;y"}, u"a;b;\r\nc;d;", 2, {},
         {{u"a", u"b"}, {u"c", u"d"}}},
        {"an inner line break stays in its cell", {u"x;y"}, u"a;b\r\nc;d", 2, {},
         {{u"a", u"b\r\nc"}, {u"d", kNull}}},
        {"an order swaps the fields", {u"x;y"}, u"a;b;c;d", 2, {1, 0},
         {{u"b", u"a"}, {u"d", u"c"}}},
        {"an order naming fewer columns is completed", {u"x;y;z"}, u"a;b;c;d", 2, {2, 0},
         {{u"b", kNull, u"a"}, {u"d", kNull, u"c"}}},
        {"0 fields per row means every column", {u"x;y;z"}, u"a;b;c;d", 0, {},
         {{u"a", u"b", u"c"}, {u"d", kNull, kNull}}},
        {"more fields per row than columns means every column", {u"x;y"}, u"a;b;c", 7, {},
         {{u"a", u"b"}, {u"c", kNull}}},
        {"a repeated column in the order is refused, not followed", {u"x;y"}, u"a;b", 2, {0, 0},
         {{u"a", u"b"}}},
        {"an order naming a missing column is refused", {u"x;y"}, u"a;b", 2, {0, 5},
         {{u"a", u"b"}}},
        {"an empty text adds no row", {u"x;y"}, u"", 2, {}, {}},
        {"a text ending exactly at a row's end adds no fillers", {u"x;y"}, u"a;b;c;d;", 2, {},
         {{u"a", u"b"}, {u"c", u"d"}}},
    };
    for (const Case& c : cases)
    {
        CTableStructure table;
        Fill(table, c.start);
        const uint64_t before = table.GetRows();
        // The result is the index of the first appended row, which equals the old row count even
        // when the text is empty and nothing is added.
        const uint64_t first = table.AppendRowsReordered(c.text, c.nColumns,
                                                         c.order.empty() ? nullptr : &c.order);
        EXPECT_EQ(first, before) << c.what;
        Grid all = Cells(table);
        EXPECT_EQ(Grid(all.begin() + long(before), all.end()), c.appended) << c.what;
    }
}

TEST(TableStructure, AppendRowsStopsAtTheRowLimit)
{
    CTableStructure table;
    Fill(table, {u"x;y", u"z"});
    table.SetRowLimit(4);
    // Two rows fit below the limit (with one over it for the final empty
    // row); four do not, and nothing of them stays.
    const uint64_t elems = table.GetElems();
    // Eight fields at two per row make four rows, and 2 + 4 = 6 exceeds the 5 allowed. The element
    // count is compared too, so that no cells of a refused text linger behind an unchanged row
    // count.
    table.AppendRowsReordered(u"a;b;c;d;e;f;g;h", 2, nullptr);
    EXPECT_EQ(table.GetRows(), 2u);
    EXPECT_EQ(table.GetElems(), elems);
    // Six fields make three rows, and 2 + 3 = 5 is exactly the limit plus one.
    table.AppendRowsReordered(u"a;b;c;d;e;f", 2, nullptr);
    EXPECT_EQ(table.GetRows(), 5u);
}
