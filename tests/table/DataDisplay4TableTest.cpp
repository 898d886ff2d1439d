#include "table/DataDisplay4Table.h"

#include "app/core/ProgramOptions.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "platform/FileFaults.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <string>

using namespace table_test;

namespace data_display4_table_test
{
namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;
constexpr int32_t kB = kA + 1;
constexpr int32_t kC = kA + 2;

std::string Lines(int count, const char* prefix = "r")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(prefix) + std::to_string(i) + ";" + std::to_string(i % 7) + "\r\n";
    return text;
}

// A loaded model over a file of the given text.
struct Fixture
{
    TempTree tree;
    ScriptedSink sink;
    std::unique_ptr<CDataDisplay4Table> model;

    explicit Fixture(const std::string& text, const std::string& name = "t.txt")
    {
        WriteBytes(tree.Path(name), text);
        model = std::make_unique<CDataDisplay4Table>(&sink, W(tree.Path(name)));
        EXPECT_TRUE(LoadWhole(*model, sink));
    }
};

// Filters every row by one column as the filter job does, from row 0.
std::vector<std::u16string> Filtered(CDataDisplay4Table& model, int32_t column,
                                     const std::u16string& text, uint32_t codePage = 0)
{
    uint8_t stop = 0;
    uint32_t count = model.GetRowCount();
    uint32_t* rows = model.GetIndexOrder();
    EXPECT_TRUE(model.FilterColumn(&stop, column, text, &count, &rows, nullptr, nullptr, nullptr,
                                   0, codePage));
    model.SetFilteredCount(count);
    std::vector<std::u16string> kept = ShownRows(model, {column});
    model.SetFilteredCount(CDataDisplay4Base::kNoFilter);
    return kept;
}
} // namespace

TEST(DataDisplay4Table, ANewTableHasOneColumnAndOneRow)
{
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, WString());
    EXPECT_FALSE(model.StartLoad());
    EXPECT_EQ(model.AddColumn(), 0);
    EXPECT_FALSE(model.IsLoading());
    EXPECT_TRUE(model.IsEditable());
    EXPECT_EQ(model.GetItemCount(), 1u);
    ASSERT_EQ(model.GetColumns().size(), 1u);
    EXPECT_EQ(model.GetColumns().at(kA).m_strTitle, u"A");
    EXPECT_EQ(model.GetCellText(0, kA), u"");
    EXPECT_EQ(model.GetRawCellText(0, kA), nullptr);
    EXPECT_EQ(sink.Calls(), 0);
}

TEST(DataDisplay4Table, EveryLoadedTableEndsWithAnEmptyRow)
{
    Fixture f("table;2;;;Name;Price;\r\napple;3\r\npear;5\r\n");
    CDataDisplay4Table& model = *f.model;
    EXPECT_EQ(model.GetItemCount(), 3u);
    EXPECT_EQ(ShownRows(model, {kA, kB}),
              (std::vector<std::u16string>{u"apple|3", u"pear|5", u"<null>|<null>"}));
    EXPECT_EQ(model.GetFinalEmptyRow(), 2u);
    EXPECT_EQ(model.GetCellText(2, kB), u"");
    EXPECT_EQ(model.GetRawCellText(2, kA), nullptr);
    EXPECT_EQ(model.GetRawCellText(9, kA), nullptr);
    EXPECT_EQ(model.GetRawCellText(0, kA - 1), nullptr);
    EXPECT_EQ(model.GetColumns().at(kA).m_strTitle, u"Name");
    EXPECT_EQ(model.GetColumns().at(kB).m_strTitle, u"Price");
    EXPECT_TRUE(model.IsEditable());
}

TEST(DataDisplay4Table, ColumnDescriptions)
{
    std::string wide;
    for (int i = 0; i < 60; ++i)
        wide += "c" + std::to_string(i) + ";";
    TempTree tree;
    WriteBytes(tree.Path("w.txt"), wide + "\r\n");
    // Widths the settings keep for the file: empty pieces are skipped.
    auto& widths = CProgramOptions::GetInstance().m_mapTableColumnsWidth;
    widths[W(tree.Path("w.txt"))] = u"50,,70";
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W(tree.Path("w.txt")));
    ASSERT_TRUE(LoadWhole(model, sink));
    widths.clear();

    const ColumnMap& columns = model.GetColumns();
    ASSERT_EQ(columns.size(), 60u);
    const struct
    {
        uint64_t n;
        int32_t command;
        int32_t width;
        const char16_t* defaultTitle;
    } cases[] = {
        {0, 35051, 50, u"A"},   {1, 35052, 70, u"B"},   {2, 35053, 160, u"C"},
        {25, 35076, 160, u"Z"}, {26, 35077, 160, u"AA"}, {49, 35100, 160, u"AX"},
        {50, 35101, 160, u"AY"}, {51, 0, 160, u"AZ"},    {52, 0, 160, u"BA"},
        {59, 0, 160, u"BH"},
    };
    for (const auto& c : cases)
    {
        const ColumnInfo& info = columns.at(kA + int32_t(c.n));
        EXPECT_EQ(info.m_nId, kA + int32_t(c.n));
        EXPECT_EQ(info.m_nPosition, int32_t(c.n));
        EXPECT_EQ(info.m_nCommand, c.command) << c.n;
        EXPECT_EQ(info.m_nWidth, c.width) << c.n;
        EXPECT_EQ(info.m_bVisible, 1u);
        EXPECT_EQ(info.m_nValueKind, 0u);
        EXPECT_EQ(info.m_strTitle, u"") << "the file gave no names";
        EXPECT_EQ(CDataDisplay4Table::GetDefaultColumnTitle(c.n), c.defaultTitle) << c.n;
        EXPECT_EQ(model.GetPositions().at(int32_t(c.n)), kA + int32_t(c.n));
    }
    EXPECT_EQ(CDataDisplay4Table::GetDefaultColumnTitle(701), u"ZZ");
    EXPECT_EQ(CDataDisplay4Table::GetDefaultColumnTitle(702), u"AAA");

    // A column added later is titled and placed after the others.
    EXPECT_EQ(model.AddColumn(), 60);
    const ColumnInfo& added = model.GetColumns().at(kA + 60);
    EXPECT_EQ(added.m_strTitle, u"BI");
    EXPECT_EQ(added.m_nWidth, 160);
    EXPECT_EQ(model.GetPositions().at(60), kA + 60);
    EXPECT_EQ(model.GetRawCellText(0, kA + 60), nullptr);
    EXPECT_EQ(model.GetCellText(0, kA + 59), u"c59");
}

TEST(DataDisplay4Table, InsertRowPlacesTheRowInTheShownOrder)
{
    const struct
    {
        uint32_t position;
        uint32_t placed;
        std::vector<std::u16string> shown;
    } cases[] = {
        {0, 0, {u"new", u"a", u"b", kNull}},
        {1, 1, {u"a", u"new", u"b", kNull}},
        {2, 2, {u"a", u"b", u"new", kNull}},
        {99, 3, {u"a", u"b", kNull, u"new"}},
    };
    for (const auto& c : cases)
    {
        Fixture f("a\r\nb\r\n");
        EXPECT_EQ(f.model->InsertRow(u"new", c.position), c.placed);
        EXPECT_EQ(ShownRows(*f.model, {kA}), c.shown) << c.position;
        // The cells are stored after every other row.
        EXPECT_EQ(f.model->GetCellText(3, kA), u"new");
    }

    // Many rows move the order's capacity on.
    Fixture f("a\r\n");
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(f.model->InsertRow(u"x" + UInt64ToStr(i), 1), 1u);
    EXPECT_EQ(f.model->GetItemCount(), 3002u);
    EXPECT_EQ(f.model->GetCellText(f.model->GetItemIndex(1), kA), u"x2999");
    EXPECT_EQ(f.model->GetCellText(f.model->GetItemIndex(3000), kA), u"x0");
    EXPECT_EQ(f.model->GetItemIndex(3001), 1u) << "the final empty row stays last";

    // AppendEmptyRow adds a row after the last one shown.
    EXPECT_TRUE(f.model->AppendEmptyRow());
    EXPECT_EQ(f.model->GetItemCount(), 3003u);
    EXPECT_EQ(f.model->GetFinalEmptyRow(), 3002u);
}

TEST(DataDisplay4Table, InsertParsedRowsPastesRowsInDisplayOrder)
{
    Fixture f("a;b;c\r\nd;e;f\r\n");
    CDataDisplay4Table& model = *f.model;
    // The columns shown as C, A, B: the k-th field goes to the k-th of them.
    EXPECT_EQ(model.InsertParsedRows(1, u"1;2;3;4;5;6", 3, {2, 0, 1}), 2u);
    EXPECT_EQ(ShownRows(model, {kA, kB, kC}),
              (std::vector<std::u16string>{u"a|b|c", u"2|3|1", u"5|6|4", u"d|e|f",
                                           u"<null>|<null>|<null>"}));
    EXPECT_EQ(model.InsertParsedRows(0, u"", 3, {}), 0u);
    EXPECT_EQ(model.GetItemCount(), 5u);
    // A million fields into three columns, at the end (clamped).
    std::u16string many;
    for (int i = 0; i < 1000000; ++i)
        many += u"f;";
    EXPECT_EQ(model.InsertParsedRows(99999999, many, 3, {}), 333334u);
    EXPECT_EQ(model.GetItemCount(), 5u + 333334u);
    EXPECT_EQ(model.GetCellText(model.GetItemIndex(model.GetItemCount() - 1), kA), u"f");

    // Past the most rows a table may hold nothing is added.
    model.GetTable()->SetRowLimit(model.GetTable()->GetRows());
    EXPECT_EQ(model.InsertParsedRows(0, u"a;b;c;d;e;f", 3, {}), 0u);
    EXPECT_EQ(model.InsertRow(u"a;b;c", 0), 0u) << "the final empty row still fits";
    EXPECT_EQ(model.InsertRow(u"a;b;c", 0), CDataDisplay4Table::kNoPosition);
}

TEST(DataDisplay4Table, SortsEveryKindStablyAndReversedExactly)
{
    const struct
    {
        uint8_t kind;
        std::string cells;             // one per line, with the row's number in column B
        std::vector<std::u16string> ascending; // column A's texts in order, final row last
    } cases[] = {
        {0, "b\r\nA\r\na\r\nB\r\n", {u"A|1", u"a|2", u"b|0", u"B|3"}},
        {1, "1,200\r\n35\r\nx\r\n-7\r\n35\r\n", {u"-7|3", u"x|2", u"35|1", u"35|4", u"1,200|0"}},
        {2, "10\r\n9\r\n1 000\r\nx\r\n", {u"x|3", u"9|1", u"10|0", u"1 000|2"}},
        {3, "2.5\r\nnan\r\n-1e3\r\n0\r\n2.25\r\n",
         {u"-1e3|2", u"nan|1", u"0|3", u"2.25|4", u"2.5|0"}},
    };
    for (const auto& c : cases)
    {
        std::string text;
        size_t pos = 0;
        for (int row = 0; pos < c.cells.size(); ++row)
        {
            const size_t end = c.cells.find("\r\n", pos);
            text += c.cells.substr(pos, end - pos) + "\t" + std::to_string(row) + "\r\n";
            pos = end + 2;
        }
        Fixture f("table\t2\t\t\tA\tB\t\r\n" + text);
        CDataDisplay4Table& model = *f.model;
        model.GetColumnInfo(kA).m_nValueKind = c.kind;
        model.Sort(true, kA);
        std::vector<std::u16string> expected = c.ascending;
        expected.push_back(u"<null>|<null>");
        EXPECT_EQ(ShownRows(model, {kA, kB}), expected) << int(c.kind);
        // Descending: exactly the reverse, the final row still last.
        model.Sort(false, kC); // another column first, so the next sort really sorts
        model.Sort(false, kA);
        std::vector<std::u16string> reversed(c.ascending.rbegin(), c.ascending.rend());
        reversed.push_back(u"<null>|<null>");
        EXPECT_EQ(ShownRows(model, {kA, kB}), reversed) << int(c.kind);
    }
}

TEST(DataDisplay4Table, ColumnFilters)
{
    Fixture f("abc\r\nabcdef\r\nxabc\r\nABC\r\n15\r\n150\r\n5\r\nabd\r\nabd\r\nabd\r\nzz\r\n");
    CDataDisplay4Table& model = *f.model;
    const struct
    {
        const char16_t* text;
        std::vector<std::u16string> kept;
    } cases[] = {
        {u"abc", {u"abc", u"abcdef", u"ABC"}},
        {u"  abc  ", {u"abc", u"abcdef", u"ABC"}},
        {u"abc*", {u"abc", u"abcdef", u"ABC"}},
        {u"abc;", {u"abc", u"ABC"}},
        {u"*bc", {u"abc", u"abcdef", u"xabc", u"ABC"}},
        {u"abc;zz", {u"abc", u"ABC", u"zz"}},
        {u"/-ABC", {u"ABC"}},
        {u"/!ab", {u"xabc", u"15", u"150", u"5", u"zz", kNull}},
        {u"/@^ab.$", {u"abc", u"ABC", u"abd", u"abd", u"abd"}},
        {u"/%a?d", {u"abd", u"abd", u"abd"}},
        // Ranges are tested as numbers.
        {u"/[10-150]", {u"15", u"150"}},
        // Duplicates: runs of at least 2 (or n) equal cells.
        {u"/$*", {u"abd", u"abd", u"abd"}},
        {u"/${4}*", {}},
        // Prefixes alone hold no condition: every row stays.
        {u"/$", {u"abc", u"abcdef", u"xabc", u"ABC", u"15", u"150", u"5", u"abd", u"abd", u"abd",
                 u"zz", kNull}},
        {u"", {u"abc", u"abcdef", u"xabc", u"ABC", u"15", u"150", u"5", u"abd", u"abd", u"abd",
               u"zz", kNull}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filtered(model, kA, c.text), c.kept) << WideToUtf8(c.text);
}

TEST(DataDisplay4Table, FiltersMatchTheTextShownInTheViewsCodePage)
{
    // "Иван" in UTF-8: the cells hold the ANSI reading of its bytes.
    Fixture f("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\nPetr\r\n");
    EXPECT_EQ(f.model->GetTable()->m_nCodePage, 65001u);
    EXPECT_EQ(Filtered(*f.model, kA, u"\u0418\u0432", 65001),
              std::vector<std::u16string>{u"\u00D0\u02DC\u00D0\u00B2\u00D0\u00B0\u00D0\u00BD"});
    EXPECT_TRUE(Filtered(*f.model, kA, u"\u0418\u0432", 0).empty());
}

// The stop request drops the filter: every row shows again.
TEST(DataDisplay4Table, AStopDuringAFilterShowsAllRows)
{
    Fixture f(Lines(50));
    CDataDisplay4Table& model = *f.model;
    StopFlag stopEvent;
    stopEvent.RequestStop();
    uint8_t stop = 0;
    uint32_t count = model.GetRowCount();
    uint32_t* rows = model.GetIndexOrder();
    ProgressCounter progress;
    ASSERT_TRUE(model.FilterColumn(&stop, kA, u"r1", &count, &rows, &stopEvent, nullptr, &progress,
                                   0, 0));
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(count, CDataDisplay4Base::kNoFilter);
    EXPECT_FALSE(model.IsFilterActive());
    EXPECT_FALSE(stopEvent.IsStopRequested());
    EXPECT_EQ(progress.GetEnd(), 51u);
}

// A first stage of 1,000 rows, the rest read in the background; meanwhile
// the model shows the first rows, refuses to filter and to be edited.
TEST(DataDisplay4Table, TwoStages)
{
    TempTree tree;
    WriteBytes(tree.Path("big.txt"), "table;2;;1251;N;M;\r\n" + Lines(3000));
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W(tree.Path("big.txt")));
    EXPECT_TRUE(model.StartLoad());
    EXPECT_EQ(model.GetItemCount(), 1001u);
    EXPECT_TRUE(model.IsLoading());
    EXPECT_FALSE(model.IsEditable());
    EXPECT_EQ(model.GetColumns().at(kA).m_strTitle, u"N");
    uint8_t stop = 0;
    uint32_t count = model.GetRowCount();
    uint32_t* rows = model.GetIndexOrder();
    EXPECT_FALSE(model.FilterColumn(&stop, kA, u"r1", &count, &rows, nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(count, 1001u);

    // The page the user chose for the partial table stays after the exchange.
    model.GetTable()->m_nCodePage = 1253;
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_TRUE(sink.Success());
    EXPECT_TRUE(model.TakeLoadedTable());
    EXPECT_FALSE(model.TakeLoadedTable()) << "a second notice finds nothing to take";
    EXPECT_EQ(model.GetItemCount(), 3001u);
    EXPECT_EQ(model.GetCellText(2999, kA), u"r2999");
    EXPECT_EQ(model.GetTable()->m_nCodePage, 1253u);
    EXPECT_FALSE(model.IsLoading());
    EXPECT_TRUE(model.IsEditable());
    EXPECT_EQ(sink.Calls(), 1);
}

TEST(DataDisplay4Table, TheExchangeLeavesTheRowsInFileOrder)
{
    TempTree tree;
    WriteBytes(tree.Path("big.txt"), Lines(1500));
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W(tree.Path("big.txt")));
    model.StartLoad();
    model.Sort(false, kA);
    ASSERT_EQ(model.GetCellText(model.GetItemIndex(0), kA), u"r999");
    ASSERT_TRUE(sink.WaitFor(1));
    ASSERT_TRUE(model.TakeLoadedTable());
    EXPECT_EQ(model.GetSortColumn(), CDataDisplay4Base::kNoSortColumn);
    EXPECT_EQ(model.GetCellText(model.GetItemIndex(0), kA), u"r0");
    // So the same column sorts again instead of reversing the file order.
    model.Sort(false, kA);
    EXPECT_EQ(model.GetCellText(model.GetItemIndex(0), kA), u"r999");
}

// The rest of the file cannot be read: the first rows stay, marked
// incomplete, and nothing may be edited or saved.
TEST(DataDisplay4Table, AFailedBackgroundReadKeepsThePartialTable)
{
    const struct
    {
        const char* what;
        FileOp op;
        int error;
    } cases[] = {
        {"the file is gone", FileOp::Open, ENOENT},
        {"a read fails", FileOp::Read, EIO},
    };
    for (const auto& c : cases)
    {
        TempTree tree;
        WriteBytes(tree.Path("big.txt"), Lines(2500));
        ScriptedSink sink;
        CDataDisplay4Table model(&sink, W(tree.Path("big.txt")));
        // The first stage reads as usual; on the reader thread the call fails.
        const std::thread::id testThread = std::this_thread::get_id();
        ScopedFileFault fault(
            [&](FileOp op, std::string_view)
            { return std::this_thread::get_id() != testThread && op == c.op ? c.error : 0; });
        ASSERT_TRUE(model.StartLoad()) << c.what;
        ASSERT_TRUE(sink.WaitFor(1)) << c.what;
        EXPECT_FALSE(sink.Success()) << c.what;
        EXPECT_TRUE(model.TakeLoadedTable()) << c.what;
        EXPECT_TRUE(model.IsIncomplete()) << c.what;
        EXPECT_FALSE(model.IsEditable()) << c.what;
        EXPECT_EQ(model.GetItemCount(), 1001u) << c.what;
        EXPECT_EQ(model.GetLoadError(), c.error) << c.what;
    }
}

TEST(DataDisplay4Table, FilesThatCannotBeReadGiveAnEmptyTable)
{
    TempTree tree;
    tree.Folder("folder");
    const struct
    {
        std::string path;
        bool editable;
    } cases[] = {
        {tree.Path("missing.csv"), true},
        {tree.Path("folder"), false},
    };
    for (const auto& c : cases)
    {
        ScriptedSink sink;
        CDataDisplay4Table model(&sink, W(c.path));
        EXPECT_FALSE(model.StartLoad()) << c.path;
        EXPECT_EQ(model.GetItemCount(), 1u) << c.path;
        EXPECT_EQ(model.IsEditable(), c.editable) << c.path;
        EXPECT_EQ(model.GetLoadEnd(), TableLoadEnd::OpenFailed);
    }
}

TEST(DataDisplay4Table, RecodeCellTextShowsTheBytesInAnotherPage)
{
    // "Жук" in cp1251 read as cp1252.
    const WString stored = u"\u00C6\u00F3\u00EA";
    EXPECT_EQ(CDataDisplay4Table::RecodeCellText(stored, 1251), u"\u0416\u0443\u043A");
    EXPECT_EQ(CDataDisplay4Table::RecodeCellText(stored, 0), stored);
    EXPECT_EQ(CDataDisplay4Table::RecodeCellText(stored, 1200), stored);
    EXPECT_EQ(CDataDisplay4Table::RecodeCellText(u"\u00D0\u02DC", 65001), u"\u0418");
    // Longer than any fixed buffer.
    const WString longText(100000, u'\u00C6');
    EXPECT_EQ(CDataDisplay4Table::RecodeCellText(longText, 1251), WString(100000, u'\u0416'));
}

// A reader stopped by a reload, a stop or the model's end never hands over
// its table; a reload reads the file as it is now.
TEST(DataDisplay4Table, ConcurrentReloadStopAndDestructionMidRead)
{
    TempTree tree;
    WriteBytes(tree.Path("big.txt"), Lines(60000, "old"));
    for (int round = 0; round < 3; ++round)
    {
        ScriptedSink sink;
        {
            CDataDisplay4Table model(&sink, W(tree.Path("big.txt")));
            model.StartLoad();
            // Destroyed while its reader runs (or just ran).
        }
        CDataDisplay4Table model(&sink, W(tree.Path("big.txt")));
        model.StartLoad();
        EXPECT_TRUE(model.StopLoad());
        EXPECT_FALSE(model.IsLoading());
        EXPECT_FALSE(model.TakeLoadedTable());
        EXPECT_EQ(model.GetItemCount(), 1001u);
    }

    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W(tree.Path("big.txt")));
    model.StartLoad();
    WriteBytes(tree.Path("big.txt"), Lines(40000, "new"));
    model.StartLoad();
    // Notices may come from the first reader too (when it ended before the
    // reload): the table taken is always the new file's.
    for (;;)
    {
        const int calls = sink.Calls();
        if (model.TakeLoadedTable())
            break;
        ASSERT_TRUE(sink.WaitFor(calls + 1));
    }
    EXPECT_EQ(model.GetItemCount(), 40001u);
    EXPECT_EQ(model.GetCellText(39999, kA), u"new39999");
}
} // namespace data_display4_table_test
