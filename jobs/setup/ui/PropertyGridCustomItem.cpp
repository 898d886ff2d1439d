/*
 * Fills a path value from a file or folder dialog. A press of the browse button builds a request
 * from the item's kind and fields, asks the set-up dialogs, and hands an accepted path to
 * SetValue, which updates both the text and the bound field. When Ask answers false, both stay as
 * they were.
 */
#include "jobs/setup/ui/PropertyGridCustomItem.h"

#include "app/core/AppStringTable.h"
#include "app/core/DirectoryManager.h"
#include "jobs/setup/ui/PropertyGrid.h"
#include "jobs/setup/ui/SetupFileDialogs.h"

CPropertyGridCommonItem::CPropertyGridCommonItem(const WString& caption, const WString& value,
                                                 WString* pBind)
    : CPropertyGridItem(caption, value, pBind)
{
}

void CPropertyGridCommonItem::SetValue(const WString& value)
{
    CPropertyGridItem::SetValue(value);
}

CPropertyGridCustomItem::CPropertyGridCustomItem(int kind, const WString& caption,
                                                 const WString& value, WString* pBind)
    : CPropertyGridCommonItem(caption, value, pBind), m_nKind(kind)
{
    // Replaces the base's PGI_HAS_EDIT instead of adding to it, so a caller who wants typing as
    // well must set both flags afterwards.
    SetFlags(PGI_HAS_BROWSE_BUTTON);
}

CPropertyGridCustomItem::~CPropertyGridCustomItem() = default;

void CPropertyGridCustomItem::OnBrowseButton()
{
    // A dialog may change the current folder; relative paths elsewhere
    // rely on it.
    DirectoryManager& folders = GetDirectoryManager();
    // Paired with the pop at the end; an early return in between would leave the folder pushed.
    folders.PushCurrentDirectory();
    FileDialogRequest request;
    request.parent = GetGrid();
    bool ask = true;
    switch (m_nKind)
    {
    case kFileOpen:
    case kFileSave:
        request.kind = m_nKind == kFileOpen ? FileDialogRequest::Open : FileDialogRequest::Save;
        request.initial = m_strFileName;
        request.filter = m_strFilter;
        request.defaultExtension = m_strDefExt;
        break;
    case kFolder:
        request.kind = FileDialogRequest::Folder;
        request.title = CAppStringTable::GetInstance().GetString(283, u"IDS_SELECT_DIRECTORY");
        // The whole value, however long, is where the dialog starts.
        request.initial = GetValue();
        break;
    // An unknown kind skips the dialog but still reaches the pop.
    default:
        ask = false;
    }
    WString chosen;
    if (ask && GetSetupFileDialogs().Ask(request, chosen))
        SetValue(chosen);
    folders.PopCurrentDirectory();
}
