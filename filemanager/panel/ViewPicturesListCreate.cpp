// The panel's rename, new-file, new-folder, change-attributes and
// open-archive commands. The naming rules and the disk work live in
// filemanager/operations (PanelCreateRules.h, ChangeAttributes.h); the
// dialogs are behind the file operations' seams.
#include "app/core/AppStringTable.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ErrorTexts.h"
#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/PanelCreateRules.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/ui/CmdUI.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpOperations.h"

#include <cerrno>

namespace
{
// Handed to OpenItem by OnOpenArchive once the archive check has passed.
constexpr LPARAM kStepInto = 0x10000;

// The document of the other panel of the same two-panel window.
CDocSearchResults* OppositeDocument(CDocSearchResults* doc)
{
    // Without an owner document there is no pair to look in, so the caller gets null.
    if (!doc || !doc->m_pOwnerDocument)
        return nullptr;
    CDocSearchResults* left = doc->m_pOwnerDocument->GetLeftDocument();
    // A doc that is not the left one is taken for the right one and gets the left one back. The
    // result can be null, so RefreshSameLocation tests it before use.
    return left == doc ? doc->m_pOwnerDocument->GetRightDocument() : left;
}

// An FTP folder chain, one step at a time (MKD makes one level).
bool MakeFtpFolders(const WString& location, const WString& steps)
{
    FtpConnectionHolder holder;
    WString path = TrimLocation(location);
    bool ok = false;
    size_t start = 0;
    // The bound is inclusive so that the last piece, which has no slash after it, goes through the
    // same code. For "a/b" the pieces are [0,1) and [2,3), then start becomes 4 and the loop ends.
    // Empty pieces from doubled or trailing slashes are skipped.
    while (start <= steps.size())
    {
        size_t end = steps.find(u'/', start);
        if (end == WString::npos)
            end = steps.size();
        if (end > start)
        {
            path.push_back(u'/');
            path.append(steps, start, end - start);
            // Each step overwrites ok, so the result is that of the deepest folder alone. A parent
            // that the server refuses to create because it exists already does not fail the chain.
            // With no non-empty piece the result stays false.
            ok = FtpMakeFolder(holder, path);
        }
        start = end + 1;
    }
    return ok;
}
} // namespace

// Sends the refresh command to this panel whenever it holds a result, without comparing places,
// and to the opposite panel only if it shows the same location. Both texts go through
// TrimLocation, so differences that it trims away do not hide a match.
void CViewPicturesList::RefreshSameLocation(const WString& location)
{
    CDocSearchResults* doc = GetDocument();
    if (doc && doc->GetResult())
        NotifyCommandToDocViews(doc, ID_VIEW_REFRESH);
    CDocSearchResults* other = OppositeDocument(doc);
    if (other && other->GetResult() &&
        TrimLocation(other->GetResult()->GetSearchPaths()) == TrimLocation(location))
        NotifyCommandToDocViews(other, ID_VIEW_REFRESH);
}

void CViewPicturesList::OnRename()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    // -1 stands for no list, and the sign is tested before the cast to unsigned.
    const int32_t focused = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    if (!model || focused < 0 || uint32_t(focused) >= model->GetItemCount())
        return;
    if (!GetDocument())
    {
        ReportAssertion(u"GetDocument() != 0", u"ViewPicturesList", __LINE__);
        return;
    }
    // The parent row names no item of this folder.
    if (focused == 0 && model->m_nHeadRows > 0)
        return;
    // The focused row and the item's position in the model are different numbers. The name, path,
    // attributes and the later SetItemPath all need the position.
    const uint32_t position = model->GetItemIndex(uint32_t(focused));
    // The dialog gets the current name as its starting text and leaves the user's answer in the
    // same variable.
    WString answer = model->GetItemName(position);
    if (!AskItemName(NameDialogKind::Rename, answer) || answer.empty())
        return;
    const WString path = model->GetItemPath(position);
    const DWORD attributes = model->GetItemAttributes(position);
    const WString newPath = MakeRenameTarget(path, answer);
    if (newPath.empty() || newPath == path)
        return;
    // Only Retry comes round again, and it repeats the same rename, since both paths and the
    // attributes were taken before the loop.
    for (;;)
    {
        // The watcher is held off for the disk call alone. It resumes before the error box opens,
        // so it is not left suspended while the user decides.
        SuspendWatcher();
        const int error = RenamePanelItem(path, attributes, newPath);
        ResumeWatcher();
        if (error == 0)
        {
            // The watcher was suspended during the rename, so the row is brought up to date by
            // hand.
            model->SetItemPath(position, newPath);
            m_pShellList->RedrawFocusedItem();
            return;
        }
        // The row keeps naming the item it names on disk, whatever the answer.
        if (ShowApiErrorBox(u"MoveFile", error, path, m_hWnd, MB_ABORTRETRYIGNORE | MB_ICONERROR,
                            newPath) != IDRETRY)
            return;
    }
}

void CViewPicturesList::OnNewFile()
{
    if (!GetDocument())
        return;
    const WString location = TrimLocation(CurrentFolder());
    if (location.empty())
        return;
    // The mode follows from the location and steers the rest: how the paths are built, whether an
    // existing file is asked about, and who creates the file.
    const NewFileMode mode = GetNewFileMode(location);
    WString name;
    if (!AskItemName(NameDialogKind::NewFile, name) || name.empty())
        return;
    NewItemPaths paths;
    // A refused name is reported as EINVAL before anything is tried on disk.
    if (!MakeNewFilePaths(location, name, mode, paths))
    {
        ShowApiErrorBox(u"CreateFile", EINVAL, location + u":" + name, m_hWnd, MB_OK | MB_ICONERROR);
        return;
    }
    if (mode == NewFileMode::Ftp)
    {
        FtpConnectionHolder holder;
        if (!FtpCreateEmptyFile(holder, paths.full))
        {
            // FtpCreateEmptyFile answers only yes or no, so a fixed EACCES stands in for the
            // reason.
            ShowApiErrorBox(u"CreateFile", EACCES, paths.full, m_hWnd, MB_OK | MB_ICONERROR);
            return;
        }
        // The FTP branch refreshes by itself and returns here, so it neither asks about replacing
        // nor opens the editor.
        SetPathToFocus(paths.selectAfter);
        RefreshSameLocation(location);
        return;
    }
    if (NewFileExists(paths.full, mode))
    {
        const WString question =
            paths.full + CAppStringTable::GetInstance().GetString(133, u"IDS_EXISTREPLACE");
        if (ShowOperationMessage(question, u"Varkel", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
    }
    // Reached only when the file did not exist or the user agreed to replace it.
    if (const int error = CreateEmptyLocalFile(paths.full, mode))
    {
        ShowApiErrorBox(u"CreateFile", error, paths.full, m_hWnd, MB_OK | MB_ICONERROR);
        return;
    }
    OpenNewFileInEditor(paths.full);
    SetPathToFocus(paths.selectAfter);
    // A stream list has no folder watcher to show the new row.
    if (mode == NewFileMode::Stream)
        RefreshSameLocation(location);
}

void CViewPicturesList::OnNewFolder()
{
    const WString location = TrimLocation(CurrentFolder());
    if (location.empty())
        return;
    WString name;
    if (!AskItemName(NameDialogKind::NewFolder, name) || name.empty())
        return;
    NewItemPaths paths;
    if (!MakeNewFolderPaths(location, name, paths))
        return;
    const bool ftp = IsFtpPath(location);
    // Cleared so that an older errno is not reported as the reason for a failed FTP step.
    errno = 0;
    int error = 0;
    if (ftp)
    {
        if (!MakeFtpFolders(location, paths.full.substr(location.size() + 1)))
            error = errno ? errno : EACCES;
    }
    else
        error = MakeNewFolderChain(location, paths.full);
    if (error)
    {
        ShowApiErrorBox(u"CreateDirectory", error, name, m_hWnd, MB_OK | MB_ICONERROR);
        return;
    }
    // The focus path is set before the refresh goes out, so it is already in place when the list
    // reloads.
    SetPathToFocus(paths.selectAfter);
    if (ftp)
        RefreshSameLocation(location);
}

void CViewPicturesList::OnChangeAttributes()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    if (!model)
        return;
    // A cancelled or failed dialog returns false and the list is not repainted.
    if (RunChangeAttributesDialog(*model, GetSelectedBlocks(false)) && m_pShellList)
        m_pShellList->GetView()->viewport()->update();
}

void CViewPicturesList::OnOpenArchive()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    const int32_t focused = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    if (!model || focused < 0 || uint32_t(focused) >= model->GetItemCount())
        return;
    const WString path = model->GetItemPath(model->GetItemIndex(uint32_t(focused)));
    // 0 means the archive opened. With no opener set the value is 1, so the user gets the error
    // box instead of a step into the item.
    const int opened = m_seams.tryOpenArchive ? m_seams.tryOpenArchive(path) : 1;
    if (opened != 0)
    {
        ShowOperationMessage(CAppStringTable::GetInstance().GetString(
                                 481, u"IDS_CAN_NOT_OPEN_SELECTED_ITEM_AS_ARCHIVE"),
                             u"Error", MB_OK | MB_ICONERROR);
        return;
    }
    // OpenItem takes the row in the list, not the model position used for the path above.
    OpenItem(focused, kStepInto);
}

void CViewPicturesList::OnUpdateNewStream(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetNewFileMode(CurrentFolder()) == NewFileMode::Stream);
}

void CViewPicturesList::OnUpdateOpenArchive(CCmdUI* pCmdUI)
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    const int32_t focused = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    // Row 0 and no focus both leave the command disabled; with 5 items it is enabled on rows 1 to
    // 4.
    pCmdUI->Enable(model && focused > 0 && uint32_t(focused) < model->GetItemCount());
}
