/*
 * Builds the surroundings the find dialog needs and drives it for the tests. SetUp resets the
 * shared options and project, fills a small folder tree, creates a panel and a viewer and then the
 * dialog in its host view. Searches run on real worker threads behind a gate; their end reaches
 * the recording main window, which frees the job, and the waiting helpers depend on that. TearDown
 * opens the gate and waits for the jobs before it destroys any window.
 */
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "platform/ui/GuiThread.h"
#include "tests/jobs/DiskJobEngine.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>

// Set by the test and read by worker threads, hence atomic. It has to be true before a search
// starts to hold that search; setting it to false lets held workers go on.
std::atomic<bool> g_holdSearch{false};

namespace
{
void HeldSearcherMain(ThreadInfo* info)
{
    // A stop signal also ends the wait, so a held search can be stopped while the gate is still
    // closed. SearcherMain is entered in either case.
    while (g_holdSearch.load() && !info->m_stopper.IsStopSignalled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SearcherMain(info);
}
} // namespace

void WireSearcher()
{
    // A static's initializer runs once per process, so each test suite can call this without
    // wiring the workers again.
    static const bool done = []
    {
        RegisterDiskJobEngine();
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        jobs.SetWorkerMain(threadSearcher, HeldSearcherMain);
        jobs.SetWorkerMain(threadDisplayFolder, HeldSearcherMain);
        return true;
    }();
    (void)done;
}

RecordingMainWindow::RecordingMainWindow()
{
    EnsureGuiMessageQueue();
    handle = RegisterWindowHandle(this);
    SetMainWindowHandle(handle);
}

RecordingMainWindow::~RecordingMainWindow()
{
    // The main window handle is cleared first, so it never names a handle that is already
    // unregistered.
    SetMainWindowHandle(nullptr);
    UnregisterWindowHandle(handle);
}

std::vector<UINT> RecordingMainWindow::Codes() const
{
    std::vector<UINT> codes;
    for (const Note& note : notifies)
        codes.push_back(note.code);
    return codes;
}

LRESULT RecordingMainWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
    {
        const UINT id = LOWORD(wParam);
        commands.emplace_back(id, lParam);
        if (id == ID_JOB_FINISHED)
        {
            CThreadsManager& jobs = CThreadsManager::GetInstance();
            // The job is freed before the update is sent, so listeners find it gone. WaitIdle
            // relies on this too, since it waits for the job count to reach 0.
            jobs.FreeFinishedThreads();
            jobs.NotifyThreadsUpdated(false);
        }
        return 0;
    }
    if (message != WM_NOTIFY)
        return 0;
    // The cast is unchecked: a WM_NOTIFY sent to this window must carry an NMPAYLOAD.
    auto* header = static_cast<NMPAYLOAD*>(reinterpret_cast<NMHDR*>(lParam));
    // Job traffic is not recorded, so tests can compare Codes() with an exact list such as {1159}.
    if (header->code == kJobStartingNotify || header->code == kJobsUpdatedNotify)
        return 0;
    notifies.push_back({header->code, header->payload});
    if (header->code == 1154)
        return LRESULT(activeView);
    return 0;
}

CFakePanel::CFakePanel()
{
    m_pDoc = std::make_unique<CDocSearchResults>();
    // The unique_ptr owns the document, so the document must not delete itself.
    m_pDoc->m_bAutoDelete = false;
    m_pDoc->OnNewDocument();
    // A panel that shows a listing holds a result.
    m_pDoc->SetResult(new ResultStructure);
}

CFakePanel::~CFakePanel()
{
    // Releases the document while the panel's other members and its base classes still exist.
    m_pDoc.reset();
}

void CFakeViewer::FindText(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                           bool searchHidden, uint32_t syntax)
{
    calls.push_back({text, matchCase, wholeWord, searchUp, searchHidden, syntax});
}

void FindDialogTest::SetUp()
{
    g_holdSearch = false;
    // The project and the options are shared by the whole process, so what an earlier test left is
    // cleared before the dialog is created and reads them.
    GetSearchProject().Clear();
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_strSearchString.clear();
    options.m_searchFilter = CFileFilterInfo();
    options.m_mapSearchHistory.clear();
    options.ResetProjectHistoryTo({});
    options.m_vecFileMasks = {u"*.txt", u"*"};
    options.m_nFindFileDlgStyle = 0;
    m_tree.Folder("docs/sub");
    // "needle" is in alpha.txt and gamma.log but not in beta.txt, so a text search of docs finds
    // the first two, while a search by name for *.txt finds alpha.txt and beta.txt.
    m_tree.File("docs/alpha.txt", "the needle is here");
    m_tree.File("docs/beta.txt", "nothing to see");
    m_tree.File("docs/sub/gamma.log", "another needle");
    m_pPanel = new CFakePanel;
    m_pPanel->Create(nullptr, 1);
    m_pViewer = new CFakeViewer;
    m_pViewer->Create(nullptr, 2);
    m_main.activeView = m_pPanel;
    MakeDialog();
}

void FindDialogTest::TearDown()
{
    // A test that broke off early may have left a worker held; without this the wait below would
    // run its full 30 seconds and fail.
    g_holdSearch = false;
    EXPECT_TRUE(WaitIdle());
    DestroyDialog();
    delete m_pPanel;
    delete m_pViewer;
    // Tests set a prompt that lives in their own body and is gone by now, so the pointer must not
    // stay behind.
    CThreadsManager::GetInstance().SetQuestion(nullptr);
    GetSearchProject().Clear();
}

void FindDialogTest::MakeDialog()
{
    m_pHost = new CView;
    m_pHost->Create(nullptr, 3);
    const CRuntimeClass* dialogClass = CRuntimeClass::FromName("CFindFileDlg");
    ASSERT_TRUE(dialogClass);
    CWnd* dialog = CreateObjectAs<CWnd>(dialogClass);
    m_pDialog = dynamic_cast<CFindFileDlg*>(dialog);
    ASSERT_TRUE(m_pDialog);
    // Plain widget flags make the dialog part of the host view instead of a window of its own.
    m_pDialog->setWindowFlags(Qt::Widget);
    ASSERT_TRUE(m_pDialog->Create(m_pHost, 0, nullptr));
    m_pHost->resize(560, 720);
    m_pDialog->setGeometry(m_pHost->rect());
    m_pHost->show();
    m_pDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pHost));
    // The first layout has run once the embedded dialog has closed its
    // results group (a search opens it again).
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsResultsExpanded(); }, 30000));
}

void FindDialogTest::DestroyDialog()
{
    // The dialog goes before the host it was created in, as a Qt parent deletes its children.
    // Cleared pointers let TearDown call this again after a test has done so.
    delete m_pDialog;
    m_pDialog = nullptr;
    delete m_pHost;
    m_pHost = nullptr;
}

bool FindDialogTest::WaitIdle()
{
    // qWaitFor runs the event loop while it waits, so the finished command can arrive and free the
    // job. The result is false if jobs remain after 30 seconds.
    return QTest::qWaitFor([] { return CThreadsManager::GetInstance().GetJobCount() == 0; }, 30000);
}

namespace
{
std::vector<std::string> RowsOf(CDataDisplay4Shell* model)
{
    std::vector<std::string> names;
    if (!model || !model->hasResults())
        return names;
    for (uint32_t row = 0; row < model->GetItemCount(); ++row)
    {
        const WString name =
            model->GetCellText(model->GetItemIndex(row), CDataDisplay4Shell::COLUMN_NAME);
        if (name != u"..")
            names.push_back(WideToUtf8(name));
    }
    // Sorting makes the result independent of the order in which the rows are shown.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

std::vector<std::string> FindDialogTest::DialogRows()
{
    return RowsOf(m_pDialog->GetDisplayStructure());
}

std::vector<std::string> FindDialogTest::DocumentRows(CDocSearchResults* doc)
{
    return RowsOf(doc->GetDisplayStructure());
}

void FindDialogTest::TypeInto(int comboId, const std::string& text)
{
    QComboBox* combo = Combo(comboId);
    ASSERT_TRUE(combo);
    QLineEdit* edit = combo->lineEdit();
    // The click brings the focus in, upon which the dialog asks the main window for its target
    // with 1154.
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    // Deleting separately clears the field even when the text to type is empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
    // Inline completion may leave a suggested tail selected: the user's text
    // is what counts.
    if (edit->hasSelectedText())
        QTest::keyClick(edit, Qt::Key_Delete);
}

void FindDialogTest::SearchAndWait(const std::string& word, const std::string& folder)
{
    TypeInto(1015, word);
    TypeInto(1017, folder);
    QTest::keyClick(Combo(1017)->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    // Freed jobs alone are not enough: the dialog must also have left its searching state before
    // its rows are read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pDialog->IsSearching(); }, 30000));
}
