// The panel's sort keys, function-key labels, picture commands, group
// selection (by mask, by streams, by twins in the other panel), hot paths
// and the name handed to the console.
#include "filemanager/panel/ViewPicturesList.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/SetupDialogs.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "filemanager/operations/DuplicatesInPanels.h"
#include "filemanager/operations/PanelCommandRules.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/IndexParamsInfo.h"
#include "mainframe/ui/MaskSelect.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "viewers/ui/SetImageDimDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>

namespace
{
// OnPutNameInConsole sends this code with the text first, then the focus code below, which carries
// no text.
constexpr UINT kConsoleTextNotify = 1145;
constexpr UINT kConsoleFocusNotify = 1146;
// More selected rows than this are not turned into an index's lists.
constexpr uint64_t kMaxIndexSelection = 10000;

// Keeps the focused row and the scroll place of a list across a change of
// its selection.
class KeepListPlace
{
public:
    // The place is read here and put back by the destructor, so an early return in the owning
    // scope restores it too. The list must not be null and must outlive this object.
    explicit KeepListPlace(CListCtrl4Shell* list) : m_list(list)
    {
        m_focused = list->GetFocusedItem();
        if (QAbstractItemView* view = list->GetView())
            m_scroll = view->verticalScrollBar()->value();
    }
    ~KeepListPlace()
    {
        // Focus is restored before the scroll bar, so the saved scroll value has the last word if
        // focusing a row moves the list.
        m_list->SetFocusedItem(m_focused);
        if (QAbstractItemView* view = m_list->GetView())
        {
            if (view->verticalScrollBar()->value() != m_scroll)
                view->verticalScrollBar()->setValue(m_scroll);
            view->viewport()->update();
        }
    }

private:
    CListCtrl4Shell* m_list;
    int32_t m_focused = -1;
    int m_scroll = 0;
};
} // namespace

WString CViewPicturesList::GetFKeyLabel(int n, uint32_t modifiers)
{
    // The choice weighs the modifier word together with the three sticky switches of the key bar;
    // an id of 0 means the key has no label in that state.
    const PanelFKeyLabel label = ChoosePanelFKeyLabel(
        n, modifiers, StickyModifiers::GetAlt(), StickyModifiers::GetCtrl(), StickyModifiers::GetShift());
    if (label.id == 0)
        return WString();
    return CAppStringTable::GetInstance().GetString(label.id, label.key);
}

void CViewPicturesList::OnSortKey(UINT nID)
{
    // A columnId of 0 marks a command without a sort key. Direct keys sort by their column at
    // once, while the others go through SortByColumnToggle.
    const PanelSortKey key = GetPanelSortKey(nID);
    if (key.columnId == 0 || !m_pShellList || !GetDisplayStructure())
        return;
    if (key.direct)
        m_pShellList->SortByColumnId(key.columnId, true);
    else
        SortByColumnToggle(key.columnId);
}

// ------------------------------------------------------------------ pictures

void CViewPicturesList::OnCleanImageCache()
{
    if (!m_pShellList)
        return;
    // Painting stays off until the cache is emptied and the visible range updated, so the list is
    // not drawn between the two steps. Each path past this line must turn it on again.
    setUpdatesEnabled(false);
    m_pShellList->ForceImageCacheCleanup();
    m_pShellList->UpdateVisibleRange();
    setUpdatesEnabled(true);
}

void CViewPicturesList::OnUpdateCleanImageCache(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pShellList != nullptr);
}

void CViewPicturesList::OnSetImageDimension()
{
    if (!m_pShellList)
        return;
    // Only the width is read, because this command sets square thumbnails: the accepted size goes
    // in as both width and height below.
    const int current = m_pShellList->GetThumbSize().width();
    WString text = UInt64ToStr(uint64_t(current));
    if (m_seams.askImageDimension)
    {
        if (!m_seams.askImageDimension(text))
            return;
    }
    else
    {
        CSetImageDimDlg dialog(this);
        dialog.m_strDimension = text;
        if (dialog.DoModal() != IDOK)
            return;
        text = dialog.m_strDimension;
    }
    int size = 0;
    // The typed text counts only if the parser accepts it; otherwise the thumbnails keep their
    // size. The current size is passed along for the parser's use.
    if (!ParseThumbnailSize(text, current, size))
        return;
    m_pShellList->setUpdatesEnabled(false);
    m_pShellList->SetThumbSize(size, size);
    m_pShellList->setUpdatesEnabled(true);
}

void CViewPicturesList::OnUpdateSetImageDimension(CCmdUI* pCmdUI)
{
    // The size can be set only while the list shows icons; in other view kinds the command is
    // greyed.
    pCmdUI->Enable(m_pShellList && m_pShellList->GetViewKind() == ListViewKind::Icon);
}

void CViewPicturesList::OnThumbnailLook()
{
    if (!m_pShellList)
        return;
    // The columns are rebuilt even when the thumbnails show already: the
    // command also brings back a header the list lost.
    if (m_pShellList->GetViewKind() != ListViewKind::Icon)
        m_pShellList->SetViewMode(ListViewKind::Icon);
    RecreateViewColumns();
    m_pShellList->LayoutHeader(0, false);
}

// ----------------------------------------------------------- group selection

void CViewPicturesList::SelectGroup(bool select)
{
    if (!m_pShellList || !GetDisplayStructure())
        return;
    // Made after the null check, since it uses the list at once, and before the prompt. Each
    // return below, cancel included, puts the focused row and scroll place back.
    KeepListPlace place(m_pShellList);
    CProgramOptions& options = CProgramOptions::GetInstance();
    bool ok = false;
    if (m_seams.runMaskDialog)
        ok = m_seams.runMaskDialog(select);
    else
    {
        CMaskSelect dialog(this, select, &options);
        ok = dialog.DoModal() == IDOK;
    }
    if (!ok)
        return;
    // Resolved only after OK, because the prompt leaves the chosen mask first in the options' mask
    // list, which is read here.
    const GroupMaskChoice choice =
        ResolveGroupMask(options.m_vecFileSelectMasks, options.m_vecFilters, select);
    switch (choice.kind)
    {
    case GroupMaskChoice::Nothing:
        return;
    case GroupMaskChoice::Filter:
    {
        // Works on a copy, so PrepareMask leaves the filter stored in the options untouched.
        CFileFilterInfo filter = *choice.filter;
        filter.PrepareMask();
        m_pShellList->SelectGroupByFilter(filter);
        return;
    }
    case GroupMaskChoice::Mask:
        if (select)
            m_pShellList->SelectGroupByMask(choice.mask);
        else
            m_pShellList->UnselectGroupByMask(choice.mask);
        return;
    }
}

void CViewPicturesList::OnSelectGroup()
{
    SelectGroup(true);
}

void CViewPicturesList::OnUnselectGroup()
{
    SelectGroup(false);
}

void CViewPicturesList::OnSelectWithStreams()
{
    if (m_pShellList)
        m_pShellList->SelectFilesWithStreams();
}

void CViewPicturesList::OnUnselectWithStreams()
{
    // Ctrl+Gray- has no work of its own; it is taken here so that it does
    // not reach the main window as another command.
}

CViewPicturesList* CViewPicturesList::GetOppositePanel() const
{
    // The nearest window above that holds two panels is this panel's own
    // two-panel window (its splitter); the other panel there is the one.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
    {
        CViewPicturesList* other = nullptr;
        int panels = 0;
        // findChildren searches all levels below the window, so this panel is counted as well.
        // With one panel found the climb goes on; with two, the one that is not this panel is
        // returned; with three or more the answer is null, as no single opposite exists.
        for (QWidget* child : up->findChildren<QWidget*>())
        {
            if (auto* panel = dynamic_cast<CViewPicturesList*>(child))
            {
                ++panels;
                if (panel != this)
                    other = panel;
            }
        }
        if (panels >= 2)
            return panels == 2 ? other : nullptr;
    }
    return nullptr;
}

void CViewPicturesList::OnDuplicatesInOpposite()
{
    CViewPicturesList* other = GetOppositePanel();
    CDataDisplay4Shell* mine = GetDisplayStructure();
    // Both panels need a model and a document before the comparison starts; a missing opposite
    // panel ends the command quietly.
    CDataDisplay4Shell* theirs = other ? other->GetDisplayStructure() : nullptr;
    if (!m_pShellList || !GetDocument() || !other || !other->GetDocument() || !mine || !theirs)
        return;
    // Qt stacks override cursors, so this call needs exactly one matching restore after the loop.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (uint32_t row : FindDuplicatesInOpposite(*mine, *theirs))
        m_pShellList->ToggleItemSelection(int32_t(row), true);
    QApplication::restoreOverrideCursor();
    if (QAbstractItemView* view = m_pShellList->GetView())
        view->viewport()->update();
    // Reported once after the loop rather than per row, when the selection is complete.
    m_pShellList->OnSelectionChanged();
}

// ----------------------------------------------------- hot paths and console

void CViewPicturesList::OpenHotPath(int n)
{
    // Hot paths are numbered from 1 but stored from 0: n = 10 reads entry 9. The check also stops
    // bad numbers before the cast to size_t.
    if (n < 1 || n > 10)
        return;
    CProgramOptions& options = CProgramOptions::GetInstance();
    const WString hot = options.GetHotPath(size_t(n - 1));
    if (IsEmptyHotPath(hot))
    {
        WString offered;
        // With nothing selected the focused row is offered instead, and at most 10 paths are
        // joined. The command ends after the question, so a newly assigned path is opened only by
        // the next call.
        GetSelectionPathsText(GetSelectedBlocks(false), offered, 10);
        if (!offered.empty())
            AskAssignHotPath(options, size_t(n - 1), offered);
        return;
    }
    NavigateTo(hot);
    RememberDriveFolder(hot);
}

void CViewPicturesList::OnHotPath(UINT nID)
{
    // The first command id gives 1 and the id nine above it gives 10; OpenHotPath rejects the
    // rest.
    OpenHotPath(int(nID - ID_HOT_PATH_FIRST) + 1);
}

void CViewPicturesList::OnPutNameInConsole()
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    // A missing list gives -1, which the row check below turns away together with an unfocused
    // list.
    const int32_t row = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    if (!model || row < 0 || uint32_t(row) >= model->GetItemCount())
        return;
    if (!GetDocument())
        ReportAssertion(u"GetDocument() != 0", u"ViewPicturesList", __LINE__);
    WString folder = CurrentFolder();
    // Trailing slashes are cut, so "/home/user//" becomes "/home/user"; the size test keeps the
    // root "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    // The focused row is a position in the shown list, so it is translated to an item index before
    // the name is read.
    const WString text =
        MakeConsoleNameText(model->GetItemName(model->GetItemIndex(uint32_t(row))), folder);
    SendToMain(kConsoleTextNotify, text);
    SendToMain(kConsoleFocusNotify, WPARAM(0));
}

// --------------------------------------------------------------------- index

void CViewPicturesList::OnNewIndexParams()
{
    // Exactly 10000 selected rows still pass; 10001 do not.
    if (!m_pShellList || m_pShellList->GetSelectedCount() > kMaxIndexSelection)
        return;
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The dialog edits a copy, so cancelling leaves the stored parameters as they were. Folders
    // and objects are cleared first to keep an earlier index's paths out of the new lists.
    CIndexParamsInfo record = options.GetIndexParams();
    record.m_vecFolders.clear();
    record.m_vecObjects.clear();
    SplitSelection(GetSelectedBlocks(false), record.m_vecFolders, record.m_vecObjects);
    bool create = false;
    const int answer = m_seams.runIndexParamsDialog
                           ? m_seams.runIndexParamsDialog(record, create)
                           : RunJobParamsDialog("CIndexParamsConfDlg", this, record, create);
    if (answer != IDOK)
        return;
    // Stored on OK even when no start was chosen, and before StartIndexer, so the options already
    // hold the new record when the indexer is launched.
    options.GetIndexParams() = record;
    // The indexer binds the index's extension filters itself when it starts.
    if (create)
        SetDocumentJobId(CThreadsManager::GetInstance().StartIndexer());
}

void CViewPicturesList::OnUpdateNewIndexParams(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsDocumentJobRunning() &&
                   !(m_pShellList && m_pShellList->GetSelectedCount() > kMaxIndexSelection));
}

void CViewPicturesList::OnIndexStart()
{
    if (!m_pShellList || m_pShellList->GetSelectedCount() > kMaxIndexSelection)
        return;
    // This is a reference, not a copy: with no dialog to cancel, the selection is written straight
    // into the options and the other parameters stay as last stored.
    CIndexParamsInfo& params = CProgramOptions::GetInstance().GetIndexParams();
    params.m_vecFolders.clear();
    params.m_vecObjects.clear();
    SplitSelection(GetSelectedBlocks(false), params.m_vecFolders, params.m_vecObjects);
    SetDocumentJobId(CThreadsManager::GetInstance().StartIndexer());
}

void CViewPicturesList::OnUpdateIndexStart(CCmdUI* pCmdUI)
{
    // Unlike the new-index command, this one is also enabled when the document's job is running
    // but paused. Without a document a running job keeps it disabled.
    bool free = !IsDocumentJobRunning();
    if (!free)
        if (CDocSearchResults* doc = GetDocument())
            free = doc->IsThreadPaused();
    pCmdUI->Enable(free && !(m_pShellList && m_pShellList->GetSelectedCount() > kMaxIndexSelection));
}
