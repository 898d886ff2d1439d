// The find dialog's filter bar over its results list, driven by keys and
// clicks as a user does: the keys that show it and put the caret into a
// column's filter, one job for a burst of narrowing keys, a change that
// stops the job before it, rows that do not open while a job is recorded,
// and the dialog closed while its job runs.
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/model/ColumnFilterRunner.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/jobs/core/ListedFolder.h"
#include "platform/Utf8.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <set>

// Qt is not built for the thread checker: its own pooled threads (the
// folder model's, the painting's) work under locks the checker cannot see,
// also in GLib's allocator under Qt's event loop; the C library's time-zone
// state (read when cells show times) sits behind the library's own lock,
// unseen too. Reports from those places are left out; the dialog's, the
// model's and the filter job's own accesses are still checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "race:tzset_internal\n";
}

namespace
{
// Counts the passes of column filters: each sets the progress range once.
class PassCounter : public IProgressBarListener
{
public:
    PassCounter() { IndexProgressMonitor::GetInstance().AddListener(this); }
    ~PassCounter() { IndexProgressMonitor::GetInstance().RemoveListener(this); }
    void SetBarRange(int32_t, int32_t) override { ++passes; }
    void SetBarPos(int32_t) override {}
    void StepBar() override {}
    std::atomic<int> passes{0};
};

class FindFilterBar : public FindDialogTest
{
protected:
    void TearDown() override
    {
        CFindFileDlg::s_openWithDesktop = nullptr;
        CFindFileDlg::s_columnFilterDialog = nullptr;
        CFindFileDlg::s_askSavePathsFile = nullptr;
        FindDialogTest::TearDown();
    }
    // A search result of count rows handed over as the registry does.
    void ShowRows(uint32_t count)
    {
        // The search that finds them opens the results group.
        m_pDialog->ExpandResults(true);
        m_pDialog->SetResult(SyntheticResults(count).release());
        m_pDialog->OnResultsReady();
        ASSERT_EQ(List()->GetItemCount(), count);
    }
    CListCtrl4Shell* List() { return m_pDialog->GetResultsList(); }
    CHeaderCtrlVrk* Header() { return List()->GetHeader(); }
    // The header item of a column id.
    CFilterEdit* FilterOf(int32_t columnId)
    {
        return Header()->GetFilterEdit(Header()->LogicalIndexOfColumn(columnId));
    }
    int ShownRows() { return List()->GetView()->model()->rowCount(); }
    // Until no job is recorded and the list shows what the model holds.
    bool WaitNoJob()
    {
        return QTest::qWaitFor(
            [&]
            {
                return !m_pDialog->IsFilterJobRecorded() &&
                       uint32_t(ShownRows()) == m_pDialog->GetDisplayStructure()->GetItemCount();
            },
            30000);
    }
    bool FocusOn(QWidget* widget)
    {
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }, 30000);
    }
};
} // namespace

TEST_F(FindFilterBar, KeysShowTheBarAndPutTheCaretIntoAColumnsFilter)
{
    ShowRows(50);
    auto* button = Control<QToolButton>(1025);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(List()->IsFilterBarShown());
    QApplication::setActiveWindow(m_pHost);
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    ASSERT_TRUE(FocusOn(view));

    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(List()->IsFilterBarShown());
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(FocusOn(Header()->GetFilterEdit(Header()->logicalIndex(0))));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(FocusOn(Header()->GetFilterEdit(1)));
    // Ctrl+0: the tenth column, the first when there are fewer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(FocusOn(Header()->GetFilterEdit(Header()->count() > 9 ? 9 : 0)));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FALSE(List()->IsFilterBarShown());
    EXPECT_FALSE(button->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(List()->IsFilterBarShown());
    // Ctrl+3 with the bar shown moves the caret only.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(List()->IsFilterBarShown());
    EXPECT_TRUE(FocusOn(Header()->GetFilterEdit(2)));

    // The filter button asks the column filter dialog; its text filters.
    CFindFileDlg::s_columnFilterDialog = [](QWidget*, WString& text)
    {
        text = u"f1;";
        return true;
    };
    NMPAYLOAD click = MakeNotify(nullptr, 1040, HDN_FILTERBTNCLICK,
                                 int(Header()->LogicalIndexOfColumn(304)));
    ::SendMessage(m_pDialog->m_hWnd, WM_NOTIFY, 1040, LPARAM(&click));
    EXPECT_EQ(FilterOf(304)->text(), QStringLiteral("f1;"));
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    ASSERT_TRUE(WaitNoJob());
    EXPECT_EQ(ShownRows(), 2);
}

TEST_F(FindFilterBar, TheResultsSayHowManyFilesWereFound)
{
    auto* count = m_pDialog->findChild<QLabel*>(QStringLiteral("FoundCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->text().isEmpty()) << "no search, no count";
    // The parent row is no file found.
    for (const uint32_t rows : {50u, 1u})
    {
        ShowRows(rows);
        EXPECT_EQ(count->text(), QStringLiteral("Files found: %1").arg(rows - 1));
    }
    m_pDialog->ClearResult();
    EXPECT_TRUE(count->text().isEmpty());
}

TEST_F(FindFilterBar, ConcurrentHidingTheBarTakesItsFilterAway)
{
    ShowRows(50);
    QApplication::setActiveWindow(m_pHost);
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    ASSERT_TRUE(FocusOn(view));
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(List()->IsFilterBarShown());
    CFindFileDlg::s_columnFilterDialog = [](QWidget*, WString& text)
    {
        text = u"f1;";
        return true;
    };
    NMPAYLOAD click = MakeNotify(nullptr, 1040, HDN_FILTERBTNCLICK,
                                 int(Header()->LogicalIndexOfColumn(304)));
    ::SendMessage(m_pDialog->m_hWnd, WM_NOTIFY, 1040, LPARAM(&click));
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    ASSERT_TRUE(WaitNoJob());
    ASSERT_EQ(ShownRows(), 2);

    // Ctrl+Q again: the bar goes, and the filter it showed with it.
    view->setFocus();
    ASSERT_TRUE(FocusOn(view));
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(List()->IsFilterBarShown());
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    ASSERT_TRUE(WaitNoJob());
    EXPECT_EQ(ShownRows(), 50);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(List()->IsFilterBarShown());
    EXPECT_TRUE(FilterOf(304)->text().isEmpty());
    EXPECT_EQ(ShownRows(), 50);
}

TEST_F(FindFilterBar, ConcurrentNarrowingKeysGiveOneJobAndNoRowOpensMeanwhile)
{
    ShowRows(20000);
    m_pDialog->ShowFilterBar(true);
    PassCounter counter;
    CFilterEdit* name = FilterOf(304);
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("f1"));
    EXPECT_TRUE(m_pDialog->IsFilterRestartPending());
    EXPECT_FALSE(m_pDialog->IsFilterJobRecorded());
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    EXPECT_TRUE(m_pDialog->IsFilterJobRecorded());
    EXPECT_TRUE(CThreadsManager::GetInstance().IsWindowWorking(m_pDialog->m_hWnd));

    // Until its end is handled, double-clicks open nothing.
    std::vector<WString> opened;
    CFindFileDlg::s_openWithDesktop = [&](const WString& path)
    {
        opened.push_back(path);
        return true;
    };
    m_pDialog->OnItemActivated(1);
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(WaitNoJob());
    EXPECT_EQ(counter.passes.load(), 1);
    // f1, f10..f19, f100..f199: 111 of every 1,000 names.
    EXPECT_EQ(ShownRows(), 1 + 20 * 111);
    EXPECT_FALSE(CThreadsManager::GetInstance().IsWindowWorking(m_pDialog->m_hWnd));
    m_pDialog->OnItemActivated(1);
    EXPECT_EQ(opened.size(), 1u);

    QTest::qWait(50);
    const QImage image = m_pDialog->grab().toImage();
    EXPECT_FALSE(SaveTestImage(image, "find-dialog-filter-bar").isEmpty());
    const QRect field(name->mapTo(m_pDialog, QPoint(0, 0)), name->size());
    EXPECT_GE(ColoursIn(image, field).size(), 2u) << "the filter text is not drawn";
    QAbstractItemView* view = List()->GetView();
    const QRect row = List()->GetRowRect(1);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_GE(ColoursIn(image, QRect(view->viewport()->mapTo(m_pDialog, row.topLeft()), row.size()))
                  .size(),
              2u)
        << "the first filtered row is not drawn";
}

TEST_F(FindFilterBar, ConcurrentAChangeDuringARunStopsTheOldJobFirst)
{
    ShowRows(1000000);
    m_pDialog->ShowFilterBar(true);
    PassCounter counter;
    FilterOf(163)->SetFilterText(u"/[5-900000]");
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    ASSERT_TRUE(m_pDialog->IsFilterJobRecorded());
    // A text that widens: the running job is stopped (and waited for)
    // before the next one starts over all rows.
    FilterOf(163)->SetFilterText(u"/[1-20]");
    EXPECT_TRUE(m_pDialog->IsFilterJobRecorded());
    EXPECT_FALSE(m_pDialog->IsFilterRestartPending());
    ASSERT_TRUE(WaitNoJob());
    EXPECT_EQ(counter.passes.load(), 2);
    EXPECT_EQ(ShownRows(), 21);
    EXPECT_EQ(m_pDialog->GetDisplayStructure()->GetItemCount(), 21u);

    // Clearing shows every row at once, without a job.
    FilterOf(163)->SetFilterText(u"");
    EXPECT_FALSE(m_pDialog->IsFilterJobRecorded());
    EXPECT_EQ(ShownRows(), 1000000);
    EXPECT_EQ(counter.passes.load(), 2);
}

TEST_F(FindFilterBar, ConcurrentClosingTheDialogMidRunEndsTheJob)
{
    ShowRows(1000000);
    m_pDialog->ShowFilterBar(true);
    FilterOf(304)->SetFilterText(u"*9*");
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    ASSERT_TRUE(m_pDialog->IsFilterJobRecorded());
    const HWND dialog = m_pDialog->m_hWnd;
    DestroyDialog();
    EXPECT_FALSE(CThreadsManager::GetInstance().IsWindowWorking(dialog));
    // The job's last messages find no window.
    QTest::qWait(20);
}

TEST_F(FindFilterBar, ConcurrentAJobThatCannotStartLeavesNoJobAndAllRows)
{
    ShowRows(3000);
    m_pDialog->ShowFilterBar(true);
    SetJobThreadsRefused(true);
    FilterOf(304)->SetFilterText(u"f1");
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    SetJobThreadsRefused(false);
    EXPECT_FALSE(m_pDialog->IsFilterJobRecorded());
    EXPECT_FALSE(m_pDialog->IsFilterRestartPending());
    EXPECT_FALSE(CThreadsManager::GetInstance().IsWindowWorking(m_pDialog->m_hWnd));
    EXPECT_TRUE(m_pDialog->GetDisplayStructure()->GetFilters().empty());
    EXPECT_EQ(ShownRows(), 3000);
    // The next change filters.
    FilterOf(304)->SetFilterText(u"f1;");
    m_pDialog->OnTimer(CFindFileDlg::kFilterTimerId);
    ASSERT_TRUE(WaitNoJob());
    EXPECT_EQ(ShownRows(), 4);
}

// Save Paths As takes the found rows once the list was where the user
// worked in the dialog: focus that then leaves the dialog (a pane folding
// as a menu opens) does not change that, focus on another of its fields
// does.
TEST_F(FindFilterBar, SavedPathsAreTheFoundRowsOnceTheListHadTheFocus)
{
    ShowRows(4);
    QApplication::setActiveWindow(m_pHost);
    auto* findWhat = Control<QComboBox>(findfile::IDC_FIND_TEXT);
    ASSERT_NE(findWhat, nullptr);
    findWhat->setFocus();
    ASSERT_TRUE(FocusOn(findWhat->focusProxy() ? findWhat->focusProxy() : findWhat));
    EXPECT_FALSE(m_pDialog->ResultsHaveFocus());
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    ASSERT_TRUE(FocusOn(view));
    EXPECT_TRUE(m_pDialog->ResultsHaveFocus());
    QApplication::focusWidget()->clearFocus();
    EXPECT_TRUE(m_pDialog->ResultsHaveFocus()) << "focus that left the dialog";

    const std::string out = m_tree.Path("found.txt");
    CFindFileDlg::s_askSavePathsFile = [&](QWidget*) { return Utf8ToWide(out); };
    ASSERT_TRUE(m_pDialog->CanSavePaths());
    m_pDialog->SavePaths();
    CFindFileDlg::s_askSavePathsFile = nullptr;
    // The save's end message ends its thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pDialog->CanSavePaths(); }, 30000));
    QFile file(QString::fromStdString(out));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                            bytes.size() / 2);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // The byte-order mark is read, not kept.
    EXPECT_EQ(text, QStringLiteral("Item(s): 3\r\n/synthetic/f1\r\n/synthetic/f2\r\n"
                                   "/synthetic/f3\r\n"));

    findWhat->setFocus();
    ASSERT_TRUE(FocusOn(findWhat->focusProxy() ? findWhat->focusProxy() : findWhat));
    EXPECT_FALSE(m_pDialog->ResultsHaveFocus());
}
