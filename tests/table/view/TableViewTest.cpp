// The table window over real files, driven by keys and clicks: the
// document's columns and title mark, editing rows, saving (the warning,
// each format, a failed write), the background read of a large file, the
// outside-change watch, the clipboard, go to, find and the row numbers.
#include "tests/table/view/TableViewHost.h"

#include "app/core/AppStringTable.h"
#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "mainframe/ui/GoToLineDlg.h"
#include "platform/ui/UiHelpers.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "viewers/ui/DisplayMessagePanes.h"

#include <QFileDialog>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

using table_test::ReadBytes;
using table_test::WriteBytes;

namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;

std::string Rows(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "r" + std::to_string(i) + "," + std::to_string(i % 13) + "," +
                std::to_string(count - i) + "\n";
    return text;
}
} // namespace

TEST_F(TableViewTest, ColumnsTitlesAndTheColumnCommands)
{
    // Names the table text gives become the titles; a CSV counts A, B, ...
    CViewTableViewer* named = Open("named.txt", "table;2;;;Name;Price;\r\napple;3\r\npear;5\r\n");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(Titles(named), (std::vector<std::string>{"Name", "Price"}));
    CViewTableViewer* view = Open("t.csv", "a,b,c,d\ne,f,g,h\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C", "D"}));
    CDocument* doc = view->GetDocument();
    EXPECT_EQ(doc->GetTitle(), u"t.csv");

    // The header menu's command of column 3 (counted from 0) hides it.
    view->SendMessage(WM_COMMAND, 35054);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(view->GetTableList()->GetHeaderItemCount(), 3);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"t.csv *");
    // No column answers the last command.
    doc->SetModifiedFlag(false);
    view->SendMessage(WM_COMMAND, 35101);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(doc->IsModified());
    // Shown again by the same command.
    view->SendMessage(WM_COMMAND, 35054);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(TableViewTest, WidthsComeBackAndEscCloses)
{
    CViewTableViewer* view = Open("w.csv", "a,b\n");
    ASSERT_NE(view, nullptr);
    view->GetTableList()->GetHeader()->resizeSection(1, 77);
    QTest::keyClick(view->GetTableList()->GetView(), Qt::Key_Escape);
    FlushEvents();
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
    view = OpenExisting("w.csv");
    ASSERT_NE(view, nullptr);
    CHeaderCtrlVrk* header = view->GetTableList()->GetHeader();
    EXPECT_EQ(header->sectionSize(1), 77);
    EXPECT_EQ(header->sectionSize(0), CDataDisplay4Table::kDefaultColumnWidth);
}

TEST_F(TableViewTest, EditingByKeys)
{
    CViewTableViewer* view = Open("e.csv", "b,2,x\na,3,y\nc,1,z\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    CDocument* doc = view->GetDocument();
    ASSERT_EQ(list->GetItemCount(), 4u);

    // Typing into a cell and Enter stores it and marks the document.
    list->SetFocusedItem(0);
    Key(view, Qt::Key_Return);
    auto* edit = qobject_cast<QLineEdit*>(list->GetInPlaceEditor());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "bb");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Cell(view, 0, 0), "bb");
    EXPECT_TRUE(doc->IsModified());

    // Text typed into the last row adds an empty row.
    list->SetFocusedItem(3);
    Key(view, Qt::Key_Return);
    edit = qobject_cast<QLineEdit*>(list->GetInPlaceEditor());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "d");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(list->GetItemCount(), 5u);
    EXPECT_EQ(Cell(view, 3, 0), "d");

    // Insert puts an empty row at the focus and edits it.
    list->SetFocusedItem(1);
    Key(view, Qt::Key_Insert);
    EXPECT_EQ(list->GetItemCount(), 6u);
    EXPECT_EQ(list->GetFocusedItem(), 1);
    ASSERT_NE(list->GetInPlaceEditor(), nullptr);
    QTest::keyClick(list->GetInPlaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(Cell(view, 1, 0), "");
    EXPECT_EQ(Cell(view, 2, 0), "a");

    // Delete of a selection that takes in the final row keeps that row.
    list->SetSelectedBlocks({SelectedBlock{4, 6}});
    Key(view, Qt::Key_Delete);
    EXPECT_EQ(list->GetItemCount(), 5u);
    EXPECT_EQ(Cell(view, 4, 0), "");

    // Ctrl+Shift+2 sorts by the second shown column (the first press
    // descending); Ctrl+Alt+F1 by the first column, again reversing.
    doc->SetModifiedFlag(false);
    list->SetSelectedBlocks({});
    Key(view, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    FlushEvents();
    std::vector<std::string> second;
    for (uint32_t r = 0; r + 1 < list->GetItemCount(); ++r)
        second.push_back(Cell(view, r, 1));
    EXPECT_EQ(second, (std::vector<std::string>{"3", "2", "1", ""}));
    EXPECT_TRUE(doc->IsModified());
    auto firstColumn = [&]
    {
        std::vector<std::string> cells;
        for (uint32_t r = 0; r + 1 < list->GetItemCount(); ++r)
            cells.push_back(Cell(view, r, 0));
        return cells;
    };
    view->SendMessage(WM_COMMAND, ID_TABLE_SORT_COLUMN_FIRST);
    const std::vector<std::string> once = firstColumn();
    view->SendMessage(WM_COMMAND, ID_TABLE_SORT_COLUMN_FIRST);
    std::vector<std::string> twice = firstColumn();
    EXPECT_EQ(once, (std::vector<std::string>{"c", "bb", "a", ""}));
    std::reverse(twice.begin(), twice.end());
    EXPECT_EQ(once, twice);
    EXPECT_EQ(list->GetItemCount(), 5u);
    // The final empty row stays last through both sorts.
    EXPECT_EQ(Cell(view, 4, 0), "");
    EXPECT_EQ(Cell(view, 4, 1), "");
}
