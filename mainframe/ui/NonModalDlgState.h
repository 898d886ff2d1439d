// Small window helpers of the main window's family.
//
// CNonModalDlgState: a mix-in of the modeless dialogs that belong to one
// view (the viewers' and the table editor's find and go-to dialogs). The
// view hides its dialog when it is deactivated and shows it again when it
// comes back, as long as the user left the dialog shown.
//
// CRarazivCtrl: a window class with no behaviour of its own; the viewer
// recognises a child window of this class by its run-time class.
#pragma once

#include "platform/WindowPlacement.h"
#include "platform/ui/Wnd.h"

#include <QWidget>

class CNonModalDlgState
{
public:
    virtual ~CNonModalDlgState() = default;

    // Shows the dialog when the remembered command is SW_SHOW and the
    // dialog exists but is hidden.
    void RestoreOnActivate();
    // Hides the dialog when the remembered command is SW_SHOW and it
    // exists; the command stays, so the next activation shows it again.
    void HideOnDeactivate();

    // The last show command the user gave the dialog.
    UINT m_nShowCmd = SW_SHOW;

private:
    // The dialog this state belongs to: the CWnd the object also is.
    QWidget* GetDialogWidget() const;
};

class CRarazivCtrl : public QWidget, public CWnd
{
    DECLARE_DYNCREATE(CRarazivCtrl)
public:
    CRarazivCtrl() = default;
    ~CRarazivCtrl() override { ReleaseHandle(); }
};
