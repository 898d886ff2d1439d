// The "&Table" menu's row and column tools in the table window: the
// commands reach the view, act on its focus, selection, current column and
// header order, and refresh the header and the document's mark.
#include "table/TableCurrency.h"
#include "table/ui/TableNumbersDlg.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/table/view/TableViewHost.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_LEFT);
    EXPECT_EQ(Cell(view, 1, 0) + Cell(view, 1, 1) + Cell(view, 1, 2), "efd");
    EXPECT_EQ(Cell(view, 0, 0), "a");
    EXPECT_TRUE(doc->IsModified());

    // Rotate Up in the current column from the focused row.
    doc->SetModifiedFlag(false);
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_UP);
    EXPECT_EQ(Cell(view, 0, 1) + Cell(view, 1, 1) + Cell(view, 2, 1) + Cell(view, 3, 1), "fbxb");
    EXPECT_TRUE(doc->IsModified());

    // The third row repeats the first: emptied, the row count kept.
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_DOWN);
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_DUPLICATE_ROWS);
    EXPECT_EQ(Cell(view, 2, 0) + Cell(view, 2, 1) + Cell(view, 2, 2), "");
    EXPECT_EQ(list->GetItemCount(), 5u);

    // Trim, then the date of the first column converted.
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_TRIM_ALL_CELLS);
    EXPECT_EQ(Cell(view, 3, 0), "31.12.2020");
    list->m_nCurrentColumn = 0;
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_CONVERT_DATE);
    EXPECT_EQ(Cell(view, 3, 0), "2020.12.31");

    // A copy of the current column and a column of row numbers show in the
    // header; Letters and Numbers rename every header item.
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_COPY);
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_ORDER);
    ASSERT_EQ(Titles(view).size(), 5u);
    EXPECT_EQ(Cell(view, 0, 3), "a");
    EXPECT_EQ(Cell(view, 3, 4), "3");
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_SET_COLUMN_NAMES_NUMBERS);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_SET_COLUMN_NAMES_FIRST_ROW);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"a", "b", "c", "a", "0"}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ADD_COLUMN);
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_SET_COLUMN_NAMES_LETTERS);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}

namespace
{
// A step for DialogAnswerer: types the numbers into the dialog's edits (by
// control id) and presses a button (1 OK, 2 Cancel).
std::function<void(QWidget*)> TypeNumbers(std::vector<std::pair<const char*, const char*>> fields,
                                          const char* button = "1")
{
    return [fields, button](QWidget* dialog) {
        for (const auto& [id, text] : fields)
        {
            auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(id));
            ASSERT_NE(edit, nullptr) << id;
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        auto* press = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(press, nullptr);
        QTest::mouseClick(press, Qt::LeftButton);
    };
}
} // namespace

TEST_F(TableViewTest, NumberDialogsOfTheColumnTools)
{
    CViewTableViewer* view = Open("p.csv", "01.01,\"1 000\",usd,\"flat (54,5)\"\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    list->SetFocusedItem(0);
    list->m_nCurrentColumn = 0;

    // Add n columns: the label carries its bound; Cancel adds nothing.
    {
        QString label;
        DialogAnswerer cancel("CAddNColumns", 0, [&label](QWidget* dialog) {
            for (QLabel* l : dialog->findChildren<QLabel*>())
                label += l->text();
            TypeNumbers({{"1275", "3"}}, "2")(dialog);
        });
        view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ADD_N_COLUMNS);
        EXPECT_TRUE(cancel.shown);
        EXPECT_TRUE(label.contains(QStringLiteral("Add columns:"))) << label.toStdString();
        EXPECT_EQ(Titles(view).size(), 4u);
    }
    DialogAnswerer add("CAddNColumns", 0, TypeNumbers({{"1275", "3"}}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ADD_N_COLUMNS);
    EXPECT_TRUE(add.shown);
    EXPECT_EQ(Titles(view).size(), 7u);

    // Rates from this very row: its price column as every rate.
    DialogAnswerer fill("CFillDateCurrencyMap", 0,
                        TypeNumbers({{"1278", "1"}, {"1272", "2"}, {"1273", "2"}, {"1275", "2"},
                                     {"1279", "2"}}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_FILL_DATE_CURRENCY_MAP);
    EXPECT_TRUE(fill.shown);
    ASSERT_FALSE(GetDateCurrencyMap().IsEmpty());

    DialogAnswerer currency("CAddCurrencyColumns", 0,
                            TypeNumbers({{"1278", "1"}, {"1280", "2"}, {"1282", "3"}}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_CURRENCY_MAP_COLUMNS);
    EXPECT_TRUE(currency.shown);
    ASSERT_EQ(Titles(view).size(), 11u);
    // A rate keeps its space, so "1 000" reads as 1, while a price drops
    // spaces: 1000 usd is 1000 in every currency.
    EXPECT_EQ(Cell(view, 0, 7), "1000");
    EXPECT_EQ(Cell(view, 0, 10), "1000");

    DialogAnswerer square("CAddSquareMetrePriceColumn", 0,
                          TypeNumbers({{"1286", "4"}, {"1280", "2"}}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_SQUARE_METRE_PRICE_COLUMN);
    EXPECT_TRUE(square.shown);
    // 1000 / 54.5 = 18.349: rounded to the nearest cent.
    EXPECT_EQ(Cell(view, 0, 11), "18.35");
    GetDateCurrencyMap().Clear();
}

TEST(TableNumbersDlg, ReadNumber)
{
    const struct
    {
        const char16_t* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {u"5", true, 5},       {u" 7 ", true, 7},  {u"0", false, 0},
        {u"101", false, 0},    {u"", false, 0},    {u"1a", false, 0},
        {u"-3", false, 0},     {u"99999999999999999999", false, 0},
        {u"100", true, 100},
    };
    for (const auto& test : cases)
    {
        uint32_t value = 0;
        EXPECT_EQ(CTableNumbersDlg::ReadNumber(test.text, 1, 100, value), test.ok)
            << std::string(test.text, test.text + std::char_traits<char16_t>::length(test.text));
        if (test.ok)
        {
            EXPECT_EQ(value, test.value);
        }
    }
}

TEST_F(TableViewTest, SplitAndCombineThroughTheirDialogs)
{
    CViewTableViewer* view = Open("s.csv", "\"a, b;c\",x\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    list->SetFocusedItem(0);
    list->m_nCurrentColumn = 0;

    // Whole-string mode (ticked by default) with ";" into two columns.
    DialogAnswerer split("CColumnsSplitDlg", 0,
                         TypeNumbers({{"1271", "1"}, {"1272", "2"}, {"1273", ";"}}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_SPLIT);
    EXPECT_TRUE(split.shown);
    ASSERT_EQ(Titles(view).size(), 4u);
    EXPECT_EQ(Cell(view, 0, 2), "a, b");
    EXPECT_EQ(Cell(view, 0, 3), "c");

    // Columns 4 and 2 into a new fifth one.
    DialogAnswerer combine("CColumnsCombineDlg", 0,
                           TypeNumbers({{"1264", "4"}, {"1265", "2"}, {"1266", "5"}, {"1276", "+"}}));
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_COLUMN_SPECIAL_COMBINE);
    EXPECT_TRUE(combine.shown);
    ASSERT_EQ(Titles(view).size(), 5u);
    EXPECT_EQ(Cell(view, 0, 4), "c+x");
}

TEST_F(TableViewTest, RowDelimitersReloadTheTable)
{
    CViewTableViewer* view = Open("d.txt", "a;b c\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    CDocument* doc = view->GetDocument();
    ASSERT_EQ(Titles(view).size(), 3u);

    // "\t;" typed stores a tab and a semicolon; an unmodified table
    // reloads without asking.
    QString shown;
    DialogAnswerer unmodified("CEditRowSeparatorsDlg", 0, [&shown](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1259"));
        ASSERT_NE(edit, nullptr);
        shown = edit->text();
        TypeNumbers({{"1259", "\\t;"}})(dialog);
    });
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ROW_DELIMITERS);
    EXPECT_TRUE(unmodified.shown);
    EXPECT_EQ(shown, QStringLiteral(";: ,"));
    EXPECT_EQ(view->GetTableDisplay()->GetDelimiters(), u"\t;");
    ASSERT_EQ(Titles(view).size(), 2u);
    EXPECT_EQ(Cell(view, 0, 1), "b c");
    EXPECT_FALSE(doc->IsModified());

    // The tab shows as "\t". A modified table answered No keeps its edits
    // and its delimiters.
    list->SetFocusedItem(0);
    list->m_nCurrentColumn = 0;
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_LEFT);
    ASSERT_TRUE(doc->IsModified());
    DialogAnswerer modified("CEditRowSeparatorsDlg", 0, [&shown](QWidget* dialog) {
        shown = dialog->findChild<QLineEdit*>(QStringLiteral("1259"))->text();
        TypeNumbers({{"1259", " "}})(dialog);
    });
    BoxAnswerer no(QMessageBox::No, QString());
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ROW_DELIMITERS);
    EXPECT_TRUE(modified.shown);
    EXPECT_EQ(shown, QStringLiteral("\\t;"));
    EXPECT_TRUE(no.text.contains(QStringLiteral("reload data from file"))) << no.text.toStdString();
    EXPECT_EQ(view->GetTableDisplay()->GetDelimiters(), u"\t;");
    EXPECT_EQ(Cell(view, 0, 0), "b c");
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(TableViewTest, ChangeColumnSettingsRenamesRetypesAndAligns)
{
    CViewTableViewer* view = Open("c.csv", "10,x\n9,y\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    // Sorted as text first: "10" before "9".
    view->GetTableDisplay()->Sort(true, CDataDisplay4Table::kFirstColumnId);
    ASSERT_EQ(Cell(view, 0, 0), "10");
    list->SetFocusedItem(0);
    list->m_nCurrentColumn = 0;
    view->GetTableDisplay()->GetColumnInfo(CDataDisplay4Table::kFirstColumnId).m_nFormat =
        ColumnInfo::kAlignCenter;

    int shownAlignment = -1;
    DialogAnswerer settings("CChangeColumnSettings", 0, [&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("1289"));
        auto* type = dialog->findChild<QComboBox*>(QStringLiteral("1283"));
        auto* align = dialog->findChild<QComboBox*>(QStringLiteral("1286"));
        ASSERT_TRUE(name && type && align);
        shownAlignment = align->currentIndex();
        name->selectAll();
        QTest::keyClicks(name, "Amount");
        type->setCurrentIndex(1);
        align->setCurrentIndex(1);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_CHANGE_COLUMN_SETTINGS);
    EXPECT_TRUE(settings.shown);
    EXPECT_EQ(shownAlignment, 2);
    const ColumnInfo& info =
        view->GetTableDisplay()->GetColumnInfo(CDataDisplay4Table::kFirstColumnId);
    EXPECT_EQ(info.m_nFormat, ColumnInfo::kAlignRight);
    EXPECT_EQ(info.m_nValueKind, 1);
    EXPECT_EQ(Titles(view).front(), "Amount");
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // The column's new type counts at the next sort, ascending or not: a
    // sort by the old type is not merely reversed.
    view->GetTableDisplay()->Sort(false, CDataDisplay4Table::kFirstColumnId);
    EXPECT_EQ(Cell(view, 0, 0), "10");
    view->GetTableDisplay()->Sort(true, CDataDisplay4Table::kFirstColumnId);
    EXPECT_EQ(Cell(view, 0, 0), "9");
}
