#include "ListFixtures.h"

#include "tests/kestrin/AssertCatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A list over names with a clock the test moves by hand.
struct TypeAheadList
{
    explicit TypeAheadList(std::vector<WString> names)
        : model(std::move(names)), list([this] { return now; })
    {
        list.SetResultDisplayStructure(&model, true);
    }
    // Types c at the given time; answers the focused row after it.
    int32_t Type(char c, uint64_t at)
    {
        now = at;
        list.OnChar(static_cast<WChar>(c));
        return list.GetFocusedItem();
    }
    NamesModel model;
    uint64_t now = 0;
    RecordingList list;
};

const std::vector<WString> kNames = {u"alpha", u"beta",  u"bravo", u"charlie",
                                     u"bob",   u"Brown", u"delta"};

TEST(TypeAhead, PrefixGrowsWithinHalfASecond)
{
    TypeAheadList t(kNames);
    ASSERT_EQ(t.list.GetFocusedItem(), 0);
    // A single letter searches from the row after the focused one.
    EXPECT_EQ(t.Type('b', 10000), 1);
    EXPECT_EQ(t.Type('B', 10600), 2);
    // A second letter within 500 ms searches from the focused row itself:
    // "bravo" keeps the focus rather than moving on to "Brown".
    EXPECT_EQ(t.Type('r', 11099), 2);
    EXPECT_EQ(WideToUtf8(t.list.GetTypeAheadPrefix()), "br");
    // Case does not matter.
    EXPECT_EQ(t.Type('O', 11200), 5);
    EXPECT_EQ(WideToUtf8(t.list.GetTypeAheadPrefix()), "bro");
    EXPECT_EQ(t.list.m_nDefaultChars, 0);
}

TEST(TypeAhead, SingleLetterAfterAPauseWraps)
{
    TypeAheadList t(kNames);
    t.list.SetFocusedItem(5);
    // From "Brown" the next b-row is above it: the search wraps to the top.
    EXPECT_EQ(t.Type('b', 20000), 1);
    // Exactly 500 ms later a new prefix starts, from the row after.
    EXPECT_EQ(t.Type('b', 20500), 2);
    EXPECT_EQ(WideToUtf8(t.list.GetTypeAheadPrefix()), "b");
    // The only row that starts with "d" is found from anywhere.
    EXPECT_EQ(t.Type('d', 30000), 6);
    // And a single letter on the only matching row finds that row again.
    EXPECT_EQ(t.Type('d', 40000), 6);
}

TEST(TypeAhead, MatchClearsTheSelectionAMissGoesToTheView)
{
    TypeAheadList t(kNames);
    t.list.Blocks().SetSelectedBlocks({{0, 3}});
    EXPECT_EQ(t.Type('c', 1000), 3);
    EXPECT_TRUE(t.list.GetSelectedBlocks().empty());

    t.list.Blocks().SetSelectedBlocks({{0, 3}});
    EXPECT_EQ(t.Type('z', 5000), 3);
    EXPECT_EQ(t.list.m_nDefaultChars, 1);
    EXPECT_TRUE(t.list.m_bLockedDuringDefault);
    EXPECT_EQ(t.list.GetSelectedBlocks().size(), 1u);

    // Keys the list keeps to itself reach neither the search nor the view.
    for (char c : {'\b', '\t', '*', '+', '-', '.'})
        EXPECT_TRUE(t.list.OnChar(static_cast<WChar>(c)));
    EXPECT_EQ(t.list.m_nDefaultChars, 1);
    EXPECT_EQ(t.list.GetFocusedItem(), 3);
}

TEST(TypeAhead, NoFocusSearchesFromTheTopAndNoModelSearchesNothing)
{
    TypeAheadList t(kNames);
    t.list.SetFocusedItem(-1);
    EXPECT_EQ(t.Type('a', 1000), 0);

    RecordingList unbound;
    EXPECT_FALSE(unbound.OnChar(u'a'));
    EXPECT_EQ(unbound.m_nDefaultChars, 1);

    // Without header items there is no column to search.
    t.list.SetColumnOrder({});
    EXPECT_FALSE(t.list.OnChar(u'd'));
    EXPECT_EQ(t.list.GetFocusedItem(), 0);
}

TEST(TypeAhead, LongCellTextsAreComparedByThePrefixOnly)
{
    TypeAheadList t({u"a", WString(1000000, u'q'), u"qz"});
    EXPECT_EQ(t.Type('q', 1000), 1);
    EXPECT_EQ(t.Type('z', 1100), 2);
}

TEST(ListCtrlCore, StatusTextCountsTheSelection)
{
    NamesModel model(10u);
    RecordingList list;
    EXPECT_EQ(list.GetSelectionStatusText(), u"");
    list.SetResultDisplayStructure(&model, true);
    list.SetSelectedBlocks({{4, 5}});
    EXPECT_EQ(list.m_strStatus, "1 item selected ");
    list.SetSelectedBlocks({{0, 1}, {5, 7}});
    EXPECT_EQ(list.m_strStatus, "3 items selected ");
    list.InvertSelection();
    EXPECT_EQ(list.m_strStatus, "7 items selected ");
    list.SetSelectedBlocks({});
    EXPECT_EQ(list.m_strStatus, "");
}

TEST(ListCtrlCore, SelectAllStartsAtTheFirstSelectableRow)
{
    NamesModel model(10u);
    model.m_nHeadRows = 1; // a results list's ".." row
    RecordingList list;
    list.SetResultDisplayStructure(&model, true);
    list.OnEditSelectAll();
    ASSERT_EQ(list.GetSelectedBlocks().size(), 1u);
    EXPECT_EQ(list.GetSelectedBlocks()[0], (SelectedBlock{1, 10}));
    EXPECT_EQ(list.m_nSelectionChanged, 1);
    // Already exactly that: nothing changes, nothing is announced.
    list.OnEditSelectAll();
    EXPECT_EQ(list.m_nSelectionChanged, 1);
}

TEST(ListCtrlCore, RebindKeepsOrClearsTheSelection)
{
    NamesModel model(10u);
    RecordingList list;
    list.SetResultDisplayStructure(&model, true);
    EXPECT_EQ(list.GetFocusedItem(), 0);
    list.SetFocusedItem(8);
    list.Blocks().SetSelectedBlocks({{1, 3}, {6, 9}});

    // A refresh that keeps the selection keeps blocks and focus.
    list.SetResultDisplayStructure(&model, false);
    EXPECT_EQ(list.GetSelectedBlocks(), (SelectedBlocks{{1, 3}, {6, 9}}));
    EXPECT_EQ(list.GetFocusedItem(), 8);

    // Fewer rows: the blocks are cut to them and the focus moves to the
    // last row.
    model.SetNames({u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
    list.SetResultDisplayStructure(&model, false);
    EXPECT_EQ(list.GetSelectedBlocks(), (SelectedBlocks{{1, 3}, {6, 7}}));
    EXPECT_EQ(list.GetFocusedItem(), 6);
    EXPECT_EQ(list.GetSelectedCount(), 3u);

    list.SetResultDisplayStructure(&model, true);
    EXPECT_TRUE(list.GetSelectedBlocks().empty());

    // Another model starts over on its first row.
    NamesModel other(4u);
    list.Blocks().SetSelectedBlocks({{0, 2}});
    list.SetFocusedItem(3);
    list.SetResultDisplayStructure(&other, false);
    EXPECT_TRUE(list.GetSelectedBlocks().empty());
    EXPECT_EQ(list.GetFocusedItem(), 0);
    EXPECT_EQ(list.GetItemCount(), 4u);
}

TEST(ListCtrlCore, RowsOutOfRangeAreRefusedOrIgnored)
{
    NamesModel model(5u);
    RecordingList list;
    EXPECT_EQ(list.GetItemCount(), 0u);
    list.SetFocusedItem(2);
    EXPECT_EQ(list.GetFocusedItem(), -1);
    EXPECT_FALSE(list.ToggleItemSelection(0, true));

    list.SetResultDisplayStructure(&model, true);
    list.m_events.clear();
    list.SetFocusedItem(5);
    list.SetFocusedItem(-7);
    EXPECT_EQ(list.GetFocusedItem(), 0);
    EXPECT_TRUE(list.m_events.empty());
    list.SetFocusedItem(3);
    list.SetFocusedItem(3);
    EXPECT_EQ(list.m_events, std::vector<std::string>{"focus 3"});

    EXPECT_FALSE(list.ToggleItemSelection(5, true));
    EXPECT_FALSE(list.ToggleItemSelection(-1, true));
    EXPECT_FALSE(list.AddSelectionRange(-1, 3));
    EXPECT_FALSE(list.AddSelectionRange(5, 9));
    EXPECT_FALSE(list.IsItemSelected(-1));
    EXPECT_TRUE(list.GetSelectedBlocks().empty());

    // A block operation from inside the view's default processing is
    // refused.
    {
        CSelectionBlocks::Lock lock(list.Blocks());
        EXPECT_FALSE(list.AddSelectionRange(0, 2));
        list.InvertSelection();
    }
    EXPECT_TRUE(list.GetSelectedBlocks().empty());
    EXPECT_EQ(list.m_nSelectionChanged, 0);
}

TEST(ListCtrlCore, CellTextsAndEdits)
{
    NamesModel model({u"one", u"two", u"three"});
    RecordingList list;
    EXPECT_EQ(list.GetCellText(0, 0), u"");
    list.SetResultDisplayStructure(&model, true);
    list.SetColumnOrder({77, kNameColumn});
    EXPECT_EQ(list.GetCellText(1, 1), u"two");
    EXPECT_EQ(list.GetCellText(1, 0), u""); // column 77 has no text
    EXPECT_EQ(list.GetCellText(3, 1), u"");
    EXPECT_EQ(list.GetColumnIdAtOrder(2), -1);
    // Out-of-range positions read the first column.
    list.SetColumnOrder({kNameColumn, 77});
    EXPECT_EQ(list.GetCellText(2, 9), u"three");
    EXPECT_EQ(list.GetCellText(2, -1), u"three");

    EXPECT_FALSE(list.SetCellText(0, 0, u"one"));
    EXPECT_TRUE(list.SetCellText(0, 0, u"uno"));
    EXPECT_EQ(model.m_names[0], u"uno");
    EXPECT_FALSE(list.SetCellText(3, 0, u"four"));

    // An edit that changes nothing is not announced; one in the middle is.
    list.CommitCellEdit(1, 0, u"two");
    EXPECT_TRUE(list.m_events.empty());
    list.CommitCellEdit(1, 0, u"dos");
    EXPECT_EQ(list.m_events, std::vector<std::string>{"model changed"});
    EXPECT_EQ(list.GetItemCount(), 3u);
    // A text in the last row grows the model by an empty row, keeping the
    // selection.
    list.Blocks().SetSelectedBlocks({{0, 2}});
    list.CommitCellEdit(2, 0, u"  tres ");
    EXPECT_EQ(list.GetItemCount(), 4u);
    EXPECT_EQ(list.GetCellText(3, 0), u"");
    EXPECT_EQ(list.GetSelectedBlocks(), (SelectedBlocks{{0, 2}}));
    // Blanks alone do not grow it.
    list.CommitCellEdit(3, 0, u"   ");
    EXPECT_EQ(list.GetItemCount(), 4u);
}

TEST(ListCtrlCore, HeaderClickSortsARealModel)
{
    constexpr uint32_t kBig = 100000;
    std::vector<WString> names;
    for (uint32_t i = 0; i < kBig; ++i)
        names.push_back(Utf8ToWide(std::to_string((i * 7919u) % kBig + 1000000)));
    NamesModel model(std::move(names));
    RecordingList list;
    list.SetResultDisplayStructure(&model, true);
    list.Blocks().SetSelectedBlocks({{5, 9}});
    list.m_events.clear();
    list.m_nRepaints = 0;

    // The first click sorts descending, the next one (only the down arrow
    // shows) ascending. The row count stays, so the list is asked to
    // repaint its rows.
    list.SortByColumnClick(kNameColumn, false);
    EXPECT_EQ(list.m_events, (std::vector<std::string>{"arrow 304 down", "model changed"}));
    EXPECT_GT(list.m_nRepaints, 0);
    EXPECT_TRUE(list.GetSelectedBlocks().empty());
    EXPECT_EQ(list.GetCellText(0, 0), u"1099999");
    EXPECT_EQ(list.GetCellText(kBig - 1, 0), u"1000000");
    list.m_events.clear();
    list.SortByColumnClick(kNameColumn, true);
    EXPECT_EQ(list.m_events, (std::vector<std::string>{"arrow 304 up", "model changed"}));
    for (uint32_t row = 1; row < kBig; row += 997)
        EXPECT_LT(list.GetCellText(row - 1, 0), list.GetCellText(row, 0));
}

TEST(ListCtrlCore, ToggleReportsNothingOnConsistentBlocks)
{
    AssertCatcher asserts;
    NamesModel model(20u);
    RecordingList list;
    list.SetResultDisplayStructure(&model, true);
    for (int32_t row : {3, 4, 5, 4, 19, 0, 3})
        EXPECT_TRUE(list.ToggleItemSelection(row, true));
    EXPECT_EQ(list.GetSelectedBlocks(), (SelectedBlocks{{0, 1}, {5, 6}, {19, 20}}));
    EXPECT_EQ(asserts.Count(), 0u);
}
} // namespace
