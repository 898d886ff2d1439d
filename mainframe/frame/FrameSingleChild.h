// CFrameSingleChild: the plain MDI child frame of every window that is not
// a two-panel file manager (viewer, editor, folder tree, console, web view,
// e-mail, table, full-screen pictures). It opens maximised as a tab and
// keeps the default routing; Ctrl+Space opens the drive menu of a console
// or viewer inside.
#pragma once

#include "platform/ui/MDIWnd.h"

class CFrameSingleChild : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CFrameSingleChild)
public:
    CFrameSingleChild() = default;
    ~CFrameSingleChild() override { ReleaseHandle(); }

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDrivesMenu();

    DECLARE_MESSAGE_MAP()
};
