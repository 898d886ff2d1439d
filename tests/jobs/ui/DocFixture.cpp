/*
 * Wires the job registry, plays the program's main window and builds a linked pair of results
 * documents for each test. A test drives a document, a worker thread runs the job, and the
 * finished command comes back to the window procedure here, which frees the thread. Waiting for
 * idle therefore has to let this thread handle its messages. A global flag holds workers at their
 * start so that a test can look at a running job, and teardown lowers it before waiting.
 */
#include "tests/jobs/ui/DocFixture.h"

#include "base/FilePaths.h"
#include "jobs/core/JobWindows.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "platform/CommandIds.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"
#include "tests/jobs/DiskJobEngine.h"

#include <QTest>

#include <chrono>
#include <thread>

std::atomic<bool> g_holdJobs{false};

namespace
{
// Polls once a millisecond until the flag drops or the job is told to stop. The real worker is
// entered in both cases, so a stopped job still goes through its normal ending.
void HeldSearcherMain(ThreadInfo* info)
{
    while (g_holdJobs.load() && !info->m_stopper.IsStopSignalled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SearcherMain(info);
}
} // namespace

void WireJobs()
{
    // The initialiser of a local static runs once per process, so every suite's set-up may call
    // this without registering the engine twice.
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

RecordingMainWindow::RecordingMainWindow()
{
    EnsureGuiMessageQueue();
    handle = RegisterWindowHandle(this);
    SetMainWindowHandle(handle);
}

RecordingMainWindow::~RecordingMainWindow()
{
    SetMainWindowHandle(nullptr);
    UnregisterWindowHandle(handle);
}

namespace
{
void MakeCurrentProject(const WString& text)
{
    SearchProject& project = GetSearchProject();
    project.Clear();
    project.SetSingleSource(text);
}
} // namespace

LRESULT RecordingMainWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
    {
        const UINT id = LOWORD(wParam);
        commands.push_back(id);
        if (id == ID_JOB_FINISHED)
        {
            // Freeing the threads here brings down the job count that WaitIdle polls.
            CThreadsManager& jobs = CThreadsManager::GetInstance();
            jobs.FreeFinishedThreads();
            jobs.NotifyThreadsUpdated(false);
        }
        return 0;
    }
    if (message != WM_NOTIFY)
        return 0;
    const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
    // These two are left out of the record so that tests can compare notifies with exact lists.
    if (code == kJobStartingNotify || code == kJobsUpdatedNotify)
        return 0;
    notifies.push_back(code);
    // The bound is checked before the index moves. With two projects and selection 1, Next is
    // recorded but changes nothing; with an empty list 0 + 1 < 0 is false, so nothing is read.
    if (code == kNextProjectNotify && selection + 1 < projects.size())
        MakeCurrentProject(projects[++selection]);
    else if (code == kPreviousProjectNotify && selection > 0)
        MakeCurrentProject(projects[--selection]);
    else if (code == kParentProjectNotify)
    {
        // The combo's text is the project's; its parent folder, when there
        // is one, becomes the project.
        WString text = GetSearchProject().GetDisplayName();
        // One trailing slash is cut so that "/top/mid/" leads to the parent "/top". The size test
        // keeps "/" itself whole, and the root then leaves the project unchanged.
        if (text.size() > 1 && text.back() == u'/')
            text.pop_back();
        const WString parent = text == u"/" ? WString() : GetPathFolder(text);
        if (!parent.empty())
            MakeCurrentProject(parent);
    }
    return 0;
}

bool CFakePanelView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    commands.push_back(LOWORD(wParam));
    return CView::OnCommand(wParam, lParam);
}

bool CFakePanelView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    notifies.emplace_back(reinterpret_cast<NMHDR*>(lParam)->code, wParam);
    return CView::OnNotify(wParam, lParam, pResult);
}

void CFakePanelView::OnUpdate(CView*, LPARAM, CObject*)
{
    // Sampled during the update, because a refresh shows 0 here and 1 again once its job is done.
    if (auto* doc = dynamic_cast<CDocSearchResults*>(GetDocument()))
        resetSeen.push_back(doc->m_bResetPosition);
}

void DocFixture::SetUp()
{
    CThreadsManager::GetInstance().SetFolderRefresher(&m_manager);
    GetSearchProject().Clear();
    g_holdJobs = false;
    m_doc = std::make_unique<CDocSearchResults2In1>();
    // The unique_ptr owns the pair, so closing it must not delete it as well.
    m_doc->m_bAutoDelete = false;
    ASSERT_TRUE(m_doc->OnNewDocument());
    m_left = m_doc->GetLeftDocument();
    m_right = m_doc->GetRightDocument();
    m_view = AddView(m_left);
}

void DocFixture::TearDown()
{
    // Held workers are let go first, or the wait below would run to its limit. The views are
    // deleted while their documents still exist.
    g_holdJobs = false;
    EXPECT_TRUE(WaitIdle());
    for (CFakePanelView* view : m_views)
        delete view;
    m_views.clear();
    m_doc.reset();
    CThreadsManager::GetInstance().SetFolderRefresher(nullptr);
    // A test may have installed a prompt from its own stack, which is gone by now.
    CThreadsManager::GetInstance().SetQuestion(nullptr);
    GetSearchProject().Clear();
}

CFakePanelView* DocFixture::AddView(CDocSearchResults* doc)
{
    auto* view = new CFakePanelView;
    view->Create(nullptr, 1);
    doc->AddView(view);
    // TearDown deletes what is listed here, so a test that deletes the views itself must also
    // clear the list.
    m_views.push_back(view);
    return view;
}

bool DocFixture::WaitIdle()
{
    // qWaitFor handles events between its checks, which a plain sleep would not; it gives up with
    // false after 30 seconds.
    return QTest::qWaitFor([] { return CThreadsManager::GetInstance().GetJobCount() == 0; },
                           30000);
}

bool DocFixture::OpenAndWait(CDocSearchResults* doc, const std::string& path)
{
    // A refused path returns false without waiting. True means that the jobs are gone, not that
    // the listing found anything.
    return doc->OpenPath(Utf8ToWide(path)) && WaitIdle();
}

std::vector<std::string> DocFixture::RowNames(CDocSearchResults* doc)
{
    std::vector<std::string> names;
    CDataDisplay4Shell* model = doc->GetDisplayStructure();
    if (!model)
        return names;
    // Row 0 is the parent row, so a folder with one file has two items and gives one name.
    for (uint32_t row = 1; row < model->GetItemCount(); ++row)
        names.push_back(WideToUtf8(model->GetCellText(model->GetItemIndex(row),
                                                      CDataDisplay4Shell::COLUMN_NAME)));
    // Sorted so that the tests do not depend on the order in which rows arrive.
    std::sort(names.begin(), names.end());
    return names;
}

CommandState UpdateOf(CDocSearchResults* doc, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    // The handler writes its answer into ui through the pointer. An id that nobody handles fails
    // here, and the values returned are then those ui started with.
    EXPECT_TRUE(doc->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
    return {ui.m_bEnabled, ui.m_nCheck};
}

void Command(CDocSearchResults* doc, UINT id)
{
    EXPECT_TRUE(doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
}
