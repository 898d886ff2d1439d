/*
 * Describes the main window's command bars as fixed data and answers what a button shows for a
 * command. The bar table gives each bar its identifiers, its command list and its docking place,
 * with some bars placed relative to others. Icons are found by command in a table of theme names.
 * Texts come first from a small table kept here and then from the main menu, so a button follows
 * the menu's wording. The tables are built on first use and live until the program ends, so
 * references to them stay valid.
 */
#include "mainframe/frame/CommandBarTable.h"

#include "mainframe/commands/MenuResource.h"
#include "platform/CommandIds.h"
#include "platform/Ids.h"

#include <map>

namespace
{
// Zero marks a gap in a command list, so it cannot serve as a command there.
constexpr UINT S = 0; // separator

// Names from the freedesktop icon naming list; commands without an obvious
// one show their text.
// clang-format off
const std::map<UINT, const char*>& IconNames()
{
    // Several commands may share an icon name, as the two console commands do, but a command may
    // appear only once: of two entries with the same key the map silently keeps one.
    static const std::map<UINT, const char*> names = {
        {ID_FILE_NEW_FILE, "document-new"},       {ID_FILE_SAVE, "document-save"},
        {ID_FILE_SAVE_ALL, "document-save-as"},   {ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, "edit-find"},
        {ID_JOB_STOP, "process-stop"},       {ID_VIEW_CLEAR_FILTER, "edit-clear"},
        {ID_VIEW_DISPLAY_PANEL_DOCUMENT, "text-x-generic"},     {ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE, "folder"},
        {ID_VIEW_DISPLAY_PANEL_CONSOLE, "utilities-terminal"}, {ID_WINDOW_HANDLE_MAXIMIZE_MAIN_WINDOW, "view-fullscreen"},
        {ID_APP_ABOUT, "help-about"},         {ID_EDIT_BOOKMARKS_TOGGLE_BOOKMARK, "bookmark-new"},
        {ID_VIEW_GO_TO_DRIVE_SELECT, "drive-harddisk"},     {ID_VIEW_GO_TO_BACK, "go-previous"},
        {ID_VIEW_GO_TO_FORWARD, "go-next"},            {ID_VIEW_GO_TO_UP_ONE_LEVEL, "go-up"},
        {ID_VIEW_REFRESH, "view-refresh"},       {ID_TOOLS_SEARCH_PROJECT_INDEX_START, "media-playback-start"},
        {ID_TOOLS_SEARCH_PROJECT_INDEX_STOP, "media-playback-stop"}, {ID_TOOLS_SEARCH_PROJECT_INDEX_PAUSE, "media-playback-pause"},
        {ID_TOOLS_SEARCH_PROJECT_SETTINGS, "preferences-system"}, {ID_EDIT_CUT, "edit-cut"},
        {ID_EDIT_COPY, "edit-copy"},          {ID_EDIT_PASTE, "edit-paste"},
        {ID_VIEW_FILES_EXPLORER, "system-file-manager"}, {ID_VIEW_CONSOLE, "utilities-terminal"},
        {ID_EDIT_UNDO, "edit-undo"},          {ID_EDIT_REDO, "edit-redo"},
        {ID_EDIT_DELETE, "edit-delete"},        {ID_EDIT_SELECT_ALL, "edit-select-all"},
        {ID_EDIT_ADVANCED_VIEW_WHITE_SPACE, "format-justify-fill"}, {ID_EDIT_ADVANCED_WORD_WRAP, "format-text-direction-ltr"},
    };
    return names;
}
// clang-format on

// Texts of bar commands that have no item in the main menu.
const std::map<UINT, const char16_t*>& OwnTexts()
{
    // These texts are looked up before the menu, so an entry here also hides the label of a menu
    // item with the same command.
    static const std::map<UINT, const char16_t*> texts = {
        {ID_JOB_STOP, u"Stop"},
        {ID_PROJECT_POPUP, u"Project"},
        {ID_EDIT_HOT_PATHS, u"Hot Paths"},
        {ID_STICKY_CTRL, u"Ctrl"},
        {ID_STICKY_ALT, u"Alt"},
        {ID_STICKY_SHIFT, u"Shift"},
    };
    return texts;
}
} // namespace

// The first number of a row is what other rows use to name it: RightOf is followed by the number
// of the bar to the left, while the other dockings carry 0. Bars 9 to 12 show the chain: 9 opens a
// new row, 10 stands right of 9, 11 right of 10 and 12 right of 11. Removing or renumbering a bar
// therefore means correcting the row that refers to it. Bars 1, 6 and 12 have empty lists, so code
// that reads the table must not expect a command in each bar.
const std::vector<CommandBarInfo>& GetCommandBarTable()
{
    using D = BarDocking;
    // clang-format off
    static const std::vector<CommandBarInfo> table = {
        {1, 144, u"IDS_MENUBAR", IDR_MAINFRAME, {}, D::Top, 0, true},
        {2, 596, u"IDS_FILE_EDITOR", IDR_TOOLBAR_FILE_EDIT, {ID_FILE_NEW_FILE, ID_FILE_SAVE, ID_FILE_SAVE_ALL}, D::NewRow, 0,
         true},
        {3, 145, u"IDS_STANDARD", IDR_TOOLBAR_STANDARD, {ID_EDIT_FIND_AND_REPLACE_QUICK_FIND, ID_SEARCH_COMBO, ID_JOB_STOP},
         D::RightOf, 2, true},
        {4, 303, u"IDS_EXPLORERBAR", IDR_TOOLBAR_EXPLORER,
         {ID_VIEW_FLAT_MODE, ID_VIEW_FILTERBAR, ID_VIEW_CLEAR_FILTER, S, ID_VIEW_FILES_EXPLORER_VIEW_LARGE_ICON, ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON, ID_VIEW_FILES_EXPLORER_VIEW_LIST, ID_VIEW_FILES_EXPLORER_VIEW_DETAILS, ID_VIEW_FILES_EXPLORER_VIEW_IMAGES}, D::RightOf, 3, true},
        {5, 310, u"IDS_MAINFRAME_HANDLE", IDR_TOOLBAR_LAYOUT,
         {ID_VIEW_DISPLAY_PANEL_DOCUMENT, ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER, ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE, ID_VIEW_DISPLAY_PANEL_OUTPUT, ID_VIEW_DISPLAY_PANEL_CONSOLE, S, ID_WINDOW_HANDLE_MAXIMIZE_MAIN_WINDOW, S, ID_APP_ABOUT}, D::RightOf, 4, true},
        {6, 328, u"IDS_QUICK_LAUNCH", kQuickLaunchBarId, {}, D::RightOf, 5, true},
        {7, 608, u"IDS_BOOKMARKSBAR", IDR_TOOLBAR_BOOKMARKS,
         {ID_EDIT_BOOKMARKS_TOGGLE_BOOKMARK, ID_EDIT_BOOKMARKS_DISABLE_ALL_BOOKMARKS, ID_EDIT_BOOKMARKS_ENABLE_BOOKMARK, ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK, ID_EDIT_BOOKMARKS_NEXT_BOOKMARK, ID_EDIT_BOOKMARKS_CLEAR_BOOKMARKS, S, ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_FOLDER, ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_FOLDER, S, ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_DOCUMENT, ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_DOCUMENT}, D::RightOf,
         6, false},
        {8, 609, u"IDS_TEXT_EDITOR_ADVANCED", IDR_TOOLBAR_ADVANCED,
         {33528, ID_EDIT_ADVANCED_VIEW_WHITE_SPACE, ID_EDIT_ADVANCED_WORD_WRAP, 33531, 33532, 33533, 33534}, D::RightOf, 7, false},
        {9, 597, u"IDS_DRIVE_SELECT", IDR_TOOLBAR_DRIVE_SELECT, {ID_VIEW_GO_TO_DRIVE_SELECT}, D::NewRow, 0,
         true},
        {10, 598, u"IDS_PREV_NEXT", IDR_TOOLBAR_PREV_NEXT, {ID_VIEW_GO_TO_BACK, ID_VIEW_GO_TO_FORWARD}, D::RightOf, 9, true},
        {11, 255, u"IDS_PROJECTBAR", IDR_TOOLBAR_PROJECT,
         {ID_VIEW_GO_TO_UP_ONE_LEVEL, ID_PROJECT_COMBO, ID_VIEW_REFRESH, ID_EDIT_HOT_PATHS}, D::RightOf, 10, true},
        {12, 372, u"IDS_QUICK_DRIVE_SELECT", kQuickDrivesBarId, {}, D::RightOf, 11, true},
        {13, 146, u"IDS_INDEXBAR", IDR_TOOLBAR_INDEX,
         {ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS, S, ID_TOOLS_SEARCH_PROJECT_INDEX_START, ID_TOOLS_SEARCH_PROJECT_INDEX_STOP, ID_TOOLS_SEARCH_PROJECT_INDEX_PAUSE, S, ID_PROJECT_POPUP, ID_TOOLS_SEARCH_PROJECT_SETTINGS}, D::NewRow, 0, false},
        {14, 309, u"IDS_CLIPBOARD", IDR_TOOLBAR_CLIPBOARD,
         {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 32963, ID_VIEW_FILES_EXPLORER, ID_VIEW_CONSOLE, ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_DELETE, ID_EDIT_SELECT_ALL}, D::RightOf, 13,
         false},
        {15, 337, u"IDS_FUNCTION_KEYS", kFunctionKeysBarId,
         {ID_FKEY_FIRST, ID_TOOLS_FILES_MANAGE_RENAME, ID_TOOLS_FILES_MANAGE_VIEW, ID_VIEWER_TOGGLE_HEX, S, ID_TOOLS_FILES_MANAGE_COPY_TO, ID_TOOLS_FILES_MANAGE_MOVE_TO, ID_FILE_NEW_FOLDER, ID_TOOLS_FILES_MANAGE_DELETE, S, ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE, ID_TOOLS_FILES_MANAGE_CREATE_ARCHIVE, ID_TOOLS_FILES_MANAGE_MAX_MIN_WINDOW,
          ID_FKEY_LAST, S, ID_STICKY_CTRL, ID_STICKY_ALT, ID_STICKY_SHIFT, 33771},
         D::Bottom, 0, true},
    };
    // clang-format on
    return table;
}

// Answers a null icon in two cases: the command has no entry, or the current theme lacks the named
// icon. Callers have to test for this and not rely on the entry alone. The table holds names, not
// icons, so each call asks the theme in force at that moment.
QIcon GetCommandIcon(UINT nID)
{
    const auto it = IconNames().find(nID);
    if (it == IconNames().end())
        return QIcon();
    return QIcon::fromTheme(QString::fromLatin1(it->second));
}

// Tries OwnTexts, then the main menu's item for the command, and answers an empty string if
// neither has it. A menu label is stripped of its mnemonic marks, since the result is plain text.
QString GetCommandButtonText(UINT nID)
{
    if (const auto it = OwnTexts().find(nID); it != OwnTexts().end())
        return QString::fromStdU16String(it->second);
    // The shared pointer must stay alive while `item` is used, because the item belongs to the
    // tree it holds.
    const std::shared_ptr<const MenuTree> menu = FindMenuResource(IDR_MAINFRAME);
    // A menu that cannot be found is treated like a command without an item, so both end in the
    // empty text.
    const MenuItem* item = menu ? FindMenuCommand(*menu, nID) : nullptr;
    if (!item)
        return QString(); // a command without a text of its own shows none, not its id
    WString label = GetMenuItemLabel(item->text);
    WString plain;
    // A single '&' only marks the shortcut letter and is dropped, while a doubled one stands for a
    // real ampersand: "&Save" becomes "Save" and "Find && Replace" becomes "Find & Replace".
    for (size_t i = 0; i < label.size(); ++i)
    {
        if (label[i] == u'&')
        {
            // The length is tested before looking ahead, so a lone '&' at the end is simply
            // dropped. The extra step over the second '&' keeps it from being read as a new mark:
            // "A&&&B" gives "A&B".
            if (i + 1 < label.size() && label[i + 1] == u'&')
                plain += u'&', ++i;
            continue;
        }
        plain += label[i];
    }
    return QString::fromStdU16String(plain);
}
