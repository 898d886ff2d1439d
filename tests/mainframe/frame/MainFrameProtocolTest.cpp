// What the rest of the program asks of the main window: the notification
// codes, the job progress pane and the progress relay, finished jobs, the
// search box and the project box, minimising, the pane and window commands.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/core/SearchProject.h"
#include "app/ui/JobUiAdapters.h"
#include "app/ui/PaneViewInterfaces.h"
#include "app/ui/Taskbar.h"
#include "base/Strings.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/MainWndProgMonitor.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "mainframe/frame/ViewFindFile.h"
#include "platform/Ids.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/QtErrorPrompt.h"
#include "platform/ui/View.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/QtTestHarness.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <thread>

// libsmbclient keeps one allocation of its own (made through talloc when it
// first starts, here by the share path's icon) until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker's runtime looks this function up by its plain C name, hence the extern "C".
    // In a build without that runtime nothing calls it.
    return "leak:libtalloc.so\n";
}

// Qt is not built for the thread checker: the memory calls its own threads
// make (the folder completer's file gatherer, the thread pool), which its
// locks order out of the checker's sight, are not ours to judge. Accesses
// of our code are still checked.
extern "C" const char* __tsan_default_suppressions()
{
    // The entries match the shared libraries by file name, one rule per line, so they hold for Qt
    // 6 libraries with these names.
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n";
}

namespace
{
// The frame creates the views itself from their runtime classes, so a test cannot hand them a
// recorder. They write to these globals instead, which SetUp clears.
std::vector<UINT> g_commands;
std::vector<UINT> g_notes;
std::vector<WString> g_opened;

// The active child's view: sees the commands the frame sends itself.
class CRecordingView : public CView
{
    // OpenChild passes the class alone, through m_pNewViewClass, so the view must be creatable
    // from its runtime class.
    DECLARE_DYNCREATE(CRecordingView)
public:
    CRecordingView() { setFocusPolicy(Qt::StrongFocus); }

protected:
    // Each command that arrives adds one entry, so a count of 1 also shows that it was not sent
    // twice.
    void OnCommandSeen(UINT nID) { g_commands.push_back(nID); }
    // Keeps the commands of the map enabled. The F5 button in the sticky Ctrl test has to be
    // enabled, because a disabled button takes no click.
    void OnUpdateSeen(CCmdUI* pCmdUI) { pCmdUI->Enable(true); }
    // The map routes code 1132 with id 0 here. The view gets it when its window is registered as a
    // listener of the jobs.
    void OnJobsUpdated(NMHDR* header, LRESULT*) { g_notes.push_back(header->code); }
    DECLARE_MESSAGE_MAP()
};
// The ranges below hold a single id each: a range handler is given the id, which a plain
// ON_COMMAND handler is not, so one method can record them all. Of the function keys only Ctrl+F5
// is recorded, while the update range spans from ID_FKEY_FIRST to ID_FKEY_ALL_F12.
IMPLEMENT_DYNCREATE(CRecordingView, CView)
BEGIN_MESSAGE_MAP(CRecordingView, CView)
ON_COMMAND_RANGE(ID_VIEW_REFRESH, ID_VIEW_REFRESH, &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(ID_VIEW_REFRESH_FROM_PROJECT, ID_VIEW_REFRESH_FROM_PROJECT,
                 &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, ID_EDIT_FIND_AND_REPLACE_QUICK_FIND,
                 &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(ID_TOOLS_SEARCH_PROJECT_INDEX_STOP, ID_TOOLS_SEARCH_PROJECT_INDEX_STOP,
                 &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(ID_FKEY_CTRL_F5, ID_FKEY_CTRL_F5, &CRecordingView::OnCommandSeen)
ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_COPY, &CRecordingView::OnCommandSeen)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_REFRESH, ID_VIEW_REFRESH, &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_REFRESH_FROM_PROJECT, ID_VIEW_REFRESH_FROM_PROJECT,
                           &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, ID_EDIT_FIND_AND_REPLACE_QUICK_FIND,
                           &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(ID_TOOLS_SEARCH_PROJECT_INDEX_STOP, ID_TOOLS_SEARCH_PROJECT_INDEX_STOP,
                           &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(ID_FKEY_FIRST, ID_FKEY_ALL_F12, &CRecordingView::OnUpdateSeen)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_COPY, ID_EDIT_COPY, &CRecordingView::OnUpdateSeen)
ON_NOTIFY(1132, 0, &CRecordingView::OnJobsUpdated)
END_MESSAGE_MAP()

// The Document pane's viewer, recording the files it is asked to show.
class CViewVarkelViewer : public CView, public IDocumentFileViewer
{
    DECLARE_DYNCREATE(CViewVarkelViewer)
public:
    void OpenFile(const WString& path, bool) override { g_opened.push_back(path); }
    WString GetDocumentText() override { return u"document words"; }
};
// Registered under the viewer's own class name, so creating the viewer by that name gives this
// recorder.
IMPLEMENT_DYNCREATE(CViewVarkelViewer, CView)

// The find dialog as the frame drives it, recording each request.
struct FindLog
{
    // One entry per request, in the order of arrival. SetUp does not clear this log, so the test
    // that uses it assigns a fresh one first.
    std::vector<int> styles;
    std::vector<WString> texts;
    std::vector<HWND> targets;
    std::vector<bool> findsUp; // "Search up" at each Find
    int focus = 0;
};
FindLog g_find;
class CProtocolFindDlg : public CDialog, public IFindFileDialog, public IFindDialogControl
{
    DECLARE_DYNCREATE(CProtocolFindDlg)
public:
    CProtocolFindDlg() { setMinimumSize(200, 200); }
    // The direction is noted at the moment of the Find. The frame may turn it round for a single
    // search and put it back afterwards, which the flag alone would not show later.
    void OnFind() override { g_find.findsUp.push_back(m_bUp); }
    int GetLayoutStyle() const override { return m_nStyle; }
    void RequestLayoutStyle(int style) override
    {
        // The style is logged and then taken over, so GetLayoutStyle answers with it from now on.
        // The frame compares against that answer and sends no request for a style already set.
        g_find.styles.push_back(style);
        m_nStyle = style;
    }
    void RestoreFocus() override { ++g_find.focus; }
    void SetTargetWindow(HWND target) override { g_find.targets.push_back(target); }
    void SetFindText(const WString& text) override { g_find.texts.push_back(text); }
    bool GetSearchUp() const override { return m_bUp; }
    void SetSearchUp(bool up) override { m_bUp = up; }

    int m_nStyle = 0;
    bool m_bUp = false;
};
IMPLEMENT_DYNCREATE(CProtocolFindDlg, CDialog)

size_t CountOf(const std::vector<UINT>& ids, UINT id)
{
    // std::count returns a signed number. The cast lets the tests compare it with unsigned
    // literals.
    return size_t(std::count(ids.begin(), ids.end(), id));
}

// A job without work. Reporting the end is still needed, since that is what gets the job freed.
void QuickWorker(ThreadInfo* info)
{
    ThreadInfo::NotifyFinished(info);
}

// Written by the test's thread and read by the worker. It stays true after a release, so it must
// be set to false before another held job starts.
std::atomic<bool> g_releaseHeldWorker{false};

void HeldWorker(ThreadInfo* info)
{
    // Keeps the job running for as long as the test needs it, looking at the flag every 5
    // milliseconds.
    while (!g_releaseHeldWorker.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ThreadInfo::NotifyFinished(info);
}
} // namespace

// A test starts with an active main window and one child titled "Results", whose CRecordingView
// has the focus. Most tests send a notification or command to the frame and then read the options,
// the project or the recorded lists.
class MainFrameProtocolTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        // Cleared before the frame is opened, so commands sent during the opening would be counted
        // as well.
        g_commands.clear();
        g_notes.clear();
        g_opened.clear();
        CProgramOptions::GetInstance().m_mapSearchHistory.clear();
        CProgramOptions::GetInstance().ResetProjectHistoryTo({});
        CProgramOptions::GetInstance().m_strSearchString.clear();
        CMainFrame::SetTrayIconProbe(nullptr);
        ASSERT_NE(OpenFrame(), nullptr);
        m_pFrame->activateWindow();
        // Keys and shortcuts go to the active window, so the child is opened and focused once the
        // frame is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
        ASSERT_NE(OpenChild(), nullptr);
    }
    void TearDown() override
    {
        // The probe and the file chooser are static hooks of the class and would stay in force for
        // the next test.
        CMainFrame::SetTrayIconProbe(nullptr);
        CMainFrame::SetOpenFileChooser(nullptr);
        MainFrameTest::TearDown();
    }

    CFrameSingleChild* OpenChild()
    {
        auto* child = CreateObjectAs<CFrameSingleChild>(RUNTIME_CLASS(CFrameSingleChild));
        CCreateContext context;
        // The view class must be in the context before LoadFrame, which creates the view from it.
        context.m_pNewViewClass = RUNTIME_CLASS(CRecordingView);
        if (!child->LoadFrame(0, 0, m_pFrame, &context))
            return nullptr;
        child->SetTitle(u"Results");
        // The null document is meant: the child shows a view without a document, and Save All
        // stays greyed on account of it.
        child->InitialUpdateFrame(nullptr, true);
        m_pView = child->GetActiveView();
        if (m_pView)
            m_pView->SetFocus();
        QCoreApplication::processEvents();
        return child;
    }

    // Calls OnNotify directly, so the effect is there on return except for what the handler itself
    // posts. The result starts as -7, which stays when no handler sets it and cannot be mistaken
    // for the expected 0 or 1.
    LRESULT Notify(UINT code, UINT_PTR idFrom, std::any payload, bool* handled = nullptr)
    {
        // std::any keeps the exact type it is given. Callers therefore write WPARAM(5) or
        // WString(u"typed"), because a plain 5 would be stored as an int and a literal as a
        // pointer.
        NMPAYLOAD nm = MakeNotify(nullptr, idFrom, code, std::move(payload));
        LRESULT result = -7;
        const bool done = m_pFrame->OnNotify(WPARAM(idFrom), LPARAM(&nm), &result);
        if (handled)
            *handled = done;
        return result;
    }

    // Gives the temporary folder, or a subfolder of it that is created with its missing parents:
    // "data/sub" makes "data" too. The path has no trailing slash, which is why the tests add one
    // where the project stores it.
    WString Dir(const QString& name = {})
    {
        QString path = m_dir.path();
        if (!name.isEmpty())
        {
            QDir(m_dir.path()).mkpath(name);
            path += QLatin1Char('/') + name;
        }
        return path.toStdU16String();
    }

    static WString Sources()
    {
        SearchProject& project = GetSearchProject();
        // Other threads may use the project, so its text is read under the lock. The returned copy
        // is made before the lock is released.
        std::lock_guard lock(project.GetLock());
        return project.GetSourcesString();
    }

    // Goes through real key events, as a user would: the old text is selected and deleted, the new
    // one typed character by character, and Return hands it over. An empty text simply leaves the
    // box empty.
    void TypeInto(QComboBox* combo, const WString& text)
    {
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(combo->lineEdit(), QString::fromStdU16String(text));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Set by OpenChild and owned by the child window, not by the fixture.
    CView* m_pView = nullptr;
};

TEST_F(MainFrameProtocolTest, NotificationCodesDoWhatTheyStandFor)
{
    // 1124 with 5: stored all the same, one assertion line.
    Notify(1124, 0, WPARAM(5));
    EXPECT_EQ(m_pFrame->m_nUseDocumentPane, 5);
    EXPECT_EQ(m_log.Count(u"assert ( MainFrm, 141 ): "
                          u"0 <= nUseDocumentPane && nUseDocumentPane <= 4"),
              1u);
    // Takes the value out of range back, so that it does not steer the steps below.
    m_pFrame->m_nUseDocumentPane = 0;

    // 1137..1140 sent with idFrom 1 belong to others: nothing moves.
    CProgramOptions::GetInstance().ResetProjectHistoryTo(
        {Dir(QStringLiteral("a")), Dir(QStringLiteral("b"))});
    // Entry 1 of two is selected, so Back has an entry to go to and Up has a parent folder. An
    // index and project left unchanged therefore show that the codes were ignored.
    m_pFrame->FillPathHistoryCombo(1);
    m_pFrame->GetSearchCombo()->setEditText(QStringLiteral("words"));
    const WString before = Sources();
    for (UINT code : {1137u, 1138u, 1139u, 1140u})
        Notify(code, 1, {});
    EXPECT_EQ(m_pFrame->GetProjectCombo()->currentIndex(), 1);
    EXPECT_EQ(Sources(), before);
    EXPECT_TRUE(CProgramOptions::GetInstance().m_strSearchString.empty());

    // 1127: the path applied; the refresh only with idFrom 1.
    const WString dir = Dir(QStringLiteral("p"));
    // The path is completed before it is stored: dir becomes "dir/;". Code 1129 further down
    // stores the folder as sent, "dir;".
    EXPECT_EQ(Notify(1127, 0, dir), 1);
    EXPECT_EQ(Sources(), dir + u"/;");
    EXPECT_EQ(CountOf(g_commands, 32971), 0u);
    Notify(1127, 1, dir);
    EXPECT_EQ(CountOf(g_commands, 32971), 1u);

    // 1129: the folder becomes the project and the box's text, the entry
    // equal to it (trailing separator aside) selected; 1130 fills the search
    // box; 1126 with its flag refreshes from the project.
    CProgramOptions::GetInstance().ResetProjectHistoryTo({Dir(QStringLiteral("a")), dir + u"/"});
    // Entry 0 is selected first, so that 1129 has to move the selection. It must find "dir/" at
    // index 1 although it is sent "dir".
    m_pFrame->FillPathHistoryCombo(0);
    Notify(1129, 0, dir);
    EXPECT_EQ(Sources(), dir + u";");
    EXPECT_EQ(m_pFrame->GetProjectCombo()->currentIndex(), 1);
    EXPECT_EQ(m_pFrame->GetProjectCombo()->currentText().toStdU16String(), dir);
    Notify(1130, 0, WString(u"typed"));
    EXPECT_EQ(m_pFrame->GetSearchCombo()->currentText(), QStringLiteral("typed"));
    Notify(1126, 0, WPARAM(0));
    EXPECT_EQ(CountOf(g_commands, 33314), 0u);
    Notify(1126, 0, WPARAM(1));
    EXPECT_EQ(CountOf(g_commands, 33314), 1u);

    // 1134 while the Document pane is closed opens nothing.
    CDockingPane* document = m_pFrame->FindPane(ID_PANE_DOCUMENT);
    // The pane is docked and shown once because its viewer is created by showing it. After the
    // closing the viewer may well exist, and still the file must not reach it.
    m_pFrame->GetPaneManager().SetAutoHide(document, false);
    m_pFrame->GetPaneManager().ShowPane(document);
    ASSERT_TRUE(WaitFor([&] { return m_pFrame->GetDocumentPaneViewer() != nullptr; }));
    m_pFrame->GetPaneManager().ClosePane(document);
    Notify(1134, 0, WString(u"/tmp/file.txt"));
    EXPECT_TRUE(g_opened.empty());
    m_pFrame->GetPaneManager().ShowPane(document);
    Notify(1134, 0, WString(u"/tmp/file.txt"));
    EXPECT_EQ(g_opened, std::vector<WString>{u"/tmp/file.txt"});

    // 1131 twice: one pane with the bar.
    Notify(1131, 0, {});
    Notify(1131, 0, {});
    QStatusBar* status = m_pFrame->GetStatusBarWidget();
    // The pane in the status bar is found by its object name, the id 59144. A second 1131 that
    // added another one would give 2.
    EXPECT_EQ(status->findChildren<QWidget*>(QStringLiteral("59144")).size(), 1);
    EXPECT_TRUE(m_pFrame->HasJobProgressPane());
    EXPECT_EQ(m_pFrame->GetJobProgress()->maximum(), 5000);
    // 1132 without a job running takes it away.
    Notify(1132, 0, WPARAM(0));
    EXPECT_FALSE(m_pFrame->HasJobProgressPane());

    // 1168 keeps the taskbar button's state: a new range is normal, the
    // last bar gone none; 1167 asks for attention and goes on.
    Notify(1168, 0, WPARAM(TBPF_NORMAL));
    EXPECT_EQ(GetTaskbarProgressState(), TBPF_NORMAL);
    Notify(1168, 0, WPARAM(TBPF_NOPROGRESS));
    EXPECT_EQ(GetTaskbarProgressState(), TBPF_NOPROGRESS);
    Notify(1167, 0, {});

    // 1169 without a taskbar: handled, nothing else.
    bool handled = false;
    // The payload is a pointer to this pair, so the pair has to outlive the call.
    std::pair<uint64_t, uint64_t> counters{1, 2};
    Notify(1169, 0, &counters, &handled);
    EXPECT_TRUE(handled);

    // Unknown codes, null texts and unknown panes do nothing.
    Notify(1163, 0, {}, &handled);
    EXPECT_FALSE(handled);
    // A known code with nothing to work on still counts as handled, unlike the unknown code above,
    // for which OnNotify returns false.
    Notify(1127, 0, static_cast<const WChar*>(nullptr), &handled);
    EXPECT_TRUE(handled);
    Notify(1159, 0, WPARAM(4242), &handled);
    EXPECT_TRUE(handled);
    // The answer is the view's pointer carried in an LRESULT.
    EXPECT_EQ(Notify(1154, 0, {}), LRESULT(m_pFrame->GetActiveViewAnywhere()));
    EXPECT_EQ(Notify(1166, 0, {}), 0);
}

TEST_F(MainFrameProtocolTest, AFinishedJobIsFreedByItsCommandAndListenersHear)
{
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    // The worker must be in place before StartIndexer, which may run it at once. It is taken out
    // again at the end, as the thread manager outlives the test.
    jobs.SetWorkerMain(threadIndexer, QuickWorker);
    jobs.AddListener(m_pView->m_hWnd);
    const uint64_t id = jobs.StartIndexer();
    // The job is still listed even if its worker has already ended. It is freed by a message to
    // the main window, and this thread has not handled messages since the start.
    ASSERT_NE(jobs.FindJob(id), nullptr);
    // The worker's last step posts 33387 to the main window.
    EXPECT_TRUE(WaitFor([&] { return jobs.FindJob(id) == nullptr; }));
    EXPECT_TRUE(WaitFor([] { return CountOf(g_notes, 1132) > 0; }));
    // The manager keeps the window handle, so it must be removed before the view goes away.
    jobs.RemoveListener(m_pView->m_hWnd);
    jobs.SetWorkerMain(threadIndexer, nullptr);
}

// A worker reports through the real monitor; the status bar follows.
TEST_F(MainFrameProtocolTest, ConcurrentWorkerProgressReachesTheStatusBar)
{
    MainWndProgMonitor& monitor = MainWndProgMonitor::GetInstance(&GetMainWndProgressPoster());
    // Set to none first, so that the normal state seen later can be put down to the worker's new
    // range.
    SetTaskbarProgressState(TBPF_NOPROGRESS);
    Notify(1131, 0, {});
    QProgressBar* bar = m_pFrame->GetJobProgress();
    std::atomic<bool> done{false};
    // The worker touches no widget, since Qt allows that in the GUI thread alone. The monitor's
    // values reach the bar through the poster.
    std::thread worker(
        [&]
        {
            monitor.SetRange(0, 5000);
            for (uint64_t i = 1; i <= 1000; ++i)
                monitor.SetDone(i * 2);
            // The loop before ends at 2000. 2500 occurs just once, so a bar that shows it has
            // received the worker's last message.
            monitor.SetDone(2500);
            done = true;
        });
    // Waiting keeps this thread handling messages while the worker posts. The join comes
    // afterwards, and it is reached even when the wait fails.
    EXPECT_TRUE(WaitFor([&] { return done.load() && bar->value() == 2500; }));
    worker.join();
    // The new range told the taskbar button too.
    EXPECT_TRUE(WaitFor([] { return GetTaskbarProgressState() == TBPF_NORMAL; }));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 5000);
    // Handles whatever is still queued: an older value arriving late would move the bar back from
    // 2500.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 2500);
    // Each message carries its own value: two quick posts show both.
    struct Recorder : IProgressBarListener
    {
        // Keeps the positions in order, so two posts merged into one would leave a single entry.
        std::vector<int32_t> positions;
        void SetBarRange(int32_t, int32_t) override {}
        void SetBarPos(int32_t pos) override { positions.push_back(pos); }
        void StepBar() override {}
    } recorder;
    IndexProgressMonitor::GetInstance().AddListener(&recorder);
    // The thread is joined at once, so both values are posted before this thread handles either.
    // If the messages read a shared latest value, the recorder would see 200 twice and not 100,
    // 200.
    std::thread(
        [&]
        {
            monitor.SetDone(100);
            monitor.SetDone(200);
        })
        .join();
    EXPECT_TRUE(WaitFor([&] { return recorder.positions.size() >= 2; }));
    // The recorder is a local of this test, so the monitor must let go of it before the test
    // returns.
    IndexProgressMonitor::GetInstance().RemoveListener(&recorder);
    EXPECT_EQ(recorder.positions, (std::vector<int32_t>{100, 200}));
    EXPECT_TRUE(WaitFor([&] { return bar->value() == 200; }));
    // Percent and step go through as well.
    monitor.SetPercent(40);
    // A percentage brings its own range: the maximum goes from 5000 to 100, and the value 40 is
    // read against that.
    EXPECT_TRUE(WaitFor([&] { return bar->maximum() == 100 && bar->value() == 40; }));
}

TEST_F(MainFrameProtocolTest, MinimisingGoesToTheTrayOnlyWhileItsIconShows)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_bMinimizeInTray = 1;
    // No tray icon: a plain minimise, the window can still be found.
    m_pFrame->OnSysCommand(0xF020);
    // The system commands used here are SC_MINIMIZE (0xF020), SC_RESTORE (0xF120) and SC_MAXIMIZE
    // (0xF030).
    EXPECT_FALSE(m_pFrame->IsInTray());
    EXPECT_TRUE(m_pFrame->isVisible());
    // 1166 answers 1 while the window is minimised and 0 once it is restored.
    EXPECT_EQ(Notify(1166, 0, {}), 1);
    m_pFrame->OnSysCommand(0xF120);
    EXPECT_EQ(Notify(1166, 0, {}), 0);

    // The probe claims that the icon shows, so the way into the tray is taken on a machine without
    // a tray as well.
    CMainFrame::SetTrayIconProbe([] { return true; });
    m_pFrame->OnSysCommand(0xF020);
    EXPECT_TRUE(m_pFrame->IsInTray());
    EXPECT_FALSE(m_pFrame->isVisible());
    // In the tray the window is hidden, not minimised, and has to be shown again before the next
    // minimise.
    m_pFrame->showNormal();

    // The probe still says yes, so now the option alone keeps the window out of the tray.
    options.m_bMinimizeInTray = 0;
    m_pFrame->OnSysCommand(0xF020);
    EXPECT_FALSE(m_pFrame->IsInTray());
    // The flag is set by the minimise command and cleared by the maximise command.
    EXPECT_EQ(m_pFrame->m_bMinimizedBySysCommand, 1);
    m_pFrame->OnSysCommand(0xF030);
    EXPECT_EQ(m_pFrame->m_bMinimizedBySysCommand, 0);
    m_pFrame->showNormal();
}

TEST_F(MainFrameProtocolTest, ProjectBoxTakesATypedFolderAndRemembersIt)
{
    const WString dir = Dir(QStringLiteral("data"));
    TypeInto(m_pFrame->GetProjectCombo(), dir);
    EXPECT_EQ(Sources(), dir + u"/;");
    const std::vector<WString> history = CProgramOptions::GetInstance().GetProjectHistory();
    ASSERT_FALSE(history.empty());
    // The history stores the completed form: "dir" was typed, "dir/" is remembered.
    EXPECT_EQ(history.front(), dir + u"/");
    EXPECT_EQ(m_pFrame->GetProjectCombo()->currentIndex(), 0);
    EXPECT_EQ(CountOf(g_commands, 33314), 1u);
}

TEST_F(MainFrameProtocolTest, ProjectTextsAreAcceptedRefusedOrLoaded)
{
    const WString missing = Dir() + u"/missing";
    const WString prj = Dir() + u"/set.prj";
    {
        // The block ends the life of the QFile, which closes it, so the text is on disk before the
        // project is loaded.
        QFile file(QString::fromStdU16String(prj));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[project]\n");
    }
    struct Case
    {
        WString text;
        WString sources; // empty: refused
    };
    // Two missing folders in a list are taken and each gets its own slash, while a single missing
    // folder is refused below. For "/" no second slash is added.
    const Case cases[] = {
        {u"/", u"/;"},
        {missing + u"a;" + missing + u"b", missing + u"a/;" + missing + u"b/;"},
        {u"ftp://127.0.0.1/pub", u"ftp://127.0.0.1/pub/;"},
        {u"smb://127.0.0.1/share", u"smb://127.0.0.1/share/;"},
    };
    for (const Case& c : cases)
    {
        // Names the text at fault when one of the checks in the loop fails.
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        m_pFrame->SetProjectFromText(c.text, 0);
        EXPECT_EQ(Sources(), c.sources);
        // Goes to 0 once a text is accepted and is left at 1 by the refused one below.
        EXPECT_EQ(m_pFrame->m_bProjectTextPending, 0);
    }

    // A missing single folder: the box says so and the text stays.
    const WString before = Sources();
    InstallQtErrorPrompt();
    {
        // The answerer must exist before the call, because the box keeps SetProjectFromText
        // waiting until somebody presses OK.
        BoxAnswerer answer(QMessageBox::Ok, QStringLiteral("project-address-error"));
        m_pFrame->SetProjectFromText(missing, 0);
        EXPECT_EQ(answer.text.toStdU16String(),
                  u"Cannot find '" + missing + u"/'. Check the spelling and try again.");
        EXPECT_EQ(answer.icon, QMessageBox::Critical);
    }
    SetErrorPrompt(nullptr);
    EXPECT_EQ(Sources(), before);
    EXPECT_EQ(m_pFrame->m_bProjectTextPending, 1);
    // The refused text stays in the box in its completed form, with the slash that the message
    // also shows.
    EXPECT_EQ(m_pFrame->GetProjectCombo()->currentText().toStdU16String(), missing + u"/");

    // A project file becomes the project's path and is loaded.
    m_pFrame->SetProjectFromText(prj, 0);
    SearchProject& project = GetSearchProject();
    std::lock_guard lock(project.GetLock());
    // For a project file neither a slash nor a semicolon is added, so the path is the text as
    // given.
    EXPECT_EQ(project.GetPath(), prj);
}

TEST_F(MainFrameProtocolTest, BackForwardAndUpWalkTheProjectHistory)
{
    const WString sub = Dir(QStringLiteral("data/sub"));
    const WString data = Dir(QStringLiteral("data"));
    // The newest folder comes first in the history: after these two calls sub is entry 0 and data
    // entry 1.
    m_pFrame->SetProjectFromText(data, 0);
    m_pFrame->SetProjectFromText(sub, 0);
    QComboBox* combo = m_pFrame->GetProjectCombo();
    ASSERT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(Sources(), sub + u"/;");

    Notify(1139, 0, {}); // Back at the first entry: nothing
    EXPECT_EQ(Sources(), sub + u"/;");
    // Forward goes down the list, from index 0 to 1, and so to the older folder. Back goes up
    // again.
    Notify(1138, 0, {}); // Forward
    EXPECT_EQ(Sources(), data + u"/;");
    EXPECT_EQ(combo->currentIndex(), 1);
    Notify(1138, 0, {}); // at the last real entry: nothing
    EXPECT_EQ(combo->currentIndex(), 1);
    Notify(1139, 0, {}); // Back
    EXPECT_EQ(Sources(), sub + u"/;");

    // Up: "/x/data/sub" -> "/x/data"; "/x/data/" -> "/x"; "/" stays.
    Notify(1140, 0, {});
    EXPECT_EQ(Sources(), data + u"/;");
    // Up starts from the text in the box. The trailing slash must not count as a level of its own,
    // or "/x/data/" would lead to "/x/data" and not to "/x".
    combo->setEditText(QString::fromStdU16String(data + u"/"));
    Notify(1140, 0, {});
    EXPECT_EQ(Sources(), Dir() + u"/;");
    // substr(5) cuts off the first five characters, which are "/tmp/" if the temporary folder lies
    // there. It would throw std::out_of_range for a path shorter than five characters.
    m_pFrame->SetProjectFromText(u"/data-that-is-not-there-" + Dir().substr(5), 0);
    combo->setEditText(QStringLiteral("/tmp"));
    Notify(1140, 0, {});
    EXPECT_EQ(Sources(), u"/;");
    Notify(1140, 0, {});
    EXPECT_EQ(Sources(), u"/;");
}

TEST_F(MainFrameProtocolTest, SearchBoxEnterSetsTheSearchAndAsksForQuickFind)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The typed text is the search's text; the file types stay.
    TypeInto(m_pFrame->GetSearchCombo(), u"needle");
    // The search string has the form "types:/text". With no file types set the part before ":/" is
    // empty.
    EXPECT_EQ(options.m_strSearchString, u":/needle");
    EXPECT_EQ(CountOf(g_commands, 57636), 1u);
    // The part after ":/" is replaced and "*.txt" kept. "*.pdf" below has no ":/", so all of it is
    // taken as file types and the new text appended: "*.pdf:/third".
    options.m_strSearchString = u"*.txt:/old";
    TypeInto(m_pFrame->GetSearchCombo(), u"second");
    EXPECT_EQ(options.m_strSearchString, u"*.txt:/second");
    options.m_strSearchString = u"*.pdf";
    TypeInto(m_pFrame->GetSearchCombo(), u"third");
    EXPECT_EQ(options.m_strSearchString, u"*.pdf:/third");
    // Each joins the search history (and stays across runs with it).
    for (const char16_t* text : {u"needle", u"second", u"third"})
        EXPECT_EQ(options.m_mapSearchHistory.count(text), 1u);
    EXPECT_EQ(m_pFrame->GetSearchCombo()->itemText(0), QStringLiteral("third"));
}

TEST_F(MainFrameProtocolTest, SearchHistoryKeepsItsEntriesAndDocuments)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    QComboBox* combo = m_pFrame->GetSearchCombo();
    m_pFrame->FillSearchHistoryCombo();
    ASSERT_EQ(combo->count(), 1); // the clear entry alone

    m_pFrame->ShowSearchText(u"alpha", u"doc-a", false);
    m_pFrame->ShowSearchText(u"beta", u"doc-b", false);
    EXPECT_EQ(combo->currentIndex(), 0);
    // The text is known already. With false its stored document, "doc-a", is kept; the call with
    // true below replaces it.
    m_pFrame->ShowSearchText(u"alpha", u"other", false);
    EXPECT_EQ(combo->currentText(), QStringLiteral("alpha"));
    EXPECT_EQ(options.m_mapSearchHistory[u"alpha"], u"doc-a");
    m_pFrame->ShowSearchText(u"alpha", u"other", true);
    EXPECT_EQ(options.m_mapSearchHistory[u"alpha"], u"other");

    // Fifty entries stay fifty with the clear entry last.
    for (int i = 0; i < 60; ++i)
    {
        const WString text = u"text" + UIntToStr(unsigned(i));
        m_pFrame->ShowSearchText(text, text, false);
    }
    // The clear entry counts among the fifty, which leaves 49 searches. With the newest first,
    // entry 48 is text11, and the older ones have dropped out.
    EXPECT_EQ(combo->count(), 50);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("text59"));
    EXPECT_EQ(combo->itemText(49), QStringLiteral("... Clear search history ..."));

    // A megabyte of text is kept whole.
    const WString huge(1 << 20, u'x');
    m_pFrame->ShowSearchText(huge, huge, false);
    EXPECT_EQ(combo->count(), 50);
    EXPECT_EQ(combo->itemText(0).size(), 1 << 20);

    // Choosing the clear entry empties the history and the search.
    options.m_strSearchString = u"alpha";
    // setCurrentIndex does not emit the activated signal that a user's choice would, so the
    // handler is called by hand.
    combo->setCurrentIndex(49);
    m_pFrame->OnSearchComboSelChange();
    EXPECT_TRUE(options.m_mapSearchHistory.empty());
    EXPECT_TRUE(options.m_strSearchString.empty());
    EXPECT_EQ(combo->count(), 1);

    // From the Document pane (never shown): the search text is the document.
    combo->setEditText(QStringLiteral("gamma"));
    // 1124 selects the mode and 1137 runs the search with it. The mode holds for that one search,
    // as the 0 at the end shows.
    Notify(1124, 0, WPARAM(2));
    Notify(1137, 0, {});
    EXPECT_EQ(options.m_mapSearchHistory[u"gamma"], u"gamma");
    EXPECT_EQ(options.m_strSearchString, u"gamma");
    EXPECT_EQ(m_pFrame->m_nUseDocumentPane, 0);
}

TEST_F(MainFrameProtocolTest, KeysInTheBarCombosStayInTheEditButEsc)
{
    QLineEdit* edit = m_pFrame->GetSearchCombo()->lineEdit();
    edit->setFocus();
    edit->setText(QStringLiteral("copied words"));
    edit->selectAll();
    // Emptied first, so that words left there by something else cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied words"));
    // Ctrl+C is also a key of the window. Had the frame taken it, the command would have gone to
    // the view and the edit would not have copied.
    EXPECT_EQ(CountOf(g_commands, 57634), 0u);
    // Esc still stops: the window's key reaches 32792.
    m_pView->SetFocus();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(CountOf(g_commands, 32792), 1u);
}

TEST_F(MainFrameProtocolTest, PaneAndWindowCommandsByKeysAndButtons)
{
    // Ctrl+Shift+F slides the simple filter out with the focus, again
    // collapses it.
    CDockingPane* filter = m_pFrame->FindPane(ID_PANE_SIMPLE_SEARCH);
    QTest::keyClick(m_pFrame, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitFor([&] { return filter->IsVisible(); }));
    EXPECT_TRUE(
        WaitFor([&] { return filter->m_pContent->isAncestorOf(QApplication::focusWidget()); }));
    // The focus is inside the pane now, so the key is sent there: the shortcut has to work from
    // the pane's own controls too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F,
                    Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(WaitFor([&] { return !filter->IsVisible(); }));

    // "Output" closes a docked Output pane; the item shows unchecked.
    CDockingPane* output = m_pFrame->FindPane(ID_PANE_OUTPUT);
    m_pFrame->GetPaneManager().SetAutoHide(output, false);
    m_pFrame->GetPaneManager().ShowPane(output);
    ASSERT_TRUE(WaitFor([&] { return output->IsVisible(); }));
    QAction* item = m_pFrame->GetCommandAction(32838);
    // Brings the check marks up to date at once, without waiting for an idle update.
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(item->isChecked());
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(32838, 0), 0);
    EXPECT_TRUE(output->m_pDock->isHidden());
    m_pFrame->UpdateCommandUI();
    EXPECT_FALSE(item->isChecked());

    // F11 twice gives the first state back.
    m_pView->SetFocus();
    // The window may start maximized or not, so the checks compare with the state found here.
    const bool wasMaximized = m_pFrame->isMaximized();
    QTest::keyClick(m_pView, Qt::Key_F11);
    EXPECT_TRUE(WaitFor([&] { return m_pFrame->isMaximized() != wasMaximized; }));
    QTest::keyClick(m_pView, Qt::Key_F11);
    EXPECT_TRUE(WaitFor([&] { return m_pFrame->isMaximized() == wasMaximized; }));

    // Alt+Shift+Left moves the window one pixel.
    const QRect before = m_pFrame->geometry();
    // This step is last because a platform that ignores moves skips the test here, and the checks
    // above have run by then.
    QTest::keyClick(m_pView, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    if (!WaitFor([&] { return m_pFrame->geometry() != before; }))
        GTEST_SKIP() << "this platform plugin ignores window moves";
    EXPECT_EQ(m_pFrame->geometry().topLeft(), before.topLeft() - QPoint(1, 0));
    EXPECT_EQ(m_pFrame->geometry().size(), before.size());
}

TEST_F(MainFrameProtocolTest, StickyCtrlThenF5ButtonRunsCtrlF5)
{
    QToolBar* keys = m_pFrame->GetCommandBar(220);
    ASSERT_NE(keys, nullptr);
    m_pFrame->UpdateCommandUI();
    // widgetForAction gives null for an action that is not on this bar, hence the two asserts
    // below.
    QWidget* ctrl = keys->widgetForAction(m_pFrame->GetCommandAction(ID_STICKY_CTRL));
    QWidget* f5 = keys->widgetForAction(m_pFrame->GetCommandAction(33552));
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(f5, nullptr);
    m_pView->SetFocus();
    QTest::mouseClick(ctrl, Qt::LeftButton);
    EXPECT_TRUE(StickyModifiers::GetCtrl());
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(m_pFrame->GetCommandAction(ID_STICKY_CTRL)->isChecked());
    ASSERT_TRUE(f5->isEnabled());
    QTest::mouseClick(f5, Qt::LeftButton);
    // The button's own command is 33552. With Ctrl held by the sticky key it runs 33588 instead.
    EXPECT_EQ(CountOf(g_commands, 33588), 1u);
    // The Ctrl button toggles, so ending with Ctrl off also shows that the F5 click had not
    // released it. The state is static, so it must be off before the next test.
    QTest::mouseClick(ctrl, Qt::LeftButton);
    EXPECT_FALSE(StickyModifiers::GetCtrl());
}

TEST_F(MainFrameProtocolTest, WindowPictureShowsTheJobBarHalfFull)
{
    // A job runs meanwhile: with none, the first idle update takes the
    // pane away (on a busy machine, before the picture is taken).
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    g_releaseHeldWorker = false;
    jobs.SetWorkerMain(threadIndexer, HeldWorker);
    const uint64_t id = jobs.StartIndexer();
    // A failed ASSERT leaves the test early. The destructor runs even then, so the worker is let
    // go and the job freed while the window still exists to handle its message.
    struct Release
    {
        CThreadsManager& jobs;
        uint64_t id;
        ~Release()
        {
            // The order matters: the worker is released first, since waiting for the job before
            // that could not succeed.
            g_releaseHeldWorker = true;
            EXPECT_TRUE(WaitFor([&] { return jobs.FindJob(id) == nullptr; }));
            jobs.SetWorkerMain(threadIndexer, nullptr);
        }
    } release{jobs, id};
    ASSERT_TRUE(WaitFor([&] { return m_pFrame->IsJobRunning(); }));
    Notify(1131, 0, {});
    QProgressBar* bar = m_pFrame->GetJobProgress();
    m_pFrame->SendMessage(WM_PROGRESS_RANGE, 0, 5000);
    m_pFrame->SendMessage(WM_PROGRESS_DONE, 2500, 0);
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() == 5000 && bar->value() == 2500; }));
    // The bar sits at the status bar's right end once the status bar has
    // laid out the bar it just showed (a posted request, late on a busy
    // machine).
    QStatusBar* status = m_pFrame->GetStatusBarWidget();
    // Measured anew on each call, in the window's coordinates, because the bar moves while the
    // status bar lays itself out.
    const auto barRight = [&] { return bar->mapTo(m_pFrame, QPoint(bar->width() - 1, 0)).x(); };
    const int threeQuarters = status->mapTo(m_pFrame, QPoint(status->width() * 3 / 4, 0)).x();
    EXPECT_TRUE(WaitFor([&] { return barRight() > threeQuarters; })) << barRight();
    QCoreApplication::processEvents();
    const QImage picture = m_pFrame->grab().toImage();
    SaveTestImage(picture, QStringLiteral("mainframe-job-progress"));
    ASSERT_TRUE(ImageHasContent(picture));

    // Its left half shows the highlight, its right half does not.
    const QRect area(bar->mapTo(m_pFrame, QPoint(0, 0)), bar->size());
    // Taken from the bar's own palette, so the check follows the style in use.
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    // Gives the share of pixels close to the highlight in the columns from x0 up to but not
    // including x1. A few rows at the top and bottom are left out to avoid the bar's border.
    auto highlighted = [&](int x0, int x1)
    {
        int hits = 0, total = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = area.top() + 3; y < area.bottom() - 2; ++y, ++total)
            {
                const QColor c = picture.pixelColor(x, y);
                // The differences of the three channels are added up: 20 + 20 + 19 = 59 still
                // counts as the highlight, 60 does not.
                hits += std::abs(c.red() - highlight.red()) +
                                    std::abs(c.green() - highlight.green()) +
                                    std::abs(c.blue() - highlight.blue()) <
                                60
                            ? 1
                            : 0;
            }
        return total ? double(hits) / total : 0.0;
    };
    // Four pixels are left out at the ends and on both sides of the middle. For a bar 200 wide,
    // columns 4 to 95 are measured here and 104 to 194 in the next check.
    EXPECT_GT(highlighted(area.left() + 4, area.left() + area.width() / 2 - 4), 0.5);
    EXPECT_LT(highlighted(area.left() + area.width() / 2 + 4, area.right() - 4), 0.1);
}

TEST_F(MainFrameProtocolTest, SimilarToFileLinksTheChosenFileInTheSearchBox)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_strSearchString = u"kept";
    // Static, so that the chooser below can write to it without capturing anything.
    static WString s_filter;
    CMainFrame::SetOpenFileChooser(
        [](const WString& filter) -> WString
        {
            s_filter = filter;
            return u"/srv/some file.txt";
        });
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(32833, 0), 0);
    EXPECT_EQ(s_filter, u"All Files (*.*)|*.*||");
    // The space is kept as it is, not percent-encoded, and the quotes hold the link together as
    // one term.
    EXPECT_EQ(m_pFrame->GetSearchCombo()->itemText(0),
              QStringLiteral("\"file:///srv/some file.txt\""));
    EXPECT_EQ(m_pFrame->GetSearchCombo()->currentIndex(), 0);
    EXPECT_EQ(options.m_mapSearchHistory.count(u"\"file:///srv/some file.txt\""), 1u);
    // The link goes into the box and the history, but the current search is not replaced until the
    // user runs it.
    EXPECT_EQ(options.m_strSearchString, u"kept");

    // Cancelled: nothing changes.
    CMainFrame::SetOpenFileChooser([](const WString&) { return WString(); });
    const int entries = m_pFrame->GetSearchCombo()->count();
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(32833, 0), 0);
    EXPECT_EQ(m_pFrame->GetSearchCombo()->count(), entries);
}

TEST_F(MainFrameProtocolTest, CommandStatesFollowHistoryDocumentsAndFlags)
{
    m_pFrame->SetProjectFromText(Dir(QStringLiteral("one")), 0);
    m_pFrame->SetProjectFromText(Dir(QStringLiteral("two")), 0);
    QAction* forward = m_pFrame->GetCommandAction(32783);
    QAction* back = m_pFrame->GetCommandAction(32784);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(forward->isEnabled()); // the first of two entries
    // Entry 0 has nothing before it. After one step forward the selection is on the last of the
    // two entries and both states swap.
    EXPECT_FALSE(back->isEnabled());
    Notify(1138, 0, {});
    m_pFrame->UpdateCommandUI();
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_TRUE(back->isEnabled());

    // Save All is greyed with no modified document (none open at all).
    m_pFrame->UpdateCommandUI();
    EXPECT_FALSE(m_pFrame->GetCommandAction(33500)->isEnabled());

    // Search in results flips its flag and shows it.
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_bSearchInResults = 0;
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(32901, 0), 0);
    EXPECT_EQ(options.m_bSearchInResults, 1);
    CCmdUI state;
    state.m_nID = 32901;
    // DoUpdate must report that a handler answered, or the check mark read next would say nothing
    // about the command.
    ASSERT_TRUE(state.DoUpdate(m_pFrame, true));
    EXPECT_EQ(state.m_nCheck, 1);
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(32901, 0), 0);
    EXPECT_EQ(options.m_bSearchInResults, 0);

    // The overwrite indicator never comes on.
    m_pFrame->UpdateCommandUI();
    auto* ovr = m_pFrame->GetStatusBarWidget()->findChild<QWidget*>(QStringLiteral("59140"));
    ASSERT_NE(ovr, nullptr);
    EXPECT_FALSE(ovr->isEnabled());
}

TEST_F(MainFrameProtocolTest, FindDialogRequestsReachTheDialogOfTheFilterPane)
{
    // The pane creates its dialog from this class name, so it is set before the pane is first
    // shown. The name is static and is put back at the end.
    CViewFindFile::s_pszDialogClass = "CProtocolFindDlg";
    g_find = FindLog{};
    // Before the pane was ever shown there is no dialog: nothing happens.
    Notify(1161, 0, WString(u"early"));
    EXPECT_TRUE(g_find.texts.empty());

    CDockingPane* pane = m_pFrame->FindPane(ID_PANE_SIMPLE_SEARCH);
    m_pFrame->GetPaneManager().SetAutoHide(pane, false);
    m_pFrame->GetPaneManager().ShowPane(pane);
    ASSERT_TRUE(WaitFor([&] { return m_pFrame->GetFindFileView() != nullptr; }));

    Notify(1155, 0, {}); // style 0 is the dialog's already
    Notify(1156, 0, {});
    Notify(1157, 0, {});
    Notify(1158, 0, {});
    // 1156, 1157 and 1158 ask for the styles 2, 1 and 3. The request for style 0 is missing
    // because the dialog had that style already.
    EXPECT_EQ(g_find.styles, (std::vector<int>{2, 1, 3}));

    // Built by hand because Notify sends a null window. The sender's handle given here is the one
    // the dialog receives as its target.
    NMPAYLOAD from = MakeNotify(m_pView->m_hWnd, 0, 1160, WString(u"needle"));
    LRESULT result = 0;
    m_pFrame->OnNotify(0, LPARAM(&from), &result);
    EXPECT_EQ(g_find.texts, std::vector<WString>{u"needle"});
    EXPECT_EQ(g_find.targets, std::vector<HWND>{m_pView->m_hWnd});
    // 1160 only hands over the text, while 1161 below also starts a search.
    EXPECT_TRUE(g_find.findsUp.empty());
    Notify(1161, 0, WString(u"hay"));
    EXPECT_EQ(g_find.findsUp, std::vector<bool>{false});
    Notify(1164, 0, {});
    EXPECT_EQ(g_find.findsUp, (std::vector<bool>{false, true}));
    // "Search up" goes back to what it was.
    Notify(1162, 0, {});
    EXPECT_EQ(g_find.findsUp, (std::vector<bool>{false, true, false}));

    Notify(1165, 0, {});
    EXPECT_EQ(g_find.focus, 1);
    m_pFrame->GetPaneManager().ClosePane(pane);
    // With the pane closed the request is dropped, so the count stays at 1.
    Notify(1165, 0, {});
    EXPECT_EQ(g_find.focus, 1);
    CViewFindFile::s_pszDialogClass = "CFindFileDlg";
}
