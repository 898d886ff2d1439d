// The panel commands' rules that need no window: the label each function
// key shows, the column each Ctrl+Alt+F key sorts by, what the last entry of
// the select-mask history asks for, the text Ctrl+Enter hands to the
// console, and the thumbnail size typed into the image dimension prompt.
#pragma once

#include "base/Types.h"
#include "kestrin/walk/CFileFilterInfo.h"

#include <cstdint>
#include <vector>

// Labels: eight rows of twelve string resources, one row per modifier
// combination. Each label has a string-table key of its own, the row's key
// and the key number ("IDS_FILEMANAGER_ALT_LABEL_BASE_F5"), so a
// translation gives each key its own text.
struct PanelFKeyLabel
{
    uint32_t id = 0; // 0: no label (a key number out of range)
    WString key;
};
// The modifier word is the function-key bar's (bits 0-1 Alt, 2-3 Ctrl,
// 4 Shift); a sticky switch of the bar counts as held.
PanelFKeyLabel ChoosePanelFKeyLabel(int item, uint32_t modifiers, bool stickyAlt, bool stickyCtrl,
                                    bool stickyShift);

// Ctrl+Alt+F1..F12 (33608..33619): the column a key sorts by, and whether
// it sorts that column straight (F1, always one direction) instead of
// toggling the direction. Column 0 for other ids.
struct PanelSortKey
{
    int32_t columnId = 0;
    bool direct = false;
};
PanelSortKey GetPanelSortKey(uint32_t commandId);

// What the newest select-mask entry asks for: nothing (empty, or a named
// filter that does not exist), a mask, or a stored filter (">" + its name,
// found without regard to case; only the select command looks names up).
struct GroupMaskChoice
{
    enum Kind
    {
        Nothing,
        Mask,
        Filter,
    } kind = Nothing;
    WString mask;
    const CFileFilterInfo* filter = nullptr;
};
GroupMaskChoice ResolveGroupMask(const std::vector<WString>& history,
                                 const std::vector<CFileFilterInfo>& filters, bool select);

// The text Ctrl+Enter puts into the console for a row's name: ".." stands
// for the shown folder; a text holding anything but letters, digits and
// "-_./+,:@%=" is quoted for the shell, so that typed into a shell it is one
// word whatever it holds (a quote, "$", ";", a newline: control characters
// are written as $'\nnn', so none of them arrives as a key).
WString MakeConsoleNameText(const WString& name, const WString& currentFolder);

// The image dimension prompt's text as a new thumbnail size: false (nothing
// to do) for a text that is not a number, a value outside 20..1000 or the
// current size.
bool ParseThumbnailSize(const WString& text, int current, int& size);
