// An accelerator table installed in a frame as window-wide shortcuts: each
// key becomes a shortcut of the frame's action for its command
// (CFrameWnd::GetCommandAction), which sends WM_COMMAND through the frame's
// routing, like the menu item of the same command. The main window installs
// table 128 when it is created.
#pragma once

#include "platform/WinTypes.h"

class CFrameWnd;

// False when the table does not exist. Keys already installed for a
// command stay; the table's keys are added.
bool InstallAccelerators(CFrameWnd* pFrame, UINT nTableId);
