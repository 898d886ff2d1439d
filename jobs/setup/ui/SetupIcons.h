// The pictures of the set-up controls. The toolbar strips the dialogs were
// drawn with (the mask dialog's 186, the extension grids' 208, the page
// tree's 134) and the grid's and the edit list's own buttons are icons of
// the desktop's theme, chosen in one table here; a theme without the icon
// gives the style's nearest standard picture.
#pragma once

#include "platform/WinTypes.h"

#include <QIcon>

// The strips, by resource id.
constexpr UINT IDB_MASK_TOOLBAR = 186;
constexpr UINT IDB_GRID_FILTER_COMMANDS = 208;
constexpr UINT IDB_PROPERTY_TREE = 134;
// The buttons of the grid's and the edit list's own toolbars: categorized,
// alphabetical; new, delete, move up, move down.
constexpr UINT IDB_GRID_TOOLBAR = 1;
constexpr UINT IDB_EDIT_LIST_TOOLBAR = 2;

// The picture at index of the strip; a null icon for an index the strip
// does not have.
QIcon GetSetupIcon(UINT strip, int index);
