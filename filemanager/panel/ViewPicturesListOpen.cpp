// The panel's open, view, edit and external-program commands and the
// drive-bar buttons: the decisions live in filemanager/operations
// (PanelOpenRules.h); here the panel hands over its model and rows and
// starts what was decided through its launcher and openers.
#include "app/core/EditorDefault.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"
#include "table/ui/TableOpenDialog.h"
#include "viewers/ViewPosition.h"
#include "viewers/ViewerCommandRules.h"

#include <QApplication>
#include <QUrl>

#include <memory>

namespace
{
// Sent by OpenEditorIn to the views of a freshly opened editor document; the hex command passes
// ID_VIEW_IN_HEX in its place.
constexpr UINT kTextEditingCommand = 109;
// Tells the main window that the list of external commands has grown.
constexpr UINT kExternalsChangedNotify = 1144;

// Shows the wait cursor for as long as the object lives. Qt keeps override cursors on a stack, so
// each set needs exactly one restore; the destructor gives it on every return path, and copying is
// barred because a copy would restore a second time.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The default behind OpenDocument, used when the panel has no opener of its own. Only the viewer
// turns down an empty path here; the other kinds pass it on to the manager. Null means that
// nothing was opened, and callers must allow for it.
CDocument* OpenWithManager(PanelOpener kind, const WString& path)
{
    CVarkelDocManager* manager = GetVarkelDocManager();
    if (!manager)
        return nullptr;
    switch (kind)
    {
    case PanelOpener::Viewer:
        return path.empty() ? nullptr : manager->OpenInViewer(path, ViewPosition());
    case PanelOpener::Editor:
        return manager->OpenInEditor(path, ViewPosition());
    case PanelOpener::Console:
        return manager->OpenConsole(path);
    case PanelOpener::Email:
        return manager->OpenEmailWindow(path);
    case PanelOpener::Table:
        return manager->OpenInTableViewer(path);
    }
    return nullptr;
}

// The add-external-command dialog, made by its run-time class name (it
// lives above the panels).
bool EditWithDialog(ExternalCommand& command, QWidget* parent)
{
    std::unique_ptr<CDialog> dialog(
        CreateObjectAs<CDialog>(CRuntimeClass::FromName("CAddExternalCmdDlg")));
    // The dialog is reached through its interface because its class is known here only by name. If
    // the name gave no object, the cast of null is null too, and the caller sees the same false as
    // for Cancel.
    auto* editor = dynamic_cast<IExternalCommandDialog*>(dialog.get());
    if (!editor)
        return false;
    // Qt's setParent would turn the dialog into an embedded child if the window flags were not
    // passed again; Qt::Dialog keeps it a window of its own. The unique_ptr still deletes it
    // first, and Qt then takes it off the parent's child list.
    if (parent)
        dialog->setParent(parent, dialog->windowFlags() | Qt::Dialog);
    // The dialog edits its own copy. The caller's command changes only after OK, so Cancel leaves
    // it as it was.
    editor->GetEditedCommand() = command;
    if (dialog->DoModal() != IDOK)
        return false;
    command = editor->GetEditedCommand();
    return true;
}
} // namespace

// ------------------------------------------------------------ selection

void CViewPicturesList::SplitSelectionWithRows(const SelectedBlocks& blocks,
                                               std::vector<SelectedPathRow>& folders,
                                               std::vector<SelectedPathRow>& files) const
{
    // Without a model both lists stay as the caller passed them. The leading :: is needed because
    // the member of the same name hides the free function.
    if (CDataDisplay4Shell* model = GetDisplayStructure())
        ::SplitSelectionWithRows(blocks, *model, folders, files);
}

void CViewPicturesList::SplitSelection(const SelectedBlocks& blocks, std::vector<WString>& folders,
                                       std::vector<WString>& files) const
{
    if (CDataDisplay4Shell* model = GetDisplayStructure())
        ::SplitSelection(blocks, *model, folders, files);
}

// Collects the paths of the selection for a program's arguments, with count handed on as the
// limit: 1 for the editor, 2 for the compare program, kMaxProgramStarts for external commands. No
// model gives an empty list.
std::vector<WString> CViewPicturesList::GetSelectedPathsArgs(size_t count) const
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    return model ? ::GetSelectedPathsArgs(GetSelectedBlocks(false), *model, count)
                 : std::vector<WString>();
}

WString CViewPicturesList::FocusedCommandPath() const
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model || !m_pShellList)
        return WString();
    // The focused row goes on without a range test, so a caller that must tell the parent row or
    // no focus apart checks the row itself, as OpenFocusedItemIn does.
    return GetRowCommandPath(*model, m_pShellList->GetFocusedItem());
}

CDocument* CViewPicturesList::OpenDocument(PanelOpener kind, const WString& path)
{
    // An opener set in the seams replaces the document manager for every kind, and its result is
    // returned as it is.
    if (m_seams.openDocument)
        return m_seams.openDocument(kind, path);
    return OpenWithManager(kind, path);
}

void CViewPicturesList::StartProgramOn(const WString& program, const std::vector<WString>& args,
                                       const WString& folder)
{
    // An absent launcher and one that returns false end the same way, with a log line. The caller
    // gets no result, so it cannot react to a failed start.
    if (m_seams.launcher.startProgram && m_seams.launcher.startProgram(program, args, folder))
        return;
    LogLine(u"Cannot start " + program + u" in " + folder, LOG_ERROR);
}

// ------------------------------------------------------ viewer and editor

void CViewPicturesList::OnOpenInViewer()
{
    WaitCursor wait;
    OpenDocument(PanelOpener::Viewer, FocusedCommandPath());
}

void CViewPicturesList::OpenEditorIn(const WString& path, UINT mode)
{
    // The mode command has to follow the opening, since it goes to the views of the new document.
    // If nothing opened, it is dropped.
    if (CDocument* doc = OpenDocument(PanelOpener::Editor, path))
        SendCommandToDocViews(doc, mode);
}

void CViewPicturesList::OnOpenInEditor()
{
    WaitCursor wait;
    OpenEditorIn(FocusedCommandPath(), kTextEditingCommand);
}

void CViewPicturesList::OnOpenInHexEditor()
{
    WaitCursor wait;
    OpenEditorIn(FocusedCommandPath(), ID_VIEW_IN_HEX);
}

// Gathers the selection, the location, the editor program and the focused path into one input,
// lets DecideViewEdit choose, and then only carries out the choice. New rules about what to open
// belong in that function, while this switch needs a case for each action it can return.
void CViewPicturesList::ViewOrEdit(bool edit)
{
    WaitCursor wait;
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model)
        return;
    ViewEditInput input;
    input.edit = edit;
    ::SplitSelectionWithRows(GetSelectedBlocks(false), *model, input.folders, input.files);
    input.location = GetModelLocation(*model);
    input.locationIsDriveRoot = !input.location.empty() && IsDriveRootPath(input.location);
    // The program is looked up only when files are selected; otherwise input.program stays empty.
    if (!input.files.empty())
        input.program = ResolveProgramSetting(CProgramOptions::GetInstance().m_strEditProgramPath);
    input.focusedPath = FocusedCommandPath();
    const ViewEditDecision decision = DecideViewEdit(input);
    switch (decision.action)
    {
    case ViewEditAction::None:
        break;
    case ViewEditAction::Viewer:
        OpenDocument(PanelOpener::Viewer, decision.path);
        break;
    case ViewEditAction::Editor:
        OpenEditorIn(decision.path, kTextEditingCommand);
        break;
    case ViewEditAction::Tables:
        // Each file gets a table document of its own, and one that fails to open does not stop the
        // rest.
        for (const WString& file : decision.files)
            OpenDocument(PanelOpener::Table, file);
        break;
    case ViewEditAction::FolderSizes:
    {
        // Each path travels with its list row, path first, as the folder-size job takes them in
        // pairs.
        std::vector<std::pair<WString, int32_t>> folderRows;
        for (const SelectedPathRow& folder : decision.folders)
            folderRows.emplace_back(folder.path, folder.row);
        // The id of the started job is recorded for the document through SetDocumentJobId.
        SetDocumentJobId(CThreadsManager::GetInstance().StartDetectFolderSize(
            folderRows, GetDocument(), m_pShellList));
        break;
    }
    case ViewEditAction::StartPrograms:
    {
        // A terminal editor (vi, nano, ...) gets the desktop's terminal.
        const WString terminal = IsTerminalEditor(WideToUtf8(decision.program)) &&
                                         m_seams.launcher.terminal
                                     ? m_seams.launcher.terminal()
                                     : WString();
        // One program start per file. With three files selected the editor is started three times,
        // each with a single path.
        for (const WString& file : decision.files)
        {
            const EditorLaunch launch = PlanEditorLaunch(decision.program, {file}, terminal);
            if (launch.program.empty())
            {
                LogLine(launch.problem, LOG_ERROR);
                AfxMessageBox(launch.problem, MB_ICONWARNING | MB_OK);
                // Leaves the file loop, so one planning problem shows one message box and the
                // remaining files are not tried. A start that fails later, in StartProgramOn, is
                // only logged and the loop goes on.
                break;
            }
            // The program starts in the folder of its own file, which need not be the panel's
            // location.
            StartProgramOn(launch.program, launch.args, GetPathFolder(file));
        }
        break;
    }
    case ViewEditAction::Attributes:
        // The attributes dialog is this panel's command; when no panel
        // handler takes it, the main window routes it on.
        if (!OnCmdMsg(ID_TOOLS_FILES_MANAGE_CHANGE_ATTRIBUTES, CN_COMMAND, nullptr, nullptr))
            if (const HWND main = GetMainWindowHandle())
                ::SendMessage(main, WM_COMMAND, ID_TOOLS_FILES_MANAGE_CHANGE_ATTRIBUTES, 0);
        break;
    }
}

void CViewPicturesList::OnViewItems()
{
    ViewOrEdit(false);
}

void CViewPicturesList::OnEditItems()
{
    ViewOrEdit(true);
}

void CViewPicturesList::OnUpdateViewItems(CCmdUI* pCmdUI)
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    // Disabled while a job of the document runs, such as the folder-size job that ViewOrEdit can
    // start.
    pCmdUI->Enable(model && model->GetResultStructure() && !IsDocumentJobRunning());
}

// ------------------------------------------------ e-mail, table, console

void CViewPicturesList::OpenFocusedItemIn(PanelOpener kind)
{
    // The parent row stands for no file here.
    CDataDisplay4Shell* model = GetDisplayStructure();
    const int32_t row = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    // Row 0 is the parent row only if the model has head rows; otherwise it is an ordinary item
    // and opens.
    if (!model || row < 0 || (row == 0 && model->m_nHeadRows > 0))
        return;
    const WString path = GetRowCommandPath(*model, row);
    if (!path.empty())
        OpenDocument(kind, path);
}

void CViewPicturesList::OnOpenEmail()
{
    OpenFocusedItemIn(PanelOpener::Email);
}

void CViewPicturesList::OnUpdateOpenEmail(CCmdUI* pCmdUI)
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    const int32_t row = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    // The command needs something that can open the window, either the seam or the document
    // manager. The row is checked against the item count here because its attributes are read
    // further down.
    if (!model || (!m_seams.openDocument && !GetVarkelDocManager()) || row < 0 ||
        uint32_t(row) >= model->GetItemCount())
    {
        pCmdUI->Enable(false);
        return;
    }
    const bool parent = row == 0 && model->m_nHeadRows > 0;
    // The parent row is ruled out first, so its attributes are not asked for.
    const bool folder = !parent && (GetRowAttributes(*model, uint32_t(row)) & FILE_ATTRIBUTE_DIRECTORY);
    pCmdUI->Enable(IsEmailOpenable(GetRowCommandPath(*model, row), parent, folder));
}

void CViewPicturesList::OnOpenAsTable()
{
    // A file opens as a table; with none focused (the parent row, a
    // folder) the user picks one, starting here.
    CDataDisplay4Shell* model = GetDisplayStructure();
    const int32_t row = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    // The order of the tests matters: the row must be inside the model before its attributes are
    // read. The last line turns folders away, so they lead to the file picker like the parent row
    // does.
    const bool file = model && row >= 0 && uint32_t(row) < model->GetItemCount() &&
                      !(row == 0 && model->m_nHeadRows > 0) &&
                      !(GetRowAttributes(*model, uint32_t(row)) & FILE_ATTRIBUTE_DIRECTORY);
    if (file)
    {
        OpenFocusedItemIn(PanelOpener::Table);
        return;
    }
    const WString folder = model ? GetModelLocation(*model) : WString();
    // The picker starts in the panel's location, or with an empty folder when there is no model.
    // An empty answer means no file was chosen and nothing opens.
    const WString path =
        m_seams.askTableFile ? m_seams.askTableFile(folder) : AskTableFile(this, folder);
    if (!path.empty())
        OpenDocument(PanelOpener::Table, path);
}

void CViewPicturesList::OnShowConsoleHere()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    // Without a model the console still opens, with an empty path.
    OpenDocument(PanelOpener::Console, model ? GetModelLocation(*model) : WString());
}

// ------------------------------------------------------- external programs

void CViewPicturesList::RunProgram(const WString& program, size_t count)
{
    if (program.empty())
    {
        LogLine(u"No program is set to start", LOG_ERROR);
        return;
    }
    const std::vector<WString> paths = GetSelectedPathsArgs(count);
    CDataDisplay4Shell* model = GetDisplayStructure();
    // The working folder is that of the first argument. With no paths it falls back to the panel's
    // location, and with no model either it is empty.
    const WString folder = !paths.empty() ? GetPathFolder(paths.front())
                           : model       ? GetModelLocation(*model)
                                         : WString();
    // A setting that names no program is still tried: the start reports it.
    const WString resolved = ResolveProgramSetting(program);
    StartProgramOn(resolved.empty() ? program : resolved, paths, folder);
}

void CViewPicturesList::OnRunEditorProgram()
{
    RunProgram(CProgramOptions::GetInstance().m_strEditProgramPath, 1);
}

void CViewPicturesList::OnRunCompareProgram()
{
    // At most two paths are asked for, one for each side of the comparison.
    RunProgram(CProgramOptions::GetInstance().m_strDiffProgramPath, 2);
}

void CViewPicturesList::OnUpdateAlwaysEnable(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
}

void CViewPicturesList::OnRunConsoleProgram()
{
    ConsoleInput input;
    // The focused item is the fallback; when rows are selected, the first selected path takes its
    // place.
    input.path = FocusedCommandPath();
    if (m_pShellList && !m_pShellList->GetSelectedBlocks().empty())
        if (CDataDisplay4Shell* model = GetDisplayStructure())
        {
            const std::vector<WString> first =
                ::GetSelectedPathsArgs(m_pShellList->GetSelectedBlocks(), *model, 1);
            if (!first.empty())
                input.path = first.front();
        }
    input.pathIsFolder = !input.path.empty() && IsFolder(input.path);
    // A folder is not tested as a program, so the two flags are not both true.
    input.pathIsProgram = !input.pathIsFolder && PathIsExe(input.path);
    const WString setting = CProgramOptions::GetInstance().m_strConsoleProgramPath;
    const WString resolved = ResolveProgramSetting(setting);
    input.console = resolved.empty() ? setting : resolved;
    // The shell test looks at the setting as the user wrote it, not at the resolved path.
    input.consoleIsShell = IsListedShell(setting);
    // The launcher is asked for a terminal only when a shell or a program is to run; in other
    // cases input.terminal keeps its empty start value.
    if (m_seams.launcher.terminal && (input.consoleIsShell || input.pathIsProgram))
        input.terminal = m_seams.launcher.terminal();
    const ConsoleStart start = PlanConsoleStart(input);
    // A plan with a problem starts nothing and leaves only a log line.
    if (!start.problem.empty())
    {
        LogLine(start.problem, LOG_ERROR);
        return;
    }
    StartProgramOn(start.program, start.args, start.folder);
}

void CViewPicturesList::OnExternalCommand(UINT nID)
{
    const auto& commands = CProgramOptions::GetInstance().m_vecExternalCommands;
    // The menu id gives the place in the list: the first id is index 0. An id below the range
    // wraps round to a huge unsigned number, so the one size test turns away both ends.
    const size_t index = nID - ID_EXTERNAL_FIRST;
    if (index >= commands.size())
        return;
    // Copied: the command may change the list while it runs.
    const ExternalCommand command = commands[index];
    // One item goes as its path, byte for byte; the quotes only keep
    // several apart.
    const std::vector<WString> paths = GetSelectedPathsArgs(kMaxProgramStarts);
    command.Execute(paths.size() == 1 ? paths.front() : JoinQuotedPaths(paths));
}

void CViewPicturesList::OnAddToExternals()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    const int32_t row = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    if (!model || row < 0 || uint32_t(row) >= model->GetItemCount())
        return;
    // A block of just the focused row, with the end one past it: row 3 becomes {3, 4}. The split
    // then tells whether it is a folder or a file, and at most one of the lists is expected to
    // hold it.
    std::vector<SelectedPathRow> folders, files;
    ::SplitSelectionWithRows({{uint32_t(row), uint32_t(row) + 1}}, *model, folders, files);
    const bool folder = !folders.empty();
    const WString path = folder ? folders.front().path : files.empty() ? WString() : files.front().path;
    // Both lists came back empty or the path is blank, so there is nothing to make a command from.
    if (path.empty())
        return;
    ExternalCommand command = MakeExternalCommandForItem(path, folder);
    // The command is edited in place, and it joins the list only if the dialog or the seam accepts
    // it.
    const bool accepted = m_seams.editExternalCommand ? m_seams.editExternalCommand(command)
                                                      : EditWithDialog(command, this);
    if (!accepted)
        return;
    // Added before the main window is told, so that a handler reading the list finds the new
    // entry.
    CProgramOptions::GetInstance().m_vecExternalCommands.push_back(command);
    SendToMain(kExternalsChangedNotify, WPARAM(0));
}

// ------------------------------------------------- properties, drive bar

void CViewPicturesList::OnShowProperties()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    const int32_t row = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    if (!model || row < 0 || uint32_t(row) >= model->GetItemCount())
        return;
    const WString path = GetRowCommandPath(*model, row);
    // A URL names no local file, and the address built below is only right for local paths.
    if (path.empty() || IsUrlPath(path))
        return;
    const WString uri =
        QUrl::fromLocalFile(QString::fromStdU16String(path)).toString(QUrl::FullyEncoded).toStdU16String();
    // No handler and a handler that returns false are logged alike.
    if (!m_seams.launcher.showProperties || !m_seams.launcher.showProperties(uri))
        LogLine(u"Show properties: nobody shows the properties of " + path, LOG_ERROR);
}

void CViewPicturesList::OnQuickDrive(UINT nID)
{
    const auto& drives = CProgramOptions::GetInstance().m_vecDrives;
    const size_t index = nID - ID_DRIVE_FIRST;
    // The size test also catches ids below ID_DRIVE_FIRST, which wrap to huge values. It must come
    // before drives[index] is read. An empty entry or an absent main window makes the button do
    // nothing.
    if (index >= drives.size() || drives[index].empty() || !GetMainWindowHandle())
        return;
    // Copied: navigating may rebuild the drive bar.
    const WString drive = drives[index];
    NavigateTo(drive);
}
