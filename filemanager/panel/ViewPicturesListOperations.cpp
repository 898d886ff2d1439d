// The panel's copy, move and delete commands: the rules live in
// filemanager/operations; here the panel hands over its model, rows and
// the other panel's folder, and takes the outcome (job id, selection,
// renamed row).
#include "filemanager/operations/ArchiveCommands.h"
#include "filemanager/operations/PanelCommands.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/ui/CmdUI.h"

SelectedBlocks CViewPicturesList::GetSelectedBlocks(bool focusedOnly) const
{
    const int32_t focused = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    return PickBlocks(GetSelectedBlocks(), focused, focusedOnly);
}

// Model, selection and focus are read at the moment of the call, so each handler builds a new
// context for its command instead of keeping one.
PanelCommandContext CViewPicturesList::MakeCommandContext()
{
    PanelCommandContext context;
    context.model = GetDisplayStructure();
    context.selected = GetSelectedBlocks();
    context.focused = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    context.parent = m_hWnd;
    context.owner = m_hWnd;
    CDocSearchResults* doc = GetDocument();
    if (doc && doc->m_pOwnerDocument)
    {
        CDocSearchResults* left = doc->m_pOwnerDocument->GetLeftDocument();
        // This document may be on either side: the other panel is the right one when the left is
        // this document, and the left one otherwise. Without a result there, opposite keeps its
        // default.
        CDocSearchResults* other =
            left == doc ? doc->m_pOwnerDocument->GetRightDocument() : left;
        if (other && other->GetResult())
            context.opposite = other->GetResult()->GetSearchPaths();
    }
    // The callbacks hold a bare this, so they must not be called once the panel is gone. The last
    // one reads the counter at each call and so shows changes made after the context was built.
    context.suspendWatcher = [this] { SuspendWatcher(); };
    context.resumeWatcher = [this] { ResumeWatcher(); };
    context.listings = [this] { return m_nRowsReplaced; };
    return context;
}

void CViewPicturesList::ApplyCommandResult(const PanelCommandResult& result)
{
    // kNoJob leaves the document's job id as it was. The three outcomes are tested apart, as one
    // result can carry several.
    if (result.jobId != PanelCommandResult::kNoJob)
        SetDocumentJobId(result.jobId);
    if (result.clearSelection && m_pShellList)
        m_pShellList->SetSelectedBlocks({});
    if (result.renamedFocused && m_pShellList)
        m_pShellList->RedrawFocusedItem();
}

void CViewPicturesList::OnDelete()
{
    ApplyCommandResult(RunDeleteCommand(MakeCommandContext(), false));
}

void CViewPicturesList::OnDeleteFocused()
{
    ApplyCommandResult(RunDeleteCommand(MakeCommandContext(), true));
}

void CViewPicturesList::OnCopyTo()
{
    // Of the two flags, the first tells copying from moving and the second is true for the
    // in-place pair.
    ApplyCommandResult(RunCopyMoveCommand(MakeCommandContext(), true, false));
}

void CViewPicturesList::OnMoveTo()
{
    ApplyCommandResult(RunCopyMoveCommand(MakeCommandContext(), false, false));
}

void CViewPicturesList::OnCopyInPlace()
{
    ApplyCommandResult(RunCopyMoveCommand(MakeCommandContext(), true, true));
}

void CViewPicturesList::OnMoveInPlace()
{
    ApplyCommandResult(RunCopyMoveCommand(MakeCommandContext(), false, true));
}

void CViewPicturesList::OnUpdateNeedsModel(CCmdUI* pCmdUI)
{
    // Only the model is asked for, so these commands are enabled with nothing selected too.
    pCmdUI->Enable(GetDisplayStructure() != nullptr);
}

void CViewPicturesList::OnCreateArchive()
{
    ApplyCommandResult(RunCreateArchiveCommand(MakeCommandContext()));
}

void CViewPicturesList::OnContentCopy()
{
    ApplyCommandResult(RunContentCopyCommand(MakeCommandContext()));
}
