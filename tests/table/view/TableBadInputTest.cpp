// Hostile input for the table window: names that are not UTF-8 or hold a
// line break, a clipboard of a million fields or of no text at all, and a
// file that cannot be read. The window opens and stays usable.
#include "tests/table/view/TableViewHost.h"

#include "platform/ui/UiHelpers.h"
#include "tests/harness/MessageBoxAnswerer.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>

TEST_F(TableViewTest, OddNamesOpenAndSave)
{
    for (const std::string& name : {std::string("line\nbreak.csv"), std::string("bad\xff\xfe.csv")})
    {
        SCOPED_TRACE(name);
        CViewTableViewer* view = Open(name, "a,b\n");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetTableList()->GetItemCount(), 2u);
        EXPECT_EQ(Cell(view, 0, 1), "b");
        view->GetDocument()->SetModifiedFlag(true);
        EXPECT_TRUE(view->SaveTableAs(WPath(name), kTableSaveFilterCsv));
        EXPECT_EQ(table_test::ReadBytes(Path(name)), "a,b\n");
        EXPECT_EQ(view->GetDocument()->GetPathName(), WPath(name));
    }
}

TEST_F(TableViewTest, UnreadableFileOpensEmptyAndIsNotWrittenOver)
{
    // A folder stands for a file that cannot be read: it opens as an empty
    // table with its one row, which takes no edits and no save.
    ASSERT_EQ(::mkdir(Path("folder.csv").c_str(), 0700), 0);
    CViewTableViewer* view = OpenExisting("folder.csv");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTableList()->GetItemCount(), 1u);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A"}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ADD_ROW);
    EXPECT_EQ(view->GetTableList()->GetInPlaceEditor(), nullptr);
    {
        BoxAnswerer answer(QMessageBox::Ok, QString());
        EXPECT_FALSE(view->SaveTableAs(WPath("other.csv"), kTableSaveFilterCsv));
        EXPECT_FALSE(answer.text.isEmpty());
    }
    // A file that is not there yet gives a table to fill.
    view = OpenExisting("new.csv");
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ADD_ROW);
    EXPECT_NE(view->GetTableList()->GetInPlaceEditor(), nullptr);
}

TEST_F(TableViewTest, HugeAndEmptyClipboards)
{
    CViewTableViewer* view = Open("h.csv", "a;b;c\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    list->SetFocusedItem(0);
    // A million fields on one line: a third of a million rows.
    WString many;
    many.reserve(2000000);
    for (int i = 0; i < 1000000; ++i)
        many += u"x;";
    SetClipboardText(many);
    view->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    EXPECT_GT(list->GetItemCount(), 300000u);
    EXPECT_EQ(list->GetFocusedItem(), int32_t(list->GetItemCount() - 2));

    // No text at all, or a picture: nothing changes.
    const uint32_t before = list->GetItemCount();
    QApplication::clipboard()->clear();
    view->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(picture);
    view->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    EXPECT_EQ(list->GetItemCount(), before);
}
