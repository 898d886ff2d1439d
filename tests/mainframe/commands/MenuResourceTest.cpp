/*
 * Compares the built-in menus with lists written out by hand, and tests the functions that search,
 * change and register menu trees. Describe turns one level of a tree into lines of text, so a
 * whole popup can be compared at once and a failure shows the differing item. SubPopup and
 * TopPopup reach the popup to compare, while CountIds walks the whole tree to count how often an
 * id stands in it. The registry hands out shared, constant trees, so tests that change a menu work
 * on a copy.
 */
#include "mainframe/commands/MenuResource.h"
#include "platform/Ids.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const MenuTree& MainMenu()
{
    // Static, so the shared pointer keeps the tree alive for the references handed out by this
    // function and by TopPopup.
    static const std::shared_ptr<const MenuTree> tree = FindMenuResource(IDR_MAINFRAME);
    EXPECT_NE(tree, nullptr);
    // Stands in when the menu is missing: the callers then fail on size or position instead of
    // reading through null.
    static const MenuTree empty;
    return tree ? *tree : empty;
}

const MenuItem& TopPopup(size_t index)
{
    return MainMenu().at(index);
}

// A popup's items as "id text" lines, "-" for separators, "> text" for
// submenus.
std::vector<std::u16string> Describe(const MenuTree& items)
{
    // Submenus are shown by title only and not entered, so each level has to be compared in its
    // own call.
    std::vector<std::u16string> lines;
    for (const MenuItem& item : items)
    {
        if (item.kind == MenuItem::Separator)
            lines.push_back(u"-");
        else if (item.kind == MenuItem::Popup)
            lines.push_back(u"> " + item.text);
        else
        {
            std::string id = std::to_string(item.nID);
            // The digits are plain ASCII, so widening them one by one gives the right UTF-16 text.
            lines.push_back(std::u16string(id.begin(), id.end()) + u" " + item.text);
        }
    }
    return lines;
}

// Looks only at the direct children and needs the exact title, including the ampersand. Returns
// null when none fits; the pointer leads into the caller's tree and lives no longer than that.
const MenuItem* SubPopup(const MenuItem& popup, const std::u16string& text)
{
    for (const MenuItem& item : popup.items)
        if (item.kind == MenuItem::Popup && item.text == text)
            return &item;
    return nullptr;
}

void CountIds(const MenuTree& items, std::map<UINT, int>& counts)
{
    for (const MenuItem& item : items)
    {
        if (item.kind == MenuItem::Command)
            ++counts[item.nID];
        else if (item.kind == MenuItem::Popup)
            CountIds(item.items, counts);
    }
}
} // namespace

TEST(MainMenu, SixPopupsInOrder)
{
    // ASSERT ends the test here on a wrong size, before the loop asks for positions that may not
    // exist.
    ASSERT_EQ(MainMenu().size(), 6u);
    const char16_t* titles[] = {u"&File", u"&Edit", u"&View", u"&Tools", u"&Window", u"&Help"};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(TopPopup(i).kind, MenuItem::Popup);
        EXPECT_EQ(TopPopup(i).text, titles[i]);
    }
}

// Other code finds these popups by position: the language menu is filled at item 12 of View and
// the external programs at item 2 of Tools. An item inserted above one of them would send the
// filling to the wrong place.
TEST(MainMenu, PositionsOtherWindowsRelyOn)
{
    const MenuItem& view = TopPopup(2);
    // The highest position read below is 17, so at least 18 items are needed.
    ASSERT_GT(view.items.size(), 17u);
    EXPECT_EQ(view.items[12].text, u"Language");
    EXPECT_EQ(view.items[12].kind, MenuItem::Popup);
    EXPECT_EQ(view.items[16].text, u"Display Information");
    EXPECT_EQ(view.items[17].text, u"Folder Tabs");
    const MenuItem& tools = TopPopup(3);
    EXPECT_EQ(tools.items.at(2).text, u"Start &External");
    // The popup as it stands before it is filled. The separator and the last item are the two that
    // FillExternalProgramsMenu keeps; the entries above them make way for the programs found.
    EXPECT_EQ(Describe(tools.items.at(2).items),
              (std::vector<std::u16string>{u"33345 <stub>", u"33240 Console", u"33241 Editor",
                                           u"33242 Compare", u"-",
                                           u"33631 Add item into externals\tCtrl+Shift+F12"}));
    EXPECT_EQ(Describe(view.items[12].items),
              (std::vector<std::u16string>{u"32826 Russian *", u"32827 English *"}));
}

TEST(MainMenu, FilePopupItemByItem)
{
    const MenuItem& file = TopPopup(0);
    // The separators are part of the list because they count as positions: Save is item 4, which
    // is why its translation key is MENU_0_4.
    EXPECT_EQ(Describe(file.items),
              (std::vector<std::u16string>{
                  u"> &New", u"57601 &Open", u"57602 &Close", u"-", u"57603 &Save\tCtrl+S",
                  u"57604 Save As...", u"33500 Save All\tCtrl+Shift+S", u"-", u"> &Results",
                  u"> &Config", u"> &GUI Translation", u"-", u"57665 E&xit"}));
    EXPECT_EQ(Describe(file.items[0].items),
              (std::vector<std::u16string>{u"33107 &File\tCtrl+N", u"33554 F&older\tF7",
                                           u"33109 &Stream\tCtrl+Shift+N"}));
    EXPECT_EQ(Describe(SubPopup(file, u"&Results")->items),
              (std::vector<std::u16string>{u"32886 Load", u"32887 Save As...",
                                           u"33200 Save Paths As..."}));
    EXPECT_EQ(Describe(SubPopup(file, u"&Config")->items),
              (std::vector<std::u16string>{u"32858 Load", u"32859 Save As..."}));
    EXPECT_EQ(Describe(SubPopup(file, u"&GUI Translation")->items),
              (std::vector<std::u16string>{u"32863 Load", u"32864 Save As..."}));
}

TEST(MainMenu, ViewGoToItemByItem)
{
    const MenuItem* goTo = SubPopup(TopPopup(2), u"Go To");
    // Checked first, since the next line reads through the pointer.
    ASSERT_NE(goTo, nullptr);
    EXPECT_EQ(Describe(goTo->items),
              (std::vector<std::u16string>{
                  u"33398 Drive Select\tAlt+F1", u"32784 Back\tAlt+Left Arrow",
                  u"32783 Forward\tAlt+Right Arrow", u"32970 Up One Level\tAlt+Up Arrow"}));
}

TEST(MainMenu, ToolsFilesManageItemByItem)
{
    const MenuItem* manage = SubPopup(TopPopup(3), u"Files &Manage");
    ASSERT_NE(manage, nullptr);
    // The function-key items follow the same block formula as the keyboard table: Alt+F7 is 33548
    // + 12 + 6 = 33566 and Shift+F4 is 33548 + 24 + 3 = 33575. An id changed here without the
    // table would make the menu item and its key run different commands.
    EXPECT_EQ(Describe(manage->items),
              (std::vector<std::u16string>{u"33548 &Help\tF1",
                                           u"33549 &Rename\tF2",
                                           u"33550 &View\tF3",
                                           u"33551 &Edit\tF4",
                                           u"33552 &Copy To\tF5",
                                           u"33553 &Move To\tF6",
                                           u"33554 &New Folder\tF7",
                                           u"33555 &Delete\tF8",
                                           u"33556 Open Archive\tF9",
                                           u"33557 Create Archive\tF10",
                                           u"33558 M&ax/Min window\tF11",
                                           u"33559 &Windows...\tF12",
                                           u"-",
                                           u"33560 Volumes for Left Panel...\tAlt+F1",
                                           u"33561 Volumes for Right Panel...\tAlt+F2",
                                           u"33566 &Find file\tAlt+F7",
                                           u"33315 Change Attributes...\tAlt+A",
                                           u"33386 Show properties\tAlt+Enter",
                                           u"33575 &Edit New File\tShift+F4",
                                           u"33576 &Copy\tShift+F5",
                                           u"33577 &Move\tShift+F6",
                                           u"33579 &Delete Focused\tShift+F8",
                                           u"33363 Step into\tCtrl+Shift+Enter",
                                           u"33394 Put selected name in console\tCtrl+Enter"}));
}

TEST(MainMenu, MendedSpellingsAndSharedIds)
{
    const MenuTree& menu = MainMenu();
    // The search goes through the whole tree by id, so the test need not know which popup holds
    // the command.
    EXPECT_EQ(FindMenuCommand(menu, 57637)->text, u"&Paste\tCtrl+V");
    EXPECT_EQ(FindMenuCommand(menu, 33732)->text, u"Duplicates in Opposite Panel");
    // A doubled ampersand is drawn as one; a single one would mark an access key.
    EXPECT_EQ(FindMenuCommand(menu, 32813)->text, u"Path && File Name && Extension");
    EXPECT_EQ(FindMenuCommand(menu, 33362)->text,
              u"Set Image Dimension (Ctrl+MsScroll)\tCtrl+Shift+I");
    EXPECT_EQ(FindMenuCommand(menu, 33756)->text, u"Privileges");
    // Ids that stand in two places: close, the function keys' help, new
    // folder and the window list.
    std::map<UINT, int> counts;
    CountIds(menu, counts);
    // Two places for one id mean that code acting on the first match alone would miss the second
    // item. RemoveMenuCommands has to deal with both, as the next test shows.
    EXPECT_EQ(counts[57602], 2);
    EXPECT_EQ(counts[33548], 2);
    EXPECT_EQ(counts[33554], 2);
    EXPECT_EQ(counts[33559], 2);
    // An id that no item has gives null.
    EXPECT_EQ(FindMenuCommand(menu, 1), nullptr);
}

TEST(MenuResource, RemovedCommandsGoFromEveryPopup)
{
    // A copy, because the registered tree is constant and shared with the other tests.
    MenuTree menu = MainMenu();
    RemoveMenuCommands(menu, 33548);
    std::map<UINT, int> counts;
    CountIds(menu, counts);
    // Both places of 33548 are gone, while 57602, which also stands twice, is untouched. Reading a
    // missing key from the map yields 0, so no separate check is needed.
    EXPECT_EQ(counts[33548], 0);
    EXPECT_EQ(counts[57602], 2);
    EXPECT_NE(FindMenuCommand(menu, 57664), nullptr);
}

TEST(MenuResource, LabelsKeysAndRegistration)
{
    // The tab divides the two parts, and the label keeps its ampersand. Without a tab the key text
    // is empty.
    EXPECT_EQ(GetMenuItemLabel(u"Quick &Find\tCtrl+F"), u"Quick &Find");
    EXPECT_EQ(GetMenuItemKeyText(u"Quick &Find\tCtrl+F"), u"Ctrl+F");
    EXPECT_EQ(GetMenuItemKeyText(u"Load"), u"");

    // An id that was never registered gives null; further down, a registered menu without items
    // gives an empty tree instead.
    EXPECT_EQ(FindMenuResource(60001), nullptr);
    const std::shared_ptr<const MenuTree> held = FindMenuResource(IDR_MAINFRAME);
    RegisterMenuResource(60001,
                         {MenuPopup(u"&Bookmarks", {MenuCommand(1, u"One"), MenuSeparator()})});
    // Holding the pointer across the next registration is the point of the test.
    const auto mine = FindMenuResource(60001);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->at(0).items.size(), 2u);
    // Registering under the same id puts a new tree in place and does not alter the old one, so
    // whoever holds the old tree can go on reading it.
    RegisterMenuResource(60001, {});
    EXPECT_EQ(mine->at(0).items.size(), 2u); // a tree held stays as it was
    EXPECT_TRUE(FindMenuResource(60001)->empty());
    // The main menu, held since before both registrations, still has its six popups.
    EXPECT_EQ(held->size(), 6u);
}

TEST(MenuResource, ComboEditMenuHasThreePopups)
{
    const auto tree = FindMenuResource(IDR_MENU_COMBO_EDIT);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->size(), 3u);
    // The three popups share these six editing commands and differ only in what follows them, so
    // the expected lists are built by adding to a copy.
    const std::vector<std::u16string> common = {
        u"57643 &Undo\tCtrl+Z", u"57635 Cu&t\tCtrl+X", u"57634 &Copy\tCtrl+C",
        u"57637 &Paste\tCtrl+V", u"33507 &Delete\tDel", u"57642 Select &All\tCtrl+A"};
    EXPECT_EQ(Describe((*tree)[0].items), common);
    std::vector<std::u16string> drives = common;
    drives.push_back(u"33751 Insert All Fixed Drives");
    EXPECT_EQ(Describe((*tree)[1].items), drives);
    std::vector<std::u16string> lists = common;
    // The third popup adds the file groups instead of the drives entry; it starts again from the
    // common list, not from the drives list.
    lists.insert(lists.end(), {u"33752 Images", u"33753 Video", u"33754 Music"});
    EXPECT_EQ(Describe((*tree)[2].items), lists);
}
