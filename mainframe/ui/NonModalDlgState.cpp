/*
 * Hides and shows a dialog with its view without changing m_nShowCmd, so any other command than
 * SW_SHOW leaves it alone.
 */
#include "mainframe/ui/NonModalDlgState.h"

IMPLEMENT_DYNCREATE(CRarazivCtrl, CWnd)

QWidget* CNonModalDlgState::GetDialogWidget() const
{
    // A cast across to a sibling base, which works only through the complete object.
    const CWnd* wnd = dynamic_cast<const CWnd*>(this);
    return wnd && wnd->m_hWnd ? wnd->GetWidget() : nullptr;
}

void CNonModalDlgState::RestoreOnActivate()
{
    QWidget* dialog = GetDialogWidget();
    if (m_nShowCmd == SW_SHOW && dialog && !dialog->isVisible())
        dialog->show();
}

void CNonModalDlgState::HideOnDeactivate()
{
    QWidget* dialog = GetDialogWidget();
    if (m_nShowCmd == SW_SHOW && dialog)
        dialog->hide();
}
