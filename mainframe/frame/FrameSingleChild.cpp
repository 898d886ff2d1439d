/*
 * Routes the drive menu command to whatever view is active in the frame, telling the view kinds
 * apart by the interfaces they implement.
 */
#include "mainframe/frame/FrameSingleChild.h"

#include "app/ui/PaneViewInterfaces.h"
#include "platform/CommandIds.h"
#include "platform/ui/View.h"

IMPLEMENT_DYNCREATE(CFrameSingleChild, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CFrameSingleChild, CMDIChildWnd)
ON_WM_CREATE()
ON_COMMAND(ID_LIST_BACKGROUND_MENU, &CFrameSingleChild::OnDrivesMenu)
END_MESSAGE_MAP()

int CFrameSingleChild::OnCreate(LPCREATESTRUCT lpcs)
{
    return CMDIChildWnd::OnCreate(lpcs);
}

void CFrameSingleChild::OnDrivesMenu()
{
    CView* view = GetActiveView();
    // With no active view both casts give null, so nothing happens.
    if (auto* console = dynamic_cast<IConsolePaneView*>(view))
        console->ChooseDrive();
    else if (auto* viewer = dynamic_cast<IViewerDrivesMenu*>(view))
        viewer->ShowDrivesMenu();
}
