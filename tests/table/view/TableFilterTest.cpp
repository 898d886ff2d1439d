// The header's filter bar over a table window: a narrowing filter waits
// for the next tick of timer 1 and runs on the worker, clearing applies at
// once, and closing the window while the worker runs ends the worker first.
#include "tests/table/view/TableViewHost.h"

#include "filemanager/lists/ui/ColumnFilterPrompt.h"
#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "jobs/find/ui/ColumnFilterDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace table_filter_test
{
namespace
{
std::string Rows(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i % 3 == 0 ? "ab" : (i % 3 == 1 ? "ac" : "b")) + std::to_string(i) + "," +
                std::to_string(i % 7) + "\n";
    return text;
}

CFilterEdit* ShowFilterBar(CViewTableViewer* view)
{
    view->SendMessage(WM_COMMAND, ID_VIEW_FILTERBAR);
    FlushEvents();
    CFilterEdit* edit = view->GetTableList()->GetHeader()->GetFilterEdit(0);
    if (edit)
        edit->setFocus();
    return edit;
}

bool WorkerIdle(CViewTableViewer* view)
{
    return !view->GetFilterRunner().IsJobRecorded() && !view->GetFilterRunner().IsRestartPending();
}
} // namespace

TEST_F(TableViewTest, FilterNarrowsAtTheTickAndClearsAtOnce)
{
    CViewTableViewer* view = Open("f.csv", Rows(30));
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    ASSERT_EQ(list->GetItemCount(), 31u);
    CFilterEdit* edit = ShowFilterBar(view);
    ASSERT_NE(edit, nullptr);

    // A first filter only narrows the rows: it waits for the tick.
    QTest::keyClicks(edit, "a");
    EXPECT_TRUE(view->GetFilterRunner().IsRestartPending());
    EXPECT_EQ(list->GetItemCount(), 31u);
    view->OnTimer(1);
    ASSERT_TRUE(WaitFor([&] { return WorkerIdle(view); }));
    EXPECT_EQ(list->GetItemCount(), 20u);

    QTest::keyClicks(edit, "b");
    view->OnTimer(1);
    ASSERT_TRUE(WaitFor([&] { return WorkerIdle(view); }));
    EXPECT_EQ(list->GetItemCount(), 10u);
    for (uint32_t row = 0; row < list->GetItemCount(); ++row)
        EXPECT_EQ(Cell(view, row, 0).substr(0, 2), "ab");

    // Clearing shows every row at once.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(list->GetItemCount(), 31u);
    EXPECT_FALSE(view->GetFilterRunner().IsRestartPending());
}

TEST_F(TableViewTest, ReloadDropsTheFilterFirst)
{
    CViewTableViewer* view = Open("r.csv", Rows(30));
    ASSERT_NE(view, nullptr);
    CFilterEdit* edit = ShowFilterBar(view);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "b");
    view->OnTimer(1);
    ASSERT_TRUE(WaitFor([&] { return WorkerIdle(view); }));
    ASSERT_EQ(view->GetTableList()->GetItemCount(), 10u);
    ASSERT_TRUE(table_test::WriteBytes(Path("r.csv"), Rows(6)));
    view->OnTimer(2);
    ASSERT_EQ(view->GetMode(), kTableModeReload);
    view->SendMessage(WM_TABLE_RELOAD_ANSWER, 1, 0);
    EXPECT_EQ(view->GetTableList()->GetItemCount(), 7u);
    EXPECT_FALSE(view->GetTableDisplay()->IsFilterActive());
    CFilterEdit* after = view->GetTableList()->GetHeader()->GetFilterEdit(0);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->text().isEmpty());
}

TEST_F(TableViewTest, ConcurrentCloseMidFilterEndsTheWorker)
{
    // Nothing is painted: Qt paints on threads of its own, whose locks
    // the sanitizer cannot see.
    m_pMain->hide();
    FlushEvents();
    CViewTableViewer* view = Open("big.csv", Rows(60000));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !view->GetTableDisplay()->IsLoading(); }));
    CFilterEdit* edit = ShowFilterBar(view);
    ASSERT_NE(edit, nullptr);
    edit->SetFilterText(u"ac");
    ASSERT_TRUE(view->GetFilterRunner().IsRestartPending());
    view->OnTimer(1);
    EXPECT_TRUE(view->GetFilterRunner().IsJobRecorded());
    // The frame closes while the worker reads the cells.
    CFrameWnd* frame = view->GetParentFrame();
    frame->SendMessage(WM_CLOSE);
    FlushEvents();
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
}

// A tool that rebuilds the grid while the worker reads it: the filter ends
// first, and the tool works on the rows it kept.
TEST_F(TableViewTest, ConcurrentToolWaitsForTheFilterWorker)
{
    m_pMain->hide();
    FlushEvents();
    CViewTableViewer* view = Open("tool.csv", Rows(60000));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !view->GetTableDisplay()->IsLoading(); }));
    CFilterEdit* edit = ShowFilterBar(view);
    ASSERT_NE(edit, nullptr);
    edit->SetFilterText(u"ac");
    view->OnTimer(1);
    EXPECT_TRUE(view->GetFilterRunner().IsJobRecorded());
    view->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ADD_COLUMN);
    EXPECT_FALSE(view->GetFilterRunner().IsJobRecorded());
    FlushEvents();
    CListCtrl4Table* list = view->GetTableList();
    EXPECT_EQ(view->GetTableDisplay()->GetTable()->getCols(), 3u);
    ASSERT_EQ(list->GetItemCount(), 20000u);
    for (uint32_t row : {0u, 9999u, 19999u})
        EXPECT_EQ(Cell(view, row, 0).substr(0, 2), "ac");
    // The rebuilt header still holds the filter.
    edit = list->GetHeader()->GetFilterEdit(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "ac");
}

// The header's filter button opens the column filter dialog over the
// column's text: Cancel leaves the filter, OK writes it and the rows narrow.
TEST_F(TableViewTest, FilterButtonOpensTheColumnFilterDialog)
{
    SetColumnFilterPrompt(RunColumnFilterDlg);
    CViewTableViewer* view = Open("d.csv", Rows(30));
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    CFilterEdit* edit = ShowFilterBar(view);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "a");
    view->OnTimer(1);
    ASSERT_TRUE(WaitFor([&] { return WorkerIdle(view); }));
    ASSERT_EQ(list->GetItemCount(), 20u);

    const auto buttons = list->GetHeader()->viewport()->findChildren<QToolButton*>();
    ASSERT_FALSE(buttons.empty());
    // Typed into the dialog's mask box, then the given button.
    auto answer = [](const char* typed, const char* button, std::string* shown)
    {
        QTimer::singleShot(0,
                           [=]
                           {
                               QWidget* dialog = QApplication::activeModalWidget();
                               ASSERT_NE(dialog, nullptr);
                               ASSERT_EQ(dialog->objectName(), "CColumnFilterDlg");
                               QLineEdit* mask = dialog->findChild<QComboBox*>("1042")->lineEdit();
                               *shown = mask->text().toStdString();
                               mask->selectAll();
                               QTest::keyClicks(mask, typed);
                               QTest::mouseClick(dialog->findChild<QPushButton*>(button),
                                                 Qt::LeftButton);
                           });
    };
    std::string shown;
    answer("b", "2", &shown);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(shown, "a");
    EXPECT_EQ(edit->text().toStdString(), "a");
    EXPECT_EQ(list->GetItemCount(), 20u);

    answer("/!a", "1", &shown);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(edit->text().toStdString(), "/!a");
    view->OnTimer(1);
    ASSERT_TRUE(WaitFor([&] { return WorkerIdle(view); }));
    // The "b" rows and the final empty row.
    EXPECT_EQ(list->GetItemCount(), 11u);
    for (uint32_t row = 0; row + 1 < list->GetItemCount(); ++row)
        EXPECT_EQ(Cell(view, row, 0).substr(0, 1), "b");
    SetColumnFilterPrompt(nullptr);
}
} // namespace table_filter_test
