// The viewer's function-key labels, its toggles (edit, wrap, line numbers,
// filters, font size, case), and the walk through the files of its folder.
#include "viewers/ui/ViewVarkelViewer.h"

#include "app/core/AppStringTable.h"
#include "app/core/EditorDefault.h"
#include "app/core/ExternalCommand.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/AppMessageBox.h"
#include "app/ui/VarkelDocManager.h"
#include "base/LogManager.h"
#include "base/StringResources.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "filemanager/operations/ArchiveCommands.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/MenuResource.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/ui/GoToLineDlg.h"
#include "platform/DetachedProcess.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WinApp.h"
#include "viewers/ViewerCommandRules.h"
#include "viewers/ViewerLabels.h"
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/DocVarkelViewer.h"
#include "viewers/ui/ViewFilePic.h"
#include "viewers/ui/ColorPickerButton.h"
#include "viewers/ui/SelectTextFilterDlg.h"
#include "platform/ui/FileDialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QPainter>
#include <QToolBar>

#include <mutex>
#include <span>

// Turns commands into actions on the view in use: a text control driven by messages, a hex editor
// called directly, or a picture. Many handlers check m_nMode together with the view's pointer
// before they act. Font, wrap and line-number choices go to CProgramOptions, which keeps one set
// for the embedded view and one for the viewer's own window. The folder walk, hot paths and drives
// pass through ConfirmLeavingEdits before OpenFile replaces the document. Toolbar buttons send
// WM_COMMAND back to this window, and UpdateToolbarButtons then takes their state from the
// OnUpdate handlers.
WString CViewVarkelViewer::GetFKeyLabel(int item, uint32_t modifiers)
{
    // Asking for a label acknowledges the change that OnToggleEdit or OnWordWrap flagged, even
    // when the answer turns out to be empty.
    m_bLabelsChanged = false;
    ViewerLabelState state;
    state.mode = m_nMode;
    state.readOnly = IsContentReadOnly();
    state.startTimerRunning = m_nTimer1 != 0;
    state.caretOffset = GetCaretOffset();
    state.textWraps = SendToText(WM_USER + 33) != 0;
    const ViewerLabelChoice choice =
        ChooseViewerFKeyLabel(item, modifiers, StickyModifiers::GetAlt(),
                              StickyModifiers::GetCtrl(), StickyModifiers::GetShift(), state);
    // Id 0 means the key has no label in this state, so the string table is not asked.
    if (choice.id == 0)
        return WString();
    return CAppStringTable::GetInstance().GetString(choice.id, choice.key);
}

// The two editors answer in opposite senses: the hex editor reports read-only directly, while the
// text control returns 0 for WM_USER + 26 when it is read-only. A picture, or a mode whose view
// does not exist, counts as read-only, which also keeps OnInsertFileAsText out.
bool CViewVarkelViewer::IsContentReadOnly()
{
    if (m_nMode == kViewerModeHex && m_pHexEditor)
        return m_pHexEditor->IsReadOnly();
    if (m_nMode == kViewerModeText && m_pTextView)
        return SendToText(WM_USER + 26) == 0;
    return true;
}

void CViewVarkelViewer::OnToggleEdit()
{
    // Read once, before either view changes, so both editors receive the same new state. Starting
    // read-only, the text control gets 1 and the hex editor mode 2; the next call sends 0 to both.
    // Asking again between the two steps would see the state already switched.
    const bool readOnly = IsContentReadOnly();
    SendToText(WM_USER + 25, readOnly ? 1 : 0);
    if (m_pHexEditor)
    {
        m_pHexEditor->SetEditMode(readOnly ? 2 : 0);
        m_pHexEditor->viewport()->update();
    }
    m_bLabelsChanged = true;
}

void CViewVarkelViewer::OnWordWrap()
{
    if (m_nMode != kViewerModeText || !m_pTextView)
        return;
    // The new value is the inverse of what the control reports now. The message carries the
    // address of this variable, not its value, so it needs to stay a 32-bit integer that lives
    // through the call.
    const uint32_t wrap = SendToText(WM_USER + 33) == 0 ? 1 : 0;
    SendToText(WM_USER + 32, 0, LPARAM(&wrap));
    auto& options = CProgramOptions::GetInstance();
    (m_bEmbedded ? options.m_bViewPanelLineWrap : options.m_bViewerLineWrap) = int32_t(wrap);
    m_bLabelsChanged = true;
}

void CViewVarkelViewer::OnUpdateWordWrap(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pTextView != nullptr);
    if (m_pTextView)
        pCmdUI->SetCheck(SendToText(WM_USER + 33) != 0 ? 1 : 0);
}

void CViewVarkelViewer::OnLineNumbers()
{
    auto& options = CProgramOptions::GetInstance();
    // A reference, so the text branch writes straight into the setting for this kind of window.
    // The hex branch switches only the editor's address column and leaves the setting alone.
    int32_t& stored =
        m_bEmbedded ? options.m_bViewPanelShowLineNumber : options.m_bViewerShowLineNumber;
    if (m_nMode == kViewerModeText && m_pTextView)
    {
        // The option messages take a mask first and the new bits second: 0x2 with 0 clears the
        // line-number bit, 0x2 with 0x2 sets it, and other options stay as they are.
        if (SendToText(TVM_GETOPTIONS, 0x2) != 0)
        {
            SendToText(TVM_SETOPTIONS, 0x2, 0);
            stored = 0;
        }
        else
        {
            SendToText(TVM_SETOPTIONS, 0x2, 0x2);
            // Margin icons belong to the viewer's own window only.
            SendToText(TVM_SETOPTIONS, 0x1, m_bEmbedded ? 0 : 0x1);
            stored = 1;
        }
        SendToText(TVM_REFRESH);
    }
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        m_pHexEditor->SetShowAddress(!m_pHexEditor->GetShowAddress());
        m_pHexEditor->ApplyViewSettings();
        RefreshBookmarkMarks();
    }
}

void CViewVarkelViewer::OnSelectTextFilter()
{
    // The index may be negative or past the end when no filter applies. The current name is then
    // empty, so picking any listed filter with a name counts as a change.
    const WString current = m_nFilterIndex >= 0 && size_t(m_nFilterIndex) < m_filterNames.size()
                                ? m_filterNames[size_t(m_nFilterIndex)]
                                : WString();
    CSelectTextFilterDlg dialog(this);
    dialog.m_filterNames = m_filterNames;
    dialog.m_strChosen = current;
    // Cancelling, or choosing the current filter again in whatever letter case, ends here without
    // selecting anything.
    if (dialog.DoModal() != IDOK || CompareNoCase(dialog.m_strChosen, current) == 0)
        return;
    // A name typed that no filter has changes nothing.
    for (size_t i = 0; i < m_filterNames.size(); ++i)
        if (CompareNoCase(m_filterNames[i], dialog.m_strChosen) == 0)
        {
            SelectFilter(int(i));
            return;
        }
}

void CViewVarkelViewer::OnNextFilter()
{
    // The test asks whether there is a next filter, not whether its index is non-zero, so a step
    // to index 0 still works. No result leaves the current filter in place.
    if (const auto next = NextFilterIndex(m_nFilterIndex, int(m_filterNames.size())))
        SelectFilter(*next);
}

void CViewVarkelViewer::OnPreviousFilter()
{
    if (const auto previous = PreviousFilterIndex(m_nFilterIndex, int(m_filterNames.size())))
        SelectFilter(*previous);
}

void CViewVarkelViewer::OnUpdateFilterStep(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nFilterIndex >= 0 && size_t(m_nFilterIndex) < m_filterNames.size());
}

void CViewVarkelViewer::OnTextCase(UINT id)
{
    // Upper, lower, tabify and untabify act on the text's selected lines.
    static constexpr struct
    {
        UINT command;
        UINT message;
    } kCases[] = {{ID_EDIT_ADVANCED_MAKE_UPPERCASE, WM_USER + 58},
                  {ID_EDIT_ADVANCED_MAKE_LOWERCASE, WM_USER + 59},
                  {ID_EDIT_ADVANCED_TABIFY_SELECTED_LINES, WM_USER + 60},
                  {ID_EDIT_ADVANCED_UNTABIFY_SELECTED_LINES, WM_USER + 61}};
    // An id that is not in the table sends nothing.
    for (const auto& c : kCases)
        if (c.command == id)
            SendToText(c.message);
}

// One press changes the stored text font and, when a picture view exists, also its zoom factor by
// 0.1: from 1.0, plus gives 1.1 and minus gives 0.9.
void CViewVarkelViewer::OnFontSize(UINT id)
{
    auto& options = CProgramOptions::GetInstance();
    LOGFONTW& font = m_bEmbedded ? options.m_viewPanelFont : options.m_viewerFont;
    const int32_t height =
        id == ID_VIEWER_FONT_PLUS ? FontHeightPlus(font.lfHeight) : FontHeightMinus(font.lfHeight);
    // A height at the end of its range is left: the picture still zooms.
    if (height != font.lfHeight)
    {
        font.lfHeight = height;
        ApplyFont();
        // Highlighted words are sent again after the font is applied, as in OnSameSizeFont, and
        // the refresh comes last.
        if (m_bHighlightOn)
            SendHighlightWords();
        SendToText(TVM_REFRESH);
    }
    // The same buttons zoom a picture (values out of its range are ignored).
    if (m_pPictureView)
        m_pPictureView->SetZoomFactor(m_pPictureView->GetZoomFactor() +
                                      (id == ID_VIEWER_FONT_PLUS ? 0.1 : -0.1));
}

void CViewVarkelViewer::OnUpdateFontSize(CCmdUI* pCmdUI)
{
    const auto& options = CProgramOptions::GetInstance();
    const LOGFONTW& font = m_bEmbedded ? options.m_viewPanelFont : options.m_viewerFont;
    pCmdUI->Enable(pCmdUI->m_nID == ID_VIEWER_FONT_PLUS ? CanFontPlus(font.lfHeight)
                                                  : CanFontMinus(font.lfHeight));
}

// ---------------------------------------------------------------------------
// The walk through the files of the folder.

bool CViewVarkelViewer::ConfirmLeavingEdits()
{
    // Moving to another file replaces the document: its edits are offered
    // for saving first, as closing it would.
    CDocVarkelViewer* doc = GetViewerDocument();
    // Brings the document's modified flag up to date before it is read, so the question rests on
    // the present state of the view and not on the last one recorded.
    UpdateModifiedState();
    // A false result from SaveModified goes back to the caller, which must then leave the current
    // file open. With no document or no edits the answer is true and nobody is asked.
    if (doc && doc->IsModified())
        return doc->SaveModified();
    return true;
}

// Fills the list on first need. The update handlers call this too, so a filled list is kept and
// not read again; OnHotPath clears it, and the next call then builds it around the file open at
// that time. Nothing is listed for a file inside a container.
void CViewVarkelViewer::EnsureFolderItems()
{
    if (!m_folderItems.GetItems().empty() || m_bInsideContainer)
        return;
    const WString path = GetFilePath();
    if (path.empty())
        return;
    // Trailing separators go first so that a folder also splits into parent and name: "/a/b/"
    // becomes "/a/b", whose name is "b". Left in place, the separator would leave no name to find
    // in the list.
    WString bare = path;
    RemoveTrailingSeparators(bare);
    if (bare.empty())
        return; // the root itself has no folder to walk
    m_folderItems.Update(GetPathFolder(bare), ExtractFileName(bare), false);
}

void CViewVarkelViewer::OpenFolderItem(const WString& path)
{
    OpenFile(path, false);
    // Cleared after the open, so a value set while the file was opening does not outlast this
    // step.
    m_bReloadSuppressed = false;
}

void CViewVarkelViewer::OnNextItem()
{
    EnsureFolderItems();
    // CanNext comes first so that nobody is asked to save at the end of the list, where no move
    // would follow. Next is called only after the answer, so a refusal leaves the walk where it
    // stood.
    if (!m_folderItems.CanNext() || !ConfirmLeavingEdits())
        return;
    WString path;
    if (m_folderItems.Next(path))
        OpenFolderItem(path);
}

void CViewVarkelViewer::OnPreviousItem()
{
    EnsureFolderItems();
    if (!m_folderItems.CanPrevious() || !ConfirmLeavingEdits())
        return;
    WString path;
    if (m_folderItems.Previous(path))
        OpenFolderItem(path);
}

void CViewVarkelViewer::OnUpdateNextItem(CCmdUI* pCmdUI)
{
    EnsureFolderItems();
    // The list is filled before it is asked, otherwise the button would stay disabled until
    // something else had filled it.
    pCmdUI->Enable(m_folderItems.CanNext());
}

void CViewVarkelViewer::OnUpdatePreviousItem(CCmdUI* pCmdUI)
{
    EnsureFolderItems();
    pCmdUI->Enable(m_folderItems.CanPrevious());
}

void CViewVarkelViewer::OnUpOneLevel()
{
    const WString path = GetFilePath();
    if (path.empty() || !ConfirmLeavingEdits())
        return;
    WString open;
    // The path to show comes back in the second argument. A false result keeps the current view.
    if (m_folderItems.UpOneLevel(path, open))
        OpenFolderItem(open);
}

void CViewVarkelViewer::OnRefresh()
{
    const WString path = GetFilePath();
    if (path.empty())
        return;
    // Edits are judged by the view in use: the text control's answer to WM_USER + 16, or an undo
    // step in the hex editor. With edits, only Yes to the question reloads; without them, the file
    // is read again only if its entry has changed.
    const bool modified = (m_nMode == kViewerModeText && SendToText(WM_USER + 16) != 0) ||
                          (m_nMode == kViewerModeHex && m_pHexEditor && m_pHexEditor->CanUndo());
    if (modified)
    {
        if (ShowAppMessageBoxWithHeader(AfxGetApp(), LoadStringResource(811),
                                        MB_ICONQUESTION | MB_YESNO, 0) != IDYES)
            return;
    }
    else
    {
        // Without edits, a mode other than text and hex has nothing to refresh here.
        if (m_nMode != kViewerModeText && m_nMode != kViewerModeHex)
            return;
        FileStatus now;
        if (!ReadEntry(now))
            return;
        // All three values must match a valid earlier entry for the reload to be skipped. A
        // difference in one of them, or no earlier entry, reopens the file.
        if (m_bFindDataValid && now.writeTime == m_findData.writeTime &&
            now.mode == m_findData.mode && now.size == m_findData.size)
            return;
    }
    OpenFile(path, true);
}

void CViewVarkelViewer::OnHotPath(UINT id)
{
    const size_t index = id - ID_HOT_PATH_FIRST;
    auto& options = CProgramOptions::GetInstance();
    const WString hot = options.GetHotPath(index);
    // An empty slot opens nothing: the current path is offered for it, and the view stays as it
    // is, so no question about edits is needed.
    if (IsEmptyHotPath(hot))
    {
        AskAssignHotPath(options, index, GetFilePath());
        return;
    }
    if (!ConfirmLeavingEdits())
        return;
    OpenFile(hot, false);
    // The list still describes the folder left behind. Once it is empty, the next step builds it
    // again from the path then open.
    m_folderItems.Clear();
}

void CViewVarkelViewer::OnRefreshFromProject()
{
    const WString project = GetSearchProject().GetDisplayName();
    if (project.empty() || !ConfirmLeavingEdits())
        return;
    WString bare = project;
    RemoveTrailingSeparators(bare);
    WString folder = project;
    WString name;
    // A project name that exists on disk is split, so "/p/list" gives the folder part "/p" and the
    // name "list", and both are joined again below. Otherwise the name stays empty and the whole
    // text serves as the folder to open.
    if (!bare.empty() && (IsFolder(bare) || PathExists(bare)))
    {
        folder = GetPathFolder(bare);
        name = ExtractFileName(bare);
    }
    // Filled before the open, so the next and previous commands walk from the project's place and
    // not from the folder shown before.
    m_folderItems.Update(folder, name, true);
    WString path = folder;
    if (!name.empty())
    {
        AddTrailingSeparator(path);
        path += name;
    }
    OpenFile(path, true);
    m_bReloadSuppressed = false;
}

// ---------------------------------------------------------------------------
// Go to line and the external programs.

void CViewVarkelViewer::OnGoToLine()
{
    uint64_t current = 1;
    uint64_t lines = 1;
    int bytesPerRow = 0;
    if (m_nMode == kViewerModeText && m_pTextView)
    {
        current = uint64_t(SendToText(TVM_GETCARETLINE)) + 1;
        lines = uint64_t(SendToText(TVM_LINECOUNT));
    }
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        bytesPerRow = int(m_pHexEditor->GetBytesPerRow());
        // In the hex view a line is one row of bytes. The caret and size are turned into row
        // numbers here, and GetHexLineOffset later turns the chosen row back into a byte offset
        // with the same row width.
        const HexLineSpan span = GetHexLineSpan(int64_t(m_pHexEditor->GetCaret()),
                                                int64_t(m_pHexEditor->GetSize()), bytesPerRow);
        current = uint64_t(span.current);
        lines = uint64_t(span.maximum);
    }
    else
        return;
    CGoToLineDlg dialog(this);
    // An empty text may report 0 lines; the dialog then gets 1 of 1, and the current line never
    // exceeds the maximum.
    dialog.m_nLines = std::max<uint64_t>(lines, 1);
    dialog.m_nLine = std::min(current, dialog.m_nLines);
    if (dialog.DoModal() != IDOK)
        return;
    // Keeps the unsigned subtraction below from wrapping: a line of 0 becomes 1, which is sent as
    // 0.
    const uint64_t line = std::max<uint64_t>(dialog.m_nLine, 1);
    // The mode is tested again because events are still handled while the dialog is open.
    if (m_nMode == kViewerModeText && m_pTextView)
        GoToOffset(int64_t(SendToText(WM_USER + 23, WPARAM(line - 1))));
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
        GoToOffset(GetHexLineOffset(int64_t(line), bytesPerRow));
}

void CViewVarkelViewer::OnStartExternal(UINT id)
{
    const WString file = GetLocalPath();
    if (file.empty())
        return;
    const auto& options = CProgramOptions::GetInstance();
    // Ids other than the console and editor commands fall through to the diff program.
    const WString& setting = id == ID_TOOLS_START_EXTERNAL_CONSOLE ? options.m_strConsoleProgramPath
                             : id == ID_TOOLS_START_EXTERNAL_EDITOR ? options.m_strEditProgramPath
                                                                    : options.m_strDiffProgramPath;
    // A console setting that names a listed shell needs a terminal window to run in, so the
    // desktop's terminal is looked up only for that case.
    const bool shell = id == ID_TOOLS_START_EXTERNAL_CONSOLE && IsListedShell(setting);
    const WString terminal =
        shell ? Utf8ToWide(ResolveProgram("x-terminal-emulator")) : WString();
    std::optional<ViewerExternalStart> plan =
        PlanViewerExternalStart(id, setting, file, shell, terminal);
    if (!plan)
        return;
    if (id == ID_TOOLS_START_EXTERNAL_EDITOR && IsTerminalEditor(WideToUtf8(setting)))
    {
        // A terminal editor (vi, nano, ...) gets the desktop's terminal.
        const EditorLaunch launch =
            PlanEditorLaunch(setting, {file}, Utf8ToWide(ResolveProgram("x-terminal-emulator")));
        if (launch.program.empty())
        {
            LogLine(launch.problem, LOG_ERROR);
            ShowAppMessageBoxWithHeader(AfxGetApp(), launch.problem, MB_ICONWARNING | MB_OK, 0);
            return;
        }
        // Only the program and its arguments are replaced; the working folder still comes from the
        // first plan.
        plan->program = launch.program;
        plan->args = launch.args;
    }
    DetachedStart start;
    start.program = NativePath(plan->program);
    for (const WString& arg : plan->args)
        start.args.push_back(NativePath(arg));
    start.folder = NativePath(plan->folder);
    // A folder that cannot be entered leaves the program in ours.
    start.requireFolder = false;
    // A shell keeps its standard input, since it reads its commands there; other programs start
    // with a null one.
    start.nullStdin = !shell;
    if (StartDetached(start))
        return;
    const WString message = WString(u"Cannot start: ") + plan->program;
    LogLine(message, LOG_ERROR);
    ShowAppMessageBoxWithHeader(AfxGetApp(), message, MB_ICONWARNING | MB_OK, 0);
}

void CViewVarkelViewer::OnFontDialog()
{
    const bool text = m_nMode == kViewerModeText && m_pTextView;
    const bool hex = m_nMode == kViewerModeHex && m_pHexEditor;
    if (!text && !hex)
        return;
    // One of the two flags is true at this point, so when it is not the text view the hex editor
    // exists.
    const uint32_t colour =
        text ? uint32_t(SendToText(TVM_GETCOLOR, 0)) : m_pHexEditor->GetColor(HXC_TEXT);
    // The desktop's font dialog with the text colour beside it, as one
    // prompt: the colour is the view's, not a setting.
    QFontDialog dialog(m_font, this);
    dialog.setObjectName(QStringLiteral("CViewerFontDlg"));
    // The platform's own font dialog cannot hold an extra widget, so Qt's version is required for
    // the colour button.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    CColorPickerButton* colourButton = AddFontColorButton(dialog, colour);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFont chosen = dialog.selectedFont();
    const uint32_t chosenColour = colourButton->GetColor();
    auto& options = CProgramOptions::GetInstance();
    LOGFONTW& stored = m_bEmbedded ? options.m_viewPanelFont : options.m_viewerFont;
    // A QFont set in points reports a pixel size of -1, so the points are converted with the
    // screen's resolution and rounded: 12 points at 96 dpi give 12 * 96 / 72 = 16 pixels.
    const int pixels = chosen.pixelSize() > 0
                           ? chosen.pixelSize()
                           : int(chosen.pointSizeF() * logicalDpiY() / 72.0 + 0.5);
    stored = MakeViewerLogFont(stored, chosen.family().toStdU16String(), pixels, chosen.weight(),
                               chosen.italic(), chosen.underline(), chosen.strikeOut());
    // The colour goes to both views where they exist, not only to the one showing, so a change of
    // mode keeps it.
    if (m_pTextView)
        m_pTextView->SendMessage(TVM_SETCOLOR, 0, LPARAM(chosenColour));
    if (m_pHexEditor)
        m_pHexEditor->SetColor(HXC_TEXT, chosenColour);
    ApplyFont();
    if (m_pTextView)
        SendToText(TVM_REFRESH);
    if (m_pHexEditor)
    {
        // m_font is handed over only after ApplyFont has run on the newly stored font.
        m_pHexEditor->SetFont(m_font);
        m_pHexEditor->ApplyViewSettings();
    }
    RefreshBookmarkMarks();
}

void CViewVarkelViewer::OnDriveSelect()
{
    // The main window owns the drives menu (Alt+F1).
    if (CWnd* main = AfxGetMainWnd())
        if (main->GetSafeHwnd())
            main->SendMessage(WM_COMMAND, ID_LIST_BACKGROUND_MENU);
}

void CViewVarkelViewer::OnQuickLaunch(UINT id)
{
    const auto& commands = CProgramOptions::GetInstance().m_vecExternalCommands;
    // The subtraction is unsigned, so an id below the first wraps to a huge index and the single
    // upper bound test rejects it as well.
    const size_t index = id - ID_EXTERNAL_FIRST;
    if (index < commands.size())
        commands[index].Execute(GetLocalPath());
}

void CViewVarkelViewer::OnQuickDrive(UINT id)
{
    const auto& drives = CProgramOptions::GetInstance().m_vecDrives;
    const size_t index = id - ID_DRIVE_FIRST;
    if (index >= drives.size() || drives[index].empty())
        return;
    // A copy, not a reference into the settings, so the root stays valid while the save question
    // is open and during the load.
    const WString root = drives[index];
    if (!ConfirmLeavingEdits())
        return;
    OpenFile(root, false);
}

void CViewVarkelViewer::ShowDrivesMenu()
{
    DrivesMenuOptions options;
    // No network or FTP item: the viewer opens only local roots.
    options.networkIndex = -2;
    options.ftpIndex = -2;
    options.listDrives = m_listDrives;
    options.run = m_runDrivesMenu;
    std::vector<WString> roots;
    // The result counts from 1 and the roots are filled by the call: 1 means roots[0]. Values
    // below 1, past the end or naming an empty root choose nothing.
    const int chosen = TrackDrivesMenu(this, m_nDrivesMenuMarker, GetFilePath(), roots, options);
    if (chosen < 1 || size_t(chosen) > roots.size() || roots[size_t(chosen) - 1].empty())
        return;
    const WString root = roots[size_t(chosen) - 1];
    if (!ConfirmLeavingEdits())
        return;
    OpenFile(root, false);
}

void CViewVarkelViewer::OnSplitterKey(UINT id)
{
    if (!m_pTextView)
        return;
    // Ctrl+Left / Ctrl+Right are these commands' own keys, so the text
    // control gets the key directly rather than as a key event that would
    // come back here.
    m_pTextView->KeyDown(id == ID_WINDOW_HANDLE_MOVE_SPLITTER_LEFT ? VK_LEFT : VK_RIGHT, true,
                         false);
}

void CViewVarkelViewer::OnUpdateInsertFileAsText(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nMode == kViewerModeText && m_pTextView && !IsContentReadOnly());
}

void CViewVarkelViewer::OnInsertFileAsText()
{
    // The same conditions as in the update handler are tested again, because a command can arrive
    // without its menu item having been updated.
    if (m_nMode != kViewerModeText || !m_pTextView || IsContentReadOnly())
        return;
    auto& strings = CAppStringTable::GetInstance();
    CFileDialog dialog(this, QString::fromStdU16String(strings.GetString(61440, u"")),
                       QString::fromStdU16String(GetPathFolder(GetFilePath())));
    dialog.setObjectName(QStringLiteral("CViewerInsertFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The label from the string table is completed to the pipe-separated form of Windows filters,
    // a label X giving "X|*.*||", and then split into the list that Qt takes.
    dialog.setNameFilters(
        ToQtNameFilters(strings.GetString(61442, u"") + u"|*.*||").split(QStringLiteral(";;")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        const WString message = WString(u"Cannot open: ") + path.toStdU16String();
        LogLine(message, LOG_ERROR);
        ShowAppMessageBoxWithHeader(AfxGetApp(), message, MB_ICONWARNING | MB_OK, 0);
        return;
    }
    // As much as a copy may hold, read as UTF-8 text; like pasted text it
    // ends at its first NUL.
    WString text = QString::fromUtf8(file.read(104857599)).toStdU16String();
    // Bytes "ab", NUL, "cd" insert only "ab". A file that starts with a NUL leaves an empty text,
    // and nothing is inserted.
    const size_t nul = text.find(WChar(0));
    if (nul != WString::npos)
        text.resize(nul);
    if (!text.empty())
        m_pTextView->InsertText(text.data(), text.size());
}

// ---------------------------------------------------------------------------
// The search-word, highlight, font-face, text-filter and find tools, the
// bars that hold them, the overwrite pane and the text's menu.

void RegisterViewerTextMenu()
{
    static std::once_flag once;
    // However often and from whichever thread this is called, the menu is registered a single
    // time.
    std::call_once(once,
                   []
                   {
                       RegisterMenuResource(
                           kViewerTextMenu,
                           {MenuPopup(u"Popup0",
                                      {MenuCommand(ID_EDIT_UNDO, u"&Undo\tCtrl+Z"),
                                       MenuCommand(ID_EDIT_REDO, u"Redo\tCtrl+Y"), MenuSeparator(),
                                       MenuCommand(ID_EDIT_CUT, u"Cu&t\tCtrl+X"),
                                       MenuCommand(ID_EDIT_COPY, u"&Copy\tCtrl+C"),
                                       MenuCommand(ID_EDIT_PASTE, u"&Paste\tCtrl+V"),
                                       MenuCommand(ID_EDIT_DELETE, u"&Delete\tDel"), MenuSeparator(),
                                       MenuCommand(ID_EDIT_SELECT_ALL, u"Select &All\tCtrl+A")})});
                   });
}

void CViewVarkelViewer::OnSearchWord(UINT id)
{
    if (!m_pTextView)
        return;
    m_pTextView->setFocus();
    m_pTextView->SendMessage(id == ID_VIEWER_NEXT_SEARCH_WORD ? WM_USER + 39 : WM_USER + 40);
}

void CViewVarkelViewer::OnHighlightWords()
{
    m_bHighlightOn = !m_bHighlightOn;
    // Sent on switching off as well as on, while the font handlers send the words only when
    // highlighting is on.
    SendHighlightWords();
    if (m_pTextView)
        m_pTextView->SendMessage(WM_USER + 35);
    UpdateToolbarButtons();
}

void CViewVarkelViewer::OnUpdateHighlightWords(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bHighlightOn ? 1 : 0);
}

void CViewVarkelViewer::OnSameSizeFont()
{
    // Whatever face is set that is not Georgia switches to Georgia, so the button alternates
    // between exactly two faces. It shows as checked for the other one.
    m_fontFace = m_fontFace == u"Georgia" ? WString(u"Courier New") : WString(u"Georgia");
    // Over a picture the same button switches between the fitted picture
    // and its zoomed size (a change starts again at 1.0).
    SetZoomMode(m_fontFace == u"Georgia");
    ApplyFont();
    if (m_bHighlightOn)
        SendHighlightWords();
    if (m_pTextView)
        m_pTextView->SendMessage(TVM_REFRESH);
    UpdateToolbarButtons();
}

void CViewVarkelViewer::OnUpdateSameSizeFont(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_fontFace != u"Georgia" ? 1 : 0);
}

void CViewVarkelViewer::OnCompactFilterText()
{
    m_bCompactFilterText = !m_bCompactFilterText;
    LoadFile(false, WString(), ViewPosition());
    UpdateToolbarButtons();
}

void CViewVarkelViewer::OnUpdateCompactFilterText(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bCompactFilterText ? 1 : 0);
}

void CViewVarkelViewer::OnFindTool()
{
    // The find dialog of the document pane, then the quick find over this
    // view.
    NotifyMain(1124);
    SendMessage(WM_COMMAND, ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, LPARAM(GetSafeHwnd()));
}

void CViewVarkelViewer::OnUpdateFindTool(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!CThreadsManager::GetInstance().IsThreadRunning(CThreadsManager::kAnyJob));
}

void CViewVarkelViewer::OnUpdateOverwritePane(CCmdUI* pCmdUI)
{
    // Stays -1 for a picture or a missing view. For the text control 0 means read-only, and a
    // read-only hex editor is mapped to the same 0, so both give the same pane text.
    int editMode = -1;
    if (m_nMode == kViewerModeText && m_pTextView)
        editMode = int(m_pTextView->SendMessage(WM_USER + 26));
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
        // A read-only hex editor keeps its last edit mode: it reads.
        editMode = m_pHexEditor->IsReadOnly() ? 0 : int(m_pHexEditor->GetEditMode());
    pCmdUI->SetText(OverwritePaneText(editMode));
    pCmdUI->Enable(m_nMode != kViewerModePicture);
}

namespace
{
// A tool button's picture: its sign drawn on a transparent square.
QIcon ToolSign(const QString& sign)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    // Two-character signs such as "A+" get the smaller size so that they fit in the 16-pixel
    // square.
    font.setPixelSize(sign.size() > 1 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, sign);
    // Drawing has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}
} // namespace

void CViewVarkelViewer::FillToolbar(UINT resource)
{
    // When the requested bar is already in place its buttons are kept, and only their states are
    // renewed.
    if (!m_pToolbar || resource == m_nToolbarResource)
    {
        UpdateToolbarButtons();
        return;
    }
    // The loop runs over a copy of the list, since removing an action changes the toolbar's own.
    const QList<QAction*> actions = m_pToolbar->actions();
    for (QAction* action : actions)
        if (GetActionCommandId(action) != 0)
        {
            // Removing an action only detaches it, so it must also be deleted. Actions without a
            // command id, such as the one holding the filter box, are left in the bar.
            m_pToolbar->removeAction(action);
            delete action;
        }
    m_nToolbarResource = resource;
    struct Tool
    {
        UINT id;
        const char* sign;
        const char16_t* text;
        bool checkable;
    };
    static constexpr Tool kTextTools[] = {
        {ID_VIEWER_PREVIOUS_SEARCH_WORD, "\u25C0", u"Previous search word", false},
        {ID_VIEWER_NEXT_SEARCH_WORD, "\u25B6", u"Next search word", false},
        {ID_VIEWER_HIGHLIGHT_WORDS, "H", u"Highlight search words", true},
        {ID_VIEWER_SAME_SIZE_FONT, "A", u"Use font with the same symbols size", true},
        {ID_VIEWER_FONT_PLUS, "A+", u"Font size plus", false},
        {ID_VIEWER_FONT_MINUS, "A-", u"Font size minus", false},
        {ID_VIEWER_COMPACT_FILTER_TEXT, "T", u"Switch on/off text filter", true},
        {ID_VIEWER_FIND_TOOL, "F", u"Find", false},
    };
    static constexpr Tool kPictureTools[] = {
        {ID_VIEWER_SAME_SIZE_FONT, "A", u"Use font with the same symbols size", true},
        {ID_VIEWER_FONT_PLUS, "A+", u"Font size plus", false},
        {ID_VIEWER_FONT_MINUS, "A-", u"Font size minus", false},
    };
    QAction* comboAction = nullptr;
    // Finds the action that wraps the filter box. Each text button is inserted directly before it,
    // which keeps the table's order from left to right; without a filter box the buttons are
    // appended.
    for (QAction* action : m_pToolbar->actions())
        if (m_pFilterCombo && m_pToolbar->widgetForAction(action) == m_pFilterCombo)
            comboAction = action;
    const bool text = resource == kViewerTextBar;
    for (const Tool& tool : text ? std::span<const Tool>(kTextTools) : std::span<const Tool>(kPictureTools))
    {
        auto* action = new QAction(ToolSign(QString::fromUtf8(tool.sign)),
                                   QString::fromStdU16String(tool.text), m_pToolbar);
        action->setToolTip(action->text());
        action->setCheckable(tool.checkable);
        SetActionCommandId(action, tool.id);
        // Copied by value, because the handler runs long after the loop variable is gone.
        const UINT id = tool.id;
        connect(action, &QAction::triggered, this,
                [this, id]
                {
                    if (GetSafeHwnd())
                        SendMessage(WM_COMMAND, id, 0);
                });
        // The text bar has its buttons before the combo box, the picture
        // bar after it.
        if (text && comboAction)
            m_pToolbar->insertAction(comboAction, action);
        else
            m_pToolbar->addAction(action);
    }
    // Fresh buttons have no checked or enabled state of their own until the update handlers have
    // run for them.
    UpdateToolbarButtons();
}

void CViewVarkelViewer::UpdateToolbarButtons()
{
    if (!m_pToolbar)
        return;
    for (QAction* action : m_pToolbar->actions())
        if (GetActionCommandId(action) != 0)
        {
            // Wraps the button so that the same OnUpdate handler that serves a menu item sets its
            // state.
            CActionCmdUI state(action);
            state.DoUpdate(this, false);
        }
}

void CViewVarkelViewer::OnContentCopy()
{
    const auto ask = GetArchiveCommandSeams().askContentCopy;
    const WString path = GetFilePath();
    if (!ask || path.empty())
        return;
    FileStatus status;
    // An entry that cannot be read counts as a file, so its path is still offered as the source. A
    // folder leaves the source empty.
    const bool folder = ReadEntry(status) && status.IsFolder();
    const WString location = GetPathFolder(path);
    ContentCopyRequest request;
    request.from = folder ? WString() : path;
    // The range offered is the selection shown.
    if (m_nMode == kViewerModeText && m_pTextView)
    {
        // Negative answers are raised to 0 before the conversion, as -1 would otherwise become the
        // largest 64-bit number.
        request.copyOffset = uint64_t(std::max<LRESULT>(0, SendToText(WM_USER + 20)));
        request.copyCount = uint64_t(std::max<LRESULT>(0, SendToText(TVM_GETSELLENGTH)));
    }
    else if (m_nMode == kViewerModeHex && m_pHexEditor)
    {
        // Without a selection the range starts at 0, not at the caret.
        uint64_t low = 0, high = 0;
        if (m_pHexEditor->HasSelection())
            m_pHexEditor->NormalizedSelection(low, high);
        // With low 16 and high 48 the range starts at 16 and holds 32 bytes; without a selection
        // both are 0, so the count is 0 too.
        request.copyOffset = low;
        request.copyCount = high - low;
    }
    if (!ask(location, location, request))
        return;
    // Checked after the prompt, which receives the request and may have filled in its paths. A
    // non-empty text is the reason for refusal: it is shown, and no copy is started.
    const WString refused = CheckContentCopyPaths(request);
    if (!refused.empty())
    {
        ShowWarning(refused);
        return;
    }
    StartContentCopy(CThreadsManager::GetInstance(), request);
}
