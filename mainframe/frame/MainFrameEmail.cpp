// The main window's e-mail commands.
#include "mainframe/frame/MainFrame.h"

#include "app/ui/VarkelDocManager.h"
#include "platform/ui/Dialog.h"

#include <memory>

void CMainFrame::OnEmailConfigure()
{
    std::unique_ptr<CDialog> dialog(
        CreateObjectAs<CDialog>(CRuntimeClass::FromName("CEmailsConfiguration")));
    if (!dialog)
        return;
    // Owned by the main window, as a dialog.
    dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
    dialog->DoModal();
}

void CMainFrame::OnNewEmail()
{
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->OpenEmailWindow(WString());
}
