// The row and column tools over a real table model read from a file:
// shifts and rotations within rows and within a column, emptying duplicate
// rows, trimming, naming, adding, splitting and combining columns, date
// conversion and the delimiter box's text.
#include "table/TableTools.h"

#include "table/DataDisplay4Table.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace table_test;

namespace table_tools_test
{
namespace
{
// Column ids are consecutive, so the column stored at index k has the id kA + k. The tests lean on
// this when they name the columns a tool appends: kD + 1 is the fifth column.
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;
constexpr int32_t kB = kA + 1;
constexpr int32_t kC = kA + 2;
constexpr int32_t kD = kA + 3;

// Members are destroyed in reverse order, so the model goes before the sink it holds a pointer to
// and before the tree that holds its file. Keep the model last.
struct Fixture
{
    TempTree tree;
    ScriptedSink sink;
    std::unique_ptr<CDataDisplay4Table> model;

    // The file must be on disk before the model is loaded from it. A failed load is reported by
    // EXPECT, but the constructor still completes and the test body runs on.
    explicit Fixture(const std::string& csv)
    {
        WriteBytes(tree.Path("t.csv"), csv);
        model = std::make_unique<CDataDisplay4Table>(&sink, W(tree.Path("t.csv")));
        EXPECT_TRUE(LoadWhole(*model, sink));
    }
    // An empty column list stands for the table's columns in stored order, counted at this moment.
    // A target made before a tool adds a column therefore does not list the new one, and tests
    // that go on with it ask for a fresh target. The state is taken by value, so the caller's copy
    // keeps its empty list and can be used again.
    CTableToolTarget Target(TableToolState state)
    {
        if (state.columnIds.empty())
            for (int32_t k = 0; k < int32_t(model->GetTable()->getCols()); ++k)
                state.columnIds.push_back(kA + k);
        return CTableToolTarget(*model, std::move(state));
    }
    // The shown rows, cells joined by '|', the final empty row left out.
    std::vector<std::u16string> Rows(const std::vector<int32_t>& ids)
    {
        std::vector<std::u16string> rows;
        for (uint32_t i = 0; i < model->GetItemCount(); ++i)
        {
            // The final empty row is recognised by its stored index and not by its position, so it
            // is left out wherever the current order shows it.
            if (model->GetItemIndex(i) == model->GetFinalEmptyRow())
                continue;
            std::u16string row;
            for (size_t k = 0; k < ids.size(); ++k)
            {
                if (k > 0)
                    row += u'|';
                // GetItemIndex turns a shown position into a stored row, which is what GetCellText
                // expects. The result thus follows sorting and filtering, while the cells within a
                // row follow the order of ids.
                row += model->GetCellText(model->GetItemIndex(i), ids[k]);
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// Builds owned strings, so that EXPECT_EQ compares the texts and not literal addresses. The call's
// parentheses also keep the commas of the braced list from being taken as separators of macro
// arguments.
std::vector<std::u16string> V(std::initializer_list<const char16_t*> list)
{
    return std::vector<std::u16string>(list.begin(), list.end());
}
} // namespace

TEST(TableRowShift, ModesAtEachPosition)
{
    // The current column is a position counted from 0. An insert opens a gap there and pushes out
    // the cell at the end it shifts towards: insert left at 2 turns a,b,c,d into b,c,empty,d and
    // loses a. A delete closes the gap and leaves the empty cell at the far end: delete right at 2
    // drops c and gives empty,a,b,d. The rotations lose nothing and move the whole row, although
    // the current column is 1.
    const struct
    {
        const char* name;
        RowShift mode;
        int32_t current;
        const char16_t* row; // row 0 afterwards, A|B|C|D
    } cases[] = {
        {"insert left in the middle", RowShift::InsertShiftLeft, 2, u"b|c||d"},
        {"insert left at the first position only empties it", RowShift::InsertShiftLeft, 0,
         u"|b|c|d"},
        {"insert right in the middle", RowShift::InsertShiftRight, 1, u"a||b|c"},
        {"insert right at the last position only empties it", RowShift::InsertShiftRight, 3,
         u"a|b|c|"},
        {"delete left", RowShift::DeleteShiftLeft, 1, u"a|c|d|"},
        {"delete left at the last position", RowShift::DeleteShiftLeft, 3, u"a|b|c|"},
        {"delete right", RowShift::DeleteShiftRight, 2, u"|a|b|d"},
        {"delete right at the first position only empties it", RowShift::DeleteShiftRight, 0,
         u"|b|c|d"},
        {"rotate left", RowShift::RotateLeft, 1, u"b|c|d|a"},
        {"rotate right", RowShift::RotateRight, 1, u"d|a|b|c"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A shift rewrites the table, so each case loads its own.
        Fixture fx("a,b,c,d\nw,x,y,z\n");
        TableToolState state;
        // With no selection the focused row alone is shifted; the second row is compared below to
        // show that it stays.
        state.focused = 0;
        state.currentColumn = test.current;
        CTableToolTarget target = fx.Target(state);
        ShiftRowCells(target, test.mode);
        EXPECT_EQ(fx.Rows({kA, kB, kC, kD}), V({test.row, u"w|x|y|z"}));
    }
}

TEST(TableRowShift, SelectionDisplayOrderAndGuards)
{
    Fixture fx("a,b,c\nd,e,f\ng,h,i\n");
    // Columns shown C, A, B; rows 1 to the final empty row selected.
    TableToolState state;
    // Shifts follow the shown order and not the stored one. Row d,e,f is shown as f,d,e; rotated
    // left it is shown as d,e,f, which puts d in C, e in A and f in B, read below as e|f|d.
    state.columnIds = {kC, kA, kB};
    // Blocks are half open: {1, 4} covers rows 1, 2 and 3, and row 3 is the final empty row.
    state.selected = {{1, 4}};
    // The focus is on a row outside the selection. Row 0 keeps its text below, so a selection
    // takes precedence over the focus.
    state.focused = 0;
    state.currentColumn = 0;
    CTableToolTarget target = fx.Target(state);
    EXPECT_TRUE(ShiftRowCells(target, RowShift::RotateLeft));
    EXPECT_EQ(fx.Rows({kA, kB, kC}), V({u"a|b|c", u"e|f|d", u"h|i|g"}));
    // Rows() leaves the final empty row out, so it is read here directly: it was selected but must
    // remain empty.
    EXPECT_EQ(fx.model->GetCellText(fx.model->GetFinalEmptyRow(), kA), u"");
    EXPECT_TRUE(ShiftRowCells(target, RowShift::RotateRight));
    EXPECT_EQ(fx.Rows({kA, kB, kC}), V({u"a|b|c", u"d|e|f", u"g|h|i"}));

    // A current column outside the header changes nothing.
    state.currentColumn = 3;
    // Target() took its own copy of the state, so the changed column position needs a new target
    // to take effect. Three columns are shown, which makes 2 the last valid position.
    CTableToolTarget outside = fx.Target(state);
    EXPECT_FALSE(ShiftRowCells(outside, RowShift::InsertShiftLeft));
    EXPECT_EQ(fx.Rows({kA, kB, kC}), V({u"a|b|c", u"d|e|f", u"g|h|i"}));
}

TEST(TableColumnShift, ModesAroundTheFocus)
{
    // The same rules as within a row, turned by a quarter and applied to the data rows. Insert up
    // at row 2 moves 2 and 3 up, loses 1 and leaves row 2 empty; delete up at row 1 drops 2 and
    // empties the last data row. With four rows of data, index 4 is the final empty row, and a
    // focus there changes nothing, as does no focus (-1).
    const struct
    {
        const char* name;
        ColumnShift mode;
        int32_t focused;
        std::vector<std::u16string> column; // column B afterwards
    } cases[] = {
        {"insert up", ColumnShift::InsertShiftUp, 2, V({u"2", u"3", u"", u"4"})},
        {"insert down", ColumnShift::InsertShiftDown, 1, V({u"1", u"", u"2", u"3"})},
        {"insert down at the last row only empties it", ColumnShift::InsertShiftDown, 3,
         V({u"1", u"2", u"3", u""})},
        {"delete up", ColumnShift::DeleteShiftUp, 1, V({u"1", u"3", u"4", u""})},
        {"delete down", ColumnShift::DeleteShiftDown, 2, V({u"", u"1", u"2", u"4"})},
        {"rotate up", ColumnShift::RotateUp, 0, V({u"2", u"3", u"4", u"1"})},
        {"rotate down", ColumnShift::RotateDown, 3, V({u"4", u"1", u"2", u"3"})},
        {"the final empty row is no data row", ColumnShift::RotateUp, 4,
         V({u"1", u"2", u"3", u"4"})},
        {"no focus", ColumnShift::RotateUp, -1, V({u"1", u"2", u"3", u"4"})},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        Fixture fx("a,1\nb,2\nc,3\nd,4\n");
        TableToolState state;
        state.focused = test.focused;
        state.currentColumn = 1;
        CTableToolTarget target = fx.Target(state);
        ShiftColumnCells(target, test.mode);
        EXPECT_EQ(fx.Rows({kB}), test.column);
        // Only the current column may move. Column A would show a shift that took whole rows
        // along.
        EXPECT_EQ(fx.Rows({kA}), V({u"a", u"b", u"c", u"d"}));
    }

    // Rotate up then down restores the column.
    Fixture fx("a,1\nb,2\nc,3\n");
    TableToolState state;
    state.focused = 1;
    state.currentColumn = 1;
    CTableToolTarget target = fx.Target(state);
    // The focus is on the middle row in both calls: a rotation takes in the whole column, so where
    // the focus stands among the data rows does not matter.
    EXPECT_TRUE(ShiftColumnCells(target, ColumnShift::RotateUp));
    EXPECT_TRUE(ShiftColumnCells(target, ColumnShift::RotateDown));
    EXPECT_EQ(fx.Rows({kB}), V({u"1", u"2", u"3"}));
}

TEST(TableDuplicates, FirstShownRowOfEachGroupKeepsItsText)
{
    // The comparison is case sensitive, so "A,b" is no duplicate of "a,b". Stored rows 4 and 7
    // repeat row 1 and row 6 repeats row 2, which gives the count of 3.
    Fixture fx("x,1\n"
               "a,b\n"
               "y,2\n"
               "A,b\n"
               "a,b\n"
               "z,3\n"
               "y,2\n"
               "a,b\n");
    CTableToolTarget target = fx.Target({});
    EXPECT_EQ(DeleteDuplicateRows(target), 3u);
    // Duplicates are emptied in place and not removed: there are still eight rows and the others
    // keep their positions.
    EXPECT_EQ(fx.Rows({kA, kB}),
              V({u"x|1", u"a|b", u"y|2", u"A|b", u"|", u"z|3", u"|", u"|"}));
    // The running state must have ended by the time the call returns.
    EXPECT_FALSE(IsDuplicateRowsRunning());
    // A second run finds the emptied rows equal to one another and leaves
    // them as they are.
    EXPECT_EQ(DeleteDuplicateRows(target), 0u);
}

TEST(TableDuplicates, ShownOrderDecidesWhichRowStays)
{
    Fixture fx("k,2\nk,1\nk,2\n");
    // Sorted descending by B the third stored row is shown first.
    fx.model->Sort(false, kB);
    CTableToolTarget target = fx.Target({});
    EXPECT_EQ(DeleteDuplicateRows(target), 1u);
    // GetCellText takes stored rows, so these checks do not depend on the sort. Row 2 is shown
    // before row 0 and keeps its text; row 0 is the one emptied.
    EXPECT_EQ(fx.model->GetCellText(2, kB), u"2");
    EXPECT_EQ(fx.model->GetCellText(0, kB), u"");
    EXPECT_EQ(fx.model->GetCellText(1, kB), u"1");
}

TEST(TableTrim, ChangesOnlyShownCellsWithSpaceAtTheEnds)
{
    // A tab counts as space at the ends, and the space inside "a b" stays.
    Fixture fx("\"  a b  \",k1\n\"\tkeep\",k2\n\" hidden \",z\nplain,k3\n");
    // The filter keeps the rows whose B begins with k: the third row is hidden.
    ASSERT_TRUE(fx.model->SetFilter({{kB, u"k"}}));
    ASSERT_TRUE(fx.model->ApplyFilter(false, kB, nullptr, nullptr, nullptr, 0));
    CTableToolTarget target = fx.Target({});
    // The count is of changed cells: column A of the first two rows. The hidden row and cells
    // without outer space do not add to it, which is also why the second run below returns 0.
    EXPECT_EQ(TrimAllCells(target), 2u);
    EXPECT_EQ(fx.model->GetCellText(0, kA), u"a b");
    EXPECT_EQ(fx.model->GetCellText(1, kA), u"keep");
    // A hidden row can still be read by its stored index, which shows that its spaces were left
    // alone.
    EXPECT_EQ(fx.model->GetCellText(2, kA), u" hidden ");
    EXPECT_EQ(fx.model->GetCellText(3, kA), u"plain");
    EXPECT_EQ(TrimAllCells(target), 0u);
}

TEST(TableColumnNames, LettersNumbersAndFirstRow)
{
    // The letters have no zero, so this is not plain base 26. One letter covers 0 to 25 and two
    // letters cover the next 26 * 26 = 676 indexes, 26 to 701; 702 is the first with three. For
    // 675, 675 = 25 * 26 + 25: the last letter is Z and the first is number 25 - 1 = 24, Y.
    const struct
    {
        uint64_t index;
        const char16_t* name;
    } letters[] = {{0, u"A"},   {25, u"Z"},   {26, u"AA"},  {27, u"AB"},
                   {675, u"YZ"}, {676, u"ZA"}, {701, u"ZZ"}, {702, u"AAA"}};
    for (const auto& test : letters)
        EXPECT_EQ(ColumnLetterName(test.index), test.name) << test.index;

    Fixture fx("h1,h2,h3\n9,8,7\n");
    fx.model->Sort(true, kA);
    // The naming check needs the file's first row to be shown somewhere other than first;
    // otherwise a tool that took the first shown row would pass as well.
    ASSERT_EQ(fx.Rows({kA}), V({u"9", u"h1"}));
    TableToolState state;
    // Names come back in shown order. Numbers and letters count positions, so C gets "1" and "A",
    // while the first-row names follow the column: h3 for C, then h1 and h2.
    state.columnIds = {kC, kA, kB};
    CTableToolTarget target = fx.Target(state);
    EXPECT_EQ(MakeColumnNames(target, ColumnNaming::Numbers), V({u"1", u"2", u"3"}));
    EXPECT_EQ(MakeColumnNames(target, ColumnNaming::Letters), V({u"A", u"B", u"C"}));
    // The file's first row under a descending sort.
    EXPECT_EQ(MakeColumnNames(target, ColumnNaming::FirstRow), V({u"h3", u"h1", u"h2"}));
    // The first name of the list must reach the column shown first, which is C and not the first
    // stored column.
    EXPECT_TRUE(SetColumnNames(target, ColumnNaming::FirstRow));
    EXPECT_EQ(fx.model->GetColumnInfo(kC).m_strTitle, u"h3");
}

TEST(TableSplit, PartsOfBothModes)
{
    // With whole set, the delimiters are one separator string; otherwise each of their characters
    // separates. Whole mode keeps empty parts but adds none for an empty rest: ";x;;" gives empty,
    // x, empty, and nothing after the last separator. Empty delimiters give the entire text in one
    // mode and no parts in the other.
    const struct
    {
        const char* name;
        const char16_t* text;
        const char16_t* delimiters;
        bool whole;
        std::vector<std::u16string> parts;
    } cases[] = {
        {"each symbol", u"a, b;c", u", ;", false, V({u"a", u"b", u"c"})},
        {"whole string", u"a, b;c", u";", true, V({u"a, b", u"c"})},
        {"whole string keeps empty parts", u";x;;", u";", true, V({u"", u"x", u""})},
        {"each symbol drops runs and ends", u",,a,,b,", u",", false, V({u"a", u"b"})},
        {"empty delimiters, each symbol", u"abc", u"", false, V({u"abc"})},
        {"empty delimiters, whole string", u"abc", u"", true, V({})},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SplitCellText(test.text, test.delimiters, test.whole), test.parts);
    }

    Fixture fx("\"a, b;c\",k\n\"1;2;3;4\",l\n");
    TableToolState state;
    CTableToolTarget target = fx.Target(state);
    // The source position counts from 0 here, unlike in CombineColumns. Three columns are
    // requested, and they are appended after the two existing ones.
    EXPECT_TRUE(SplitColumn(target, 0, 3, u";", true));
    // The source cell keeps its text. Two parts leave the third new cell empty, and of the four
    // parts in the second row the last has no column and is dropped.
    EXPECT_EQ(fx.Rows({kA, kC, kD, kD + 1}), V({u"a, b;c|a, b|c|", u"1;2;3;4|1|2|3"}));
}

TEST(TableCombine, IntoNewAndExistingColumns)
{
    Fixture fx("a,b,c\nd,e,f\n");
    CTableToolTarget target = fx.Target({});
    // Column numbers count from 1 here: 1 and 2 are A and B, and 4, one past the three columns,
    // asks for a new one.
    EXPECT_TRUE(CombineColumns(target, 1, 2, 4, u", "));
    EXPECT_EQ(fx.Rows({kA, kB, kC, kD}), V({u"a|b|c|a, b", u"d|e|f|d, e"}));
    // A source past the header reads as empty; the target is overwritten.
    CTableToolTarget again = fx.Target({});
    // Source 3 is C and 9 does not exist. The separator is still written before the empty text,
    // hence "c-".
    EXPECT_TRUE(CombineColumns(again, 3, 9, 1, u"-"));
    EXPECT_EQ(fx.Rows({kA}), V({u"c-", u"f-"}));
    // With four columns, 9 is neither an existing column nor the next new one.
    EXPECT_FALSE(CombineColumns(again, 1, 2, 9, u"-"));
}

TEST(TableAddColumns, CopyOrderAndN)
{
    Fixture fx("a,1\nb,2\n");
    // The descending sort makes the shown order differ from the stored one, so that the order
    // column can be told apart from a count of shown rows.
    fx.model->Sort(false, kA);
    TableToolState state;
    state.currentColumn = 1;
    CTableToolTarget copy = fx.Target(state);
    EXPECT_TRUE(AddColumnCopy(copy));
    CTableToolTarget order = fx.Target(state);
    EXPECT_TRUE(AddColumnOrder(order));
    // C is the copy of B. D holds the stored row index counted from 0: b is shown first but was
    // read second, so it gets 1.
    EXPECT_EQ(fx.Rows({kA, kB, kC, kD}), V({u"b|2|2|1", u"a|1|1|0"}));

    // With a column hidden from the header the column is added but empty.
    TableToolState partial;
    partial.columnIds = {kA};
    partial.currentColumn = 0;
    CTableToolTarget hidden(*fx.model, partial);
    // False does not mean that the table is unchanged: it has grown from four columns to five, and
    // only the filling did not take place.
    EXPECT_FALSE(AddColumnOrder(hidden));
    EXPECT_EQ(fx.model->GetTable()->getCols(), 5u);
    EXPECT_EQ(fx.Rows({kD + 1}), V({u"", u""}));

    CTableToolTarget n = fx.Target({});
    EXPECT_EQ(AddColumns(n, 3), 3u);
    EXPECT_EQ(fx.model->GetTable()->getCols(), 8u);
}

TEST(TableConvertDate, Texts)
{
    // Dates are read as day, month, year and written as year.month.day with zeros filled in, so
    // 1/2/2021 becomes 2021.02.01. Dots, slashes, colons and backslashes separate. A second date
    // goes in parentheses and other text around a date is lost. A day the month does not have, a
    // year of five digits or a missing year makes it no date.
    const struct
    {
        const char16_t* text;
        const char16_t* expect; // nullptr: no date, the cell stays
    } cases[] = {
        {u"31.12.2020 (1/2/2021)", u"2020.12.31(2021.02.01)"},
        {u"5:3:2021", u"2021.03.05"},
        {u"5\\3\\2021", u"2021.03.05"},
        {u"no date here", nullptr},
        {u"31.02.2021", nullptr},
        {u"1.1.99999", nullptr},
        {u"1.1", nullptr},
        {u"", nullptr},
        {u"x 1.1.2000 y", u"2000.01.01"},
    };
    for (const auto& test : cases)
    {
        const std::optional<WString> got = ConvertDateText(test.text);
        if (test.expect)
        {
            // The substitute text makes a missing result fail as a plain mismatch instead of
            // reading an empty optional.
            EXPECT_EQ(got.value_or(u"<none>"), test.expect);
        }
        else
        {
            // The streamed text is evaluated only when the expectation fails, that is, when got
            // holds a value; got must not be dereferenced otherwise.
            EXPECT_FALSE(got) << std::string(got->begin(), got->end());
        }
    }

    Fixture fx("\"31.12.2020 (1/2/2021)\"\nplain\n");
    TableToolState state;
    state.currentColumn = 0;
    CTableToolTarget target = fx.Target(state);
    // One converted cell is enough for true; "plain" has no date and keeps its text.
    EXPECT_TRUE(ConvertDateColumn(target));
    EXPECT_EQ(fx.Rows({kA}), V({u"2020.12.31(2021.02.01)", u"plain"}));
}

TEST(TableDelimiterText, TabShowsAsBackslashT)
{
    // Only the tab is rewritten, as the two characters backslash and t. The pairs are checked in
    // both directions, so the edit text must lead back to the same stored delimiters.
    const struct
    {
        const char16_t* stored;
        const char16_t* shown;
    } cases[] = {
        {u"\t", u"\\t"},
        {u"\t;", u"\\t;"},
        {u";: ,", u";: ,"},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(DelimitersToEditText(test.stored), test.shown);
        EXPECT_EQ(EditTextToDelimiters(test.shown), test.stored);
    }
    // A lone backslash at the end stays as it is.
    EXPECT_EQ(EditTextToDelimiters(u"a\\"), u"a\\");
}

TEST(TableTools, NothingChangesWhileTheTableIsStillRead)
{
    // More rows than the first stage reads: the rest comes in the
    // background and, until it is taken in, edits would be lost.
    std::string csv;
    for (int i = 0; i < 3000; ++i)
        csv += " a" + std::to_string(i % 3) + " ,b,31.12.2020\n";
    TempTree tree;
    WriteBytes(tree.Path("big.csv"), csv);
    ScriptedSink sink;
    // Built without Fixture, whose constructor would load the file to its end. The model is again
    // declared after the tree and the sink, so it is destroyed first.
    CDataDisplay4Table model(&sink, W(tree.Path("big.csv")));
    ASSERT_TRUE(model.StartLoad());
    // If the first stage had read everything, the refusals below would prove nothing, so the test
    // stops here.
    ASSERT_TRUE(model.IsLoading());
    TableToolState state;
    state.columnIds = {kA, kB, kC};
    state.focused = 0;
    state.currentColumn = 2;
    CTableToolTarget target(model, state);
    // Split, combine and the add tools could grow the table before they refuse; the count is
    // compared after all of them.
    const uint64_t columns = model.GetTable()->getCols();
    EXPECT_FALSE(ShiftRowCells(target, RowShift::RotateLeft));
    EXPECT_FALSE(ShiftColumnCells(target, ColumnShift::RotateUp));
    EXPECT_EQ(DeleteDuplicateRows(target), 0u);
    EXPECT_EQ(TrimAllCells(target), 0u);
    EXPECT_FALSE(ConvertDateColumn(target));
    EXPECT_FALSE(SplitColumn(target, 0, 2, u"a", true));
    EXPECT_FALSE(CombineColumns(target, 1, 2, 4, u"-"));
    EXPECT_FALSE(AddColumnOrder(target));
    EXPECT_EQ(AddColumns(target, 2), 0u);
    EXPECT_EQ(model.GetTable()->getCols(), columns);
    // Trimming would have taken the spaces and the conversion would have rewritten the date, so
    // these two cells show that neither wrote before it refused.
    EXPECT_EQ(model.GetCellText(0, kA), u" a0 ");
    EXPECT_EQ(model.GetCellText(0, kC), u"31.12.2020");
    ASSERT_TRUE(sink.WaitFor(1));
    // The end of the background read is not enough: the rows count as loaded once they have been
    // taken in. The same target then works without being rebuilt.
    ASSERT_TRUE(model.TakeLoadedTable());
    // One cell per row has outer spaces, so 3000 shows that the rows read in the background were
    // reached too.
    EXPECT_EQ(TrimAllCells(target), 3000u);
}

TEST(TableColumnSettings, AlignmentBits)
{
    // Index 0 stands for neither bit, 1 for right and 2 for centre, and centre wins when both are
    // set. A choice replaces both alignment bits and leaves the others: right with 0x10 becomes
    // centre with 0x10.
    const struct
    {
        uint32_t format;
        int index;    // shown for the format
        int chosen;   // picked in the list
        uint32_t out; // format afterwards
    } cases[] = {
        {0, 0, 1, ColumnInfo::kAlignRight},
        {ColumnInfo::kAlignCenter, 2, 1, ColumnInfo::kAlignRight},
        {ColumnInfo::kAlignCenter | ColumnInfo::kAlignRight, 2, 0, 0},
        {ColumnInfo::kAlignRight | 0x10, 1, 2, ColumnInfo::kAlignCenter | 0x10},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(ColumnAlignmentIndex(test.format), test.index) << test.format;
        EXPECT_EQ(ApplyColumnAlignment(test.format, test.chosen), test.out) << test.format;
    }
}

TEST(TableEmail, RecipientsAndPlaceholders)
{
    std::string csv;
    // The quoted line break belongs to the cell, so this is one row, number 3. In the recipient
    // text it must disappear, because that text has to remain a single line.
    csv += "A,Anna,10\nB,Bob,20\nC,Cid,30\n\"x\r\nBcc: evil@example.org\",Eve,40\n";
    // Together with the four rows above this makes 1,104 data rows, more than the limit checked
    // below.
    for (int i = 0; i < 1100; ++i)
        csv += "r" + std::to_string(i) + ",n,0\n";
    Fixture fx(csv);
    const struct
    {
        const char* name;
        std::vector<RowBlock> selected;
        int32_t focused;
        const char16_t* recipients;
    } cases[] = {
        {"three selected rows", {{0, 3}}, 5, u"A,B,C"},
        {"the focused row alone", {}, 1, u"B"},
        {"line breaks removed", {{3, 4}}, 3, u"xBcc: evil@example.org"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        TableToolState state;
        state.selected = test.selected;
        state.focused = test.focused;
        state.currentColumn = 0;
        CTableToolTarget target = fx.Target(state);
        EXPECT_EQ(BuildEmailRecipients(target), test.recipients);
    }

    // At most 1,000 addresses, the final empty row never among them.
    TableToolState all;
    // The block ends far past the last shown row, which must be accepted.
    all.selected = {{0, 2000}};
    all.currentColumn = 0;
    CTableToolTarget many = fx.Target(all);
    const WString recipients = BuildEmailRecipients(many);
    // 1,000 addresses have 999 commas between them; none of the cells in this column contains a
    // comma itself.
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), u','), 999);

    // The subject from the focused row, whatever is selected; a number past
    // the columns stays.
    TableToolState state;
    state.selected = {{0, 3}};
    state.focused = 1;
    CTableToolTarget target = fx.Target(state);
    // Placeholder numbers count columns from 0: 1 is the name and 2 the amount, and a number may
    // occur more than once. With three columns, 3 is the first without one.
    EXPECT_EQ(FillEmailPlaceholders(target, u"Offer for %%%1%%% (%%%2%%%, %%%1%%%) %%%3%%%"),
              u"Offer for Bob (20, Bob) %%%3%%%");
}
} // namespace table_tools_test
