/*
 * Checks how CDataDisplay4Base maps shown rows to data rows through an index order and an optional
 * filter, and how sorting, block removal and growth change that mapping. A small subclass supplies
 * integer keys and counts its sort calls, so a test can tell a real sort from a mere reversal.
 * Most tests build a fresh model, set a filter or row count if needed, run one operation, then
 * compare what is shown, and often the raw index order as well. The rest cover column lookup,
 * titles and a filter filled by one thread while another reads.
 */
#include "jobs/model/DataDisplay4Base.h"

#include "base/StringResources.h"
#include "tests/kestrin/AssertCatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

namespace data_display4_base_test
{
namespace
{
// The ids only have to differ from each other: SortRange ignores the column, so a change of id
// shows up as another sort call, not as another order.
constexpr int32_t kKeyColumn = 7;
constexpr int32_t kOtherColumn = 8;

// A model over a vector of keys: a sort orders rows by key (descending is
// the exact reverse of ascending, ties broken by row).
class KeyModel : public CDataDisplay4Base
{
public:
    explicit KeyModel(std::vector<int> keys, bool keepFirstRow = false)
        : CDataDisplay4Base({}, {}), m_keys(std::move(keys)), m_bKeepFirstRow(keepFirstRow)
    {
        uint32_t n = uint32_t(m_keys.size());
        // The index order starts as the identity, so until something reorders it, shown row r is
        // data row r.
        InitIndexOrder(n);
    }

    bool hasResults() const override { return m_bAttached; }
    WString GetCellText(uint32_t position, int32_t) override
    {
        // Gives one digit, so it suits keys 0 to 9. The position is a data row, not a shown row,
        // and m_keys never shrinks when rows are removed, so the remaining data rows stay valid
        // indexes.
        return WString(1, char16_t(u'0' + m_keys[position]));
    }
    void SortRange(uint32_t& count, uint32_t*& rows) override
    {
        ++m_nSortRanges;
        // Reads a row back in the middle of the sort, to record what a list painting at that
        // moment would get.
        m_nSeenDuringSort = GetItemIndex(3);
        // std::sort is not stable, so the tie-break by row is what makes the result unique and
        // lets tests compare whole vectors.
        auto less = [this](uint32_t a, uint32_t b)
        { return m_keys[a] != m_keys[b] ? m_keys[a] < m_keys[b] : a < b; };
        if (IsSortAscending())
            std::sort(rows, rows + count, less);
        else
            std::sort(rows, rows + count, [&](uint32_t a, uint32_t b) { return less(b, a); });
    }
    // Moves the start of a block past row 0 when that row must stay: {0, 2} then removes row 1
    // alone, and {0, 1} becomes empty and removes nothing.
    void AdjustRemovalStart(uint32_t& row) override
    {
        if (m_bKeepFirstRow && row == 0)
            row = 1;
    }

    // The data rows in shown order.
    std::vector<uint32_t> Shown() const
    {
        // Goes through GetItemCount and GetItemIndex, so a filter applies here, while Order reads
        // the index array directly and ignores it.
        std::vector<uint32_t> rows;
        for (uint32_t r = 0; r < GetItemCount(); ++r)
            rows.push_back(GetItemIndex(r));
        return rows;
    }
    std::vector<uint32_t> Order() const
    {
        return std::vector<uint32_t>(GetIndexOrder(), GetIndexOrder() + GetRowCount());
    }
    // Shows the given data rows as the filtered rows.
    void Filter(const std::vector<uint32_t>& rows)
    {
        // The entries go in before the count that makes them visible. Nothing checks the size, so
        // the caller must pass no more rows than the filtered array can hold.
        std::copy(rows.begin(), rows.end(), GetFilteredIndexes());
        SetFilteredCount(uint32_t(rows.size()));
    }

    std::vector<int> m_keys;
    bool m_bKeepFirstRow;
    // The answer of hasResults. When false, the model shows no rows even though its index order
    // still exists.
    bool m_bAttached = true;
    int m_nSortRanges = 0;
    uint32_t m_nSeenDuringSort = 0;
};

std::vector<uint32_t> Rows(std::initializer_list<uint32_t> rows)
{
    return rows;
}
} // namespace

TEST(DataDisplay4Base, ItemIndexInEveryState)
{
    KeyModel m({5, 4, 3, 2, 1, 0});
    std::vector<uint32_t> reversed = {5, 4, 3, 2, 1, 0};
    std::copy(reversed.begin(), reversed.end(), m.GetIndexOrder());
    struct Case
    {
        const char* state;
        uint32_t row;
        uint32_t index;
    };
    // Six slots hold 5 down to 0, so row 0 gives 5 and row 5 gives 0. Row 6 has no slot and gives
    // its own number.
    const Case unfiltered[] = {
        {"index order", 0, 5},
        {"index order, last row", 5, 0},
        {"past the arrays", 6, 6},
        {"far past the arrays", 1000000, 1000000},
    };
    for (const auto& c : unfiltered)
        EXPECT_EQ(m.GetItemIndex(c.row), c.index) << c.state;

    m.Filter({4, 1});
    // Rows 0 and 1 come from the filter {4, 1}. Rows 2 to 5 lie past the filter but still have a
    // slot in the index order, so row 2 gives 3. From row 6 on, a row gives itself.
    const Case filtered[] = {
        {"filtered row", 0, 4},        {"filtered row", 1, 1},
        {"below the row count", 2, 3}, {"below the row count", 5, 0},
        {"past the row count", 6, 6},  {"far past the arrays", 0xFFFFFFF0u, 0xFFFFFFF0u},
    };
    for (const auto& c : filtered)
        EXPECT_EQ(m.GetItemIndex(c.row), c.index) << c.state << " " << c.row;
    EXPECT_EQ(m.GetItemCount(), 2u);

    // A list that still asks for rows of an older, larger count.
    m.SetRowCount(100);
    EXPECT_EQ(m.GetItemIndex(50), 50u) << "below the row count but past the arrays";
    m.SetRowCount(6);

    // While a sort runs, both arrays are detached and rows answer themselves.
    m.SetFilteredCount(CDataDisplay4Base::kNoFilter);
    m.Sort(true, kKeyColumn);
    // The reversed order holds 2 at row 3, so a 3 can only mean that the row answered with its own
    // number.
    EXPECT_EQ(m.m_nSeenDuringSort, 3u);

    m.Reset();
    EXPECT_EQ(m.GetItemIndex(2), 2u) << "no arrays";
    EXPECT_EQ(m.GetItemCount(), 0u);
}

TEST(DataDisplay4Base, SortAndFlipKeepHeadAndTailRows)
{
    // Row 0 is the head row, row 6 the tail row.
    const std::vector<int> keys = {9, 3, 1, 4, 1, 5, 0};
    struct Case
    {
        const char* name;
        bool filter;
        std::vector<uint32_t> ascending;
        std::vector<uint32_t> descending;
    };
    // Head row 0 has the largest key and tail row 6 the smallest, so either would move if it were
    // sorted. Rows 1 to 5 have keys 3, 1, 4, 1, 5 and sort to 2, 4, 1, 3, 5, the tie between 2 and
    // 4 going to the lower row. With the filter, row 6 is sorted like the others and its key 0
    // puts it right after the head row.
    const Case cases[] = {
        {"no filter", false, Rows({0, 2, 4, 1, 3, 5, 6}), Rows({0, 5, 3, 1, 4, 2, 6})},
        // The tail rows apply only without a filter; the index order keeps
        // its older order.
        {"filter", true, Rows({0, 6, 4, 1, 5}), Rows({0, 5, 1, 4, 6})},
    };
    for (const auto& c : cases)
    {
        KeyModel m(keys);
        m.m_nHeadRows = 1;
        m.m_nTailRows = 1;
        if (c.filter)
            m.Filter({0, 6, 1, 5, 4});
        m.Sort(true, kKeyColumn);
        EXPECT_EQ(m.Shown(), c.ascending) << c.name;
        EXPECT_EQ(m.GetSortColumn(), kKeyColumn);
        EXPECT_TRUE(m.IsSortAscending());
        m.Sort(true, kKeyColumn);
        EXPECT_EQ(m.m_nSortRanges, 1) << c.name << ": the same sort again does nothing";
        m.Sort(false, kKeyColumn);
        EXPECT_EQ(m.m_nSortRanges, 1) << c.name << ": a flip only reverses";
        EXPECT_EQ(m.Shown(), c.descending) << c.name;
        EXPECT_FALSE(m.IsSortAscending());
        // Both columns sort by the same keys, so the rows come back in the first ascending order
        // and only the call count proves that a new sort ran.
        m.Sort(true, kOtherColumn);
        EXPECT_EQ(m.m_nSortRanges, 2) << c.name << ": another column sorts";
        EXPECT_EQ(m.Shown(), c.ascending) << c.name;
        EXPECT_FALSE(m.IsBusy());
        if (c.filter)
        {
            EXPECT_EQ(m.Order(), Rows({0, 1, 2, 3, 4, 5, 6})) << "the index order is untouched";
        }
    }
}

TEST(DataDisplay4Base, SortWithoutDataDoesNothing)
{
    AssertCatcher asserts;
    KeyModel m({2, 1});
    m.m_bAttached = false;
    EXPECT_EQ(m.GetItemCount(), 0u);
    m.Sort(true, kKeyColumn);
    EXPECT_TRUE(asserts.Saw("hasResults()"));
    EXPECT_EQ(m.m_nSortRanges, 0);
    EXPECT_EQ(m.GetSortColumn(), CDataDisplay4Base::kNoSortColumn);

    // m_bAttached is still false here, so the silence below shows that a missing index order ends
    // Sort before hasResults is asserted.
    m.Reset();
    asserts.m_lines.clear();
    m.Sort(true, kKeyColumn);
    EXPECT_EQ(asserts.Count(), 0u) << "no index order: nothing to report";
}

TEST(DataDisplay4Base, RemoveBlocksWithoutFilter)
{
    struct Case
    {
        const char* name;
        bool keepFirstRow;
        std::vector<RowBlock> blocks;
        std::vector<uint32_t> left;
    };
    // Blocks are half open and count rows as they were before the removal: {2, 4} takes rows 2 and
    // 3. {6, 20} is cut to rows 6 and 7, and {30, 40} to nothing. In the last case {1, 5} starts
    // before the end of {4, 6}, and only rows 4 and 5 go.
    const Case cases[] = {
        {"one block", false, {{2, 4}}, Rows({0, 1, 4, 5, 6, 7})},
        {"three blocks", false, {{0, 1}, {3, 5}, {7, 8}}, Rows({1, 2, 5, 6})},
        {"first block at row 0 keeps row 0", true, {{0, 2}, {5, 6}}, Rows({0, 2, 3, 4, 6, 7})},
        {"single row 0 that stays", true, {{0, 1}}, Rows({0, 1, 2, 3, 4, 5, 6, 7})},
        {"everything", false, {{0, 8}}, Rows({})},
        // A stale selection is cut to the rows in use.
        {"blocks past the rows", false, {{6, 20}, {30, 40}}, Rows({0, 1, 2, 3, 4, 5})},
        {"blocks out of order", false, {{4, 6}, {1, 5}}, Rows({0, 1, 2, 3, 6, 7})},
    };
    for (const auto& c : cases)
    {
        KeyModel m({0, 1, 2, 3, 4, 5, 6, 7}, c.keepFirstRow);
        m.m_strSource = u"/folder";
        // RemoveSelectedBlocks empties the vector it is given, so it gets a copy.
        auto blocks = c.blocks;
        m.RemoveSelectedBlocks(blocks);
        EXPECT_EQ(m.Shown(), c.left) << c.name;
        EXPECT_TRUE(blocks.empty()) << c.name;
        // The source is cleared even in the case where row 0 stays and no row is removed.
        EXPECT_TRUE(m.m_strSource.empty()) << c.name;
    }

    // An empty block list is a caller's error: it asserts and leaves both the rows and the source
    // as they were.
    AssertCatcher asserts;
    KeyModel m({0, 1, 2});
    m.m_strSource = u"/kept";
    std::vector<RowBlock> none;
    m.RemoveSelectedBlocks(none);
    EXPECT_TRUE(asserts.Saw("vecSelectedBlocks.size() > 0"));
    EXPECT_EQ(m.Shown(), Rows({0, 1, 2}));
    EXPECT_EQ(m.m_strSource, u"/kept");
}

TEST(DataDisplay4Base, RemoveBlocksWhileFiltered)
{
    struct Case
    {
        const char* name;
        bool keepFirstRow;
        std::vector<RowBlock> blocks;
        std::vector<uint32_t> filtered;
        // The filtered rows close up in order, but the index order does not: each removed data
        // row's slot takes the last entry and the count drops by one.
        std::vector<uint32_t> order;
    };
    // Filtered rows 0, 7, 3, 5, 1 of the identity order over 8 rows.
    const Case cases[] = {
        // Data row 7 leaves slot 7 (it is the last), then 5 takes the last
        // entry (6) into its slot.
        {"middle rows", false, {{1, 2}, {3, 4}}, Rows({0, 3, 1}), Rows({0, 1, 2, 3, 4, 6})},
        // 0 takes 7, 7 (now in slot 0) takes 6, then 3 takes 5.
        {"first rows", false, {{0, 3}}, Rows({5, 1}), Rows({6, 1, 2, 5, 4})},
        {"first row stays", true, {{0, 2}}, Rows({0, 3, 5, 1}), Rows({0, 1, 2, 3, 4, 5, 6})},
        {"past the filtered rows",
         false,
         {{4, 9}},
         Rows({0, 7, 3, 5}),
         Rows({0, 7, 2, 3, 4, 5, 6})},
    };
    for (const auto& c : cases)
    {
        KeyModel m({0, 1, 2, 3, 4, 5, 6, 7}, c.keepFirstRow);
        m.Filter({0, 7, 3, 5, 1});
        auto blocks = c.blocks;
        // In the last case {4, 9} is cut to filtered row 4, which is data row 1. Slot 1 of the
        // index order then takes the last entry, 7.
        m.RemoveSelectedBlocks(blocks);
        EXPECT_EQ(m.Shown(), c.filtered) << c.name;
        EXPECT_EQ(m.Order(), c.order) << c.name;
        m.SetFilteredCount(CDataDisplay4Base::kNoFilter);
        EXPECT_EQ(m.Shown(), c.order) << c.name << ": the removed rows are gone without the filter";
    }
}

TEST(DataDisplay4Base, ColumnsAndTitles)
{
    ColumnMap columns;
    columns[151].m_nId = 151;
    columns[151].m_nWidth = 30;
    columns[304].m_nId = 304;
    ColumnPositionMap positions = {{0, 304}, {1, 151}};
    CDataDisplay4Base m(columns, positions);

    EXPECT_EQ(m.GetColumnAt(1).m_nWidth, 30);
    // Compares addresses: both lookups must return the one stored column, so that a change made
    // through either is seen by the other.
    EXPECT_EQ(&m.GetColumnAt(0), &m.GetColumnInfo(304));
    ColumnInfo& added = m.GetColumnInfo(999);
    EXPECT_EQ(added.m_nWidth, 100);
    EXPECT_EQ(added.m_bVisible, 1u);
    EXPECT_EQ(added.m_nSortArrow, ColumnInfo::kSortNone);
    EXPECT_EQ(m.GetColumns().count(999), 1u) << "an unknown id adds a column";
    m.GetColumnAt(5);
    EXPECT_EQ(m.GetPositions().count(5), 1u) << "an unknown position adds an entry";

    m.AllocColumnCache();
    ColumnInfo* first = &m.GetColumnAt(1);
    EXPECT_EQ(&m.GetColumnAt(1), first);
    // Position 150 has no entry, and such a position resolves to column id 0, hence the same
    // object as GetColumnInfo(0).
    EXPECT_EQ(&m.GetColumnAt(150), &m.GetColumnInfo(0)) << "past the cache: looked up";
    m.FreeColumnCache();

    // The column id doubles as the string id, so 151 and 304 find their titles and 999 gets an
    // empty one.
    m.LoadColumnTitles([](uint32_t id, const WString&) { return LoadStringResource(id); });
    EXPECT_EQ(m.GetColumnInfo(151).m_strTitle, u"Number");
    EXPECT_EQ(m.GetColumnInfo(304).m_strTitle, u"Name");
    EXPECT_EQ(m.GetColumnInfo(999).m_strTitle, u"") << "no string of that id";
}

TEST(DataDisplay4Base, AppendKeepsTheShownRowsUntilTheCountRises)
{
    KeyModel m({0, 1, 2, 3, 4});
    m.Filter({4, 2});
    uint32_t more = 3;
    // Capacity grows from 5 to 8, but the row count stays 5 until SetRowCount, so the new slots
    // are not shown yet.
    m.AppendIndexOrder(more);
    EXPECT_EQ(m.GetItemCount(), 2u);
    EXPECT_EQ(m.GetCapacity(), 8u);
    EXPECT_EQ(m.Shown(), Rows({4, 2})) << "the filtered rows are copied";
    m.SetFilteredCount(CDataDisplay4Base::kNoFilter);
    EXPECT_EQ(m.GetItemCount(), 5u);
    m.SetRowCount(8);
    EXPECT_EQ(m.Shown(), Rows({0, 1, 2, 3, 4, 5, 6, 7})) << "new slots hold their own positions";
}

// The column-filter job publishes each count only after the entries below
// it: a list reading at the same time never meets an unwritten row.
TEST(DataDisplay4Base, ConcurrentFilteredRowsArePublishedBeforeTheirCount)
{
    constexpr uint32_t kRows = 20000;
    std::vector<int> keys(kRows, 0);
    KeyModel m(keys);
    uint32_t* filtered = m.GetFilteredIndexes();
    // Fills every slot with a value no data row can have, so reading an entry too early fails the
    // comparison.
    std::fill(filtered, filtered + kRows, 0xDEADBEEF);
    // Zero is an active filter without rows, unlike kNoFilter. Without this call the reader could
    // start with all 20000 rows of the index order.
    m.SetFilteredCount(0);
    std::thread job(
        [&]
        {
            for (uint32_t i = 0; i < kRows / 2; ++i)
            {
                // Writes 19999, 19997 and so on down to 1. No entry equals its own row number, so
                // an answer taken from the identity order would be noticed too.
                filtered[i] = kRows - 1 - 2 * i;
                // Raising the count before the write would let the reader reach a slot that still
                // holds the filler.
                m.SetFilteredCount(i + 1);
            }
        });
    uint32_t shown = 0;
    while (shown < kRows / 2)
    {
        shown = m.GetItemCount();
        // Each pass starts again at row 0 and samples every 97th row below the count just read.
        for (uint32_t r = 0; r < shown; r += 97)
            ASSERT_EQ(m.GetItemIndex(r), kRows - 1 - 2 * r);
    }
    // The job uses the model and the array by reference, so it must end before they go out of
    // scope.
    job.join();
}
} // namespace data_display4_base_test
