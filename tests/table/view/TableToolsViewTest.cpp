// The "&Table" menu's row and column tools in the table window: the
// commands reach the view, act on its focus, selection, current column and
// header order, and refresh the header and the document's mark.
#include "tests/table/view/TableViewHost.h"

TEST_F(TableViewTest, RowAndColumnToolsThroughTheView)
{
    CViewTableViewer* view = Open("tools.csv", "a,b,c\nd,e,f\na,b,c\n 31.12.2020 ,x,y\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    CDocument* doc = view->GetDocument();
    ASSERT_EQ(list->GetItemCount(), 5u);

    // Rotate Left on the focused row alone.
    list->SetFocusedItem(1);
    list->m_nCurrentColumn = 1;
    view->SendMessage(WM_COMMAND, ID_TABLE_ROTATE_LEFT);
    EXPECT_EQ(Cell(view, 1, 0) + Cell(view, 1, 1) + Cell(view, 1, 2), "efd");
    EXPECT_EQ(Cell(view, 0, 0), "a");
    EXPECT_TRUE(doc->IsModified());

    // Rotate Up in the current column from the focused row.
    doc->SetModifiedFlag(false);
    view->SendMessage(WM_COMMAND, ID_TABLE_ROTATE_UP);
    EXPECT_EQ(Cell(view, 0, 1) + Cell(view, 1, 1) + Cell(view, 2, 1) + Cell(view, 3, 1), "fbxb");
    EXPECT_TRUE(doc->IsModified());

    // The third row repeats the first: emptied, the row count kept.
    view->SendMessage(WM_COMMAND, ID_TABLE_ROTATE_DOWN);
    view->SendMessage(WM_COMMAND, ID_TABLE_DELETE_DUPLICATES);
    EXPECT_EQ(Cell(view, 2, 0) + Cell(view, 2, 1) + Cell(view, 2, 2), "");
    EXPECT_EQ(list->GetItemCount(), 5u);

    // Trim, then the date of the first column converted.
    view->SendMessage(WM_COMMAND, ID_TABLE_TRIM_ALL);
    EXPECT_EQ(Cell(view, 3, 0), "31.12.2020");
    list->m_nCurrentColumn = 0;
    view->SendMessage(WM_COMMAND, ID_TABLE_CONVERT_DATE);
    EXPECT_EQ(Cell(view, 3, 0), "2020.12.31");

    // A copy of the current column and a column of row numbers show in the
    // header; Letters and Numbers rename every header item.
    view->SendMessage(WM_COMMAND, ID_TABLE_ADD_COLUMN_COPY);
    view->SendMessage(WM_COMMAND, ID_TABLE_ADD_COLUMN_ORDER);
    ASSERT_EQ(Titles(view).size(), 5u);
    EXPECT_EQ(Cell(view, 0, 3), "a");
    EXPECT_EQ(Cell(view, 3, 4), "3");
    view->SendMessage(WM_COMMAND, ID_TABLE_NAMES_NUMBERS);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    view->SendMessage(WM_COMMAND, ID_TABLE_NAMES_FIRST_ROW);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"a", "b", "c", "a", "0"}));
    view->SendMessage(WM_COMMAND, ID_TABLE_ADD_COLUMN);
    view->SendMessage(WM_COMMAND, ID_TABLE_NAMES_LETTERS);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}
