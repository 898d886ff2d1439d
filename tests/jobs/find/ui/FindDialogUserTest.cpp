// The find dialog as a user drives it: a search typed and started with
// Enter, watched, stopped or not, its rows moved into the panel; the look-in
// texts that go wrong; "<none>"; a viewer as the target.
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "base/ErrorPrompt.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/filters/FiltersManager.h"
#include "platform/Utf8.h"
#include "tests/harness/QtTestHarness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace
{
// Answers with a function, so a test can look around while a box is open.
class AskingPrompt : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override
    {
        requests.push_back(request);
        return answer ? answer(request) : IDCANCEL;
    }
    std::function<int(const ErrorPromptRequest&)> answer;
    std::vector<ErrorPromptRequest> requests;
};

QString HeaderText(CListCtrl4Shell* list, int visual)
{
    QHeaderView* header = list->GetHeader();
    return header->model()
        ->headerData(header->logicalIndex(visual), Qt::Horizontal, Qt::DisplayRole)
        .toString();
}

TEST_F(FindDialogTest, AsAUserSearchWatchStopQuestionAndMoveToPanel)
{
    AskingPrompt question;
    CThreadsManager::GetInstance().SetQuestion(&question);
    QPushButton* find = Control<QPushButton>(1006);
    QProgressBar* progress = Control<QProgressBar>(1041);
    ASSERT_TRUE(find && progress);
    EXPECT_EQ(find->text(), QStringLiteral("&Find All"));
    EXPECT_FALSE(progress->isVisible());

    g_holdSearch = true;
    TypeInto(1015, "needle");
    // The focus coming in asked the main window for the window to work for.
    EXPECT_EQ(m_main.Codes().front(), 1154u);
    EXPECT_EQ(m_pDialog->GetTargetWindow(), m_pPanel->m_hWnd);
    TypeInto(1017, m_tree.Path("docs") + "/");
    QTest::keyClick(Combo(1017)->lineEdit(), Qt::Key_Return);

    ASSERT_TRUE(m_pDialog->IsSearching());
    EXPECT_EQ(find->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(Combo(1015)->isEnabled());
    EXPECT_EQ(GetSearchProject().GetFolders(),
              std::vector<WString>{Utf8ToWide(m_tree.Path("docs"))});

    // Escape while searching asks the stop question; Cancel keeps it going.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(question.requests.size(), 1u);
    EXPECT_TRUE(m_pDialog->IsSearching());
    EXPECT_TRUE(CThreadsManager::GetInstance().IsThreadRunning(m_pDialog->GetJobId()));

    g_holdSearch = false;
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsSearching(); }, 30000));
    EXPECT_EQ(find->text(), QStringLiteral("&Find All"));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(DialogRows(), (std::vector<std::string>{"alpha.txt", "gamma.log"}));
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(4));

    // What the user sees: the four columns and a found file in the list.
    CListCtrl4Shell* list = m_pDialog->GetResultsList();
    ASSERT_GE(list->GetHeader()->count(), 4);
    EXPECT_EQ(HeaderText(list, 0), QStringLiteral("Name"));
    EXPECT_EQ(HeaderText(list, 1), QStringLiteral("Date modified"));
    EXPECT_EQ(HeaderText(list, 2), QStringLiteral("Type"));
    EXPECT_EQ(HeaderText(list, 3), QStringLiteral("Size"));
    int firstFile = 0;
    while (firstFile < int(list->GetItemCount()) && list->GetCellText(firstFile, 0) == u"..")
        ++firstFile;
    const std::string firstName = WideToUtf8(list->GetCellText(firstFile, 0));
    EXPECT_TRUE(firstName == "alpha.txt" || firstName == "gamma.log") << firstName;
    const QImage image = m_pDialog->grab().toImage();
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_TRUE(ImageHasContent(list->GetView()->viewport()->grab().toImage()));
    EXPECT_FALSE(SaveTestImage(image, "find-dialog-results").isEmpty());
    // Each found file shows its type's icon left of its name.
    const QImage rows = list->GetView()->viewport()->grab().toImage();
    for (int row = firstFile; row < int(list->GetItemCount()); ++row)
    {
        const QRect box = list->GetSmallIconRect(row);
        ASSERT_FALSE(box.isEmpty()) << row;
        EXPECT_TRUE(ImageHasContent(rows.copy(box))) << "no icon in row " << row;
    }

    // Panel: the rows move into the panel's document and the pane closes.
    QTest::mouseClick(Control<QPushButton>(4), Qt::LeftButton);
    EXPECT_TRUE(DialogRows().empty());
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(DocumentRows(m_pPanel->m_pDoc.get()),
              (std::vector<std::string>{"alpha.txt", "gamma.log"}));
    EXPECT_EQ(m_pPanel->recreated, 1);
    ASSERT_FALSE(m_main.commands.empty());
    EXPECT_EQ(m_main.commands.back().first, 32928u);
    EXPECT_EQ(m_main.commands.back().second, LPARAM(m_pDialog->m_hWnd));
}

TEST_F(FindDialogTest, FindWhileSearchingAsksAndStartsNothing)
{
    AskingPrompt question;
    CThreadsManager::GetInstance().SetQuestion(&question);
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    g_holdSearch = true;
    TypeInto(1017, m_tree.Path("docs"));
    QTest::mouseClick(Control<QPushButton>(1006), Qt::LeftButton);
    ASSERT_TRUE(m_pDialog->IsSearching());
    const uint64_t job = m_pDialog->GetJobId();
    QTest::mouseClick(Control<QPushButton>(1006), Qt::LeftButton);
    EXPECT_EQ(question.requests.size(), 1u);
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 1u);
    EXPECT_EQ(m_pDialog->GetJobId(), job);

    // Yes stops it; the stopped search ends like a finished one.
    question.answer = [](const ErrorPromptRequest&) { return IDOK; };
    QTest::mouseClick(Control<QPushButton>(1006), Qt::LeftButton);
    EXPECT_EQ(question.requests.size(), 2u);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsSearching(); }, 30000));
}

TEST_F(FindDialogTest, MissingProjectFileEmptiesProjectAndComplainsAfterTheStart)
{
    AskingPrompt box;
    size_t jobsWhenAsked = 0;
    box.answer = [&](const ErrorPromptRequest&)
    {
        jobsWhenAsked = CThreadsManager::GetInstance().GetJobCount();
        return IDOK;
    };
    ScopedErrorPrompt scoped(&box);
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    GetSearchProject().SetSingleSource(Utf8ToWide(m_tree.Path("docs")));
    g_holdSearch = true;
    const std::string missing = m_tree.Path("lost.PRJ");
    TypeInto(1017, missing);
    QTest::keyClick(Combo(1017)->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(box.requests.size(), 1u);
    EXPECT_EQ(jobsWhenAsked, 1u);
    EXPECT_NE(box.requests[0].text.find(Utf8ToWide(missing)), WString::npos);
    EXPECT_EQ(box.requests[0].type & MB_ICONERROR, UINT(MB_ICONERROR));
    EXPECT_TRUE(GetSearchProject().GetFolders().empty());
    g_holdSearch = false;
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsSearching(); }, 30000));
    // Back in the look-in combo once it can take the focus.
    EXPECT_TRUE(Combo(1017)->hasFocus() || Combo(1017)->lineEdit()->hasFocus());

    // A path that does not exist is shown as erroneous.
    TypeInto(1017, m_tree.Path("nowhere"));
    QTest::keyClick(Combo(1017)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box.requests.size(), 2u);
    EXPECT_EQ(static_cast<XTPErrComboBox*>(Combo(1017))->m_bFlag, 1);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(FindDialogTest, NoneContentFilterDisablesTheTextAndSearchesNames)
{
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    QComboBox* content = Combo(1030);
    ASSERT_TRUE(content);
    content->setFocus();
    QTest::keyClick(content, Qt::Key_Up);
    ASSERT_EQ(content->currentText(), QStringLiteral("<none>"));
    EXPECT_FALSE(Combo(1015)->isEnabled());
    EXPECT_FALSE(Control<QWidget>(1180)->isEnabled());
    const QImage image = m_pDialog->grab().toImage();
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_FALSE(SaveTestImage(image, "find-dialog-none-filter").isEmpty());

    Combo(1015)->setEditText(QStringLiteral("needle"));
    TypeInto(1013, "*.txt");
    SearchAndWait("", m_tree.Path("docs"));
    EXPECT_EQ(GetFiltersManager()->m_nMode, int(FiltersManager::ModeNone));
    // Names only: every .txt file, whatever it holds.
    EXPECT_EQ(DialogRows(), (std::vector<std::string>{"alpha.txt", "beta.txt"}));
    GetFiltersManager()->m_nMode = FiltersManager::ModeByExtension;
}

TEST_F(FindDialogTest, ViewerTargetFindsInItsTextAndStartsNoJob)
{
    m_main.activeView = m_pViewer;
    m_pDialog->SetTargetWindow(m_pViewer->m_hWnd);
    Combo(1015)->setEditText(QStringLiteral("word"));
    Control<QCheckBox>(1178)->setChecked(true);
    Control<QCheckBox>(1180)->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(1006), Qt::LeftButton);
    ASSERT_EQ(m_pViewer->calls.size(), 1u);
    EXPECT_EQ(m_pViewer->calls[0].text, u"word");
    EXPECT_TRUE(m_pViewer->calls[0].matchCase);
    EXPECT_FALSE(m_pViewer->calls[0].wholeWord);
    // "Wildcards" is the syntax chosen at start: code 2.
    EXPECT_EQ(m_pViewer->calls[0].syntax, 2u);
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 0u);
    EXPECT_FALSE(m_pDialog->IsSearching());

    // A panel without a result, or no target at all: nothing happens.
    m_pPanel->m_pDoc->SetResult(nullptr);
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    QTest::mouseClick(Control<QPushButton>(1006), Qt::LeftButton);
    m_pDialog->SetTargetWindow(nullptr);
    QTest::mouseClick(Control<QPushButton>(1006), Qt::LeftButton);
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 0u);
    EXPECT_EQ(m_pPanel->findTexts, 0);
}

TEST_F(FindDialogTest, RootFolderAndSemicolonListsAreSearched)
{
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    m_tree.Folder("other");
    m_tree.File("other/delta.txt", "needle again");
    SearchAndWait("needle", m_tree.Path("docs") + ";" + m_tree.Path("other"));
    EXPECT_EQ(GetSearchProject().GetFolders().size(), 1u);
    EXPECT_EQ(DialogRows(), (std::vector<std::string>{"alpha.txt", "delta.txt", "gamma.log"}));
}
} // namespace

namespace
{
const WPARAM* PayloadValue(const RecordingMainWindow::Note& note)
{
    return std::any_cast<WPARAM>(&note.payload);
}

TEST_F(FindDialogTest, EscapeInAFieldStaysEscapeElsewhereHidesThePaneAndStopsFirst)
{
    AskingPrompt question;
    question.answer = [](const ErrorPromptRequest&) { return IDOK; };
    CThreadsManager::GetInstance().SetQuestion(&question);
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    // Escape while typing in a field leaves the field, its text and the
    // pane as they are.
    TypeInto(1015, "needle");
    m_main.notifies.clear();
    QTest::keyClick(Combo(1015)->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(m_main.Codes().empty());
    EXPECT_TRUE(Combo(1015)->lineEdit()->hasFocus());
    EXPECT_EQ(Combo(1015)->currentText(), QStringLiteral("needle"));

    // Elsewhere in the dialog it hides the pane.
    QWidget* subfolders = Control<QWidget>(1181);
    subfolders->setFocus();
    QTest::keyClick(subfolders, Qt::Key_Escape);
    ASSERT_EQ(m_main.Codes(), std::vector<UINT>{1159});
    ASSERT_TRUE(PayloadValue(m_main.notifies[0]));
    EXPECT_EQ(*PayloadValue(m_main.notifies[0]), 288u);
    EXPECT_TRUE(question.requests.empty());

    // While searching: the question first; yes stops the search, then the
    // pane is hidden.
    g_holdSearch = true;
    TypeInto(1017, m_tree.Path("docs"));
    QTest::keyClick(Combo(1017)->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(m_pDialog->IsSearching());
    m_main.notifies.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(question.requests.size(), 1u);
    // The stop is asked for at once; the worker ends at its next check.
    const auto jobId = m_pDialog->GetJobId();
    EXPECT_TRUE(QTest::qWaitFor([jobId] { return !CThreadsManager::GetInstance().IsThreadRunning(jobId); },
                                30000));
    EXPECT_EQ(m_main.Codes(), std::vector<UINT>{1159});
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsSearching(); }, 30000));
}

TEST_F(FindDialogTest, PaneKeysToggleThePane)
{
    const std::pair<Qt::Key, Qt::KeyboardModifier> keys[] = {{Qt::Key_F7, Qt::AltModifier},
                                                             {Qt::Key_F7, Qt::ControlModifier},
                                                             {Qt::Key_F, Qt::ControlModifier},
                                                             {Qt::Key_H, Qt::ControlModifier}};
    for (const auto& [key, modifier] : keys)
    {
        m_main.commands.clear();
        QTest::keyClick(Combo(1015)->lineEdit(), key, modifier);
        ASSERT_EQ(m_main.commands.size(), 1u) << key;
        EXPECT_EQ(m_main.commands[0].first, 32928u);
    }
}

// "Jobs updated" also comes when other jobs end: the dialog's own search
// keeps running, so the dialog stays searching and keeps listening.
TEST_F(FindDialogTest, AnotherJobEndingLeavesTheSearchRunning)
{
    AskingPrompt question;
    CThreadsManager::GetInstance().SetQuestion(&question);
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    g_holdSearch = true;
    TypeInto(1015, "needle");
    TypeInto(1017, m_tree.Path("docs"));
    QTest::keyClick(Combo(1017)->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(m_pDialog->IsSearching());
    CThreadsManager::GetInstance().NotifyThreadsUpdated(false);
    EXPECT_TRUE(m_pDialog->IsSearching());
    EXPECT_EQ(Control<QPushButton>(1006)->text(), QStringLiteral("Stop"));
    // A second Find asks to stop rather than writing into the same result.
    QTest::mouseClick(Control<QPushButton>(1006), Qt::LeftButton);
    EXPECT_EQ(question.requests.size(), 1u);
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 1u);
    g_holdSearch = false;
    ASSERT_TRUE(WaitIdle());
    // The dialog was still listening when its own job ended.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsSearching(); }, 30000));
    EXPECT_EQ(DialogRows(), (std::vector<std::string>{"alpha.txt", "gamma.log"}));
}
} // namespace

namespace
{
TEST_F(FindDialogTest, TypingKeepsTheSearchStringAndF3F7PressFind)
{
    TypeInto(1013, "*.log");
    TypeInto(1015, "needle");
    EXPECT_EQ(CProgramOptions::GetInstance().m_strSearchString, u"*.log:/needle");
    // A types item chosen from the list is stored the same way.
    Combo(1013)->setCurrentIndex(0);
    EXPECT_EQ(CProgramOptions::GetInstance().m_strSearchString, u"*.txt:/needle");

    m_pDialog->SetTargetWindow(m_pViewer->m_hWnd);
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F7, Qt::Key_Return})
        QTest::keyClick(Combo(1015)->lineEdit(), key);
    ASSERT_EQ(m_pViewer->calls.size(), 3u);
    EXPECT_EQ(m_pViewer->calls[2].text, u"needle");
}
} // namespace
