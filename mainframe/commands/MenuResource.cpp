/*
 * Keeps a process-wide map from menu id to a shared, constant menu tree, and offers helpers that
 * read item texts and search or prune a tree. A tree is not edited once it is in the map:
 * registering swaps in a new one under the mutex, while a reader that fetched the old one keeps it
 * alive through its shared pointer. To change a menu, copy its tree and edit the copy.
 */
#include "mainframe/commands/MenuResource.h"

#include "platform/Ids.h"

#include <map>
#include <mutex>

namespace
{
// The find dialog's style drop-downs.
constexpr UINT IDR_MENU_FIND_STYLE = 357;

struct MenuTable
{
    std::mutex lock;
    std::map<UINT, std::shared_ptr<const MenuTree>> menus;

    MenuTable()
    {
        menus[IDR_MAINFRAME] = std::make_shared<const MenuTree>(BuildMainMenu());
        menus[IDR_MENU_COMBO_EDIT] = std::make_shared<const MenuTree>(BuildComboEditMenu());
        menus[IDR_MENU_FIND_STYLE] = std::make_shared<const MenuTree>(BuildFindStyleMenu());
    }
};

MenuTable& GetMenuTable()
{
    static MenuTable table;
    return table;
}

const MenuItem* FindIn(const MenuTree& tree, UINT nID)
{
    for (const MenuItem& item : tree)
    {
        // Separators carry id 0 as well, so the kind is tested along with the id.
        if (item.kind == MenuItem::Command && item.nID == nID)
            return &item;
        if (item.kind == MenuItem::Popup)
            if (const MenuItem* found = FindIn(item.items, nID))
                return found;
    }
    return nullptr;
}
} // namespace

void RegisterMenuResource(UINT nMenuId, MenuTree items)
{
    // The tree is allocated before the lock, which then covers just the map update.
    auto tree = std::make_shared<const MenuTree>(std::move(items));
    MenuTable& table = GetMenuTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.menus[nMenuId] = std::move(tree);
}

std::shared_ptr<const MenuTree> FindMenuResource(UINT nMenuId)
{
    MenuTable& table = GetMenuTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.menus.find(nMenuId);
    return it == table.menus.end() ? nullptr : it->second;
}

WString GetMenuItemLabel(const WString& text)
{
    size_t tab = text.find(u'\t');
    return tab == WString::npos ? text : text.substr(0, tab);
}

WString GetMenuItemKeyText(const WString& text)
{
    // "Open\tCtrl+O" gives "Ctrl+O"; the cut is at the first tab.
    size_t tab = text.find(u'\t');
    return tab == WString::npos ? WString() : text.substr(tab + 1);
}

const MenuItem* FindMenuCommand(const MenuTree& tree, UINT nID)
{
    return FindIn(tree, nID);
}

void RemoveMenuCommands(MenuTree& tree, UINT nID)
{
    // Erasing at this level first spares a descent into removed items. A popup left empty by this
    // stays in the tree.
    std::erase_if(tree, [nID](const MenuItem& item)
                  { return item.kind == MenuItem::Command && item.nID == nID; });
    for (MenuItem& item : tree)
        if (item.kind == MenuItem::Popup)
            RemoveMenuCommands(item.items, nID);
}
