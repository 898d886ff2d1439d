// Widgets made from the menu table (mainframe/commands/MenuResource.h).
//
// A frame's menu bar gets the frame's own action for each command id
// (CFrameWnd::GetCommandAction), so the menu item, a tool-bar button and the
// key of the same command are one QAction that sends WM_COMMAND through the
// frame's routing, and the frame's update handlers run before a menu shows.
// An id that appears again under another text gets an item of its own that
// carries the same id and issues the same command.
#pragma once

#include "mainframe/commands/MenuResource.h"

#include <functional>

class CFrameWnd;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Makes the action of a command item: (id, its text, the menu it goes into).
using MenuActionFactory = std::function<QAction*(UINT nID, const WString& text, QMenu* pMenu)>;

// Appends the tree's items to the menu: separators, submenus and, through
// the factory, the commands.
void FillMenu(QMenu* pMenu, const MenuTree& tree, const MenuActionFactory& makeAction);
// A menu of one popup of a registered menu, null when that menu or popup
// does not exist.
QMenu* CreatePopupMenu(UINT nMenuId, size_t nPopup, QWidget* pParent,
                       const MenuActionFactory& makeAction);

// The frame's menu bar from the menu of that id (its top-level popups), or
// null when the menu does not exist. The bar becomes the frame's menu bar.
QMenuBar* BuildFrameMenuBar(CFrameWnd* pFrame, UINT nMenuId);
// The same from a tree the caller edited (translated, filled at run time);
// the bar replaces the frame's menu bar.
QMenuBar* BuildFrameMenuBarFromTree(CFrameWnd* pFrame, const MenuTree& tree);
