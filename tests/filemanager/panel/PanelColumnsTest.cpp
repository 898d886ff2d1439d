// Columns, view modes and the settings a panel keeps.
#include "tests/filemanager/panel/PanelFixture.h"

#include "app/core/ProgramOptions.h"
#include "filemanager/lists/ui/ColumnFilterPrompt.h"
#include "jobs/find/ui/ColumnFilterDlg.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <set>

namespace
{
// Checks how a panel's columns, view mode and filter bar travel between the program options, the
// panel's model and the list's header. The model holds two maps, columns by id and ids by
// position, which must always agree. Most tests put a small column set into the model, rebuild the
// list, act through a command or the header and read back the other side. The program options
// outlive a panel, so tests that change them restore the old values at the end.
constexpr uint32_t kIconColumn = 0x10000000;

// Each position gets its own width, 92 for position 2 for instance, and each id its own title, so
// T304 cannot be mistaken for another column's.
ColumnInfo Column(int32_t id, int32_t position, bool visible, uint32_t format = 0)
{
    ColumnInfo column;
    column.m_nId = id;
    column.m_nPosition = position;
    column.m_bVisible = visible ? 1 : 0;
    column.m_nWidth = 90 + position;
    column.m_nFormat = format;
    column.m_strTitle = u"T" + Utf8ToWide(std::to_string(id));
    return column;
}

// Puts the columns into the panel's model and rebuilds the list's.
void UseColumns(CViewPicturesList* panel, const std::vector<ColumnInfo>& columns)
{
    // Both maps are emptied and refilled together, before the rebuild reads them. Ids and
    // positions must be unique in the given set: a repeated one would overwrite an entry in one
    // map and leave the two out of step.
    CDataDisplay4Shell* model = panel->GetDisplayStructure();
    model->GetColumnMap().clear();
    model->GetPositionMap().clear();
    for (const ColumnInfo& column : columns)
    {
        model->GetColumnMap()[column.m_nId] = column;
        model->GetPositionMap()[column.m_nPosition] = column.m_nId;
    }
    panel->RecreateViewColumns();
}

std::vector<int32_t> HeaderIds(CListCtrl4Shell* list)
{
    return list->GetHeader()->GetColumnIds();
}

// Tells whether the two maps describe the same order. Each position must name a known column that
// states that very position, and the count of ids then finds columns without a position: with 304
// and 158 in the column map but only 304 placed, 1 differs from 2.
bool IsPermutation(CDataDisplay4Shell* model)
{
    std::set<int32_t> ids;
    for (const auto& [position, id] : model->GetPositionMap())
    {
        if (!model->GetColumnMap().count(id) ||
            model->GetColumnMap().at(id).m_nPosition != position)
            return false;
        ids.insert(id);
    }
    return ids.size() == model->GetColumnMap().size();
}
} // namespace

using PanelColumns = PanelFixture;

TEST_F(PanelColumns, HiddenColumnsAndTheIconColumn)
{
    MakePanel();
    UseColumns(m_panel, {Column(304, 0, true), Column(158, 1, false), Column(305, 2, true),
                         Column(163, 3, true)});
    // The hidden column gets no header item but keeps its position.
    EXPECT_EQ(HeaderIds(List()), (std::vector<int32_t>{304, 305, 163}));
    EXPECT_EQ(Model()->GetPositionMap().at(1), 158);
    // Without an icon-column flag the first inserted column shows icons.
    EXPECT_EQ(List()->GetColumnState(304), 1);
    EXPECT_EQ(List()->GetColumnState(305), 0);

    // Here the flag sits on the second column, so the icons must leave 304 although it is still
    // inserted first.
    UseColumns(m_panel, {Column(304, 0, true), Column(305, 1, true, kIconColumn)});
    EXPECT_EQ(List()->GetColumnState(304), 0);
    EXPECT_EQ(List()->GetColumnState(305), 1);
}

TEST_F(PanelColumns, DraggingTheThirdColumnFirstSwapsBothMaps)
{
    MakePanel();
    UseColumns(m_panel, {Column(304, 0, true), Column(158, 1, true), Column(305, 2, true)});
    CHeaderCtrlVrk* header = List()->GetHeader();
    // Moving visual place 2 to 0 turns 304, 158, 305 into 305, 304, 158. The move alone concerns
    // the header; the save command carries the order into the model.
    header->moveSection(2, 0);
    m_panel->SendMessage(WM_COMMAND, ID_SAVE_VIEW_COLUMNS);
    const ColumnMap& columns = Model()->GetColumns();
    EXPECT_EQ(columns.at(305).m_nPosition, 0);
    EXPECT_EQ(columns.at(304).m_nPosition, 1);
    EXPECT_EQ(columns.at(158).m_nPosition, 2);
    EXPECT_EQ(Model()->GetPositionMap(), (ColumnPositionMap{{0, 305}, {1, 304}, {2, 158}}));
    EXPECT_TRUE(IsPermutation(Model()));
    // Widths are saved as well, and a rebuild shows the saved order.
    header->resizeSection(header->logicalIndex(0), 140);
    m_panel->saveViewColumns();
    EXPECT_EQ(Model()->GetColumns().at(305).m_nWidth, 140);
    m_panel->RecreateViewColumns();
    EXPECT_EQ(header->GetColumnId(header->logicalIndex(0)), 305);
    EXPECT_EQ(header->GetColumnId(header->logicalIndex(1)), 304);
    // Saving again without a move changes nothing.
    m_panel->saveViewColumns();
    EXPECT_EQ(Model()->GetPositionMap(), (ColumnPositionMap{{0, 305}, {1, 304}, {2, 158}}));
}

TEST_F(PanelColumns, FilterKeysEditTheRightColumnsFilter)
{
    MakePanel();
    // Qt reports a focus widget only within the active window, so the frame has to be active
    // before the focus checks.
    QApplication::setActiveWindow(m_frame);
    std::vector<ColumnInfo> all;
    int32_t position = 0;
    // Twelve columns keep the tenth apart from the last one; with ten, a command that simply took
    // the last column would pass as well.
    for (int32_t id : {304, 158, 305, 163, 151, 152, 153, 154, 155, 156, 157, 159})
        all.push_back(Column(id, position++, true));
    UseColumns(m_panel, all);
    // Ctrl+0 is the tenth column.
    m_panel->SendMessage(WM_COMMAND, ID_COLUMN_FILTER_LAST);
    EXPECT_TRUE(List()->IsFilterBarShown());
    // The filter edits are counted from 0, so index 9 is the tenth. The focus may arrive only
    // after further events, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == List()->GetHeader()->GetFilterEdit(9); },
        30000));

    UseColumns(m_panel, {Column(304, 0, true), Column(158, 1, true), Column(305, 2, true)});
    // Ctrl+5 with three columns: the first one's.
    m_panel->SendMessage(WM_COMMAND, ID_COLUMN_FILTER_FIRST + 4);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == List()->GetHeader()->GetFilterEdit(0); },
        30000));
}

TEST_F(PanelColumns, ViewModesRebuildOnlyWhenTheyChange)
{
    MakePanel();
    // A known starting mode is set first, as the panel otherwise begins with whatever the options
    // hold; the count is taken after that.
    m_panel->SetViewModeByName(u"Report");
    const int rebuilds = m_panel->GetColumnRebuildCount();
    // The name differs only in case and counts as the same mode, so nothing is rebuilt.
    m_panel->SetViewModeByName(u"report");
    EXPECT_EQ(m_panel->GetColumnRebuildCount(), rebuilds);
    const struct
    {
        UINT command;
        const char16_t* name;
    } modes[] = {{59409, u"Icon"}, {59408, u"SmallIcon"}, {59410, u"List"}, {59411, u"Report"}};
    // Starting from Report, every entry differs from the mode before it, so the four commands must
    // add exactly four rebuilds. With Report at the front the first would change nothing.
    for (const auto& mode : modes)
    {
        m_panel->SendMessage(WM_COMMAND, mode.command);
        EXPECT_EQ(m_panel->GetViewModeName(), mode.name);
    }
    EXPECT_EQ(m_panel->GetColumnRebuildCount(), rebuilds + 4);
    // An unknown name leaves both the mode and the rebuild count as they were.
    m_panel->SetViewModeByName(u"Nonsense");
    EXPECT_EQ(m_panel->GetViewModeName(), u"Report");
    EXPECT_EQ(m_panel->GetColumnRebuildCount(), rebuilds + 4);
}

TEST_F(PanelColumns, ViewModeAndFilterBarAreReadAtCreationAndWrittenOnClose)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    const WString viewMode = options.m_strViewMode;
    const int32_t filterBar = options.m_bShowFilterBar;
    // The options are read while the panel is created, so they have to be set before it is made.
    options.m_strViewMode = u"List";
    options.m_bShowFilterBar = 0;
    MakePanel();
    EXPECT_EQ(m_panel->GetViewModeName(), u"List");
    EXPECT_FALSE(List()->IsFilterBarShown());

    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILES_EXPLORER_VIEW_LARGE_ICON);
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILTERBAR);
    EXPECT_TRUE(List()->IsFilterBarShown());
    // Destroying the window writes the mode and the filter bar's state back, which the two checks
    // on the options rely on.
    m_panel->DestroyWindow();
    EXPECT_EQ(options.m_strViewMode, u"Icon");
    EXPECT_EQ(options.m_bShowFilterBar, 1);

    // The new values are set after the window is destroyed; set earlier, they would be overwritten
    // with Icon and 1 on closing.
    options.m_strViewMode = u"SmallIcon";
    options.m_bShowFilterBar = 1;
    DestroyPanel();
    MakePanel();
    EXPECT_EQ(m_panel->GetViewModeName(), u"SmallIcon");
    EXPECT_TRUE(List()->IsFilterBarShown());
    options.m_strViewMode = viewMode;
    options.m_bShowFilterBar = filterBar;
}

TEST_F(PanelColumns, HeaderClicksAndSortKeysSortTheListing)
{
    m_tree.Folder("d");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_tree.File(std::string("d/") + name);
    MakePanel();
    m_panel->SetViewModeByName(u"Report");
    UseColumns(m_panel, {Column(304, 0, true), Column(163, 1, true)});
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CHeaderCtrlVrk* header = List()->GetHeader();
    const int name = header->LogicalIndexOfColumn(304);
    ASSERT_GE(name, 0);
    // A click on the caption: the first sorts descending; the parent row
    // keeps its place.
    const QPoint caption(header->sectionViewportPosition(name) + 10, header->CaptionHeight() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(Model()->GetSortColumn(), 304);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"..", "c.txt", "b.txt", "a.txt"}));
    // Ctrl+Shift+1 sorts by the first shown column, as a click would.
    m_panel->SendMessage(WM_COMMAND, ID_SORT_ORDER_FIRST + 1);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"..", "a.txt", "b.txt", "c.txt"}));
    // The toggle flips the current column and starts another with value 1.
    m_panel->SortByColumnToggle(304);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"..", "c.txt", "b.txt", "a.txt"}));
    m_panel->SortByColumnToggle(304);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"..", "a.txt", "b.txt", "c.txt"}));
    // A change of column is checked by the sort column alone, not by an order of rows.
    m_panel->SortByColumnToggle(163);
    EXPECT_EQ(Model()->GetSortColumn(), 163);
}

TEST_F(PanelColumns, ApplyColumnSettingsShowsTheOptionsColumns)
{
    MakePanel();
    UseColumns(m_panel, {Column(304, 0, true), Column(158, 1, true), Column(305, 2, true)});
    ASSERT_EQ(HeaderIds(List()), (std::vector<int32_t>{304, 158, 305}));

    CProgramOptions& options = CProgramOptions::GetInstance();
    // Both maps are copied, because the order lives in the second one and restoring only the
    // columns would leave them disagreeing.
    const ColumnMap savedColumns = options.m_mapColumns;
    const ColumnPositionMap savedPositions = options.m_mapColId2StrId;
    // What the options dialog leaves after its column checks: 158 hidden,
    // 163 shown.
    options.m_mapColumns = {{304, Column(304, 0, true)}, {158, Column(158, 1, false)},
                            {305, Column(305, 2, true)}, {163, Column(163, 3, true)}};
    // The hidden column keeps place 1 in the map, so the shown ones stand at 0, 2 and 3 and the
    // set remains a full permutation.
    options.m_mapColId2StrId = {{0, 304}, {1, 158}, {2, 305}, {3, 163}};
    m_panel->SendMessage(WM_COMMAND, ID_APPLY_COLUMN_SETTINGS);
    EXPECT_EQ(HeaderIds(List()), (std::vector<int32_t>{304, 305, 163}));
    EXPECT_TRUE(IsPermutation(Model()));

    // Back on: the column returns at its place.
    options.m_mapColumns[158].m_bVisible = 1;
    m_panel->SendMessage(WM_COMMAND, ID_APPLY_COLUMN_SETTINGS);
    EXPECT_EQ(HeaderIds(List()), (std::vector<int32_t>{304, 158, 305, 163}));
    options.m_mapColumns = savedColumns;
    options.m_mapColId2StrId = savedPositions;
}

// A column's filter button opens the program's column filter dialog over
// that column's text; OK writes the dialog's text into the filter bar.
TEST_F(PanelColumns, FilterButtonOpensTheColumnFilterDialog)
{
    // The prompt is a hook outside the panel, set before the button can be pressed and cleared
    // again at the end of the test.
    SetColumnFilterPrompt(RunColumnFilterDlg);
    MakePanel();
    UseColumns(m_panel, {Column(304, 0, true), Column(158, 1, true), Column(305, 2, true)});
    // The command is sent for its side effect of showing the filter bar, whose buttons are looked
    // up next.
    m_panel->SendMessage(WM_COMMAND, ID_COLUMN_FILTER_FIRST + 4);
    ASSERT_TRUE(List()->IsFilterBarShown());
    const auto buttons = List()->GetHeader()->viewport()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3);
    std::string shown;
    // The click on the button does not return while the modal dialog is open, so the answer is
    // queued beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0,
                       [&]
                       {
                           QWidget* dialog = QApplication::activeModalWidget();
                           ASSERT_NE(dialog, nullptr);
                           ASSERT_EQ(dialog->objectName(), "CColumnFilterDlg");
                           QLineEdit* mask = dialog->findChild<QComboBox*>("1042")->lineEdit();
                           shown = mask->text().toStdString();
                           // Selecting everything first makes the typed mask replace the present
                           // text instead of being added to it.
                           mask->selectAll();
                           QTest::keyClicks(mask, "*.txt");
                           QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
                       });
    // The second button belongs to column 158, so the mask must land in filter edit 1 and leave
    // edit 0 empty.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(List()->GetHeader()->GetFilterEdit(1)->text().toStdString(), "*.txt");
    EXPECT_EQ(List()->GetHeader()->GetFilterEdit(0)->text().toStdString(), "");
    SetColumnFilterPrompt(nullptr);
}
