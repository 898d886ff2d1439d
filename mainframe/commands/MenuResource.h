// Menus as data: a process-wide table from a menu's resource id to its tree
// of popups, command items and separators. The program's own menus are
// there from the start (the main menu 128 and the combo boxes' edit menu
// 397); a window that brings its own menu registers it once at start-up.
//
// An item's text is what the menu shows: "&" marks the mnemonic ("&&" is a
// literal "&") and the text after a tab is the key shown beside the item,
// display only (the accelerator table binds the keys). A window makes its
// widgets from the tree (mainframe/ui/MenuBuilder.h).
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <vector>

struct MenuItem
{
    enum Kind : uint8_t
    {
        Command,
        Separator,
        Popup,
    };
    Kind kind = Command;
    UINT nID = 0;                // commands only
    WString text;                // commands and popups
    std::vector<MenuItem> items; // popups only
};

using MenuTree = std::vector<MenuItem>;

inline MenuItem MenuCommand(UINT nID, WString text)
{
    return MenuItem{MenuItem::Command, nID, std::move(text), {}};
}
inline MenuItem MenuSeparator()
{
    return MenuItem{MenuItem::Separator, 0, {}, {}};
}
inline MenuItem MenuPopup(WString text, MenuTree items)
{
    return MenuItem{MenuItem::Popup, 0, std::move(text), std::move(items)};
}

// Replaces (or adds) the menu of that id; any thread.
void RegisterMenuResource(UINT nMenuId, MenuTree items);
// The menu of that id, or null when none is registered. The tree stays
// valid for as long as the caller holds it, also when it is replaced.
std::shared_ptr<const MenuTree> FindMenuResource(UINT nMenuId);

// The part of an item text before the tab (the label) and after it (the
// key shown); the key is empty without a tab.
WString GetMenuItemLabel(const WString& text);
WString GetMenuItemKeyText(const WString& text);

// The first command item of that id in the tree, depth first, or null.
const MenuItem* FindMenuCommand(const MenuTree& tree, UINT nID);
// Takes every command item of that id out of the tree, at any depth.
void RemoveMenuCommands(MenuTree& tree, UINT nID);

// The program's own menus (what the table holds before anything registers).
MenuTree BuildMainMenu();
MenuTree BuildComboEditMenu();
MenuTree BuildFindStyleMenu();
