#include "tests/filemanager/panel/PanelFixture.h"

#include "filemanager/panel/ItemInfoWnd.h"

#include "base/FilePaths.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"
#include "tests/jobs/DiskJobEngine.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>

// Atomic because the test writes it while worker threads poll it.
std::atomic<bool> g_holdPanelJobs{false};
BYTE g_heldModifiers = 0;
// The panel's clock seam returns this value, so time stands still unless a test moves it.
uint64_t g_panelNow = 100000;

namespace
{
// Polls every millisecond while jobs are held. A stop signal also ends the wait, so a held job can
// be cancelled without clearing the flag. SearcherMain is called in either case.
void HeldSearcherMain(ThreadInfo* info)
{
    while (g_holdPanelJobs.load() && !info->m_stopper.IsStopSignalled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SearcherMain(info);
}

BYTE TestModifiers()
{
    return g_heldModifiers;
}
} // namespace

PanelMainWindow::PanelMainWindow()
{
    EnsureGuiMessageQueue();
    handle = m_hWnd;
    SetMainWindowHandle(handle);
}

PanelMainWindow::~PanelMainWindow()
{
    // The fixture declares its main window first, so it is destroyed after the document and the
    // other members. The handle is withdrawn here so that nothing finds a window that is gone.
    SetMainWindowHandle(nullptr);
}

// Answers 1 for notification 1127 and 0 for everything else, without passing any message to the
// base class.
LRESULT PanelMainWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
    {
        const UINT id = LOWORD(wParam);
        commands.push_back(id);
        // Finished jobs are freed from this message, and WaitIdle watches the same manager's job
        // count. A wait that did not process messages would keep this from running.
        if (id == ID_JOB_FINISHED)
        {
            CThreadsManager& jobs = CThreadsManager::GetInstance();
            jobs.FreeFinishedThreads();
            jobs.NotifyThreadsUpdated(false);
        }
        return 0;
    }
    if (message != WM_NOTIFY)
        return 0;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const UINT code = header->code;
    // Left out of the record, as their number depends on how the jobs run and not on what the
    // panel asked for.
    if (code == kJobStartingNotify || code == kJobsUpdatedNotify)
        return 0;
    notifies.push_back(code);
    if (code == 1127)
    {
        if (const WString* text = GetNotifyPayload<WString>(header))
        {
            paths1127.push_back(*text);
            GetSearchProject().Clear();
            GetSearchProject().SetSingleSource(*text);
        }
        return 1;
    }
    // With relist false, the code is still recorded but no listing starts.
    if (code == 1126 && active && relist)
        active->Relist();
    else if (code == 1145)
    {
        if (const WString* text = GetNotifyPayload<WString>(header))
            console1145.push_back(*text);
    }
    else if (code == 1129)
    {
        if (const WString* text = GetNotifyPayload<WString>(header))
            folders1129.push_back(*text);
    }
    else if (code == kParentProjectNotify)
    {
        // The project's parent folder, as the main window's path combo
        // would make it.
        WString text = GetSearchProject().GetDisplayName();
        // "/a/b/" becomes "/a/b", so that GetPathFolder sees the folder's own name last. The size
        // check keeps a lone "/" whole.
        if (text.size() > 1 && text.back() == u'/')
            text.pop_back();
        // The root has no parent: the empty result leaves the project as it was.
        const WString parent = text == u"/" ? WString() : GetPathFolder(text);
        if (!parent.empty())
        {
            GetSearchProject().Clear();
            GetSearchProject().SetSingleSource(parent);
        }
    }
    return 0;
}

void PanelFixture::SetUpTestSuite()
{
    // Each suite built on the fixture calls this function, but the static initialiser runs only
    // once per process.
    static const bool done = []
    {
        RegisterDiskJobEngine();
        GetFiltersManager()->m_nMode = FiltersManager::ModeByExtension;
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        jobs.SetWorkerMain(threadDisplayFolder, HeldSearcherMain);
        jobs.SetWorkerMain(threadDuplicator, HeldSearcherMain);
        return true;
    }();
    (void)done;
}

void PanelFixture::SetUp()
{
    // Points into this fixture object, so TearDown has to take it back before the object goes.
    CThreadsManager::GetInstance().SetFolderRefresher(&m_manager);
    GetSearchProject().Clear();
    g_holdPanelJobs = false;
    g_heldModifiers = 0;
    SetModifierSource(&TestModifiers);
    // These become the defaults before a test makes its panel. The lambdas capture the fixture and
    // read its members at call time, so a test can change an answer or a failure flag later.
    PanelSeams seams;
    seams.launcher.openWithDefault = [this](const WString& path)
    {
        // Recorded before the failure flag is looked at, so a refused launch shows up in
        // m_launched too.
        m_launched.push_back({"default", path, {}, {}});
        return !m_launchFails;
    };
    seams.launcher.startProgram =
        [this](const WString& program, const std::vector<WString>& args, const WString& folder)
    {
        m_launched.push_back({"program", program, args, folder});
        return !m_programFails;
    };
    seams.tryOpenArchive = [this](const WString& path)
    {
        m_archiveAsked.push_back(path);
        return m_archiveAnswer;
    };
    seams.showDrivesMenu = [this] { ++m_driveMenus; };
    seams.clock = [] { return g_panelNow; };
    SetDefaultPanelSeams(seams);
}

// The order matters: a job still held would keep WaitIdle polling for its full 30 seconds. The
// panel is destroyed while its seams and the folder refresher are still in place, and only then
// are they reset.
void PanelFixture::TearDown()
{
    g_holdPanelJobs = false;
    EXPECT_TRUE(WaitIdle());
    DestroyPanel();
    SetDefaultPanelSeams(PanelSeams());
    SetModifierSource(nullptr);
    CThreadsManager::GetInstance().SetFolderRefresher(nullptr);
    GetSearchProject().Clear();
}

CViewPicturesList* PanelFixture::MakePanel(int width, int height)
{
    m_doc = std::make_unique<CDocSearchResults>();
    // m_doc owns the document, so closing it in DestroyPanel must not delete it as well.
    m_doc->m_bAutoDelete = false;
    EXPECT_TRUE(m_doc->OnNewDocument());
    m_frame = new CFrameWnd;
    m_panel = new CViewPicturesList;
    m_doc->AddView(m_panel);
    EXPECT_TRUE(m_panel->Create(m_frame, 1));
    // The frame takes ownership of the panel here, which is why DestroyPanel deletes only the
    // frame.
    m_frame->setCentralWidget(m_panel);
    m_frame->resize(width, height);
    m_frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    m_main.active = m_doc.get();
    return m_panel;
}

// May be called by a test and again by TearDown: each part is skipped once its pointer is null.
void PanelFixture::DestroyPanel()
{
    // Cleared first, so that a late 1126 cannot start a listing on a document that is closing.
    m_main.active = nullptr;
    if (m_frame)
    {
        delete m_frame;
        m_frame = nullptr;
        m_panel = nullptr;
    }
    if (m_doc)
    {
        m_doc->OnCloseDocument();
        // Jobs may still be ending after the close, so the document is freed only once they are
        // gone.
        EXPECT_TRUE(WaitIdle());
        m_doc.reset();
    }
}

// qWaitFor processes events between its checks, so messages from the jobs still arrive. Gives
// false if anything is still running after 30 seconds.
bool PanelFixture::WaitIdle()
{
    // The item pane's readers run apart from the jobs; one still reading a
    // file when the test ends holds its descriptor open.
    return QTest::qWaitFor(
        []
        {
            return CThreadsManager::GetInstance().GetJobCount() == 0 &&
                   CItemInfoWnd::s_nPictureWorkers == 0 && CItemInfoWnd::s_nInfoWorkers == 0;
        },
        30000);
}

// Waits in two stages, first for the jobs to end and then for their result to show. Idle jobs
// alone do not prove that the list has its new rows.
bool PanelFixture::ListFolder(const std::string& path)
{
    const WString wide = Utf8ToWide(path);
    m_panel->NavigateTo(wide);
    if (!WaitIdle())
        return false;
    // The listing reaches the panel through the document's update.
    const bool ok = QTest::qWaitFor(
        [&]
        {
            // Fetched afresh on each try, as the model or its results may not be there yet.
            CDataDisplay4Shell* model = Model();
            if (!model || !model->GetResultStructure())
                return false;
            WString shown = model->GetResultStructure()->GetSearchPaths();
            WString want = wide;
            // Trailing slashes are cut from both sides, so "/t/d/" and "/t/d" count as the same
            // folder, while "/" stays as it is.
            while (shown.size() > 1 && shown.back() == u'/')
                shown.pop_back();
            while (want.size() > 1 && want.back() == u'/')
                want.pop_back();
            // The path alone is not enough: the list must also have taken over the model's row
            // count.
            return shown == want && List()->GetItemCount() == model->GetItemCount();
        },
        30000);
    if (!ok)
    {
        CDataDisplay4Shell* model = Model();
        ADD_FAILURE() << "listing of " << path << " shows "
                      << (model && model->GetResultStructure()
                              ? WideToUtf8(model->GetResultStructure()->GetSearchPaths())
                              : std::string("nothing"))
                      << " with " << (model ? model->GetItemCount() : 0) << " rows, the list "
                      << List()->GetItemCount();
    }
    return ok;
}

// The row is a position on screen, and GetItemIndex turns it into the item's own index. The caller
// must pass an existing row while a model is there.
WString PanelFixture::Shown(int32_t row) const
{
    CDataDisplay4Shell* model = Model();
    return model->GetItemName(model->GetItemIndex(uint32_t(row)));
}

// Compares names as UTF-8 text and gives the first match.
int32_t PanelFixture::RowOf(const std::string& name) const
{
    CDataDisplay4Shell* model = Model();
    if (!model)
        return -1;
    for (uint32_t row = 0; row < model->GetItemCount(); ++row)
        if (WideToUtf8(Shown(int32_t(row))) == name)
            return int32_t(row);
    return -1;
}

std::vector<std::string> PanelFixture::ShownNames() const
{
    std::vector<std::string> names;
    CDataDisplay4Shell* model = Model();
    for (uint32_t row = 0; model && row < model->GetItemCount(); ++row)
        names.push_back(WideToUtf8(Shown(int32_t(row))));
    return names;
}
