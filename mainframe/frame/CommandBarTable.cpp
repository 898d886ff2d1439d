#include "mainframe/frame/CommandBarTable.h"

#include "mainframe/commands/MenuResource.h"
#include "platform/Ids.h"

#include <map>

namespace
{
constexpr UINT S = 0; // separator

// Names from the freedesktop icon naming list; commands without an obvious
// one show their text.
// clang-format off
const std::map<UINT, const char*>& IconNames()
{
    static const std::map<UINT, const char*> names = {
        {33107, "document-new"},       {57603, "document-save"},
        {33500, "document-save-as"},   {57636, "edit-find"},
        {32845, "process-stop"},       {33022, "edit-clear"},
        {32821, "text-x-generic"},     {32944, "folder"},
        {33392, "utilities-terminal"}, {33131, "view-fullscreen"},
        {57664, "help-about"},         {33585, "bookmark-new"},
        {33398, "drive-harddisk"},     {32784, "go-previous"},
        {32783, "go-next"},            {32970, "go-up"},
        {32971, "view-refresh"},       {32791, "media-playback-start"},
        {32792, "media-playback-stop"}, {32793, "media-playback-pause"},
        {32773, "preferences-system"}, {57635, "edit-cut"},
        {57634, "edit-copy"},          {57637, "edit-paste"},
        {32955, "system-file-manager"}, {33396, "utilities-terminal"},
        {57643, "edit-undo"},          {57644, "edit-redo"},
        {33507, "edit-delete"},        {57642, "edit-select-all"},
        {33514, "format-justify-fill"}, {33515, "format-text-direction-ltr"},
    };
    return names;
}
// clang-format on

// Texts of bar commands that have no item in the main menu.
const std::map<UINT, const char16_t*>& OwnTexts()
{
    static const std::map<UINT, const char16_t*> texts = {
        {32845, u"Stop"},
        {ID_PROJECT_POPUP, u"Project"},
        {ID_EDIT_HOT_PATHS, u"Hot Paths"},
        {ID_STICKY_CTRL, u"Ctrl"},
        {ID_STICKY_ALT, u"Alt"},
        {ID_STICKY_SHIFT, u"Shift"},
    };
    return texts;
}
} // namespace

const std::vector<CommandBarInfo>& GetCommandBarTable()
{
    using D = BarDocking;
    // clang-format off
    static const std::vector<CommandBarInfo> table = {
        {1, 144, u"IDS_MENUBAR", IDR_MAINFRAME, {}, D::Top, 0, true},
        {2, 596, u"IDS_FILE_EDITOR", IDR_TOOLBAR_FILE_EDIT, {33107, 57603, 33500}, D::NewRow, 0,
         true},
        {3, 145, u"IDS_STANDARD", IDR_TOOLBAR_STANDARD, {57636, ID_SEARCH_COMBO, 32845},
         D::RightOf, 2, true},
        {4, 303, u"IDS_EXPLORERBAR", IDR_TOOLBAR_EXPLORER,
         {33033, 33078, 33022, S, 59409, 59408, 59410, 59411, 33758}, D::RightOf, 3, true},
        {5, 310, u"IDS_MAINFRAME_HANDLE", IDR_TOOLBAR_LAYOUT,
         {32821, 32928, 32944, 32838, 33392, S, 33131, S, 57664}, D::RightOf, 4, true},
        {6, 328, u"IDS_QUICK_LAUNCH", kQuickLaunchBarId, {}, D::RightOf, 5, true},
        {7, 608, u"IDS_BOOKMARKSBAR", IDR_TOOLBAR_BOOKMARKS,
         {33585, 33519, 33520, 33573, 33621, 33522, S, 33523, 33524, S, 33525, 33526}, D::RightOf,
         6, false},
        {8, 609, u"IDS_TEXT_EDITOR_ADVANCED", IDR_TOOLBAR_ADVANCED,
         {33528, 33514, 33515, 33531, 33532, 33533, 33534}, D::RightOf, 7, false},
        {9, 597, u"IDS_DRIVE_SELECT", IDR_TOOLBAR_DRIVE_SELECT, {ID_VIEW_GO_TO_DRIVE_SELECT}, D::NewRow, 0,
         true},
        {10, 598, u"IDS_PREV_NEXT", IDR_TOOLBAR_PREV_NEXT, {32784, 32783}, D::RightOf, 9, true},
        {11, 255, u"IDS_PROJECTBAR", IDR_TOOLBAR_PROJECT,
         {32970, ID_PROJECT_COMBO, 32971, ID_EDIT_HOT_PATHS}, D::RightOf, 10, true},
        {12, 372, u"IDS_QUICK_DRIVE_SELECT", kQuickDrivesBarId, {}, D::RightOf, 11, true},
        {13, 146, u"IDS_INDEXBAR", IDR_TOOLBAR_INDEX,
         {32798, S, 32791, 32792, 32793, S, ID_PROJECT_POPUP, 32773}, D::NewRow, 0, false},
        {14, 309, u"IDS_CLIPBOARD", IDR_TOOLBAR_CLIPBOARD,
         {57635, 57634, 57637, 32963, 32955, 33396, 57643, 57644, 33507, 57642}, D::RightOf, 13,
         false},
        {15, 337, u"IDS_FUNCTION_KEYS", kFunctionKeysBarId,
         {33548, 33549, 33550, 33551, S, 33552, 33553, 33554, 33555, S, 33556, 33557, 33558,
          33559, S, ID_STICKY_CTRL, ID_STICKY_ALT, ID_STICKY_SHIFT, 33771},
         D::Bottom, 0, true},
    };
    // clang-format on
    return table;
}

QIcon GetCommandIcon(UINT nID)
{
    const auto it = IconNames().find(nID);
    if (it == IconNames().end())
        return QIcon();
    return QIcon::fromTheme(QString::fromLatin1(it->second));
}

QString GetCommandButtonText(UINT nID)
{
    if (const auto it = OwnTexts().find(nID); it != OwnTexts().end())
        return QString::fromStdU16String(it->second);
    const std::shared_ptr<const MenuTree> menu = FindMenuResource(IDR_MAINFRAME);
    const MenuItem* item = menu ? FindMenuCommand(*menu, nID) : nullptr;
    if (!item)
        return QString(); // a command without a text of its own shows none, not its id
    WString label = GetMenuItemLabel(item->text);
    WString plain;
    for (size_t i = 0; i < label.size(); ++i)
    {
        if (label[i] == u'&')
        {
            if (i + 1 < label.size() && label[i + 1] == u'&')
                plain += u'&', ++i;
            continue;
        }
        plain += label[i];
    }
    return QString::fromStdU16String(plain);
}
