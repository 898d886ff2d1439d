// The list's keys through the widget, one table per view kind, and the
// type-ahead on the list's injected clock.
#include "tests/filemanager/lists/ui/ListWidgetFixtures.h"

#include <QKeyEvent>

namespace
{
using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;

struct MoveCase
{
    const char* name;
    int32_t from;
    Qt::Key key;
    bool shift;
    Blocks before;
    int32_t focus; // -1: the last row
    Blocks after;
};

class ListKeysWidget : public ListWidgetTest, public ::testing::WithParamInterface<ListViewKind>
{
};

TEST_P(ListKeysWidget, MovesAndSweeps)
{
    constexpr uint32_t kRows = 200;
    // The icon and tile views narrow enough for one cell a line, so that
    // Down is one row there too.
    const bool cells = GetParam() == ListViewKind::Icon || GetParam() == ListViewKind::Tile;
    Build(kRows, cells ? 280 : 640);
    m_pList->SetViewMode(GetParam());
    m_pList->GetView()->setFocus();
    QApplication::processEvents();
    const int32_t last = int32_t(kRows - 1);
    const MoveCase cases[] = {
        {"Home at the top", 0, Qt::Key_Home, false, {}, 0, {}},
        {"Page Up at the top", 0, Qt::Key_PageUp, false, {}, 0, {}},
        {"End at the top", 0, Qt::Key_End, false, {}, -1, {}},
        {"End at the bottom", last, Qt::Key_End, false, {}, -1, {}},
        {"Page Down at the bottom", last, Qt::Key_PageDown, false, {}, -1, {}},
        {"Home at the bottom", last, Qt::Key_Home, false, {}, 0, {}},
        {"Down at the last row", last, Qt::Key_Down, false, {}, -1, {}},
        {"Insert moves one row down", 5, Qt::Key_Insert, false, {}, 6, {{5, 6}}},
        {"Insert on a selected row unselects it", 5, Qt::Key_Insert, false, {{4, 7}}, 6,
         {{4, 5}, {6, 7}}},
        {"Insert on the last row marks it", last, Qt::Key_Insert, false, {}, -1,
         {{uint32_t(last), kRows}}},
        {"Shift+Down selects", 10, Qt::Key_Down, true, {}, 11, {{10, 11}}},
        {"Shift+Up selects", 10, Qt::Key_Up, true, {}, 9, {{10, 11}}},
        {"Shift+Down from a selected row unselects", 10, Qt::Key_Down, true, {{9, 12}}, 11,
         {{9, 10}, {11, 12}}},
        {"Shift+Up from a selected row unselects", 10, Qt::Key_Up, true, {{9, 12}}, 9,
         {{9, 10}, {11, 12}}},
    };
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectedBlocks blocks;
        for (const auto& b : c.before)
            blocks.push_back({b.first, b.second});
        m_pList->SetSelectedBlocks(blocks);
        m_pList->SetFocusedItem(c.from);
        if (c.shift)
            ShiftKey(c.key);
        else
            Key(c.key);
        EXPECT_EQ(m_pList->GetFocusedItem(), c.focus < 0 ? last : c.focus);
        EXPECT_EQ(Blocks(), c.after);
    }
    // Page keys move away from the ends by the view's own page.
    m_pList->SetSelectedBlocks({});
    m_pList->SetFocusedItem(0);
    Key(Qt::Key_PageDown);
    EXPECT_GT(m_pList->GetFocusedItem(), 0);
    m_pList->SetFocusedItem(last);
    Key(Qt::Key_PageUp);
    EXPECT_LT(m_pList->GetFocusedItem(), last);
}

TEST_P(ListKeysWidget, CommandKeysAndEnter)
{
    Build(50);
    m_pList->SetViewMode(GetParam());
    m_pList->GetView()->setFocus();
    m_pList->SetFocusedItem(3);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* parent; // the command the parent gets, or null
        UINT main;          // the command the main window gets, or 0
    } keys[] = {
        {Qt::Key_Backspace, Qt::NoModifier, "command:32970", 0},
        {Qt::Key_Tab, Qt::NoModifier, nullptr, 33243},
        {Qt::Key_Backtab, Qt::ShiftModifier, nullptr, 114},
        {Qt::Key_Delete, Qt::NoModifier, "command:33555", 0},
        {Qt::Key_Delete, Qt::ShiftModifier, nullptr, 0},
        {Qt::Key_Asterisk, Qt::KeypadModifier, "command:57642", 0},
        {Qt::Key_Plus, Qt::KeypadModifier, "command:33095", 0},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, "command:33731", 0},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier | Qt::ShiftModifier, "command:33732",
         0},
        {Qt::Key_Minus, Qt::KeypadModifier, "command:33100", 0},
        {Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, "command:33733", 0},
    };
    for (const auto& k : keys)
    {
        SCOPED_TRACE(std::to_string(k.key));
        m_pView->m_events.clear();
        m_pMain->m_commands.clear();
        Key(k.key, k.mods);
        if (k.parent)
            EXPECT_EQ(m_pView->m_events, std::vector<std::string>{k.parent});
        else
            EXPECT_TRUE(m_pView->m_events.empty());
        if (k.main)
            EXPECT_EQ(m_pMain->m_commands, std::vector<UINT>{k.main});
        else
            EXPECT_TRUE(m_pMain->m_commands.empty());
        // The keys stayed with the list.
        EXPECT_TRUE(m_pList->GetView()->hasFocus());
    }

    // Enter opens the focused row of a read-only list; held down it does
    // nothing.
    m_pList->m_bReadOnly = true;
    m_pView->m_events.clear();
    Key(Qt::Key_Return);
    EXPECT_EQ(m_pView->Count("1026:3"), 1u);
    m_pView->m_events.clear();
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true, 2);
    QApplication::sendEvent(m_pList->GetView(), &held);
    EXPECT_TRUE(m_pView->m_events.empty());
    EXPECT_EQ(m_pList->GetInPlaceEditor(), nullptr);
}

std::string ViewName(const ::testing::TestParamInfo<ListViewKind>& info)
{
    static const char* const names[] = {"Details", "List", "Icon", "Tile"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Views, ListKeysWidget,
                         ::testing::Values(ListViewKind::Details, ListViewKind::List,
                                           ListViewKind::Icon, ListViewKind::Tile),
                         ViewName);

TEST_F(ListWidgetTest, TypeAheadRefinesAndWraps)
{
    Build(0);
    m_model = std::make_unique<RowsModel>(
        std::vector<WString>{u"alpha", u"beta", u"bravo", u"charlie", u"bob", u"Brown"});
    m_pList->SetResultDisplayStructure(m_model.get(), true);
    m_pList->SetFocusedItem(0);
    QTest::keyClicks(m_pList->GetView(), "b");
    EXPECT_EQ(m_pList->GetFocusedItem(), 1);
    // Within 500 ms the prefix grows and the search starts at the focused
    // row itself.
    m_now += 100;
    QTest::keyClicks(m_pList->GetView(), "r");
    EXPECT_EQ(m_pList->GetFocusedItem(), 2);
    EXPECT_EQ(WideToUtf8(m_pList->GetTypeAheadPrefix()), "br");
    // After a pause a single letter looks from the next row on and wraps.
    m_now += 500;
    QTest::keyClicks(m_pList->GetView(), "b");
    EXPECT_EQ(m_pList->GetFocusedItem(), 4);
    m_now += 600;
    QTest::keyClicks(m_pList->GetView(), "B");
    EXPECT_EQ(m_pList->GetFocusedItem(), 5);
    m_now += 600;
    QTest::keyClicks(m_pList->GetView(), "b");
    EXPECT_EQ(m_pList->GetFocusedItem(), 1);
    // A letter no row starts with leaves the focus.
    m_now += 600;
    QTest::keyClicks(m_pList->GetView(), "z");
    EXPECT_EQ(m_pList->GetFocusedItem(), 1);
}
} // namespace
