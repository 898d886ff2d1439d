/*
 * Connects the archive commands to their dialogs and sends the file operations' message box
 * through the GUI thread. The two Ask functions fill a dialog, run it modally and copy its results
 * out on OK. The install function registers both and wraps the message box it finds at that
 * moment, so the box has to be in place before.
 */
#include "filemanager/operations/ui/ArchiveWindows.h"

#include "filemanager/operations/ArchiveCommands.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/ui/AddFilesToArchive.h"
#include "filemanager/operations/ui/FileContentCopyDlg.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Wnd.h"

namespace
{
// Anything but IDOK leaves answer untouched.
bool AskArchive(const WString& name, ArchiveOptions& answer)
{
    CAddFilesToArchive dialog(GetMainWindowWidget());
    dialog.m_strName = name;
    if (dialog.DoModal() != IDOK)
        return false;
    answer.archive = dialog.m_strArchive;
    answer.format = dialog.m_strFormat;
    answer.password = dialog.m_strPassword;
    answer.level = dialog.m_nLevel;
    answer.encryptNames = dialog.m_bEncryptNames;
    answer.volumeSize = dialog.m_nVolumeSize;
    return true;
}

// The request's source path and copy range prefill the dialog. Its target, result and replace
// range are not passed in, but are overwritten on OK.
bool AskContentCopy(const WString& fromFolder, const WString& toFolder,
                    ContentCopyRequest& request)
{
    CFileContentCopyDlg dialog(GetMainWindowWidget());
    dialog.m_strFromFolder = fromFolder;
    dialog.m_strToFolder = toFolder;
    dialog.m_strFrom = request.from;
    // A viewer offers its selection as the range to copy.
    dialog.m_nCopyOffset = request.copyOffset;
    dialog.m_nCopyCount = request.copyCount;
    if (dialog.DoModal() != IDOK)
        return false;
    request.from = dialog.m_strFrom;
    request.to = dialog.m_strTo;
    request.result = dialog.m_strResult;
    request.copyOffset = dialog.m_nCopyOffset;
    request.copyCount = dialog.m_nCopyCount;
    request.replaceOffset = dialog.m_nReplaceOffset;
    request.replaceCount = dialog.m_nReplaceCount;
    return true;
}
} // namespace

void InstallArchiveOperationWindows()
{
    EnsureGuiMessageQueue();
    ArchiveCommandSeams commands;
    commands.askArchive = AskArchive;
    commands.askContentCopy = AskContentCopy;
    SetArchiveCommandSeams(commands);

    FileOperationSeams seams = GetFileOperationSeams();
    const auto inner = seams.messageBox;
    // inner is captured by value, so the new function calls the earlier box and not itself. An
    // empty seam stays empty.
    if (inner)
        seams.messageBox = [inner](const WString& text, const WString& caption, unsigned type)
        {
            return AskOnGuiThread<int>([&] { return inner(text, caption, type); }, IDOK);
        };
    SetFileOperationSeams(seams);
}
