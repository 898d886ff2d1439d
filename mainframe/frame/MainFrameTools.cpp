// The main window's small tool commands that hand over to a dialog.
#include "mainframe/frame/MainFrame.h"

#include "mainframe/ui/IPAddressRange.h"

#include <QComboBox>

void CMainFrame::OnInsertIpRange()
{
    CIPAddressRange dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    if (QComboBox* combo = GetProjectCombo())
        combo->setEditText(
            QString::fromStdU16String(CIPAddressRange::MakeRangeText(dialog.m_nFirst, dialog.m_nLast)));
}
