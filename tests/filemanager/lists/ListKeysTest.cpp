/*
 * Drives the list's key handling through OnKeyDown without a window and checks the resulting
 * focus, selection, commands and events. Most tests are tables whose rows each build a fresh
 * KeyList, so no case sees state left by another. The row the view would have moved the focus to
 * is passed in as nViewMove, and the list turns it into the final row depending on the kind of
 * view. Sweep tests press Shift first, then a key with Shift held, and compare the selected blocks
 * as text. The later tests cover Enter, command keys, keys left to the view's default processing,
 * the context menu key and cell mode.
 */
#include "ListFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace list_keys_test
{
namespace
{
// The tables below write the last row as 9 and the end of a full block as 10, so they have to
// change together with this count.
constexpr uint32_t kRows = 10;

// Prints blocks as half-open ranges in their stored order: {{0, 3}, {9, 10}} becomes
// "[0,3)[9,10)", which is rows 0 to 2 and row 9. No blocks at all print as "{}", so an empty
// selection stays visible in a failure message.
std::string Show(const SelectedBlocks& blocks)
{
    std::string s;
    for (const SelectedBlock& b : blocks)
        s += "[" + std::to_string(b.nIndexBegin) + "," + std::to_string(b.nIndexEnd) + ")";
    return s.empty() ? "{}" : s;
}

// A list of ten rows in the given view with the focus on a row.
struct KeyList
{
    // The model has to be bound first, since a list without rows ignores a focus change. The
    // blocks are set directly on the block object, which leaves m_nSelectionChanged at 0, and the
    // events are cleared last so that a test sees just what its own keys cause.
    explicit KeyList(ListViewKind view, int32_t focused = 0, SelectedBlocks blocks = {})
        : model(kRows)
    {
        list.SetResultDisplayStructure(&model, true);
        list.SetViewKind(view);
        list.SetFocusedItem(focused);
        list.Blocks().SetSelectedBlocks(std::move(blocks));
        list.m_events.clear();
    }
    // Declared before the list, which is given its address: members are destroyed in reverse
    // order, so the model outlives the list.
    NamesModel model;
    RecordingList list;
};

// Builds a key press with Ctrl and the repeat count left at the defaults of ListKeyInput; tests
// that need them set the fields afterwards.
ListKeyInput Key(ListKey key, int32_t viewMove = -1, bool shift = false)
{
    ListKeyInput in;
    in.key = key;
    in.nViewMove = viewMove;
    in.bShift = shift;
    return in;
}

// One key press without Shift. The focus starts on focused, the view reports viewMove, and the
// list has to end on expected.
struct MoveCase
{
    const char* name;
    int32_t focused;
    ListKey key;
    int32_t viewMove; // -1: the view did not move the focus
    int32_t expected;
};

// Checks that a navigation key is handled by the list itself: OnKeyDown answers true, the default
// processing is not called and the selection is not announced as changed.
void RunMoves(ListViewKind view, const std::vector<MoveCase>& cases)
{
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeyList k(view, c.focused);
        EXPECT_TRUE(k.list.OnKeyDown(Key(c.key, c.viewMove)));
        EXPECT_EQ(k.list.GetFocusedItem(), c.expected);
        // The parent hears of a focus that moved, and only then.
        const bool told = std::find(k.list.m_events.begin(), k.list.m_events.end(),
                                    "focus " + std::to_string(c.expected)) != k.list.m_events.end();
        // From row 5 to row 0 the event "focus 0" must be there; Home on row 0 must not produce
        // it. The search looks for the final row alone, so a focus event for a row passed on the
        // way does not fail the case.
        EXPECT_EQ(told, c.expected != c.focused);
        EXPECT_EQ(k.list.m_nDefaultKeys, 0);
        EXPECT_EQ(k.list.m_nSelectionChanged, 0);
    }
}

// A view move of -1 or to the row that already has the focus counts as no move, and the list then
// goes to the end that the key points to: Up on row 4 with a view move of 4 lands on 0. A move
// beyond the rows is limited to the last one, so 40 becomes 9.
TEST(ListKeys, DetailsView)
{
    RunMoves(ListViewKind::Details,
             {
                 {"Home goes to the top", 5, ListKey::Home, -1, 0},
                 {"Home at the top", 0, ListKey::Home, 0, 0},
                 {"End goes to the bottom", 5, ListKey::End, -1, 9},
                 {"End at the bottom", 9, ListKey::End, 9, 9},
                 {"Left goes to the top", 5, ListKey::Left, -1, 0},
                 {"Right goes to the bottom", 5, ListKey::Right, -1, 9},
                 {"PageUp keeps the view's move", 7, ListKey::PageUp, 2, 2},
                 {"PageUp that did not move", 5, ListKey::PageUp, -1, 0},
                 {"PageUp at the top", 0, ListKey::PageUp, 0, 0},
                 {"PageDown keeps the view's move", 2, ListKey::PageDown, 7, 7},
                 {"PageDown that did not move", 5, ListKey::PageDown, -1, 9},
                 {"PageDown at the bottom", 9, ListKey::PageDown, 9, 9},
                 {"Down one row", 4, ListKey::Down, 5, 5},
                 {"Down at the last row", 9, ListKey::Down, 9, 9},
                 {"Down that did not move", 4, ListKey::Down, -1, 9},
                 {"Up one row", 4, ListKey::Up, 3, 3},
                 {"Up that did not move", 4, ListKey::Up, 4, 0},
                 {"a view move past the end", 4, ListKey::Down, 40, 9},
             });
}

// Here Left and Right follow the view, which moves by a column (5 to 2, or 5 to 8). When the view
// did not move, the keys fall back to the first or last row, so Right from 5 ends on 9.
TEST(ListKeys, ListView)
{
    RunMoves(ListViewKind::List, {
                                     {"Home keeps the view's move", 5, ListKey::Home, 0, 0},
                                     {"Home that did not move", 5, ListKey::Home, -1, 0},
                                     {"Home at the top", 0, ListKey::Home, 0, 0},
                                     {"End keeps the view's move", 5, ListKey::End, 9, 9},
                                     {"End at the bottom", 9, ListKey::End, 9, 9},
                                     {"Left moves a column", 5, ListKey::Left, 2, 2},
                                     {"Right moves a column", 5, ListKey::Right, 8, 8},
                                     {"Right that did not move", 5, ListKey::Right, -1, 9},
                                     {"PageUp at the top", 0, ListKey::PageUp, 0, 0},
                                     {"PageUp that did not move", 5, ListKey::PageUp, -1, 0},
                                     {"PageDown at the bottom", 9, ListKey::PageDown, 9, 9},
                                     {"Down at the last row", 9, ListKey::Down, 9, 9},
                                 });
}

// Home, End, PageUp and PageDown fall back to a single step when the view did not move: from row 5
// they reach 4 or 6, not the ends. Up differs and goes to row 0. At the first or last row the
// focus stays put.
TEST(ListKeys, IconView)
{
    RunMoves(ListViewKind::Icon,
             {
                 {"Home keeps the view's move", 5, ListKey::Home, 0, 0},
                 {"Home that did not move goes one up", 5, ListKey::Home, -1, 4},
                 {"Home at the top", 0, ListKey::Home, 0, 0},
                 {"End that did not move goes one down", 5, ListKey::End, -1, 6},
                 {"End at the bottom", 9, ListKey::End, 9, 9},
                 {"PageUp that did not move goes one up", 5, ListKey::PageUp, -1, 4},
                 {"PageUp at the top", 0, ListKey::PageUp, 0, 0},
                 {"PageDown that did not move goes one down", 5, ListKey::PageDown, -1, 6},
                 {"PageDown at the bottom", 9, ListKey::PageDown, 9, 9},
                 {"Left keeps the view's move", 5, ListKey::Left, 4, 4},
                 {"Up that did not move", 5, ListKey::Up, -1, 0},
                 {"Down at the last row", 9, ListKey::Down, 9, 9},
             });
}

// Home, End, Left and Right override the view's own move: Left from row 5 ends on 0 although the
// view went to 4. PageDown without a move goes to the last row, as in the details view.
TEST(ListKeys, TileView)
{
    RunMoves(ListViewKind::Tile, {
                                     {"Home goes to the top", 5, ListKey::Home, 3, 0},
                                     {"End goes to the bottom", 5, ListKey::End, 6, 9},
                                     {"Left goes to the top", 5, ListKey::Left, 4, 0},
                                     {"Right goes to the bottom", 5, ListKey::Right, 6, 9},
                                     {"PageUp at the top", 0, ListKey::PageUp, 0, 0},
                                     {"PageDown at the bottom", 9, ListKey::PageDown, 9, 9},
                                     {"PageDown that did not move", 5, ListKey::PageDown, -1, 9},
                                     {"Down at the last row", 9, ListKey::Down, 9, 9},
                                 });
}

// One sweep: the blocks before, the key with the view's move, then the focus and the blocks
// afterwards. The last field is text in the form Show gives.
struct SweepCase
{
    const char* name;
    ListViewKind view;
    int32_t focused;
    SelectedBlocks before;
    ListKey key;
    int32_t viewMove;
    int32_t expectedFocus;
    const char* after;
};

// Shift is pressed first (it decides whether the sweep selects), then the
// key moves with Shift held; Insert sweeps one row by itself.
TEST(ListKeys, ShiftAndInsertSweeps)
{
    // The state of the focused row at the start picks the direction: an unselected row makes the
    // sweep select, a selected one makes it unselect, whatever is selected elsewhere. A single
    // step leaves out the landing row, so 3 to 4 gives [3,4). A longer move includes it, so 2 to 6
    // gives [2,7), and 8 up to 3 takes rows 3 to 8 out of [0,10). If the focus cannot move, the
    // row itself is swept.
    const SweepCase cases[] = {
        {"down selects the row left", ListViewKind::Details, 3, {}, ListKey::Down, 4, 4, "[3,4)"},
        {"up selects the row left", ListViewKind::Details, 3, {}, ListKey::Up, 2, 2, "[3,4)"},
        {"down from a selected row unselects",
         ListViewKind::Details,
         3,
         {{3, 6}},
         ListKey::Down,
         4,
         4,
         "[4,6)"},
        {"up from a selected row unselects",
         ListViewKind::Details,
         5,
         {{3, 6}},
         ListKey::Up,
         4,
         4,
         "[3,5)"},
        {"selection elsewhere: the anchor selects",
         ListViewKind::Details,
         3,
         {{7, 8}},
         ListKey::Down,
         4,
         4,
         "[3,4)[7,8)"},
        {"a long move takes the landing row",
         ListViewKind::Details,
         2,
         {},
         ListKey::PageDown,
         6,
         6,
         "[2,7)"},
        {"a long move up takes the landing row",
         ListViewKind::List,
         7,
         {},
         ListKey::PageUp,
         3,
         3,
         "[3,8)"},
        {"a long unselecting move",
         ListViewKind::Icon,
         8,
         {{0, 10}},
         ListKey::PageUp,
         3,
         3,
         "[0,3)[9,10)"},
        {"End takes the last row", ListViewKind::Details, 2, {}, ListKey::End, -1, 9, "[2,10)"},
        {"Home takes the first row", ListViewKind::Tile, 5, {}, ListKey::Home, -1, 0, "[0,6)"},
        {"at the last row the row itself",
         ListViewKind::Details,
         9,
         {},
         ListKey::Down,
         9,
         9,
         "[9,10)"},
        {"at the first row the row itself",
         ListViewKind::List,
         0,
         {{0, 1}},
         ListKey::Up,
         0,
         0,
         "{}"},
        {"one step onto the last row", ListViewKind::Details, 8, {}, ListKey::Down, 9, 9, "[8,9)"},
        {"one step onto the first row", ListViewKind::Details, 1, {}, ListKey::Up, 0, 0, "[1,2)"},
    };
    for (const SweepCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeyList k(c.view, c.focused, c.before);
        // Shift itself goes to the view like any other key.
        EXPECT_FALSE(k.list.OnKeyDown(Key(ListKey::Shift, -1, true)));
        // The Shift press went through the default processing, which can announce a selection
        // change by itself. Resetting the counter leaves the sweep's own notice to be checked.
        k.list.m_nSelectionChanged = 0;
        k.list.OnKeyDown(Key(c.key, c.viewMove, true));
        EXPECT_EQ(k.list.GetFocusedItem(), c.expectedFocus);
        EXPECT_EQ(Show(k.list.GetSelectedBlocks()), c.after);
        // A sweep announces itself once however many rows it covers; going from 2 to 6 changes
        // five rows with one call.
        EXPECT_EQ(k.list.m_nSelectionChanged, Show(c.before) != c.after ? 1 : 0);
        // The expected text ends in a blank and follows the row count, not the block count: [2,7)
        // reads "5 items selected " and [3,4) reads "1 item selected ". An empty selection clears
        // the text.
        EXPECT_EQ(k.list.m_strStatus,
                  k.list.GetSelectedCount() == 0
                      ? ""
                      : std::to_string(k.list.GetSelectedCount()) + (k.list.GetSelectedCount() == 1
                                                                         ? " item selected "
                                                                         : " items selected "));
    }
    // Insert sweeps without Shift and takes its direction from the focused row. With no view move
    // it steps down itself, 3 to 4; if the view already went to 4 the focus stays there and does
    // not go on to 5. On the last row it changes that row and keeps the focus.
    const SweepCase inserts[] = {
        {"Insert selects and goes one down",
         ListViewKind::Details,
         3,
         {},
         ListKey::Insert,
         -1,
         4,
         "[3,4)"},
        {"Insert unselects a selected row",
         ListViewKind::Icon,
         3,
         {{2, 5}},
         ListKey::Insert,
         -1,
         4,
         "[2,3)[4,5)"},
        {"Insert at the last row", ListViewKind::List, 9, {}, ListKey::Insert, -1, 9, "[9,10)"},
        {"Insert after the view moved", ListViewKind::Tile, 3, {}, ListKey::Insert, 4, 4, "[3,4)"},
    };
    for (const SweepCase& c : inserts)
    {
        SCOPED_TRACE(c.name);
        KeyList k(c.view, c.focused, c.before);
        k.list.OnKeyDown(Key(c.key, c.viewMove));
        EXPECT_EQ(k.list.GetFocusedItem(), c.expectedFocus);
        EXPECT_EQ(Show(k.list.GetSelectedBlocks()), c.after);
    }
    // Repeated Insert walks down the list selecting as it goes (the view
    // moves the focus as for Down).
    KeyList k(ListViewKind::Details, 0);
    // Nine presses select rows 0 to 8 and bring the focus to row 9, the tenth takes row 9, and
    // after two more there the row is still selected. The limit of 9 stands for a view that cannot
    // move past its last row.
    for (int i = 0; i < 12; ++i)
        k.list.OnKeyDown(Key(ListKey::Insert, std::min(k.list.GetFocusedItem() + 1, 9)));
    EXPECT_EQ(Show(k.list.GetSelectedBlocks()), "[0,10)");
    EXPECT_EQ(k.list.GetFocusedItem(), 9);
}

// An editable cell is edited and a read-only one opens its row, but just on the first press. A
// repeat count above 1 goes to the default processing, so holding Enter down does not start the
// action again.
TEST(ListKeys, EnterOpensOrEditsOnlyOnce)
{
    struct EnterCase
    {
        const char* name;
        bool readOnly;
        // A position in the column order, with -1 outside cell mode, where the edit goes to
        // position 0.
        int32_t currentColumn;
        uint32_t repeat;
        int32_t focused;
        std::vector<std::string> events;
        int defaultKeys;
    };
    const EnterCase cases[] = {
        {"editable cell", false, -1, 1, 3, {"edit 3,0"}, 0},
        {"editable cell in cell mode", false, 2, 1, 3, {"edit 3,2"}, 0},
        {"read-only cell opens the row", true, -1, 1, 3, {"open 3"}, 0},
        {"held down: no edit", false, -1, 2, 3, {}, 1},
        {"held down: no open", true, -1, 5, 3, {}, 1},
        {"no focused row opens nothing", true, -1, 1, -1, {}, 0},
    };
    for (const EnterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeyList k(ListViewKind::Details, c.focused);
        k.list.SetFocusedItem(c.focused);
        k.list.m_events.clear();
        k.list.m_bReadOnly = c.readOnly;
        k.list.m_nCurrentColumn = c.currentColumn;
        // Three columns make position 2 valid. The id at that position is 3, so the expected "edit
        // 3,2" shows that row and position are passed on, not the column id.
        k.list.SetColumnOrder({kNameColumn, 2, 3});
        ListKeyInput in = Key(ListKey::Enter);
        in.nRepeat = c.repeat;
        k.list.OnKeyDown(in);
        EXPECT_EQ(k.list.m_events, c.events);
        EXPECT_EQ(k.list.m_nDefaultKeys, c.defaultKeys);
    }
}

TEST(ListKeys, CommandKeys)
{
    struct CommandCase
    {
        const char* name;
        ListKey key;
        bool shift;
        bool ctrl;
        // Compared as a whole, so an extra command fails the case. An empty list means that the
        // key sends nothing but is still used up.
        std::vector<std::pair<ListCommandTarget, uint32_t>> commands;
    };
    using T = ListCommandTarget;
    // The modifiers are part of the choice: Delete sends its command when pressed alone, and with
    // Shift or Ctrl it sends none. Gray + has three commands, for the plain key, Ctrl, and Ctrl
    // with Shift.
    const CommandCase cases[] = {
        {"Backspace goes up", ListKey::Backspace, false, false, {{T::Parent, 32970}}},
        {"Tab switches panels", ListKey::Tab, false, false, {{T::MainWindow, 33243}}},
        {"Shift+Tab next tab", ListKey::Tab, true, false, {{T::MainWindow, 114}}},
        {"Delete", ListKey::Delete, false, false, {{T::Parent, 33555}}},
        {"Shift+Delete is cut, not delete", ListKey::Delete, true, false, {}},
        {"Ctrl+Delete", ListKey::Delete, false, true, {}},
        {"gray *", ListKey::GrayMultiply, false, false, {{T::Parent, 57642}}},
        {"gray +", ListKey::GrayAdd, false, false, {{T::Parent, 33095}}},
        {"Ctrl+gray +", ListKey::GrayAdd, false, true, {{T::Parent, 33731}}},
        {"Ctrl+Shift+gray + twins", ListKey::GrayAdd, true, true, {{T::Parent, 33732}}},
        {"gray -", ListKey::GraySubtract, false, false, {{T::Parent, 33100}}},
        {"Ctrl+gray -", ListKey::GraySubtract, false, true, {{T::Parent, 33733}}},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeyList k(ListViewKind::Details, 2);
        ListKeyInput in = Key(c.key);
        in.bShift = c.shift;
        in.bCtrl = c.ctrl;
        EXPECT_TRUE(k.list.OnKeyDown(in));
        EXPECT_EQ(k.list.m_commands, c.commands);
        EXPECT_EQ(k.list.m_nDefaultKeys, 0);
        // The matching key-up has to be swallowed too. The question takes the key alone, so the
        // answer is the same with or without modifiers, even where no command was sent.
        EXPECT_TRUE(CListCtrlCore::IsKeyUpSwallowed(c.key));
    }
    EXPECT_FALSE(CListCtrlCore::IsKeyUpSwallowed(ListKey::Down));
}

// While the view handles a key the blocks are locked, so block operations started from inside that
// processing are refused. The lock must be released by the time OnKeyDown returns, or later
// selection changes would be refused as well.
TEST(ListKeys, OtherKeysTakeTheDefaultUnderTheLock)
{
    KeyList k(ListViewKind::Details, 2, {{1, 2}});
    EXPECT_FALSE(k.list.OnKeyDown(Key(ListKey::Other)));
    EXPECT_EQ(k.list.m_nDefaultKeys, 1);
    EXPECT_TRUE(k.list.m_bLockedDuringDefault);
    EXPECT_FALSE(k.list.Blocks().IsLocked());
    // The change is announced after the default processing although the blocks are still {1,2},
    // and the status text is filled in at that point.
    EXPECT_EQ(k.list.m_nSelectionChanged, 1);
    EXPECT_EQ(k.list.m_strStatus, "1 item selected ");

    // A list with its own insert command sends it and then lets the view
    // have the key; nothing is selected.
    KeyList table(ListViewKind::Details, 2);
    table.list.m_nInsertCommand = 33671;
    // The key comes without a view move, so an Insert that swept would have selected row 2 and
    // gone on to row 3. The checks below show that neither happens.
    table.list.OnKeyDown(Key(ListKey::Insert));
    ASSERT_EQ(table.list.m_commands.size(), 1u);
    EXPECT_EQ(table.list.m_commands[0].second, 33671u);
    EXPECT_EQ(table.list.m_nDefaultKeys, 1);
    EXPECT_TRUE(table.list.GetSelectedBlocks().empty());
    EXPECT_EQ(table.list.GetFocusedItem(), 2);

    // Without rows the navigation keys go to the view.
    NamesModel empty(0u);
    // Built by hand, because KeyList fills its model with ten rows.
    RecordingList list;
    list.SetResultDisplayStructure(&empty, true);
    // Even a reported view move to row 3 is not followed, as there is no row to put the focus on.
    EXPECT_FALSE(list.OnKeyDown(Key(ListKey::Down, 3)));
    EXPECT_EQ(list.m_nDefaultKeys, 1);
}

TEST(ListKeys, MenuKeyOpensTheContextMenuOnly)
{
    KeyList k(ListViewKind::Details, 2, {{1, 2}});
    // Shift and a view move to row 5 are passed along on purpose: the key must neither sweep nor
    // move the focus, which stays on row 2.
    EXPECT_TRUE(k.list.OnKeyDown(Key(ListKey::Apps, 5, true)));
    EXPECT_EQ(k.list.m_events, std::vector<std::string>{"context menu"});
    EXPECT_EQ(k.list.GetFocusedItem(), 2);
    EXPECT_EQ(k.list.m_nDefaultKeys, 0);
    EXPECT_EQ(k.list.m_nSelectionChanged, 0);
}

TEST(ListKeys, CellModeLeftAndRightWrap)
{
    KeyList k(ListViewKind::Details, 4);
    k.list.SetColumnOrder({kNameColumn, 2, 3});
    // A column position of 0 or more turns cell mode on; with -1 the same keys would move the row.
    k.list.m_nCurrentColumn = 0;
    // With three columns, Left from position 0 wraps to 2, Right from 2 wraps to 0, and the next
    // Right reaches 1. The view moves to rows 0 and 9 are what the keys would do outside cell
    // mode, and they have to be ignored here.
    k.list.OnKeyDown(Key(ListKey::Left, 0));
    EXPECT_EQ(k.list.m_nCurrentColumn, 2);
    k.list.OnKeyDown(Key(ListKey::Right, 9));
    EXPECT_EQ(k.list.m_nCurrentColumn, 0);
    k.list.OnKeyDown(Key(ListKey::Right, 9));
    EXPECT_EQ(k.list.m_nCurrentColumn, 1);
    // The row stays where it was.
    EXPECT_EQ(k.list.GetFocusedItem(), 4);
}
} // namespace
} // namespace list_keys_test
