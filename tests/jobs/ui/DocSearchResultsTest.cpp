// The results document over the real job registry and listing worker, with
// fake panel views and a main window that answers as the program's.
#include "tests/jobs/ui/DocFixture.h"

#include "app/core/ResultColumns.h"
#include "base/ErrorPrompt.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so
// callers assert that the save succeeded before they compare.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

using DocSearchResultsTest = DocFixture;

TEST_F(DocSearchResultsTest, ANewPairIsLinkedIdleAndHasItsModel)
{
    for (CDocSearchResults* doc : {m_left, m_right})
    {
        EXPECT_TRUE(doc->m_vecPaths.empty());
        EXPECT_EQ(doc->m_pResult, nullptr);
        EXPECT_EQ(doc->m_nJobId, CThreadsManager::kAnyJob);
        EXPECT_FALSE(doc->m_bRecursive);
        // 1 is the resting value of this flag; a refresh lowers it for its own update, and it is
        // back at 1 afterwards.
        EXPECT_EQ(doc->m_bResetPosition, 1);
        ASSERT_EQ(doc->m_mapFolderTabs.size(), 1u);
        EXPECT_EQ(doc->m_mapFolderTabs.begin()->second.m_strTitle, u"/");
        EXPECT_EQ(doc->m_mapFolderTabs.begin()->second.m_strPath, u"/");
        ASSERT_NE(doc->GetDisplayStructure(), nullptr);
        // The one head row is the parent row, which is why RowNames starts at index 1.
        EXPECT_EQ(doc->GetDisplayStructure()->m_nHeadRows, 1u);
        EXPECT_FALSE(doc->GetDisplayStructure()->hasResults());
        EXPECT_EQ(doc->m_pOwnerDocument, m_doc.get());
        EXPECT_EQ(doc->GetDocTemplate(), m_doc->GetDocTemplate());
        // The column titles come from the string table.
        EXPECT_EQ(doc->GetColumns().at(CDataDisplay4Shell::COLUMN_NAME).m_strTitle, u"Name");
    }
    // The link has to hold in both directions, each panel naming the other as its peer.
    EXPECT_EQ(m_left->m_pPeerDocument, m_right);
    EXPECT_EQ(m_right->m_pPeerDocument, m_left);
}

TEST_F(DocSearchResultsTest, AFolderWithATrailingSlashIsTheSourceAsTypedAndListsOnce)
{
    m_tree.Folder("dir/sub");
    m_tree.File("dir/a.txt");
    m_tree.File("dir/b.txt");
    const std::string folder = m_tree.Path("dir") + "/";
    ASSERT_TRUE(m_left->OpenPath(Utf8ToWide(folder)));
    EXPECT_EQ(m_left->m_vecPaths, std::vector<WString>{Utf8ToWide(folder)});
    // The worker may already be done, but its job stays counted until this thread handles the
    // finished command. The count is therefore 1 even though the workers are not held.
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 1u);
    EXPECT_NE(m_left->m_nJobId, CThreadsManager::kAnyJob);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RowNames(m_left), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));
    ASSERT_NE(m_left->m_pResult, nullptr);
    EXPECT_EQ(m_left->GetTitle(), m_left->m_pResult->GetSearchPaths());
    EXPECT_FALSE(m_left->GetTitle().empty());
    // The view was told through the update command and found the reset flag.
    EXPECT_NE(std::find(m_view->commands.begin(), m_view->commands.end(), ID_FILE_UPDATE),
              m_view->commands.end());
    ASSERT_FALSE(m_view->resetSeen.empty());
    EXPECT_EQ(m_view->resetSeen.back(), 1);
}

TEST_F(DocSearchResultsTest, AnEmptyFolderAfterAFullOneShowsNoRowsAndItsOwnTitle)
{
    m_tree.Folder("full");
    m_tree.File("full/a.txt");
    m_tree.Folder("empty");
    ASSERT_TRUE(m_left->OpenPath(Utf8ToWide(m_tree.Path("full") + "/")));
    ASSERT_TRUE(WaitIdle());
    // The first listing must be seen to have a row, or the empty check below would pass without
    // showing that old rows go away.
    ASSERT_EQ(RowNames(m_left), std::vector<std::string>{"a.txt"});
    const WString empty = Utf8ToWide(m_tree.Path("empty") + "/");
    ASSERT_TRUE(m_left->OpenPath(empty));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(RowNames(m_left).empty());
    // The title keeps the trailing slash, as the path was given.
    EXPECT_EQ(m_left->GetTitle(), empty);
}

TEST_F(DocSearchResultsTest, APathThatIsNotThereAndHasNoListSeparatorDoesNothing)
{
    // An invented source marks the list, so that any write to it by the refused call would show.
    m_left->m_vecPaths = {u"/kept"};
    EXPECT_FALSE(m_left->OpenPath(Utf8ToWide(m_tree.Path("missing"))));
    EXPECT_EQ(m_left->m_vecPaths, std::vector<WString>{u"/kept"});
    EXPECT_EQ(m_left->m_nJobId, CThreadsManager::kAnyJob);
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 0u);
}

TEST_F(DocSearchResultsTest, AResultsFileInCapitalsLoadsAndLeavesTheSourceList)
{
    m_tree.Folder("dir");
    m_tree.File("dir/one.txt");
    m_tree.File("dir/two.txt");
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("dir")));
    // The capitals check that the extension is recognised in either case; the second save below
    // uses small letters.
    const std::string saved = m_tree.Path("found.RSLT");
    ASSERT_TRUE(m_left->SaveResultsFile(Utf8ToWide(saved)));
    EXPECT_EQ(m_left->GetDisplayStructure()->m_strSource, Utf8ToWide(saved));

    // The right panel gets a source and a remembered job id of its own, because loading a results
    // file must change neither.
    m_right->m_vecPaths = {u"/elsewhere"};
    const uint64_t job = m_right->m_nJobId;
    ASSERT_TRUE(m_right->OpenPath(Utf8ToWide(saved)));
    // There is no wait before this line: the file is read within OpenPath itself, and the rows are
    // compared below without any job having run.
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 0u);
    EXPECT_EQ(m_right->m_vecPaths, std::vector<WString>{u"/elsewhere"});
    EXPECT_EQ(m_right->m_nJobId, job);
    EXPECT_EQ(m_right->GetTitle(), m_left->m_pResult->GetSearchPaths());
    EXPECT_EQ(m_right->GetDisplayStructure()->m_strSource, Utf8ToWide(saved));
    EXPECT_EQ(RowNames(m_right), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_FALSE(m_right->m_bRecursive);

    // Save, load, save: the same bytes.
    const std::string again = m_tree.Path("again.rslt");
    ASSERT_TRUE(m_right->SaveResultsFile(Utf8ToWide(again)));
    // Equal bytes also cover stored fields that the row names do not show.
    EXPECT_EQ(ReadBytes(again), ReadBytes(saved));
}

TEST_F(DocSearchResultsTest, AnUnreadableResultsFileKeepsTheResultTitleAndSourceAndSaysSo)
{
    m_tree.Folder("dir");
    m_tree.File("dir/one.txt");
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("dir")));
    // Kept as a pointer because the same object has to survive a failed load, not merely an equal
    // one.
    ResultStructure* before = m_left->m_pResult;
    const WString title = m_left->GetTitle();
    const WString source = m_left->GetDisplayStructure()->m_strSource;
    // Two ways to fail: a one-byte file that does not hold results, and a folder that bears the
    // extension.
    m_tree.File("bad.rslt", std::string(1, '\7'));
    m_tree.Folder("x.rslt");
    for (const char* name : {"bad.rslt", "x.rslt"})
    {
        // A fresh prompt for each name makes the count of 1 and request 0 belong to this pass. The
        // scope is declared after the prompt and so ends before it.
        ScriptedErrorPrompt prompt{IDOK};
        ScopedErrorPrompt scope(&prompt);
        EXPECT_FALSE(m_left->OpenPath(Utf8ToWide(m_tree.Path(name))));
        ASSERT_EQ(prompt.GetRequestCount(), 1u) << name;
        EXPECT_EQ(prompt.GetRequests()[0].text,
                  u"The results file could not be read: " + Utf8ToWide(m_tree.Path(name)));
        EXPECT_EQ(m_left->m_pResult, before);
        EXPECT_EQ(m_left->GetTitle(), title);
        EXPECT_EQ(m_left->GetDisplayStructure()->m_strSource, source);
        EXPECT_EQ(RowNames(m_left), std::vector<std::string>{"one.txt"});
    }
}

TEST_F(DocSearchResultsTest, AFailedSaveShowsTheSystemsErrorAndKeepsTheOldFile)
{
    // A folder that sits in the file's place and a parent folder that does not exist fail at
    // different steps, hence the two captions below.
    m_tree.Folder("taken.rslt");
    // One scripted answer for each of the two failed saves.
    ScriptedErrorPrompt prompt{IDOK, IDOK};
    ScopedErrorPrompt scope(&prompt);
    EXPECT_FALSE(m_left->SaveResultsFile(Utf8ToWide(m_tree.Path("taken.rslt"))));
    EXPECT_FALSE(m_left->SaveResultsFile(Utf8ToWide(m_tree.Path("nowhere/x.rslt"))));
    ASSERT_EQ(prompt.GetRequestCount(), 2u);
    EXPECT_EQ(prompt.GetRequests()[0].caption, u"Cannot write");
    EXPECT_EQ(prompt.GetRequests()[1].caption, u"Cannot open");
    EXPECT_NE(prompt.GetRequests()[1].text.find(u"No such file or directory"), WString::npos);
    EXPECT_TRUE(std::filesystem::is_directory(m_tree.Path("taken.rslt")));
    // The source text stays what it was.
    EXPECT_TRUE(m_left->GetDisplayStructure()->m_strSource.empty());
}

TEST_F(DocSearchResultsTest, AFlatListingStoppedByTheUserTurnsFlatModeOff)
{
    m_tree.Folder("dir/sub");
    m_tree.File("dir/sub/deep.txt");
    // The source is set directly, without a listing, so the flat mode command starts this
    // document's first job.
    m_left->m_vecPaths = {Utf8ToWide(m_tree.Path("dir"))};
    // Raised before the command, so that the job is sure to be still waiting when the stop
    // arrives. Otherwise this small folder could be listed before the stop and flat mode would
    // stay on.
    g_holdJobs = true;
    Command(m_left, ID_VIEW_FLAT_MODE);
    EXPECT_TRUE(m_left->m_bRecursive);
    EXPECT_EQ(UpdateOf(m_left, ID_VIEW_FLAT_MODE).checked, 1);
    // The main window's Stop.
    EXPECT_TRUE(CThreadsManager::GetInstance().AskStopThread(0, m_left->m_nJobId, true));
    // The stop signal already ends the worker's wait; the flag is lowered for the second listing,
    // which is to run through.
    g_holdJobs = false;
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(m_left->m_bRecursive);
    const CommandState state = UpdateOf(m_left, ID_VIEW_FLAT_MODE);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.checked, 0);

    // Unstopped, the flat listing reaches every level and keeps the mode.
    Command(m_left, ID_VIEW_FLAT_MODE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(m_left->m_bRecursive);
    // Folders are rows in flat mode too: sub stands beside deep.txt, the file inside it. A plain
    // listing of dir would show sub alone.
    EXPECT_EQ(RowNames(m_left), (std::vector<std::string>{"deep.txt", "sub"}));
}

TEST_F(DocSearchResultsTest, RefreshKeepsTheFocusWhileANewPathResetsIt)
{
    m_tree.Folder("a");
    m_tree.Folder("b");
    m_tree.File("a/f.txt");
    m_tree.File("b/g.txt");
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("a")));
    // Opening the first folder has already filled these records. After clearing, entry 0 belongs
    // to the refresh and entry 1 to the new path.
    m_view->resetSeen.clear();
    m_view->keepAsked.clear();
    m_view->replaced = 0;
    Command(m_left, ID_VIEW_REFRESH);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(m_view->resetSeen.size(), 1u);
    EXPECT_EQ(m_view->resetSeen[0], 0);
    // The refresh lowered the flag for its own update only; if it stayed at 0, the next new path
    // would be shown as a refresh.
    EXPECT_EQ(m_left->m_bResetPosition, 1);
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("b")));
    ASSERT_EQ(m_view->resetSeen.size(), 2u);
    EXPECT_EQ(m_view->resetSeen[1], 1);
    // The chosen rows are kept across the refresh alone, and each time the
    // view hears that the rows were replaced.
    EXPECT_EQ(m_view->keepAsked, (std::vector<bool>{true, false}));
    // One replacement for the refresh and one for the new path.
    EXPECT_EQ(m_view->replaced, 2);
}

TEST_F(DocSearchResultsTest, UpOneLevelListsTheParentAndHandsOverTheFolderToFocus)
{
    m_tree.Folder("top/mid/low");
    m_tree.File("top/mid/low/f.txt");
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("top/mid/low")));
    // Copied before the command, because listing the parent replaces the result it is read from.
    const WString came = m_left->m_pResult->GetSearchPaths();
    m_main.notifies.clear();
    Command(m_left, ID_VIEW_GO_TO_UP_ONE_LEVEL);
    EXPECT_EQ(m_main.notifies, std::vector<UINT>{kParentProjectNotify});
    // Checked before the wait: the view is told which folder to focus before the test has waited
    // for the parent's rows.
    EXPECT_EQ(m_view->pathToFocus, came);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(m_left->m_vecPaths.size(), 1u);
    // The recording main window made this folder the project by cutting "low" from the path, and
    // the document took its source from there.
    EXPECT_EQ(m_left->m_vecPaths[0], Utf8ToWide(m_tree.Path("top/mid")));
    EXPECT_EQ(RowNames(m_left), std::vector<std::string>{"low"});
    // The drive selection is the answer for a folder without a parent, so it must not be asked for
    // here.
    EXPECT_EQ(std::count(m_main.commands.begin(), m_main.commands.end(), ID_LIST_BACKGROUND_MENU),
              0);

    // Ctrl+Page Up does the same, one level further.
    Command(m_left, ID_UP_ONE_LEVEL_KEY);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_left->m_vecPaths, std::vector<WString>{Utf8ToWide(m_tree.Path("top"))});
}

TEST_F(DocSearchResultsTest, UpOneLevelAtTheRootAsksForTheDriveSelection)
{
    // This lists the real root of the machine, so the test makes no claim about the rows.
    ASSERT_TRUE(OpenAndWait(m_left, "/"));
    const uint64_t job = m_left->m_nJobId;
    // For "/" the main window finds an empty parent and leaves the project as it is. The document
    // then sends the menu command and starts no listing.
    Command(m_left, ID_VIEW_GO_TO_UP_ONE_LEVEL);
    EXPECT_EQ(m_main.commands.back(), ID_LIST_BACKGROUND_MENU);
    // The unchanged id, together with the job count of zero below, shows that no new job was
    // started.
    EXPECT_EQ(m_left->m_nJobId, job);
    EXPECT_EQ(GetSearchProject().GetDisplayName(), u"/");
    EXPECT_EQ(CThreadsManager::GetInstance().GetJobCount(), 0u);

    // Drive Select asks for it directly.
    m_main.commands.clear();
    Command(m_left, ID_VIEW_GO_TO_DRIVE_SELECT);
    EXPECT_EQ(m_main.commands, std::vector<UINT>{ID_LIST_BACKGROUND_MENU});
}

TEST_F(DocSearchResultsTest, ForwardAndBackStepThroughTheProjectsAndList)
{
    m_tree.Folder("p1");
    m_tree.Folder("p2");
    m_tree.File("p1/one.txt");
    m_tree.File("p2/two.txt");
    // The selection starts at 0, so p1 counts as current although nothing has been opened. Forward
    // moves to index 1 and Back returns to index 0.
    m_main.projects = {Utf8ToWide(m_tree.Path("p1")), Utf8ToWide(m_tree.Path("p2"))};
    Command(m_left, ID_VIEW_GO_TO_FORWARD);
    // The new source and title are in place as soon as the command returns; only the rows need the
    // wait.
    EXPECT_EQ(m_left->m_vecPaths, std::vector<WString>{m_main.projects[1]});
    EXPECT_EQ(m_left->GetTitle(), GetSearchProject().GetSourcesString());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RowNames(m_left), std::vector<std::string>{"two.txt"});
    Command(m_left, ID_VIEW_GO_TO_BACK);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RowNames(m_left), std::vector<std::string>{"one.txt"});
    EXPECT_EQ(m_main.notifies, (std::vector<UINT>{kNextProjectNotify, kPreviousProjectNotify}));
}

TEST_F(DocSearchResultsTest, ColumnCommandsToggleTheirColumnAndWaitForRunningJobs)
{
    m_tree.Folder("dir");
    m_tree.File("dir/f.txt");
    size_t count = 0;
    const ResultColumnDef* columns = GetResultColumns(count);
    ASSERT_EQ(count, 20u);
    // The check mark is compared with the model's own visibility and not with a fixed list, so the
    // loop holds whichever columns are shown by default.
    for (size_t i = 0; i < count; ++i)
    {
        const CommandState state = UpdateOf(m_left, UINT(columns[i].command));
        EXPECT_TRUE(state.enabled);
        EXPECT_EQ(state.checked, m_left->IsColumnVisible(columns[i].id) ? 1 : 0);
    }
    EXPECT_TRUE(m_left->IsColumnVisible(CDataDisplay4Shell::COLUMN_NAME));
    // 32960 is the command of the name column: sending it hides that column, and sending it again
    // below brings it back.
    Command(m_left, 32960);
    EXPECT_FALSE(m_left->IsColumnVisible(CDataDisplay4Shell::COLUMN_NAME));
    EXPECT_EQ(UpdateOf(m_left, 32960).checked, 0);
    EXPECT_EQ(m_view->commands.back(), ID_UPDATE_VIEWS_COLUMNS);
    Command(m_left, 32960);
    EXPECT_TRUE(m_left->IsColumnVisible(CDataDisplay4Shell::COLUMN_NAME));

    // No job of its own yet: another panel's listing disables them.
    g_holdJobs = true;
    // The left panel's id is still kAnyJob, and with that id it counts as running while any job
    // is. That is why a listing in the right panel disables the left panel's commands.
    ASSERT_TRUE(m_right->OpenPath(Utf8ToWide(m_tree.Path("dir"))));
    EXPECT_EQ(m_left->m_nJobId, CThreadsManager::kAnyJob);
    EXPECT_FALSE(UpdateOf(m_left, 32960).enabled);
    EXPECT_FALSE(UpdateOf(m_left, ID_EDIT_FIND_AND_REPLACE_SEARCH_DUPLICATE).enabled);
    EXPECT_TRUE(m_left->IsThreadRunning());
    g_holdJobs = false;
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(UpdateOf(m_left, 32960).enabled);
    EXPECT_TRUE(UpdateOf(m_left, ID_EDIT_FIND_AND_REPLACE_SEARCH_DUPLICATE).enabled);
}

TEST_F(DocSearchResultsTest, ConcurrentSearchDuplicateDuringAListingKeepsItRunning)
{
    m_tree.Folder("dir");
    // Two files share their content and one differs, but the test looks at the jobs and not at the
    // duplicates found.
    m_tree.File("dir/a.txt", "same");
    m_tree.File("dir/b.txt", "same");
    m_tree.File("dir/c.txt", "other");
    // The project is given the folder by hand; the title after the duplicate command is compared
    // with the project's text.
    GetSearchProject().SetSingleSource(Utf8ToWide(m_tree.Path("dir")));
    g_holdJobs = true;
    ASSERT_TRUE(m_left->OpenPath(Utf8ToWide(m_tree.Path("dir"))));
    // The document remembers a single job id and the second job overwrites it, so the test needs
    // this copy to ask about the listing.
    const uint64_t listing = m_left->m_nJobId;
    Command(m_left, ID_EDIT_FIND_AND_REPLACE_SEARCH_DUPLICATE);
    EXPECT_NE(m_left->m_nJobId, listing);
    // Both jobs are held at their start, so neither can finish between these two checks.
    EXPECT_TRUE(CThreadsManager::GetInstance().IsThreadRunning(listing));
    EXPECT_TRUE(CThreadsManager::GetInstance().IsThreadRunning(m_left->m_nJobId));
    EXPECT_EQ(m_left->GetTitle(), GetSearchProject().GetSourcesString());
    g_holdJobs = false;
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(m_left->IsThreadRunning());
}

TEST_F(DocSearchResultsTest, ConcurrentClosingStopsTheRunningJobWithoutAQuestion)
{
    m_tree.Folder("dir");
    m_tree.File("dir/a.txt");
    // It has no scripted answers, because closing is expected to ask nothing; the count at the end
    // proves it.
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scope(&prompt);
    // The registry asks through a pointer of its own and error messages go through the scope. The
    // same prompt serves both, so a question by either way is counted.
    CThreadsManager::GetInstance().SetQuestion(&prompt);
    g_holdJobs = true;
    ASSERT_TRUE(m_right->OpenPath(Utf8ToWide(m_tree.Path("dir"))));
    ASSERT_TRUE(m_right->IsThreadRunning());
    for (CFakePanelView* view : m_views)
        delete view;
    // Without this TearDown would delete the same views again.
    m_views.clear();
    // A document made by a template deletes itself when it closes.
    m_doc->m_bAutoDelete = true;
    // Ownership is given up before the close, since the document now deletes itself. m_doc is null
    // afterwards, and the reset in TearDown has nothing to do.
    m_doc.release()->OnCloseDocument();
    // Lowered only after the close, so that the job could not have ended on its own before the
    // document stopped it.
    g_holdJobs = false;
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(prompt.GetRequestCount(), 0u);
}

TEST_F(DocSearchResultsTest, ClosingThePairClosesTheSharedFrameOnceAndDeletesTheDocuments)
{
    for (CFakePanelView* view : m_views)
        delete view;
    m_views.clear();
    // A frame that shows a view of the pair and one of each panel.
    auto* frame = new CFrameWnd;
    // Three views share this one frame, one for the pair and one for each panel, so closing the
    // documents must not close the frame three times.
    auto* outerView = new CFakePanelView;
    outerView->Create(frame, 1);
    m_doc->AddView(outerView);
    for (CDocSearchResults* doc : {m_left, m_right})
    {
        auto* view = new CFakePanelView;
        view->Create(frame, 2);
        doc->AddView(view);
    }
    m_doc->m_bAutoDelete = true;
    // As above, the pointer is released first because the pair deletes itself.
    m_doc.release()->OnCloseDocument();
    EXPECT_EQ(frame->GetSafeHwnd(), nullptr);
    // Gives anything posted during the close a chance to run while the fixture's main window still
    // exists.
    QTest::qWait(20);
}

TEST_F(DocSearchResultsTest, TheWindowAccessorsGoThroughThePanelViews)
{
    // Without a panel view: the defaults.
    EXPECT_EQ(m_right->GetViewMode(), u"Report");
    // 150 is the document's own default. A fake view would answer 96, so this value did not come
    // from a view.
    EXPECT_EQ(m_right->GetThumbnailSize(), 150);
    EXPECT_EQ(m_right->GetItemInfoPaneSize(), 0);
    EXPECT_TRUE(m_right->GetColumnsVisibility().empty());

    CFakePanelView* second = AddView(m_left);
    // A second view without an info pane shows which settings go to every view and which pass it
    // by.
    second->hasPane = false;
    m_left->SetViewMode(u"List");
    m_left->SetThumbnailSize(64);
    // The fake pane limits its height to 300, so 500 is read back as 300. The view without a pane
    // keeps its 120.
    m_left->SetItemInfoPaneSize(500);
    // Three flags are given for a pane that has six: the first three are replaced and the last
    // three stay true.
    m_left->SetColumnsVisibility({false, true, false});
    EXPECT_EQ(m_left->GetViewMode(), u"List");
    EXPECT_EQ(second->viewMode, u"List");
    EXPECT_EQ(second->thumbSize, 64);
    EXPECT_EQ(m_left->GetThumbnailSize(), 64);
    EXPECT_EQ(m_left->GetItemInfoPaneSize(), 300);
    EXPECT_EQ(second->paneHeight, 120);
    EXPECT_EQ(m_left->GetColumnsVisibility(),
              (std::vector<bool>{false, true, false, true, true, true}));

    // The 3 arrives as the WPARAM of the notification, once in each view.
    m_left->SendNotifyToViews(3);
    for (CFakePanelView* view : {m_view, second})
        EXPECT_EQ(view->notifies, (std::vector<std::pair<UINT, WPARAM>>{{kNavigationBarNotify, 3}}));
}

namespace
{
// Is both a frame window and the two-column interface, so the document can find the shares through
// its plain frame pointer. With hasShares off it answers null, like a frame whose splitter has
// nothing to report.
class CFakeFrame2Columns : public CFrameWnd, public IFrame2Columns
{
public:
    double* GetPaneShares() override { return hasShares ? shares : nullptr; }
    void RelayoutSplitter() override { ++layouts; }
    bool hasShares = true;
    double shares[2] = {0.5, 0.5};
    int layouts = 0;
};
} // namespace

TEST_F(DocSearchResultsTest, TheSplitterPercentFollowsTheTwoColumnFrame)
{
    EXPECT_EQ(m_doc->GetSplitterPercent(), 100);
    // Without a frame there is nothing to store the share in, so the call has no effect and the
    // answer stays 100.
    m_doc->SetSplitterPercent(30);
    EXPECT_EQ(m_doc->GetSplitterPercent(), 100);

    // A frame that lacks the two-column interface gives the same 100 as no frame at all.
    CFrameWnd plain;
    m_doc->m_pFrame = &plain;
    EXPECT_EQ(m_doc->GetSplitterPercent(), 100);

    CFakeFrame2Columns frame;
    m_doc->m_pFrame = &frame;
    EXPECT_EQ(m_doc->GetSplitterPercent(), 50);
    struct Case
    {
        // The percent is the first pane's share and the second pane gets the rest: 30 leaves 0.7.
        // Values out of range are held at the ends, so -5 becomes 0 and leaves 1, while 250
        // becomes 100 and leaves 0.
        double set, percent, second;
    } cases[] = {{30, 30, 0.7}, {-5, 0, 1}, {250, 100, 0}};
    for (const Case& c : cases)
    {
        m_doc->SetSplitterPercent(c.set);
        EXPECT_DOUBLE_EQ(m_doc->GetSplitterPercent(), c.percent);
        EXPECT_DOUBLE_EQ(frame.shares[1], c.second);
    }
    // One new layout for each of the three calls that set a share; reading the percent causes
    // none.
    EXPECT_EQ(frame.layouts, 3);
    frame.hasShares = false;
    EXPECT_EQ(m_doc->GetSplitterPercent(), 100);
    // The frames are locals that end with this test, while the document lives on until TearDown,
    // so it must not keep the pointer.
    m_doc->m_pFrame = nullptr;
}

TEST_F(DocSearchResultsTest, RefreshingAFolderReachesOnlyTheListThatShowsIt)
{
    m_tree.Folder("shown");
    m_tree.Folder("other");
    m_tree.File("shown/f.txt");
    m_tree.File("other/g.txt");
    CFakePanelView* rightView = AddView(m_right);
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("shown")));
    ASSERT_TRUE(OpenAndWait(m_right, m_tree.Path("other")));

    auto* docTemplate = new CMultiDocTemplate(kVarkelDocStringId,
                                              RUNTIME_CLASS(CDocSearchResults2In1),
                                              "CFrame2Columns", "CViewPicturesList");
    m_manager.AddDocTemplate(docTemplate);
    // The pair was made by hand and not by a template, so it is added to one here for the manager
    // to find it among its documents.
    docTemplate->AddDocument(m_doc.get());
    // The listings above have already sent commands; only those caused by the refresh are to be
    // counted.
    m_view->commands.clear();
    rightView->commands.clear();
    // The slash at the end is not in the path the left panel opened, so the match has to work
    // without regard to it.
    m_manager.RefreshFolderViews(Utf8ToWide(m_tree.Path("shown") + "/"));
    // The refresh may arrive through the message queue. WaitIdle alone could return at once,
    // before its job has started.
    QTest::qWait(50);
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(std::find(m_view->commands.begin(), m_view->commands.end(), ID_VIEW_REFRESH),
              m_view->commands.end());
    EXPECT_TRUE(rightView->commands.empty());
    // The fixture deletes the document itself, so the template must let go of it first.
    docTemplate->RemoveDocument(m_doc.get());
}

// A plain test without the fixture: the templates are only asked for their document class, no
// document is made, and so neither a main window nor a worker is needed.
TEST(DocSearchResultsTemplates, TheResultsAndFileManagerTemplatesMakeTheTwoPanelDocument)
{
    CVarkelDocManager manager;
    AddVarkelDocTemplates(manager);
    for (int position : {kSearchResultsTemplate, kFilesManagerTemplate})
        EXPECT_EQ(manager.GetTemplateAt(position)->m_pDocClass.Resolve(),
                  RUNTIME_CLASS(CDocSearchResults2In1));
}
