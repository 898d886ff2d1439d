// The table view's rules over a real table model read from a file: the
// find and replace scan, the rows a command takes, the copy text, the
// function-key labels, the save routing, what a save leaves out and the
// reload answer.
#include "table/TableViewRules.h"

#include "base/FindReplaceRequest.h"
#include "table/DataDisplay4Table.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace table_test;

namespace table_view_rules_test
{
namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;
constexpr int32_t kB = kA + 1;
constexpr int32_t kC = kA + 2;

// The model is declared last and so destroyed first, while the sink it points to and the directory
// of its file still exist.
struct Fixture
{
    TempTree tree;
    ScriptedSink sink;
    std::unique_ptr<CDataDisplay4Table> model;

    explicit Fixture(const std::string& csv)
    {
        WriteBytes(tree.Path("t.csv"), csv);
        model = std::make_unique<CDataDisplay4Table>(&sink, W(tree.Path("t.csv")));
        EXPECT_TRUE(LoadWhole(*model, sink));
    }
    // Takes a shown row, unlike GetCellText, and returns the text as stored.
    // CShownTableCells::GetDisplayedText goes through the list's code page instead, and the code
    // page test below depends on that difference.
    std::u16string Cell(uint32_t row, int32_t column)
    {
        return model->GetCellText(model->GetItemIndex(row), column);
    }
};

// Rows of "r<i>" in column A, B empty, C "c<i>".
std::string Rows(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "r" + std::to_string(i) + ",,c" + std::to_string(i) + "\r\n";
    return text;
}
} // namespace

TEST(TableFindScan, FindAndReplaceCases)
{
    // Six rows; the table's final empty row follows them.
    const std::string csv = "x0,a,b\n"
                            "p,abab,q\n"
                            "x2,a,x2\n"
                            "p,abab,q\n"
                            "z,a,b\n"
                            "m,b,b\n";
    // The scan starts next to the focus, runs to the end in its direction and does not wrap: with
    // the focus on row 4, the only "z" is not found. Replace changes one cell and stops. Replace
    // all goes on, but still makes one change per cell, so "abab" becomes "xab" and not "xx";
    // without a focus it changes rows 1 and 3 and reports 3, the last one changed.
    const struct
    {
        const char* name;
        TableFindMode mode;
        const char16_t* find;
        const char16_t* replace;
        bool up;
        // -1 stands for no focus.
        int32_t focused;
        int32_t row; // found or last changed
        uint32_t changed;
        // The texts of (row, column) afterwards, "" when none is checked.
        int32_t checkRow;
        int32_t checkColumn;
        const char16_t* expect;
    } cases[] = {
        {"the focused row itself is never looked at", TableFindMode::Find, u"z", u"", false, 4, -1,
         0, -1, 0, u""},
        {"down from the last data row finds nothing", TableFindMode::Find, u"a", u"", false, 5, -1,
         0, -1, 0, u""},
        {"down without a focus starts at row 0", TableFindMode::Find, u"x0", u"", false, -1, 0, 0,
         -1, 0, u""},
        {"up from row 0 finds nothing", TableFindMode::Find, u"a", u"", true, 0, -1, 0, -1, 0, u""},
        {"up finds the row above", TableFindMode::Find, u"abab", u"", true, 3, 1, 0, -1, 0, u""},
        {"case is ignored unless asked", TableFindMode::Find, u"Z", u"", false, 0, 4, 0, -1, 0,
         u""},
        {"replace changes the first match of the first cell", TableFindMode::Replace, u"ab", u"x",
         false, 0, 1, 1, 1, kB, u"xab"},
        {"replace up takes the last shown column first", TableFindMode::Replace, u"x2", u"y", true,
         3, 2, 1, 2, kC, u"y"},
        {"replace up leaves the earlier column", TableFindMode::Replace, u"x2", u"y", true, 3, 2, 1,
         2, kA, u"x2"},
        {"replace all changes one match per cell", TableFindMode::ReplaceAll, u"ab", u"x", false,
         -1, 3, 2, 3, kB, u"xab"},
        {"replace all up stays above the focus", TableFindMode::ReplaceAll, u"ab", u"x", true, 2, 1,
         1, 3, kB, u"abab"},
        {"nothing to replace changes nothing", TableFindMode::ReplaceAll, u"nope", u"x", false, -1,
         -1, 0, -1, 0, u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The replace cases write to the table, so each case starts from a fresh one.
        Fixture f(csv);
        ASSERT_EQ(f.model->GetItemCount(), 7u);
        CShownTableCells cells(*f.model, {kA, kB, kC}, c.focused, 0);
        // The model counts the final empty row among its seven items; the scan's row count must
        // leave it out.
        EXPECT_EQ(cells.GetDataRowCount(), 6u);
        // The fourth argument asks for whole words and the fifth for the upward direction.
        FindReplaceRequest request(c.find, c.replace, false, false, c.up, false, FIND_PLAIN_TEXT,
                                   true, 0);
        const TableFindResult result = ScanTableCells(cells, request, c.mode);
        // A scan without a match still counts as searched; the flag tells it apart from a refused
        // pattern.
        EXPECT_TRUE(result.searched);
        EXPECT_EQ(result.row, c.row);
        EXPECT_EQ(result.changedCells, c.changed);
        // Read after the scan. For "replace up" the two cases on "x2" look at different cells of
        // row 2: C was changed, and A, which also matches, was not.
        if (c.checkRow >= 0)
        {
            EXPECT_EQ(f.Cell(uint32_t(c.checkRow), c.checkColumn), c.expect);
        }
    }
}

TEST(TableFindScan, PatternKindsAndRefusedPatterns)
{
    Fixture f("alpha,beta\nfoo12,bar\n");
    // One table serves all cases because Find does not change it. Without a focus, both rows are
    // looked at.
    CShownTableCells cells(*f.model, {kA, kB}, -1, 0);
    // An empty pattern is refused: searched is false, where a miss reports true with row -1. The
    // expression matches the "o12" inside "foo12" and the wildcard matches "bar", both in row 1.
    // As a whole word "foo" misses, because the digits after it belong to the same word.
    const struct
    {
        const char16_t* find;
        uint32_t kind;
        bool wholeWord;
        bool searched;
        int32_t row;
    } cases[] = {
        {u"", FIND_PLAIN_TEXT, false, false, -1},
        {u"o\\d+", FIND_REGULAR_EXPRESSION, false, true, 1},
        {u"b?r", FIND_WILDCARDS, false, true, 1},
        {u"foo", FIND_PLAIN_TEXT, true, true, -1},
        {u"foo12", FIND_PLAIN_TEXT, true, true, 1},
    };
    for (const auto& c : cases)
    {
        FindReplaceRequest request(c.find, u"", false, c.wholeWord, false, false, c.kind, true, 0);
        const TableFindResult result = ScanTableCells(cells, request, TableFindMode::Find);
        EXPECT_EQ(result.searched, c.searched) << WideToUtf8(c.find);
        EXPECT_EQ(result.row, c.row) << WideToUtf8(c.find);
    }
}

TEST(TableFindScan, ReplaceStoresThroughTheListsCodePage)
{
    // A byte 0xE0 of the file shows as U+0430 in the Cyrillic page; the
    // replacement typed there must land as the byte's ANSI character.
    Fixture f("\xE0\xE1,x\n");
    // The last argument is the code page the list is shown in; the other tests pass 0.
    CShownTableCells cells(*f.model, {kA, kB}, -1, 1251);
    const WString shown = cells.GetDisplayedText(0, kA);
    ASSERT_EQ(shown, u"\u0430\u0431");
    // Search and replacement are given as displayed characters, not as stored ones: the second
    // letter is to become the same as the first.
    FindReplaceRequest request(u"\u0431", u"\u0430", true, false, false, false, FIND_PLAIN_TEXT,
                               true, 0);
    EXPECT_EQ(ScanTableCells(cells, request, TableFindMode::Replace).changedCells, 1u);
    EXPECT_EQ(cells.GetDisplayedText(0, kA), u"\u0430\u0430");
    EXPECT_EQ(f.Cell(0, kA).size(), 2u);
    // Stored text is compared with stored text. The first character came from the file and the
    // second from the replacement, so they are equal only if the replacement was turned back into
    // the form the file's bytes have. Had U+0430 been stored directly, the two would differ.
    EXPECT_EQ(f.Cell(0, kA)[0], f.Cell(0, kA)[1]);
}

TEST(TableViewRules, SelectedRowBlocks)
{
    // Blocks are half open and the count includes the final empty row when it is shown. With ten
    // rows shown that is row 9, so {7, 10} becomes {7, 9} and {9, 10} has nothing left. If the
    // final row is hidden, row 9 is data and the block stays whole. The focus is used only when
    // nothing is selected: focus 3 gives {3, 4}.
    const struct
    {
        const char* name;
        std::vector<RowBlock> selected;
        int32_t focused;
        uint32_t count;
        bool finalShown;
        std::vector<RowBlock> expect;
    } cases[] = {
        {"the focused row without a selection", {}, 3, 10, true, {{3, 4}}},
        {"no focus and no selection", {}, -1, 10, true, {}},
        {"the focused final row alone is no row", {}, 9, 10, true, {}},
        {"a block that ends with the final row is shortened",
         {{2, 4}, {7, 10}},
         0,
         10,
         true,
         {{2, 4}, {7, 9}}},
        {"a filter hid the final row: the last shown row counts",
         {{7, 10}},
         0,
         10,
         false,
         {{7, 10}}},
        {"the final row alone drops out", {{9, 10}}, 0, 10, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSelectedRowBlocks(c.selected, c.focused, c.count, c.finalShown), c.expect)
            << c.name;
}

TEST(TableViewRules, CopyText)
{
    Fixture f("a,b,c\nd,e,f\n");
    CShownTableCells cells(*f.model, {kA, kB, kC}, 0, 0);
    const uint32_t shown = f.model->GetItemCount();
    // Two data rows and the final empty row. The block {1, 3} below relies on row 2 being that
    // last one.
    ASSERT_EQ(shown, 3u);
    // The first character of the delimiters separates, after every cell.
    EXPECT_EQ(BuildTableCopyText(cells, {{0, 1}}, u';', shown), u"a;b;c;\r\n");
    // The final empty row copies as separators; the display order counts.
    CShownTableCells reordered(*f.model, {kC, kA}, 0, 0);
    // Only the listed columns are copied, in their shown order: d,e,f gives f and d. The empty row
    // still gets one separator for each of the two columns and its line end.
    EXPECT_EQ(BuildTableCopyText(reordered, {{1, 3}}, u',', shown), u"f,d,\r\n,,\r\n");
    // A separator of 0 gives an empty text, not cells run together.
    EXPECT_EQ(BuildTableCopyText(cells, {{0, 1}}, 0, shown), u"");

    // At most 10,000 rows, over several blocks.
    Fixture big(Rows(10050));
    CShownTableCells many(*big.model, {kA}, 0, 0);
    // The table shows 10,051 rows with the final empty one, and the blocks cover them all. Neither
    // block exceeds the limit alone, or only slightly, so the limit has to be counted across both:
    // 5,000 rows from the first and 5,000 from the second.
    const WString text =
        BuildTableCopyText(many, {{0, 5000}, {5000, 10051}}, u'\t', big.model->GetItemCount());
    size_t lines = 0;
    // Counts line ends, moving on by the two characters of the one just found.
    for (size_t at = text.find(u"\r\n"); at != WString::npos; at = text.find(u"\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, kMaxCopiedRows);
    // The eight characters are "r9999", the tab and the line end. Rows count from 0, so r9999 is
    // the 10,000th, which shows that the copy keeps the first rows and cuts at the end.
    EXPECT_EQ(text.substr(text.size() - 8), u"r9999\t\r\n");
}

TEST(TableViewRules, FunctionKeyLabelsOfEveryModifierSet)
{
    // Each modifier set has twelve consecutive ids, in the order none, Alt, Shift, Ctrl,
    // Alt+Shift, Alt+Ctrl, Shift+Ctrl, all three: id = 708 + 12 * set + item. Ctrl with F7 is 708
    // + 36 + 6 = 750. In the modifier bits 0x01 and 0x02 both mean Alt, 0x04 and 0x08 both mean
    // Ctrl, and 0x10 is Shift. An item outside 0 to 11 gives id 0 and an empty key.
    const struct
    {
        uint32_t modifiers;
        bool alt, ctrl, shift; // latched on the bar
        int item;
        uint32_t id;
        const char* key;
    } cases[] = {
        {0, false, false, false, 0, 708, "IDS_TABLE_LABEL_BASE_F1"},
        {0, false, false, false, 11, 719, "IDS_TABLE_LABEL_BASE_F12"},
        {0x02, false, false, false, 3, 723, "IDS_TABLE_ALT_LABEL_BASE_F4"},
        {0x10, false, false, false, 2, 734, "IDS_TABLE_SHIFT_LABEL_BASE_F3"},
        {0x08, false, false, false, 6, 750, "IDS_TABLE_CTRL_LABEL_BASE_F7"},
        {0x11, false, false, false, 4, 760, "IDS_TABLE_ALT_SHIFT_LABEL_BASE_F5"},
        {0x06, false, false, false, 0, 768, "IDS_TABLE_ALT_CTRL_LABEL_BASE_F1"},
        {0x18, false, false, false, 1, 781, "IDS_TABLE_SHIFT_CTRL_LABEL_BASE_F2"},
        {0x1F, false, false, false, 11, 803, "IDS_TABLE_ALT_SHIFT_CTRL_LABEL_BASE_F12"},
        // The bar's latched keys count as held.
        {0x00, true, true, false, 0, 768, "IDS_TABLE_ALT_CTRL_LABEL_BASE_F1"},
        {0x10, false, true, false, 1, 781, "IDS_TABLE_SHIFT_CTRL_LABEL_BASE_F2"},
        {0, false, false, false, 12, 0, ""},
        {0, false, false, false, -1, 0, ""},
    };
    for (const auto& c : cases)
    {
        const TableLabelChoice choice =
            ChooseTableFKeyLabel(c.item, c.modifiers, c.alt, c.ctrl, c.shift);
        EXPECT_EQ(choice.id, c.id) << c.key;
        EXPECT_EQ(WideToUtf8(choice.key), c.key);
    }
}

TEST(TableViewRules, SaveRouting)
{
    // A .csv or .tsv extension, in upper or lower case, decides the format before the chosen
    // filter does: t.csv stays CSV under the tab filter, and t.tsv keeps code page 1251 under the
    // Unicode filter. The CSV and TSV filters append their extension when the name lacks it and do
    // not replace another: t.txt becomes t.txt.csv. A dot in a directory name is no extension.
    const struct
    {
        const char16_t* path;
        int filter;
        TableFileFormat format;
        const char16_t* writtenPath;
        uint32_t codePage;
        const char16_t* delimiter;
        // Rows that name no separator expect the comma; those for tab-separated files give the
        // tab.
        char16_t separator = u',';
    } cases[] = {
        {u"/d/t.csv", 0, TableFileFormat::Csv, u"/d/t.csv", 1251, u""},
        {u"/d/t.TSV", 0, TableFileFormat::Csv, u"/d/t.TSV", 1251, u"", u'\t'},
        {u"/d/t.tsv", kTableSaveFilterUnicode, TableFileFormat::Csv, u"/d/t.tsv", 1251, u"", u'\t'},
        {u"/d/t.CsV", 0, TableFileFormat::Csv, u"/d/t.CsV", 1251, u""},
        {u"/d/t.txt", 0, TableFileFormat::TableText, u"/d/t.txt", 1251, u""},
        {u"/d.csv/t", 0, TableFileFormat::TableText, u"/d.csv/t", 1251, u""},
        {u"/d/t.txt", kTableSaveFilterTab, TableFileFormat::TableText, u"/d/t.txt", 1251, u"\t"},
        {u"/d/t.txt", kTableSaveFilterUnicode, TableFileFormat::TableText, u"/d/t.txt", 1200, u""},
        {u"/d/t.csv", kTableSaveFilterTab, TableFileFormat::Csv, u"/d/t.csv", 1251, u""},
        {u"/d/t.txt", kTableSaveFilterCsv, TableFileFormat::Csv, u"/d/t.txt.csv", 1251, u""},
        {u"/d/t", kTableSaveFilterCsv, TableFileFormat::Csv, u"/d/t.csv", 1251, u""},
        {u"/d/t.csv", kTableSaveFilterCsv, TableFileFormat::Csv, u"/d/t.csv", 1251, u""},
        {u"/d/t", kTableSaveFilterTsv, TableFileFormat::Csv, u"/d/t.tsv", 1251, u"", u'\t'},
        {u"/d/t.txt", kTableSaveFilterTsv, TableFileFormat::Csv, u"/d/t.txt.tsv", 1251, u"", u'\t'},
        {u"/d/t.tsv", kTableSaveFilterTsv, TableFileFormat::Csv, u"/d/t.tsv", 1251, u"", u'\t'},
    };
    for (const auto& c : cases)
    {
        // 1251 is the code page handed in. It must come back unchanged except where the Unicode
        // filter applies to a text file, which gives 1200.
        const TableSaveTarget target = ChooseTableSaveTarget(c.path, c.filter, 1251);
        const std::string trace = WideToUtf8(c.path) + " " + std::to_string(c.filter);
        EXPECT_EQ(target.format, c.format) << trace;
        EXPECT_EQ(target.path, c.writtenPath) << trace;
        EXPECT_EQ(target.codePage, c.codePage) << trace;
        EXPECT_EQ(target.delimiter, c.delimiter) << trace;
        EXPECT_EQ(target.separator, c.separator) << trace;
    }
}

// Save As offers the format the table's file has.
TEST(TableViewRules, SaveAsOffersTheFilesFormat)
{
    // The extension comes first here too: t.CSV in code page 1200 still offers CSV. For other
    // names the code page decides: 1200 and 1201 offer Unicode, the rest the tab filter.
    const struct
    {
        const char16_t* path;
        uint32_t codePage;
        int filter;
    } cases[] = {
        {u"/d/t.csv", 1252, kTableSaveFilterCsv},   {u"/d/t.CSV", 1200, kTableSaveFilterCsv},
        {u"/d/t.tsv", 65001, kTableSaveFilterTsv},  {u"/d/t.txt", 1252, kTableSaveFilterTab},
        {u"/d/t.txt", 1200, kTableSaveFilterUnicode}, {u"/d.csv/t", 1252, kTableSaveFilterTab},
        {u"/d/t", 1201, kTableSaveFilterUnicode},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseTableSaveFilter(c.path, c.codePage), c.filter)
            << WideToUtf8(c.path) << " " << c.codePage;
}

// The status bar's words after a read: the changes the read made, with
// their counts, or why the file was refused; nothing for a file read as it
// stands.
TEST(TableViewRules, WhatALoadSays)
{
    // The first row sets the width. In "r.csv" that is two fields, so c,d,e loses one and is
    // counted as cut, while f and g are filled up and counted as two. Rows are numbered from 1 in
    // the text: the stray space after the closing quote is in row 2. The NUL case passes its
    // length, 3, because the string would otherwise end before the NUL.
    const struct
    {
        const char* what;
        std::string name;
        std::string bytes;
        std::vector<std::u16string> said;
        // Left out where nothing needs to be ruled out; the default keeps those rows short.
        std::vector<std::u16string> notSaid = {};
    } cases[] = {
        {"read as it stands", "ok.csv", "a,b\r\n", {}},
        {"cut and filled", "r.csv", "a,b\r\nc,d,e\r\nf\r\ng\r\n",
         {u"changed on load", u"more fields than the first, cut to its width: 1",
          u"fewer fields than the first, filled up with empty cells: 2"}},
        {"a quote left open", "o.csv", "a,\"b", {u"no closing quote"}},
        // The quote was closed: the text after it is what the read kept.
        {"text after a closing quote", "q.csv", "x,y\r\n\"a\" ,b\r\n",
         {u"text after their closing quote, kept up to the next separator: 1, the first in row 2"},
         {u"no closing quote"}},
        {"a NUL in UTF-16", "n.csv", Utf16Bytes(std::u16string(u"ab\0", 3)),
         {u"byte offset 6", u"n.csv"}},
    };
    for (const auto& c : cases)
    {
        // Only the directory and the sink of this fixture are used; its own small file just
        // satisfies the constructor.
        Fixture f("x\r\n");
        WriteBytes(f.tree.Path(c.name), c.bytes);
        CDataDisplay4Table model(&f.sink, W(f.tree.Path(c.name)));
        // The result is not checked, because a file that is refused is also a case here: what
        // counts is the text that describes the outcome.
        LoadWhole(model, f.sink);
        const WString said = DescribeTableLoad(model, W(f.tree.Path(c.name)));
        // Checks both directions: a file read as it stands must give no text, and the loops below
        // would not notice one, since their lists are then empty.
        EXPECT_EQ(said.empty(), c.said.empty()) << c.what << ": " << WideToUtf8(said);
        for (const std::u16string& part : c.said)
            EXPECT_NE(said.find(part), WString::npos) << c.what << ": " << WideToUtf8(said);
        for (const std::u16string& part : c.notSaid)
            EXPECT_EQ(said.find(part), WString::npos) << c.what << ": " << WideToUtf8(said);
    }
}

TEST(TableViewRules, WhatASaveLeavesOut)
{
    Fixture f("ab,1,x\nac,2,y\nbd,3,z\n");
    // With everything visible there is no loss, so the final empty row is not counted as left out.
    EXPECT_FALSE(CountTableSaveLoss(*f.model).Any());
    // GetColumnInfo gives access to the model's own settings, so this hides column B in the table
    // itself.
    f.model->GetColumnInfo(kB).m_bVisible = 0;
    TableSaveLoss loss = CountTableSaveLoss(*f.model);
    EXPECT_EQ(loss.columns, 1u);
    EXPECT_EQ(loss.rows, 0u);
    // A filter keeping the rows beginning "a" hides one data row and the
    // final empty row; only the data row counts.
    ASSERT_TRUE(f.model->SetFilter({{kA, u"a"}}));
    ASSERT_TRUE(f.model->ApplyFilter(false, kA, nullptr, nullptr, nullptr, 0));
    // The rows "ab" and "ac" remain. Four items became two, yet the loss counted next is one row.
    ASSERT_EQ(f.model->GetItemCount(), 2u);
    loss = CountTableSaveLoss(*f.model);
    EXPECT_EQ(loss.rows, 1u);
    // Hidden columns and hidden rows are counted separately: the filter leaves the column count at
    // 1.
    EXPECT_EQ(loss.columns, 1u);
}

TEST(TableViewRules, ReloadAnswer)
{
    // The first parameter says whether to reload and the second whether to ignore outside changes;
    // both can be set at once, as in the last case. The mode does not depend on them: it is the
    // first of the two values passed at the end for a pane and the second otherwise, here 0 and 1.
    const struct
    {
        uintptr_t wParam;
        intptr_t lParam;
        bool pane;
        bool reload;
        bool ignore;
        int mode;
    } cases[] = {
        {1, 0, true, true, false, 0},
        {0, 1, true, false, true, 0},
        {1, 1, false, true, true, 1},
    };
    for (const auto& c : cases)
    {
        const TableReloadAnswer answer = ReadTableReloadAnswer(c.wParam, c.lParam, c.pane, 0, 1);
        EXPECT_EQ(answer.reload, c.reload);
        EXPECT_EQ(answer.ignoreOutsideChanges, c.ignore);
        EXPECT_EQ(answer.mode, c.mode);
    }
}
} // namespace table_view_rules_test
