// Saving a table window: the warning before a save (OK, Cancel, what it
// says is left out), the bytes of every format, Save As through its dialog,
// and failed writes, which keep the old file, the mark and the path.
#include "tests/table/view/TableViewHost.h"

#include "platform/CommandIds.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/WindowAnswerer.h"
#include "tests/support/FileSizeLimit.h"

#include <QFileDialog>
#include <QLineEdit>

using table_test::ReadBytes;

namespace
{
class TableSaveTest : public TableViewTest
{
protected:
    // The table with its first cell changed to "x" by the cell editor.
    CViewTableViewer* Edited(const std::string& name, const std::string& bytes)
    {
        CViewTableViewer* view = Open(name, bytes);
        if (!view)
            return nullptr;
        CListCtrl4Table* list = view->GetTableList();
        list->SetFocusedItem(0);
        list->m_nCurrentColumn = 0;
        Key(view, Qt::Key_Return);
        auto* edit = qobject_cast<QLineEdit*>(list->GetInPlaceEditor());
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return nullptr;
        edit->selectAll();
        QTest::keyClicks(edit, "x");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(view->GetDocument()->IsModified());
        return view;
    }
};
} // namespace

// The warning names what a save changes besides the cells, and only that:
// a one-cell edit of a CSV file is written without a word; a sort is said
// (Cancel keeps everything, OK with the box unticked writes and later saves
// do not ask); table text read with several delimiters says its separator.
TEST_F(TableSaveTest, WarningNamesOnlyWhatTheSaveChanges)
{
    CViewTableViewer* view = Edited("s.csv", "a,b\nc,d\n");
    ASSERT_NE(view, nullptr);
    CDocument* doc = view->GetDocument();
    {
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDCANCEL);
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_FALSE(answer.shown) << answer.text.toStdString();
    }
    EXPECT_EQ(ReadBytes(Path("s.csv")), "x,b\nc,d\n");
    EXPECT_FALSE(doc->IsModified());

    view->GetTableDisplay()->Sort(true, CDataDisplay4Table::kFirstColumnId);
    doc->SetModifiedFlag(true);
    {
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDCANCEL);
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(answer.shown);
        EXPECT_TRUE(answer.text.contains(QStringLiteral("Save operation will change the rows' order")))
            << answer.text.toStdString();
        EXPECT_FALSE(answer.text.contains(QStringLiteral("separator")));
        EXPECT_FALSE(answer.text.contains(QStringLiteral("columns")));
        EXPECT_FALSE(answer.text.contains(QStringLiteral("hidden")));
    }
    EXPECT_EQ(ReadBytes(Path("s.csv")), "x,b\nc,d\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"s.csv *");
    {
        // OK with the box unticked: written, and later saves do not ask.
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDOK,
                              [](QWidget* dialog)
                              {
                                  auto* box = static_cast<CMsgWithCheckBoxDlg*>(dialog);
                                  box->GetCheck()->setChecked(false);
                              });
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(answer.shown);
    }
    // Its lines end in line feeds alone, as the file's did.
    EXPECT_EQ(ReadBytes(Path("s.csv")), "c,d\nx,b\n");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"s.csv");
    EXPECT_FALSE(view->IsSaveWarningShown());
    view->GetTableDisplay()->Sort(false, CDataDisplay4Table::kFirstColumnId);
    doc->SetModifiedFlag(true);
    {
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDCANCEL);
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_FALSE(answer.shown);
    }

    // A hidden column and rows a filter hides would be left out: the
    // warning comes back, saying how much.
    view->SendMessage(WM_COMMAND, ID_EXTERNAL_FIRST + 1);
    ASSERT_EQ(view->GetTableList()->GetHeaderItemCount(), 1);
    {
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDCANCEL);
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(answer.shown);
        EXPECT_TRUE(answer.text.contains(QStringLiteral("0 row(s)")));
        EXPECT_TRUE(answer.text.contains(QStringLiteral("1 hidden column(s)")));
    }
    EXPECT_EQ(ReadBytes(Path("s.csv")), "x,b\nc,d\n");

    // Read split at blanks, written with the first delimiter: said.
    CViewTableViewer* text = Edited("t.txt", "a b\nc d\n");
    ASSERT_NE(text, nullptr);
    {
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDCANCEL);
        text->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(answer.shown);
        EXPECT_TRUE(answer.text.contains(QStringLiteral("the items separator to ';'")))
            << answer.text.toStdString();
        EXPECT_FALSE(answer.text.contains(QStringLiteral("order")));
    }
}

// A file whose encoding the load could only guess: the save says so before
// it writes, even when the warning box was turned off; answered, the table
// goes back in the encoding it was read in, byte for byte.
TEST_F(TableSaveTest, AGuessedEncodingIsSaidBeforeTheSave)
{
    // As many zero bytes on each side of the units: read as UTF-16, unsure.
    const std::string bytes("\x00\x4E,\x00\x00\x30\n\x00\x00\x4E,\x00\x00\x30\n\x00", 16);
    CViewTableViewer* view = Open("g.csv", bytes);
    ASSERT_NE(view, nullptr);
    CDocument* doc = view->GetDocument();
    doc->SetModifiedFlag(true);
    {
        // OK with the box unticked: written in the encoding it was read in.
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDOK,
                              [](QWidget* dialog)
                              {
                                  auto* box = static_cast<CMsgWithCheckBoxDlg*>(dialog);
                                  box->GetCheck()->setChecked(false);
                              });
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(answer.shown);
        EXPECT_TRUE(answer.text.contains(QStringLiteral("cannot be told for certain")));
        EXPECT_TRUE(answer.text.contains(QStringLiteral("read as UTF-16")));
    }
    EXPECT_EQ(ReadBytes(Path("g.csv")), bytes);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(view->IsSaveWarningShown());
    // The box off, the doubt is still said.
    doc->SetModifiedFlag(true);
    {
        DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDCANCEL);
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_TRUE(answer.shown);
        EXPECT_TRUE(answer.text.contains(QStringLiteral("cannot be told for certain")));
    }
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(TableSaveTest, EveryFormatByItsBytes)
{
    const struct
    {
        const char* name;
        int filter; // 0: Ctrl+S to that name
        const char* written;
        std::string bytes;
    } cases[] = {
        {"plain.txt", 0, "plain.txt", "table;2;2;1252;A;B;\r\nx;b;\r\nc;d;\r\n"},
        {"tab.txt", kTableSaveFilterTab, "tab.txt",
         "table\t2\t2\t1252\tA\tB\t\r\nx\tb\t\r\nc\td\t\r\n"},
        {"u.txt", kTableSaveFilterUnicode, "u.txt", ""},
        {"c.csv", kTableSaveFilterTab, "c.csv", "x,b\r\nc,d\r\n"},
        {"named", kTableSaveFilterCsv, "named.csv", "x,b\r\nc,d\r\n"},
    };
    CViewTableViewer* view = Edited("src.csv", "a,b\r\nc,d\r\n");
    ASSERT_NE(view, nullptr);
    CDocument* doc = view->GetDocument();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        doc->SetModifiedFlag(true);
        const bool saved = c.filter == 0 ? [&]
        {
            DialogAnswerer answer(QStringLiteral("TableSaveWarning"), IDOK);
            return view->SaveTable(WPath(c.name));
        }()
                                         : view->SaveTableAs(WPath(c.name), c.filter);
        ASSERT_TRUE(saved);
        const std::string bytes = ReadBytes(Path(c.written));
        if (c.filter == kTableSaveFilterUnicode)
        {
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
            EXPECT_EQ(bytes.substr(2, 10), std::string("t\0a\0b\0l\0e\0", 10));
            EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
        }
        else
            EXPECT_EQ(bytes, c.bytes);
        // The document follows the file it was written to.
        EXPECT_EQ(doc->GetPathName(), WPath(c.written));
        EXPECT_FALSE(doc->IsModified());
    }
}

TEST_F(TableSaveTest, SaveAsThroughItsDialog)
{
    CViewTableViewer* view = Edited("d.csv", "a,b\n");
    ASSERT_NE(view, nullptr);
    QStringList filters;
    QString folder, offeredName, offeredFilter;
    WindowAnswerer<QFileDialog> pick(
        [&](QFileDialog& dialog)
        {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("TableSaveAsDialog"));
            filters = dialog.nameFilters();
            folder = dialog.directory().absolutePath();
            offeredName = dialog.selectedFiles().value(0);
            offeredFilter = dialog.selectedNameFilter();
            dialog.selectNameFilter(filters.value(3));
            dialog.selectFile(QString::fromStdString(Path("chosen")));
            QMetaObject::invokeMethod(&dialog, "accept");
        });
    view->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    ASSERT_TRUE(pick.Shown());
    // The file's own folder, name and format are offered.
    EXPECT_EQ(folder.toStdString(), Path("d.csv").substr(0, Path("d.csv").rfind('/')));
    EXPECT_EQ(offeredName.toStdString(), Path("d.csv"));
    EXPECT_EQ(offeredFilter, QStringLiteral("CSV (Comma delimited) (*.csv)"));
    ASSERT_EQ(filters.size(), 4);
    EXPECT_TRUE(filters[2].startsWith(QStringLiteral("CSV")));
    EXPECT_EQ(filters[3], QStringLiteral("TSV (Tab separated values) (*.tsv)"));
    // Tab-separated, with the line end the file had.
    EXPECT_EQ(ReadBytes(Path("chosen.tsv")), "x\tb\n");
    EXPECT_EQ(view->GetDocument()->GetPathName(), WPath("chosen.tsv"));
}

TEST_F(TableSaveTest, FailedWritesKeepTheFileTheMarkAndThePath)
{
    CViewTableViewer* view = Edited("keep.csv", "a,b\nc,d\n");
    ASSERT_NE(view, nullptr);
    CDocument* doc = view->GetDocument();
    const WString path = doc->GetPathName();
    ASSERT_TRUE(table_test::WriteBytes(Path("plainfile"), "f"));
    {
        // A folder that is a file.
        BoxAnswerer answer(QMessageBox::Ok, QString());
        EXPECT_FALSE(view->SaveTableAs(WPath("plainfile/t.csv"), kTableSaveFilterCsv));
        EXPECT_TRUE(answer.text.contains(QString::fromStdString(Path("plainfile/t.csv"))));
    }
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    {
        // A full disk.
        FileSizeLimit limit(4);
        BoxAnswerer answer(QMessageBox::Ok, QString());
        EXPECT_FALSE(view->SaveTableAs(path, kTableSaveFilterCsv));
        EXPECT_FALSE(answer.text.isEmpty());
    }
    EXPECT_EQ(ReadBytes(Path("keep.csv")), "a,b\nc,d\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"keep.csv *");
}
