/*
 * Builds a complete main window for each test and takes it down again, with helpers to open
 * two-panel windows, type keys and wait for listings. The hooks for time, drive menus and program
 * starts are shared by the whole process, so SetUp installs them before the window exists and
 * TearDown removes them once it is gone. Listings are made by jobs in the thread manager, so the
 * helpers wait in an event loop until the panel and the job count agree.
 */
#include "tests/mainframe/children/TwoPanelFixture.h"

#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "base/ProfileStore.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "tests/jobs/DiskJobEngine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTest>

namespace
{
// Lets "/a/" and "/a" compare as equal. The size check keeps the root "/" as it is and protects
// back() from an empty path.
WString WithoutTrailingSlashes(WString path)
{
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}
} // namespace

void TwoPanelTest::SetUpTestSuite()
{
    // The static runs the registration once per process, even if the suite is set up again, as
    // with repeated runs.
    static const bool done = []
    {
        RegisterDiskJobEngine();
        GetFiltersManager()->m_nMode = FiltersManager::ModeByExtension;
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
        return true;
    }();
    (void)done;
}

void TwoPanelTest::SetUp()
{
    ASSERT_TRUE(m_settings.isValid());
    // The settings file lies in a temporary directory of this test, so no settings carry over from
    // another test or from the user.
    const WString ini = m_settings.filePath(QStringLiteral("Varkel.ini")).toStdU16String();
    GetProfileStore().Clear();
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.LoadIniFile(ini);
    options.m_strSettingsFilePath = ini;
    GetProfileStore().SetFilePath(ini);
    CMainFrame::SetAdminProbe([] { return true; });
    GetSearchProject().Clear();

    PanelSeams seams;
    // Records the path and reports success without starting anything. The lambda holds this
    // fixture, which is why TearDown has to replace the seams.
    seams.launcher.openWithDefault = [this](const WString& path)
    {
        m_launched.push_back(path);
        return true;
    };
    seams.launcher.startProgram =
        [this](const WString& program, const std::vector<WString>&, const WString&)
    {
        m_launched.push_back(program);
        return true;
    };
    seams.tryOpenArchive = [](const WString&) { return 1; };
    // The clock is the static s_now, which is not reset between tests, so time does not run
    // backwards from one test to the next.
    seams.clock = [] { return s_now; };
    SetDefaultPanelSeams(seams);
    CFrame2Columns::SetStepClock([] { return s_now; });
    CFrame2Columns::SetDrivesMenuHandler(
        [this](CViewPicturesList* target, CViewPicturesList* focused, bool noPreselect) {
            m_driveMenus.push_back({target, focused, noPreselect});
        });

    m_docs = new CVarkelDocManager;
    m_app.m_pDocManager = m_docs;
    AddVarkelDocTemplates(*m_docs);
    // The thread manager outlives the test, so TearDown has to clear this pointer again.
    CThreadsManager::GetInstance().SetFolderRefresher(m_docs);

    m_main = CreateMainFrame();
    ASSERT_TRUE(m_main->LoadFrame(IDR_MAINFRAME));
    m_main->m_bStartingUp = 0;
    m_app.m_pMainWnd = m_main;
    m_main->resize(1200, 700);
    m_main->show();
    // The window must be on screen and active before the tests run, otherwise setting the focus to
    // a panel would have no effect that focusWidget() could report.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main));
    QApplication::setActiveWindow(m_main);
    QCoreApplication::processEvents();
}

void TwoPanelTest::TearDown()
{
    // Jobs are drained before the documents close and once more afterwards, so none is left
    // running when the window is destroyed.
    EXPECT_TRUE(WaitIdle());
    m_app.CloseAllDocuments(false);
    EXPECT_TRUE(WaitIdle());
    // TearDown also runs after a failed SetUp, when there may be no main window yet.
    if (m_main && m_main->m_hWnd)
        m_main->DestroyWindow();
    m_main = nullptr;
    m_app.m_pMainWnd = nullptr;
    // processEvents alone does not carry out deleteLater() requests made at this level, so they
    // are delivered explicitly while the hooks are still in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    CThreadsManager::GetInstance().SetFolderRefresher(nullptr);
    CFrame2Columns::SetDrivesMenuHandler(nullptr);
    CFrame2Columns::SetStepClock(nullptr);
    SetDefaultPanelSeams(PanelSeams());
    CMainFrame::SetAdminProbe(nullptr);
    GetSearchProject().Clear();
}

CFrame2Columns* TwoPanelTest::FrameOf(CDocument* doc)
{
    // A null document or one of another kind gives null through the cast, so callers can pass the
    // result of a failed open.
    auto* twoPanel = dynamic_cast<CDocSearchResults2In1*>(doc);
    return twoPanel ? dynamic_cast<CFrame2Columns*>(twoPanel->m_pFrame) : nullptr;
}

CFrame2Columns* TwoPanelTest::ActiveFrame() const
{
    return dynamic_cast<CFrame2Columns*>(m_main->MDIGetActive());
}

std::vector<CFrame2Columns*> TwoPanelTest::Frames() const
{
    std::vector<CFrame2Columns*> frames;
    // Child windows of other kinds are skipped, and so are frames whose window handle is already
    // gone.
    for (CMDIChildWnd* child : m_main->GetChildFrames())
        if (auto* frame = dynamic_cast<CFrame2Columns*>(child); frame && frame->m_hWnd)
            frames.push_back(frame);
    return frames;
}

bool TwoPanelTest::WaitIdle()
{
    // Runs the event loop while it waits, so finished jobs can deliver their results. Gives false
    // after 30 seconds.
    return QTest::qWaitFor([] { return CThreadsManager::GetInstance().GetJobCount() == 0; }, 30000);
}

WString TwoPanelTest::Listed(CViewPicturesList* panel)
{
    // A missing panel, model or result gives an empty string, which does not match a folder a test
    // waits for.
    CDataDisplay4Shell* model = panel ? panel->GetDisplayStructure() : nullptr;
    if (!model || !model->GetResultStructure())
        return WString();
    return WithoutTrailingSlashes(model->GetResultStructure()->GetSearchPaths());
}

bool TwoPanelTest::WaitListing(CViewPicturesList* panel, const WString& folder)
{
    if (!panel)
        return false;
    const WString want = WithoutTrailingSlashes(folder);
    const bool ok = QTest::qWaitFor(
        [&]
        {
            CDataDisplay4Shell* model = panel->GetDisplayStructure();
            // The path alone is not enough: the model may already hold the folder while the list
            // control still shows the old number of rows.
            return Listed(panel) == want && model &&
                   panel->GetShellList()->GetItemCount() == model->GetItemCount();
        },
        30000);
    if (!ok)
    {
        CDocSearchResults* doc = panel->GetDocument();
        // The failure text tells what the panel shows, what its document asked for and whether a
        // job is still running, which separates a wrong folder from a slow listing.
        ADD_FAILURE() << "the panel lists " << WideToUtf8(Listed(panel)) << ", not "
                      << WideToUtf8(want) << "; the document asks for "
                      << (doc && !doc->m_vecPaths.empty() ? WideToUtf8(doc->m_vecPaths.front())
                                                          : std::string("nothing"))
                      << (doc && doc->m_pResult ? " and holds a result" : " and holds none")
                      << "; job " << (doc ? doc->m_nJobId : 0) << " of "
                      << CThreadsManager::GetInstance().GetJobCount();
    }
    return ok && WaitIdle();
}

int32_t TwoPanelTest::RowOf(CViewPicturesList* panel, const std::string& name)
{
    // Walks the rows as displayed and maps each to its item index, so the result follows the
    // current sort order. Gives -1 if the name is not listed or there is no model.
    CDataDisplay4Shell* model = panel->GetDisplayStructure();
    for (uint32_t row = 0; model && row < model->GetItemCount(); ++row)
        if (WideToUtf8(model->GetItemName(model->GetItemIndex(row))) == name)
            return int32_t(row);
    return -1;
}

CFrame2Columns* TwoPanelTest::OpenWindow(const WString& left, const WString& right)
{
    auto* doc = dynamic_cast<CDocSearchResults2In1*>(m_docs->OpenNewFilesManager());
    CFrame2Columns* frame = FrameOf(doc);
    if (!frame)
        return nullptr;
    // A new window starts with the right column at width 0, so the split is set before the folders
    // are opened.
    doc->SetSplitterPercent(50);
    doc->GetRightDocument()->OpenPath(right);
    doc->GetLeftDocument()->OpenPath(left);
    // Null also covers a listing that did not arrive in time, so callers must check the result
    // before using the frame.
    if (!WaitListing(frame->GetPanel(0), left) || !WaitListing(frame->GetPanel(1), right))
        return nullptr;
    QCoreApplication::processEvents();
    return frame;
}

void TwoPanelTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Falls back on the main window when nothing has the focus, as before the first child window
    // is opened.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = m_main;
    QTest::keyClick(target, key, modifiers);
    // Handles what the key has posted, so callers can check the outcome right away. Listings still
    // need WaitListing.
    QCoreApplication::processEvents();
}

WString TwoPanelTest::W(const std::string& rel) const
{
    return Utf8ToWide(m_tree.Path(rel));
}

void TwoPanelTest::MakeTwoFolders()
{
    m_tree.Folder("l");
    m_tree.Folder("r");
    m_tree.File("l/keep-l.txt");
    m_tree.File("r/keep-r.txt");
}
