/*
 * Answers the find dialog's style questions from one constant table and plain functions of their
 * arguments. Nothing here remembers the current style or touches a control: the caller passes in
 * the style and the expanded or visible flags, and applies the answer itself. Table lookups go
 * through NormalizeStyle, so a stale or foreign style number ends up at the first style instead of
 * outside the table. The syntax code for quick operations comes from SearchSyntaxCode in
 * FindFileLogic, which keeps its numbering the same as a file search's.
 */
#include "jobs/find/FindFileStyles.h"

#include "jobs/find/FindFileLogic.h"

#include <algorithm>

namespace findfile
{
namespace
{
constexpr StyleText kFindAll{603, u"IDS_FIND_IN_FILES_BTN_FIND_ALL", u"&Find All"};
constexpr StyleText kFindNext{604, u"IDS_FIND_IN_FILES_BTN_FIND_NEXT", u"&Find Next"};
constexpr StyleText kBookmarkAll{605, u"IDS_FIND_IN_FILES_BTN_BOOKMARK_ALL", u"&Bookmark All"};
constexpr StyleText kSkipFile{606, u"IDS_FIND_IN_FILES_BTN_SKIP_FILE", u"&Skip File"};
// Replace and Replace All keep their template texts.
constexpr StyleText kReplace{0, u"IDD_FIND_FILE_DIALOG_BTN_REPLACE", u"R&eplace"};
constexpr StyleText kReplaceAll{0, u"IDD_FIND_FILE_DIALOG_BTN_REPLACE_ALL", u"Replace &All"};

// Indexed by style number, so the rows must stay in the order 0 Find In Files, 1 Replace in Files,
// 2 Quick Find, 3 Quick Replace. A new style needs a row here, a larger kStyleCount and a name in
// StyleIconName.
const StyleLayout kLayouts[kStyleCount] = {
    {{IDC_GROUP_REPLACE},
     {{IDC_FIND, kFindAll}},
     false,
     StyleFamily::Find,
     0,
     {599, u"IDS_FIND_IN_FILES", u"Find In Files"}},
    {{IDC_GROUP_RESULTS},
     {{IDC_FIND, kFindNext},
      {IDC_REPLACE, kReplace},
      {IDC_REPLACE_ALL, kReplaceAll},
      {IDC_SKIP_OR_BOOKMARK, kSkipFile}},
     false,
     StyleFamily::Replace,
     1,
     {600, u"IDS_REPLACE_IN_FILES", u"Replace in Files"}},
    {{IDC_GROUP_TYPES, IDC_GROUP_REPLACE, IDC_GROUP_SUBFOLDERS, IDC_GROUP_RESULTS},
     {{IDC_FIND, kFindNext}, {IDC_SKIP_OR_BOOKMARK, kBookmarkAll}},
     true,
     StyleFamily::Find,
     2,
     {601, u"IDS_QUICK_FIND", u"Quick Find"}},
    {{IDC_GROUP_TYPES, IDC_GROUP_SUBFOLDERS, IDC_GROUP_RESULTS},
     {{IDC_FIND, kFindNext}, {IDC_REPLACE, kReplace}, {IDC_REPLACE_ALL, kReplaceAll}},
     true,
     StyleFamily::Replace,
     3,
     {602, u"IDS_QUICK_REPLACE", u"Quick Replace"}},
};
} // namespace

int NormalizeStyle(int64_t stored)
{
    // The range is tested on the 64-bit value before narrowing; a stored 4294967298 cast first
    // would typically turn into 2 and pass as Quick Find.
    return stored >= 0 && stored < kStyleCount ? int(stored) : kStyleFindInFiles;
}

bool IsQuickStyle(int style)
{
    return style == kStyleQuickFind || style == kStyleQuickReplace;
}

StyleFamily FamilyOf(int style)
{
    return LayoutOfStyle(style).family;
}

const StyleLayout& LayoutOfStyle(int style)
{
    // The reference points into the static table and stays good until the program ends. The table
    // holds vectors built at start-up, so static initialisers in other source files must not rely
    // on it.
    return kLayouts[NormalizeStyle(style)];
}

bool StyleShowsGroup(int style, int groupId)
{
    const auto& hidden = LayoutOfStyle(style).hiddenGroups;
    // Layouts list what is hidden, so an id missing from the list counts as shown, even one that
    // names no group.
    return std::find(hidden.begin(), hidden.end(), groupId) == hidden.end();
}

const std::vector<int>& AllBottomButtons()
{
    // Each layout's buttons are a subset of this list in the same order.
    static const std::vector<int> buttons = {IDC_FIND, IDC_REPLACE, IDC_REPLACE_ALL,
                                             IDC_SKIP_OR_BOOKMARK};
    return buttons;
}

const char* StyleIconName(int image)
{
    // One table of freedesktop icon names stands for the toolbar's bitmap.
    static const char* const names[kStyleCount] = {"edit-find", "edit-find-replace", "system-search",
                                                   "edit-find-replace"};
    return names[NormalizeStyle(image)];
}

StyleChange DecideStyleChange(bool searching, int oldStyle, int newStyle, bool optionsExpanded,
                              bool resultsExpanded)
{
    StyleChange change;
    // While a search runs the default answer goes back with every flag false, so the caller must
    // look at apply first.
    if (searching)
        return change;
    change.apply = true;
    // Both styles are normalised before they are compared; otherwise a stored 9 and a 0, which
    // show the same layout, would count as different styles.
    oldStyle = NormalizeStyle(oldStyle);
    newStyle = NormalizeStyle(newStyle);
    if (oldStyle == kStyleFindInFiles && newStyle != kStyleFindInFiles && resultsExpanded)
        change.contractResults = true;
    if (oldStyle == kStyleReplaceInFiles && newStyle == kStyleFindInFiles && optionsExpanded &&
        resultsExpanded)
        change.contractResults = true;
    // Going 0 to 2 crosses between file and quick styles and lays the rows out again; 0 to 1 or 2
    // to 3 does not, while 2 to 2 does because the style is re-applied.
    change.relayoutDirection = IsQuickStyle(oldStyle) != IsQuickStyle(newStyle) || oldStyle == newStyle;
    return change;
}

bool DirectionRowsShown(int style, bool optionsExpanded, bool optionsVisible)
{
    return IsQuickStyle(style) && optionsExpanded && optionsVisible;
}

int StyleOfButtonPress(uint32_t command, int current, int findImage, int replaceImage)
{
    const StyleFamily family = FamilyOf(current);
    // The button's image number doubles as the style to return to: with current 1 and findImage 2
    // the Find button gives 2, and any other findImage gives 0.
    if (command == ID_FIND_STYLE_FIND_IN_FILES && family == StyleFamily::Replace)
        return findImage == kStyleQuickFind ? kStyleQuickFind : kStyleFindInFiles;
    if (command == ID_FIND_STYLE_REPLACE_IN_FILES && family == StyleFamily::Find)
        return replaceImage == kStyleQuickReplace ? kStyleQuickReplace : kStyleReplaceInFiles;
    return -1;
}

int DropDownSubMenu(uint32_t command)
{
    if (command == ID_FIND_STYLE_FIND_IN_FILES || command == ID_FIND_STYLE_QUICK_FIND)
        return 0;
    if (command == ID_FIND_STYLE_REPLACE_IN_FILES || command == ID_FIND_STYLE_QUICK_REPLACE)
        return 1;
    return -1;
}

int StyleOfMenuCommand(uint32_t command, int current)
{
    switch (command)
    {
    case ID_FIND_STYLE_FIND_IN_FILES:
        return kStyleFindInFiles;
    case ID_FIND_STYLE_QUICK_FIND:
        return kStyleQuickFind;
    case ID_FIND_STYLE_REPLACE_IN_FILES:
        return kStyleReplaceInFiles;
    case ID_FIND_STYLE_QUICK_REPLACE:
        return kStyleQuickReplace;
    default:
        // Handed back as it came, without normalising.
        return current;
    }
}

bool ContractsOther(bool otherExpanded, bool otherVisible)
{
    return otherExpanded && otherVisible;
}

WString ContractedCaption(const WString& expanded)
{
    if (expanded.size() < 2)
        return expanded + u" >>";
    // "Options <<" becomes "Options >>". The last two characters are replaced whatever they are,
    // so pass the expanded caption, not one already contracted.
    return expanded.substr(0, expanded.size() - 2) + u">>";
}

QuickDispatch DecideQuickOperation(QuickOperation operation, int style, QuickTargetKind target,
                                   bool use, int syntaxSelection)
{
    QuickDispatch dispatch;
    // Filled in even when call stays false. With Use checked, selection 1 gives 2; unchecked, any
    // selection gives 0.
    dispatch.syntax = uint32_t(SearchSyntaxCode(use, syntaxSelection));
    const bool viewer = target == QuickTargetKind::TextViewer || target == QuickTargetKind::TableViewer;
    switch (operation)
    {
    case QuickOperation::Find:
        dispatch.call = viewer;
        break;
    case QuickOperation::Replace:
    case QuickOperation::ReplaceAll:
        // Independent of call: in another style with a viewer as target, both flags are true and
        // the replacement still goes ahead.
        dispatch.reportAssertion = style != kStyleQuickReplace;
        dispatch.call = viewer;
        break;
    case QuickOperation::BookmarkAll:
        dispatch.call = style == kStyleQuickFind && target == QuickTargetKind::TextViewer;
        break;
    }
    return dispatch;
}

bool TipForDisabledButton(int controlId, DisabledTip& tip)
{
    // The title is written before the control is checked, so tip is changed even when the result
    // is false.
    tip.title = {1029, u"IDS_IDD_FIND_FILE_DIALOG_STR_FIND_OPTIONS", u"Find options"};
    if (controlId == IDC_FIND_PIECES)
    {
        tip.text = {1027, u"IDS_IDD_FIND_FILE_DIALOG_STR_CHECK_USE_TO_SELECT", u"Check 'Use' to select"};
        return true;
    }
    if (controlId == IDC_REPLACE_PIECES)
    {
        tip.text = {1028, u"IDS_IDD_FIND_FILE_DIALOG_STR_CHECK_USE_TO_SELECT_AND_REG_EXP",
                    u"Check 'Use' to select and 'Regular expressions'"};
        return true;
    }
    return false;
}

int MinimumDialogWidth(int style, int buttonsWidth, int rightMargin, int goToRowWidth)
{
    int width = buttonsWidth + rightMargin;
    // With buttons 300, margin 10 and row 320, Find In Files needs max(310, 340) = 340, the other
    // styles 310.
    if (NormalizeStyle(style) == kStyleFindInFiles)
        width = std::max(width, goToRowWidth + 2 * rightMargin);
    return width;
}

} // namespace findfile
