// Accelerator tables: which key combination issues which command. The main
// window's table (128) binds 189 combinations; a window installs a table as
// shortcuts that send WM_COMMAND through its routing
// (mainframe/ui/AcceleratorShortcuts.h).
#pragma once

#include "platform/VirtualKeys.h"
#include "platform/WinTypes.h"

#include <vector>

struct ACCEL
{
    BYTE fVirt = FVIRTKEY; // FVIRTKEY plus FALT, FCONTROL, FSHIFT
    WORD key = 0;          // a virtual-key code
    WORD cmd = 0;
};

// The table of that id, or null for a table the program does not have.
const std::vector<ACCEL>* FindAcceleratorTable(UINT nTableId);
// The command bound to the key with exactly those modifiers (FALT,
// FCONTROL, FSHIFT; FVIRTKEY is ignored), or 0 when the table binds none.
UINT FindAcceleratorCommand(const std::vector<ACCEL>& table, BYTE modifiers, WORD key);

// Whether a key pressed in a text field stays with the field: the editing
// keys every field needs (select all, copy, cut, paste, undo and redo, the
// caret moves and selections, deleting) even where the table binds them.
bool IsTextEditKey(BYTE modifiers, WORD key);
// The command a key gives while a text field of the window has the focus:
// the table's command, or 0 when the field keeps the key (an editing key,
// or one the table does not bind).
UINT FindFieldAcceleratorCommand(const std::vector<ACCEL>& table, BYTE modifiers, WORD key);
