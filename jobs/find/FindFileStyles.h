// The find dialog's four styles without a window: which rows and buttons
// each shows, what a style change does to the collapsible groups, which
// style a toolbar command or drop-down choice means, the captions of a
// contracted group, what the quick find and replace buttons call on the
// target window and the tips over the disabled expression buttons.
//
// The dialog (jobs/find/ui) asks these and does what they answer.
#pragma once

#include "base/Types.h"
#include "platform/CommandIds.h"

#include <cstdint>
#include <vector>

namespace findfile
{
constexpr int kStyleQuickFind = 2;
constexpr int kStyleQuickReplace = 3;
constexpr int kStyleCount = 4;

// Layout groups, keyed by their first control.
enum LayoutGroupId : int
{
    IDC_GROUP_TYPES = 1014,
    IDC_GROUP_FIND = 1016,
    IDC_GROUP_REPLACE = 1026,
    IDC_GROUP_LOOK_IN = 1018,
    IDC_GROUP_SUBFOLDERS = 1181,
    IDC_GROUP_OPTIONS = 1177,
    IDC_GROUP_RESULTS = 1184,
};

// Controls of the styles.
constexpr int IDC_TOOLBAR_PLACE = 1176;
constexpr int IDC_STYLE_TOOLBAR = 22222;
constexpr int IDC_SEARCH_UP = 1182;
constexpr int IDC_SEARCH_HIDDEN = 1183;
constexpr int IDC_REPLACE = 5;
constexpr int IDC_REPLACE_ALL = 7;
// "&Skip File" in REPLACE_IN_FILES, "&Bookmark All" in QUICK_FIND.
constexpr int IDC_SKIP_OR_BOOKMARK = 8;
constexpr int IDC_CANCEL = 2;

// The toolbar's commands and its drop-down menu.
constexpr uint32_t IDR_STYLE_MENU = 357;

// A stored style outside the four applies the first.
int NormalizeStyle(int64_t stored);
bool IsQuickStyle(int style);

// The two toolbar buttons.
enum class StyleFamily
{
    Find,
    Replace,
};
StyleFamily FamilyOf(int style);

struct StyleText
{
    uint32_t id = 0;
    const char16_t* key = u"";
    const char16_t* text = u"";
};

struct StyleButton
{
    int id = 0;
    StyleText text;
};

struct StyleLayout
{
    // Layout groups the style hides.
    std::vector<int> hiddenGroups;
    // Bottom buttons shown, left to right; the Find button (1006) first.
    std::vector<StyleButton> buttons;
    // "Search up" and "Search hidden text" belong to the options group.
    bool directionRows = false;
    StyleFamily family = StyleFamily::Find;
    // Index of the style's image in the toolbar and menu images.
    int image = 0;
    StyleText toolbarText;
};
const StyleLayout& LayoutOfStyle(int style);
// Whether the style shows the group (or button) of that id.
bool StyleShowsGroup(int style, int groupId);

// The bottom buttons in their order at the right edge; Cancel (2) is never
// among them.
const std::vector<int>& AllBottomButtons();

// The theme icon names of the toolbar and menu images, by image index.
const char* StyleIconName(int image);

// What applying a style does. Nothing while searching.
struct StyleChange
{
    bool apply = false;
    // The results group is contracted (leaving FIND_IN_FILES with it open;
    // REPLACE_IN_FILES to FIND_IN_FILES with both groups open).
    bool contractResults = false;
    // The direction rows are laid out again (file <-> quick, or the same
    // style re-applied).
    bool relayoutDirection = false;
};
StyleChange DecideStyleChange(bool searching, int oldStyle, int newStyle, bool optionsExpanded,
                              bool resultsExpanded);

// The direction rows are seen only in a quick style with the options group
// open and shown.
bool DirectionRowsShown(int style, bool optionsExpanded, bool optionsVisible);

// The style a toolbar button's own press applies: the button's family,
// showing the image of the last style chosen in it; a press of the current
// family changes nothing (-1).
int StyleOfButtonPress(uint32_t command, int current, int findImage, int replaceImage);
// The drop-down menu's sub-menu for the pressed button (0 find, 1 replace;
// -1 for other commands) and the style its chosen command means (the
// current one when nothing was chosen).
int DropDownSubMenu(uint32_t command);
int StyleOfMenuCommand(uint32_t command, int current);

// Opening one collapsible group contracts the other when it is open and
// visible.
bool ContractsOther(bool otherExpanded, bool otherVisible);
// The caption of a contracted group: the last two characters become ">>";
// a text shorter than that gets " >>".
WString ContractedCaption(const WString& expanded);

// Which window the quick buttons work on.
enum class QuickTargetKind
{
    None,
    TextViewer,
    TableViewer,
    Other,
};

enum class QuickOperation
{
    Find,
    Replace,
    ReplaceAll,
    BookmarkAll,
};

struct QuickDispatch
{
    // The target's operation is called with this syntax code.
    bool call = false;
    uint32_t syntax = 0;
    // Replace outside QUICK_REPLACE is reported, then goes on.
    bool reportAssertion = false;
};
// Find and the replacements pass the same syntax code (0 plain, 1 regular
// expression, 2 wildcards, 3 hex): a replacement must work on the very
// bytes Find Next matched.
QuickDispatch DecideQuickOperation(QuickOperation operation, int style, QuickTargetKind target,
                                   bool use, int syntaxSelection);

// The tip over a disabled expression button (1020 or 1028); false for any
// other control.
struct DisabledTip
{
    StyleText title;
    StyleText text;
};
bool TipForDisabledButton(int controlId, DisabledTip& tip);
// Delay of the tip, in ms.
constexpr int kDisabledTipDelay = 200;

// The dialog's minimum width: from the Find button's left edge to the right
// edge plus the margin right of the Cancel slot; FIND_IN_FILES at least the
// Go to row and twice that margin.
int MinimumDialogWidth(int style, int buttonsWidth, int rightMargin, int goToRowWidth);

} // namespace findfile
