// F8 in the table window: the code-page tree re-decodes the cells as the
// user picks, and Cancel gives back the page the table had.
#include "tests/table/view/TableViewHost.h"
#include "tests/harness/TreeItemClick.h"

#include "jobs/setup/ui/PropertyTree.h"
#include "table/ui/EncodingSelectDlg.h"

#include <QAbstractItemModel>
#include <QTreeWidgetItem>

namespace
{
// The texts the list shows in its first row, joined by "|".
std::string ShownRow(CViewTableViewer* view)
{
    QAbstractItemModel* model = view->GetTableList()->GetView()->model();
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells << model->index(0, column).data().toString();
    return cells.join('|').toStdString();
}
} // namespace

TEST_F(TableViewTest, F8PicksTheCodePageOfTheCellsAndCancelRestoresIt)
{
    // "Привет,мир" in windows-1251.
    CViewTableViewer* view = Open("ru.csv", "\xcf\xf0\xe8\xe2\xe5\xf2,\xec\xe8\xf0\n");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetTableList(), nullptr);
    const uint32_t shownPage = view->GetTableList()->GetCodePage();
    const std::string shown = ShownRow(view);
    ASSERT_EQ(shown.find("Привет"), std::string::npos) << shown;

    Key(view, Qt::Key_F8);
    FlushEvents();
    auto* dialog = view->findChild<CEncodingSelectDlg*>();
    ASSERT_NE(dialog, nullptr) << "F8 shows the code-page tree";
    ASSERT_TRUE(dialog->isVisible());
    CPropertyTree* tree = dialog->GetTree();
    const auto choose = [&](QTreeWidgetItem* item)
    {
        ASSERT_TRUE(ClickTreeItem(tree, item));
        FlushEvents();
    };
    choose(dialog->FindPageItem(1251, u"Cyrillic"));
    EXPECT_EQ(view->GetTableList()->GetCodePage(), 1251u);
    EXPECT_NE(ShownRow(view).find("Привет|мир"), std::string::npos) << ShownRow(view);
    SaveTestImage(view->grab().toImage(), QStringLiteral("table-encoding-cp1251"));

    choose(dialog->FindPageItem(866));
    EXPECT_EQ(ShownRow(view).find("Привет"), std::string::npos);
    QTest::keyClick(dialog, Qt::Key_Escape);
    FlushEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(view->GetTableList()->GetCodePage(), shownPage);
    EXPECT_EQ(ShownRow(view), shown);

    // F8 again, a pick and OK: the page stays.
    QApplication::setActiveWindow(m_pMain);
    view->GetTableList()->GetView()->setFocus();
    Key(view, Qt::Key_F8);
    FlushEvents();
    ASSERT_TRUE(dialog->isVisible());
    choose(dialog->FindPageItem(1251, u"Cyrillic"));
    QTest::keyClick(dialog, Qt::Key_Return);
    FlushEvents();
    EXPECT_EQ(view->GetTableList()->GetCodePage(), 1251u);
    EXPECT_NE(ShownRow(view).find("мир"), std::string::npos);
}
