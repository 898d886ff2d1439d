/*
 * Connects the jobs that list folders or search duplicates with the column model and the panel
 * views that show their result. Commands set m_vecPaths and call Relist, which starts a job with
 * this document as its publisher. A new result goes in through SetResult, which points the model
 * at it between two calls to the panels; OnResultsReady then settles the columns and notifies the
 * views. m_nJobId names the latest job, and m_bResetPosition tells whether the next result keeps
 * the user's selection. Results files take a shorter way: they are read at once, without a job.
 */
#include "jobs/ui/DocSearchResults.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/ResultColumns.h"
#include "app/core/SearchProject.h"
#include "app/ui/AppMessageBox.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ErrorPrompt.h"
#include "base/ErrorTexts.h"
#include "base/FolderText.h"
#include "jobs/core/ResultsFile.h"
#include "jobs/core/ResultsPathRules.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/model/ReportColumn.h"
#include "jobs/setup/ui/EditListOfDlg.h"
#include "jobs/ui/PanelInterfaces.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

#include <ctime>

IMPLEMENT_DYNCREATE(CDocSearchResults, CDoc4TableBase)

namespace
{
// Finds the column whose show-or-hide command this is; 0 means that the table has none, and
// OnColumnCommand relies on that.
int32_t ColumnOfCommand(UINT nID)
{
    size_t count = 0;
    const ResultColumnDef* columns = GetResultColumns(count);
    for (size_t i = 0; i < count; ++i)
        if (UINT(columns[i].command) == nID)
            return columns[i].id;
    return 0;
}

// The non-native file dialog of Load and Save As over the results files'
// filter, starting in the project's folder.
WString AskResultsFile(bool save)
{
    const WString filter =
        CAppStringTable::GetInstance().GetString(257, u"IDS_RERULTSFILESMASK");
    CWnd* main = AfxGetMainWnd();
    // Without a main window the dialog simply has no parent.
    CFileDialog dialog(main ? main->GetWidget() : nullptr, QString(),
                       QString::fromStdU16String(GetSearchProject().GetDisplayName()));
    dialog.setObjectName(QString::fromLatin1(save ? CDocSearchResults::GetSaveDialogName()
                                                  : CDocSearchResults::GetLoadDialogName()));
    dialog.setNameFilters(ToQtNameFilters(filter).split(QStringLiteral(";;")));
    if (save)
    {
        // The name is kept as typed, and an existing file is replaced.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    else
    {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // An empty string stands for cancel, so callers test for it before they use the path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return WString();
    return dialog.selectedFiles().front().toStdU16String();
}
} // namespace

// A range of one id: the range form passes the command id to its handler, which lets a single
// OnColumnCommand serve all the column commands.
#define RESULTS_COLUMN_COMMAND(id)                                                                 \
    ON_COMMAND_RANGE(id, id, &CDocSearchResults::OnColumnCommand)                                  \
    ON_UPDATE_COMMAND_UI(id, &CDocSearchResults::OnUpdateColumnCommand)

BEGIN_MESSAGE_MAP(CDocSearchResults, CDoc4TableBase)
    ON_COMMAND(ID_VIEW_FLAT_MODE, &CDocSearchResults::OnFlatMode)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FLAT_MODE, &CDocSearchResults::OnUpdateFlatMode)
    ON_COMMAND(ID_VIEW_REFRESH, &CDocSearchResults::OnRefresh)
    ON_COMMAND(ID_VIEW_REFRESH_FROM_PROJECT, &CDocSearchResults::OnRefreshFromProject)
    ON_COMMAND(ID_VIEW_GO_TO_FORWARD, &CDocSearchResults::OnForward)
    ON_COMMAND(ID_VIEW_GO_TO_BACK, &CDocSearchResults::OnBack)
    ON_COMMAND(ID_VIEW_GO_TO_UP_ONE_LEVEL, &CDocSearchResults::OnUpOneLevel)
    ON_COMMAND(ID_UP_ONE_LEVEL_KEY, &CDocSearchResults::OnUpOneLevel)
    ON_COMMAND(ID_VIEW_GO_TO_DRIVE_SELECT, &CDocSearchResults::OnDriveSelect)
    ON_COMMAND(ID_EDIT_HOT_PATHS, &CDocSearchResults::OnEditHotPaths)
    ON_COMMAND(ID_EDIT_FIND_AND_REPLACE_SEARCH_DUPLICATE, &CDocSearchResults::OnSearchDuplicate)
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_AND_REPLACE_SEARCH_DUPLICATE, &CDocSearchResults::OnUpdateJobIdle)
    ON_COMMAND(ID_FILE_UPDATE, &CDocSearchResults::OnUpdateFromResult)
    ON_COMMAND(ID_FILE_RESULTS_LOAD, &CDocSearchResults::OnLoadResults)
    ON_UPDATE_COMMAND_UI(ID_FILE_RESULTS_LOAD, &CDocSearchResults::OnUpdateHasModel)
    ON_COMMAND(ID_FILE_RESULTS_SAVE_AS, &CDocSearchResults::OnSaveResultsAs)
    ON_UPDATE_COMMAND_UI(ID_FILE_RESULTS_SAVE_AS, &CDocSearchResults::OnUpdateHasModel)
    ON_COMMAND(ID_FILE_SAVE_AS, &CDocSearchResults::OnSaveResultsAs)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CDocSearchResults::OnUpdateHasModel)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_NAME)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_DATE_MODIFIED)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_TYPE)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_SIZE)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_NUMBER)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_PATH)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME_EXTENSION)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_FILE_NAME)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_FILE_NAME_EXTENSION)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_EXTENSION)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_DATE_CREATED)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_DATE_ACCESSED)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_ATTRIBUTES)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_RELEVANCY)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_INDEX_NAME)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_CLASS)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_SIZE_32936)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_MD5SUM)
    RESULTS_COLUMN_COMMAND(ID_VIEW_DISPLAY_COLUMNS_CRC32)
END_MESSAGE_MAP()

CDocSearchResults::CDocSearchResults()
{
    const int key = int(std::clock());
    m_mapFolderTabs.emplace(key, FolderTab(u"/", u"/"));
}

CDocSearchResults::~CDocSearchResults()
{
    // Tabs first, then the result (the publisher part), then the model.
    m_mapFolderTabs.clear();
}

bool CDocSearchResults::OnNewDocument()
{
    // The base goes first; when it fails, no model has been made and nothing needs undoing.
    if (!CDoc4TableBase::OnNewDocument())
        return false;
    CProgramOptions& options = CProgramOptions::GetInstance();
    auto* model = new CDataDisplay4Shell(options.m_mapColumns, options.m_mapColId2StrId);
    // The parent row ".." keeps its place in sorts and filters.
    model->m_nHeadRows = 1;
    // The document owns the model from here on. The titles can only be loaded once it is attached,
    // hence the order.
    SetDataDisplay(model);
    ReloadColumnTitles();
    return true;
}

void CDocSearchResults::OnCloseDocument()
{
    // The job's result is dropped with the document: the registry forgets
    // this publisher when it goes.
    m_bClosing = true;
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    // kAnyJob names no particular job, so the manager is not asked to stop anything under that id.
    if (m_nJobId != CThreadsManager::kAnyJob && jobs.IsThreadRunning(m_nJobId))
        jobs.AskStopThread(0, m_nJobId, true);
    CDoc4TableBase::OnCloseDocument();
}

CDataDisplay4Shell* CDocSearchResults::GetDisplayStructure() const
{
    // Null without a model and also for a model of another type, so callers check the result even
    // when m_pDataDisplay is set.
    return dynamic_cast<CDataDisplay4Shell*>(m_pDataDisplay);
}

WString CDocSearchResults::ResultName()
{
    return m_pResult ? m_pResult->GetSearchPaths() : WString();
}

void CDocSearchResults::SetResult(ResultStructure* result)
{
    // A refresh keeps what the user chose; a new listing (the next update
    // resets the position) starts without a selection.
    const std::vector<IPanelView*> panels = GetPanelViews();
    // After OnRefresh the flag is 0 and the panels are told to keep the selection.
    // OnUpdateFromResult sets it back to 1, so the listing after that passes false.
    for (IPanelView* panel : panels)
        panel->OnRowsReplacing(m_bResetPosition == 0);
    IRPublisher::SetResult(result);
    // The model must follow the publisher at once, before the panels read rows again in
    // OnRowsReplaced.
    if (CDataDisplay4Shell* model = GetDisplayStructure())
        model->SetResultStructure(m_pResult);
    for (IPanelView* panel : panels)
        panel->OnRowsReplaced();
}

ResultStructure* CDocSearchResults::GetResult()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    // Brings the model back in line when it points at another result than the publisher, so the
    // caller and the list work on the same rows.
    if (model && model->GetResultStructure() != m_pResult)
        model->RebindResultStructure(m_pResult);
    return m_pResult;
}

void CDocSearchResults::OnResultsReady()
{
    // The columns are settled before the views hear of the result, so they update against the
    // right set.
    ShowGroupColumn();
    NotifyCommandToDocViews(this, ID_FILE_UPDATE);
}

// Adds the group column when the result has duplicate groups and takes it out when it has none.
// With the name at position 0, the group goes to 1 and the columns at 1 and 2 move to 2 and 3.
// Taking it out closes the gap again.
void CDocSearchResults::ShowGroupColumn()
{
    constexpr int32_t kGroup = CDataDisplay4Shell::COLUMN_GROUP;
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model)
        return;
    ColumnMap& columns = model->GetColumnMap();
    ColumnPositionMap& order = model->GetPositionMap();
    const bool grouped = m_pResult && m_pResult->HasDuplicateGroups();
    const auto present = columns.find(kGroup);
    // The column is already there or already absent as wanted, so the headers are left alone.
    if (grouped == (present != columns.end()))
        return;
    // What the user did to the headers is kept first: the views are then
    // built again from the set as it is changed here.
    SendCommandToDocViews(this, ID_SAVE_VIEW_COLUMNS);
    // The columns at and after its place move one place on while it is
    // there.
    int32_t place = 1;
    // Right after the name, or position 1 when the model has no name column.
    if (const auto name = columns.find(CDataDisplay4Shell::COLUMN_NAME); name != columns.end())
        place = name->second.m_nPosition + 1;
    // On removal the gap is where the column stands now, which need not be next to the name if its
    // position has changed since.
    if (!grouped)
        place = present->second.m_nPosition;
    for (auto& [id, column] : columns)
        if (id != kGroup && column.m_nPosition >= place)
            column.m_nPosition += grouped ? 1 : -1;
    if (grouped)
    {
        ColumnInfo group;
        group.m_nId = kGroup;
        group.m_strKey = u"IDS_COLUMN_GROUP";
        // The column's id serves as its string id as well.
        group.m_strTitle = CAppStringTable::GetInstance().GetString(uint32_t(kGroup), group.m_strKey);
        group.m_nPosition = place;
        // No show-or-hide command: it comes and goes with the groups.
        group.m_nDefaultPosition = -1;
        group.m_nWidth = 50;
        group.m_nFormat = ColumnInfo::kAlignRight;
        columns[kGroup] = group;
    }
    else
        columns.erase(present);
    // The steps above change only the column map, so the position map is handed over here, before
    // the views rebuild.
    ReportColumn::UpdateColId2StrIdMap(columns, order);
    // Sent directly and not through ReloadColumnTitles, because the one new title was already
    // loaded above.
    SendCommandToDocViews(this, ID_RELOAD_COLUMN_TITLES);
}

void CDocSearchResults::ClearResult()
{
    // Without a result there are no groups, so the call that follows also takes the group column
    // out.
    SetResult(nullptr);
    OnResultsReady();
}

// Reads a results file at once, or lists any other accepted path by a job. In the second case true
// means only that the job was started, not that rows are there.
bool CDocSearchResults::OpenPath(const WString& path)
{
    if (ClassifyOpenPath(path) == OpenPathKind::None)
        return false;
    if (!IsResultsFilePath(path))
    {
        // The path replaces the whole list, so one opened path gives one listed source.
        m_vecPaths.clear();
        m_vecPaths.push_back(path);
        Relist();
        return true;
    }
    return LoadResults(path);
}

bool CDocSearchResults::LoadResults(const WString& path)
{
    // Read into locals first, so a failed read leaves the result, the flat mode and the title as
    // they were.
    std::unique_ptr<ResultStructure> loaded;
    bool flat = false;
    if (!ReadResultsFile(path, flat, loaded))
    {
        ErrorPromptRequest request;
        request.text =
            CAppStringTable::GetInstance().GetString(kResultsFileUnreadableString,
                                                     u"IDS_RESULTS_FILE_UNREADABLE") +
            path;
        request.caption = GetAppMessageBoxCaption(AfxGetApp());
        request.type = MB_OK | MB_ICONERROR;
        request.parent = GetMainWindowHandle();
        GetErrorPrompt().Ask(request);
        return false;
    }
    m_bRecursive = flat;
    // The file's flat mode is taken over before this. release() gives up the local ownership, and
    // the publisher holds the result from here on.
    SetResult(loaded.release());
    SetTitle(ResultName());
    if (CDataDisplay4Shell* model = GetDisplayStructure())
        model->m_strSource = path;
    UpdateAllViews(nullptr);
    return true;
}

bool CDocSearchResults::SaveResultsFile(const WString& path)
{
    ResultsFileError error;
    // The flat mode is written with the rows, and LoadResults reads both back. GetResult is used
    // rather than the member so that the model is in line first.
    if (!WriteResultsFile(path, m_bRecursive, GetResult(), error))
    {
        ShowApiErrorBox(error.m_strOperation, error.m_nCode, path, GetMainWindowHandle(),
                        MB_OK | MB_ICONERROR);
        return false;
    }
    // Only a successful write makes the file the model's source.
    if (CDataDisplay4Shell* model = GetDisplayStructure())
        model->m_strSource = path;
    return true;
}

// Lists m_vecPaths again with the current flat mode, so callers set both before the call.
void CDocSearchResults::Relist()
{
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    // The old job is asked to stop while its id is still known; the next assignment overwrites it.
    if (m_nJobId != CThreadsManager::kAnyJob && jobs.IsThreadRunning(m_nJobId))
        jobs.AskStopThread(0, m_nJobId, true);
    m_nJobId = jobs.StartDisplayFolder(this);
}

void CDocSearchResults::OnUpdateFromResult()
{
    SetTitle(ResultName());
    UpdateAllViews(nullptr);
    // Raised only after the views have updated, so that a refresh's 0 still holds while they do.
    // The next listing then starts afresh unless OnRefresh clears the flag again.
    m_bResetPosition = 1;
}

bool CDocSearchResults::IsThreadRunning()
{
    // Here kAnyJob is passed on as it is, unlike in Relist, so the answer for that id is the
    // manager's.
    return CThreadsManager::GetInstance().IsThreadRunning(m_nJobId);
}

bool CDocSearchResults::IsThreadPaused()
{
    return CThreadsManager::GetInstance().IsThreadPaused(m_nJobId);
}

void CDocSearchResults::SendNotifyToViews(WPARAM wParam)
{
    // Walks a copy, so a handler that changes the document's view list does not invalidate the
    // iterators.
    for (CView* view : std::vector<CView*>(GetViews()))
    {
        const HWND window = view ? view->GetSafeHwnd() : nullptr;
        if (!window)
            continue;
        // Lives on the stack, which works because SendMessage returns only after the window has
        // handled it; a posted message would outlive it.
        NMPAYLOAD header = MakeNotify(window, 0, kNavigationBarNotify);
        ::SendMessage(window, WM_NOTIFY, wParam, reinterpret_cast<LPARAM>(&header));
    }
}

// Picks the views that are panels, in the document's view order, and skips the others. The
// pointers are not owned and are meant for use at once.
std::vector<IPanelView*> CDocSearchResults::GetPanelViews() const
{
    std::vector<IPanelView*> panels;
    for (CView* view : GetViews())
        if (auto* panel = dynamic_cast<IPanelView*>(view))
            panels.push_back(panel);
    return panels;
}

// The first panel answers for all of them, as in the other getters below, while the setters write
// to each panel. Without a panel a fixed default is given.
WString CDocSearchResults::GetViewMode()
{
    const auto panels = GetPanelViews();
    return panels.empty() ? WString(u"Report") : panels.front()->GetViewModeName();
}

void CDocSearchResults::SetViewMode(const WString& name)
{
    for (IPanelView* panel : GetPanelViews())
        panel->SetViewModeByName(name);
}

int CDocSearchResults::GetThumbnailSize()
{
    const auto panels = GetPanelViews();
    return panels.empty() ? 150 : panels.front()->GetThumbnailSize();
}

void CDocSearchResults::SetThumbnailSize(int size)
{
    // Thumbnails are square: the one size serves as width and height.
    for (IPanelView* panel : GetPanelViews())
        panel->SetThumbSize(size, size);
}

int CDocSearchResults::GetItemInfoPaneSize()
{
    const auto panels = GetPanelViews();
    return panels.empty() ? 0 : panels.front()->GetInfoWndHeight();
}

void CDocSearchResults::SetItemInfoPaneSize(int height)
{
    // A panel without the pane is skipped, so a height meant for others does not reach it.
    for (IPanelView* panel : GetPanelViews())
        if (panel->HasItemInfoPane())
            panel->SetInfoPaneHeight(height);
}

// These flags belong to the item info pane and not to the list's columns, which IsColumnVisible
// answers for.
std::vector<bool> CDocSearchResults::GetColumnsVisibility()
{
    const auto panels = GetPanelViews();
    return panels.empty() ? std::vector<bool>() : panels.front()->GetInfoWndVisibility();
}

void CDocSearchResults::SetColumnsVisibility(const std::vector<bool>& flags)
{
    for (IPanelView* panel : GetPanelViews())
    {
        if (!panel->HasItemInfoPane())
            continue;
        // The shorter length wins: three flags for a pane with five parts set the first three and
        // leave the other two as they were.
        const size_t count = std::min(flags.size(), panel->GetInfoWndVisibility().size());
        for (size_t i = 0; i < count; ++i)
            panel->SetInfoWndFlag(i, flags[i]);
    }
}

void CDocSearchResults::OnFlatMode()
{
    // Switched before the listing starts, because the job is given this document and not the mode
    // itself.
    m_bRecursive = !m_bRecursive;
    Relist();
}

void CDocSearchResults::OnUpdateFlatMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(m_bRecursive ? 1 : 0);
}

void CDocSearchResults::OnRefresh()
{
    // Cleared before the job starts, since SetResult reads it when the new rows arrive.
    m_bResetPosition = 0;
    Relist();
}

void CDocSearchResults::OnRefreshFromProject()
{
    SearchProject& project = GetSearchProject();
    // Folders first, then index files, in the project's order; whatever the document listed before
    // is dropped.
    m_vecPaths = project.GetFolders();
    for (const WString& index : project.GetIndexFiles())
        m_vecPaths.push_back(index);
    Relist();
}

// Has the main window step to another project and lists that project's folders. Without a main
// window the present paths are listed again.
void CDocSearchResults::NavigationStep(UINT code)
{
    if (const HWND main = GetMainWindowHandle())
    {
        NMPAYLOAD header = MakeNotify(main, 0, code);
        ::SendMessage(main, header);
        // Read after SendMessage has returned, so a project changed by the handler is already in
        // place.
        m_vecPaths = GetSearchProject().GetFolders();
    }
    Relist();
    SetTitle(GetSearchProject().GetSourcesString());
}

void CDocSearchResults::OnForward()
{
    NavigationStep(kNextProjectNotify);
}

void CDocSearchResults::OnBack()
{
    NavigationStep(kPreviousProjectNotify);
}

// Steps to the parent through the project: the listed path becomes its source, the main window is
// asked for the parent, and the paths before and after decide between a listing and the background
// menu command.
void CDocSearchResults::OnUpOneLevel()
{
    m_bRecursive = false;
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    // Only a single path can be compared with its parent; with several, or none, the text stays
    // empty.
    const WString oldPath =
        m_vecPaths.size() == 1 ? MakeDisplayPath(m_vecPaths.front()) : WString();
    SearchProject& project = GetSearchProject();
    if (!m_vecPaths.empty())
    {
        // The step works on the project, which may hold other sources than this document lists, so
        // the first listed path is put there before the notice is sent.
        project.Clear();
        project.SetSingleSource(m_vecPaths.front());
    }
    NMPAYLOAD header = MakeNotify(main, 0, kParentProjectNotify);
    ::SendMessage(main, header);
    m_vecPaths = project.GetFolders();
    const WString newPath =
        m_vecPaths.size() == 1 ? MakeDisplayPath(m_vecPaths.front()) : WString();
    // Decided from the title and both paths, after m_vecPaths has already taken the project's
    // folders.
    if (ShouldListParent(GetTitle(), oldPath, newPath))
    {
        // The panel then focuses the folder it came from.
        const WString focus = ResultName();
        if (!focus.empty())
            for (CView* view : GetViews())
                if (auto* panel = dynamic_cast<IPanelView*>(view); panel && view->GetSafeHwnd())
                    panel->SetPathToFocus(focus);
        Relist();
        return;
    }
    ::SendMessage(main, WM_COMMAND, ID_LIST_BACKGROUND_MENU, 0);
}

void CDocSearchResults::OnDriveSelect()
{
    if (const HWND main = GetMainWindowHandle())
        ::SendMessage(main, WM_COMMAND, ID_LIST_BACKGROUND_MENU, 0);
}

void CDocSearchResults::OnEditHotPaths()
{
    CWnd* main = AfxGetMainWnd();
    EditHotPaths(main ? main->GetWidget() : nullptr);
}

void CDocSearchResults::OnSearchDuplicate()
{
    // Stops nothing first, unlike Relist: OnUpdateJobIdle keeps the command disabled while the
    // document's job is running, so the id of a running job is not lost here.
    m_nJobId = CThreadsManager::GetInstance().StartDuplicator(this);
    SetTitle(GetSearchProject().GetSourcesString());
}

void CDocSearchResults::OnUpdateJobIdle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsThreadRunning());
}

void CDocSearchResults::OnUpdateHasModel(CCmdUI* pCmdUI)
{
    // Tests the model and not the result, so both loading and saving are offered before anything
    // has been listed.
    pCmdUI->Enable(m_pDataDisplay != nullptr);
}

void CDocSearchResults::OnLoadResults()
{
    const WString path = AskResultsFile(false);
    if (path.empty())
        return;
    // A file that could not be read leaves the document as it was.
    if (OpenPath(path))
        OnUpdateFromResult();
}

void CDocSearchResults::OnSaveResultsAs()
{
    const WString path = AskResultsFile(true);
    if (!path.empty())
        SaveResultsFile(path);
}

void CDocSearchResults::OnColumnCommand(UINT nID)
{
    const int32_t column = ColumnOfCommand(nID);
    if (column == 0)
        return;
    // This changes only the flag in the model; the call after it is what makes the views rebuild
    // their columns.
    ToggleColumnVisible(column);
    UpdateViewsColumns();
}

void CDocSearchResults::OnUpdateColumnCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsThreadRunning());
    // A command without a column gives id 0, which shows as unchecked unless the model has a
    // visible column of that id.
    pCmdUI->SetCheck(IsColumnVisible(ColumnOfCommand(pCmdUI->m_nID)) ? 1 : 0);
}
