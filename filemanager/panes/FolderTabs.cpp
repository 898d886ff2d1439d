/*
 * Makes a tab's title from its path and moves a dragged tab within the strip.
 */
#include "filemanager/panes/FolderTabs.h"

#include "base/FolderText.h"
#include "base/FtpUrl.h"

WString FolderTabTitle(const WString& path)
{
    // A tab shows an address without its password.
    WString title = StripUrlPassword(path);
    FolderListToNames(title);
    return title;
}

int MoveFolderTab(FolderTabStrip& strip, int from, int to)
{
    if (from < 0 || from >= strip.Count() || to < 0 || to >= strip.Count() || from == to)
        return from;
    // The selection is remembered by key because the move shifts indexes: dragging A from 0 to 2
    // in A, B, C gives B, C, A, and a selected B goes from 1 to 0.
    const int selectedKey = strip.Selected() ? strip.Selected()->key : 0;
    const bool hadSelection = strip.Selected() != nullptr;
    FolderTabItem item = strip.items[size_t(from)];
    strip.items.erase(strip.items.begin() + from);
    strip.items.insert(strip.items.begin() + to, item);
    if (hadSelection)
        for (int i = 0; i < strip.Count(); ++i)
            if (strip.items[size_t(i)].key == selectedKey)
                strip.selected = i;
    return to;
}
