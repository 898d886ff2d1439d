// The main window's small tool commands that hand over to a dialog.
#include "mainframe/frame/MainFrame.h"

#include "app/ui/VarkelDocManager.h"
#include "mainframe/frame/CustomizeInterfaceDlg.h"
#include "mainframe/ui/IPAddressRange.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "table/ui/TableOpenDialog.h"

#include <QComboBox>

void CMainFrame::OnInsertIpRange()
{
    // Cancelling leaves the project box untouched. After OK, only the combo's edit text is set, so
    // its list of items does not change.
    CIPAddressRange dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    if (QComboBox* combo = GetProjectCombo())
        combo->setEditText(
            QString::fromStdU16String(CIPAddressRange::MakeRangeText(dialog.m_nFirst, dialog.m_nLast)));
}

void CMainFrame::OnNewTable()
{
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->OpenInTableViewer(WString());
}

void CMainFrame::OnOpenTable()
{
    OpenTableFromDialog(this, WString());
}

namespace
{
// Shared by the two update handlers below. A missing manager, no template at that position or a
// template without classes each give false, which greys the command.
bool TemplateCanOpen(int position)
{
    CVarkelDocManager* docs = GetVarkelDocManager();
    CDocTemplate* docTemplate = docs ? docs->GetTemplateAt(position) : nullptr;
    return docTemplate && docTemplate->HasClasses();
}
} // namespace

void CMainFrame::OnUpdateNewEmail(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TemplateCanOpen(kEmailTemplate));
}

void CMainFrame::OnUpdateNewTable(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TemplateCanOpen(kTableTemplate));
}

void CMainFrame::OnCustomizeInterface()
{
    CCustomizeInterfaceDlg* dialog = CustomizeInterfaceDlgHolder::ShowDialog(this);
    if (!dialog)
        return;
    // show() does nothing for a dialog that is already visible, so raise() and activateWindow()
    // bring one forward that lies behind other windows.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->setFocus();
}
