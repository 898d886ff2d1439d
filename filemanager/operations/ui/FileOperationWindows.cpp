/*
 * Provides the functions that show windows for the file operations and installs them in the seam
 * table, through which the operations reach them. The destination, name and attribute functions
 * run a modal dialog and return true only after OK. The overwrite question may come from a worker,
 * so it is handed to the GUI thread and its result copied back. Whatever ends that question
 * without a choice becomes answer 5, cancel.
 */
#include "filemanager/operations/ui/FileOperationWindows.h"
#include "filemanager/operations/ui/NameDialogs.h"
#include "filemanager/operations/ui/ChangeAttributesDlg.h"

#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/ui/FileCopyDlg.h"
#include "filemanager/operations/ui/FileCopyDlgWarning.h"
#include "filemanager/operations/ui/OperationProgressDlg.h"
#include "jobs/core/EnumProcessStoper.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Wnd.h"

namespace
{
// The answer carries the item names in and the choices out; after a cancel it is left untouched.
bool AskDestination(bool copy, const WString& text, CopyDestination& answer)
{
    CFileCopyDlg dialog(copy, GetMainWindowWidget());
    dialog.m_strTo = text;
    dialog.m_strItems = answer.items;
    if (dialog.DoModal() != IDOK)
        return false;
    answer.text = dialog.m_strTo;
    answer.security = dialog.m_nSecurity;
    answer.existing = dialog.m_nExisting;
    answer.filter = dialog.m_filter;
    answer.filterActive = dialog.m_bFilterActive;
    return true;
}

// The job's progress window, so the prompt is seen over the job it stops;
// the main window when the job shows none.
QWidget* PromptOwner(const OverwriteQuestion& question)
{
    // The cast gives null both for a missing progress object and for one of another class, and
    // either case falls through to the main window.
    if (auto* progress = dynamic_cast<COperationProgress*>(question.progress))
        if (QWidget* window = progress->GetWindow(); window && window->isVisible())
            return window;
    return GetMainWindowWidget();
}

// On the GUI thread; the worker that asked waits.
void ShowOverwritePrompt(OverwriteQuestion& question)
{
    CFileCopyDlgWarning dialog(PromptOwner(question));
    dialog.m_strFile = question.target;
    dialog.m_strNew = question.newText;
    dialog.m_strExisting = question.existingText;
    dialog.m_nAnswer = question.answer;
    dialog.m_bRemember = question.forAll;
    dialog.m_stopped = question.stopped;
    // The job may have been stopped before the GUI thread got to this request; then no prompt
    // appears at all.
    if (question.stopped && question.stopped())
    {
        question.answer = 5;
        return;
    }
    // A prompt closed any other way (the program quitting under it) is a
    // Cancel: the job stops and nothing is overwritten.
    if (dialog.DoModal() != IDOK)
    {
        // question.forAll is not written here, so ticking "Remember choice" and then cancelling
        // has no lasting effect.
        question.answer = 5;
        return;
    }
    question.answer = dialog.m_nAnswer;
    question.forAll = dialog.m_bRemember;
}

void AskOverwriteOnGuiThread(OverwriteQuestion& question)
{
    // The prompt works on a copy, so the caller's question changes only once a result is back. The
    // lambda returns true even for Cancel; false can therefore only be the fallback passed as the
    // last argument, meaning that no answer was obtained.
    OverwriteQuestion shown = question;
    const bool answered = AskOnGuiThread(
        [&]
        {
            ShowOverwritePrompt(shown);
            return true;
        },
        false);
    if (!answered)
    {
        question.answer = 5;
        return;
    }
    question.answer = shown.answer;
    question.forAll = shown.forAll;
}
std::unique_ptr<IFileOperationProgress> CreateProgressWindow(FileOperationKind kind,
                                                             EnumProcessStoper* stop, HWND owner)
{
    // Kinds other than Delete, Move and Archive get the Copy window, so a new operation kind needs
    // its own branch here to look different.
    const ProgressWindowKind window = kind == FileOperationKind::Delete ? ProgressWindowKind::Delete
                                      : kind == FileOperationKind::Move ? ProgressWindowKind::Move
                                      : kind == FileOperationKind::Archive
                                          ? ProgressWindowKind::Archive
                                          : ProgressWindowKind::Copy;
    // There may be no owner, or no window object for its handle; the progress window then gets a
    // null panel widget.
    CWnd* panel = owner ? CWnd::FromHandle(owner) : nullptr;
    return std::make_unique<COperationProgress>(window, stop, GetMainWindowWidget(),
                                                panel ? panel->GetWidget() : nullptr);
}

// The name is both the preset text and the result, and it changes only after OK. Any kind other
// than NewFile and NewFolder opens the rename dialog.
bool AskName(NameDialogKind kind, WString& name)
{
    std::unique_ptr<CNameHistoryDlg> dialog;
    if (kind == NameDialogKind::NewFile)
        dialog = std::make_unique<CCreateFile>(GetMainWindowWidget());
    else if (kind == NameDialogKind::NewFolder)
        dialog = std::make_unique<CCreateFolder>(GetMainWindowWidget());
    else
        dialog = std::make_unique<CRenameItem>(GetMainWindowWidget());
    dialog->m_strName = name;
    if (dialog->DoModal() != IDOK)
        return false;
    name = dialog->m_strName;
    return true;
}

bool ChangeAttributes(CDataDisplay4Shell& model, const SelectedBlocks& blocks)
{
    CChangeAttributesDlg dialog(model, blocks, GetMainWindowWidget());
    return dialog.DoModal() == IDOK;
}
} // namespace

void InstallFileOperationWindows()
{
    // Done before the seams are set, so no question can arrive through them ahead of this
    // preparation.
    EnsureGuiMessageQueue();
    // Starting from the current table keeps the seams that are not replaced below.
    FileOperationSeams seams = GetFileOperationSeams();
    seams.askDestination = AskDestination;
    seams.askOverwrite = AskOverwriteOnGuiThread;
    seams.createProgress = CreateProgressWindow;
    seams.askName = AskName;
    seams.changeAttributes = ChangeAttributes;
    SetFileOperationSeams(seams);
}
