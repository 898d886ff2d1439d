/*
 * Builds the entries of three command-bar popups from the string table and the program options.
 * ItemsOf picks the builder for a kind, and CountStaleItems later recognises the same entries
 * through IsOwnedId, so a builder and IsOwnedId must agree on the ids or old entries stay in the
 * popup. Nothing here touches a window; the caller removes and inserts the items.
 */
#include "mainframe/commands/ControlPopupItems.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "base/Strings.h"

#include <atomic>

namespace popupitems
{
UINT PlaceholderId(Kind kind)
{
    switch (kind)
    {
    case Kind::Project:
        return ID_PROJ_PLACEHOLDER;
    case Kind::HotPaths:
        return ID_HOT_PATHS_PLACEHOLDER;
    default:
        return ID_DRIVE_PLACEHOLDER;
    }
}

const char16_t* PlaceholderText(Kind kind)
{
    switch (kind)
    {
    case Kind::Project:
        return u"[proj]";
    case Kind::HotPaths:
        return u"[hot_paths]";
    default:
        return u"[drive_select]";
    }
}

bool IsOwnedId(Kind kind, UINT id)
{
    switch (kind)
    {
    case Kind::Project:
        return id == ID_TOOLS_SEARCH_PROJECT_INDEX_MOUNT || id == ID_PROJECT_FOLDER_MOUNT ||
               id == ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_MOUNT;
    case Kind::HotPaths:
        return id >= ID_HOT_PATH_FIRST && id <= ID_HOT_PATH_LAST;
    default:
        return id >= ID_DRIVE_FIRST && id <= ID_DRIVE_LAST;
    }
}

WString LiteralMenuText(const WString& text)
{
    WString shown;
    shown.reserve(text.size());
    for (WChar c : text)
    {
        if (c == u'&')
            shown += u"&&";
        else if (c == u'\t')
            shown += u' ';
        else
            shown += c;
    }
    return shown;
}

std::vector<Item> ProjectItems()
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    // The translation of the key, else the resource text of the id.
    auto caption = [&](const WString& key, uint32_t fallbackId)
    { return LiteralMenuText(strings.GetString(fallbackId, key)); };
    return {
        {ID_TOOLS_SEARCH_PROJECT_INDEX_MOUNT, caption(u"IDS_PROJECT_INDEXMOUNT", 281), WString()},
        {ID_PROJECT_FOLDER_MOUNT, caption(u"ID_PROJECT_FOLDERMOUNT", 282), WString()},
        {ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_MOUNT,
         caption(u"IDS_PROJECT_CLASSIFICATORMOUNT", 280), WString()}};
}

std::vector<Item> HotPathItems(CProgramOptions& options)
{
    const WString empty = CAppStringTable::GetInstance().GetString(909, u"IDS_EMPTY_HP");
    // The loop below reads slots 0 to 9 without a bounds check, so the list has to be padded
    // first.
    options.EnsureHotPathSlots(kHotPathCount - 1);
    std::vector<Item> items;
    for (size_t i = 0; i < kHotPathCount; ++i)
    {
        WString text = options.m_vecHotPaths[i];
        TrimBlanks(text);
        if (text.empty())
            text = empty;
        Item item;
        item.id = UINT(ID_HOT_PATH_FIRST + i);
        // Slots 0 to 8 get the digits 1 to 9; slot 9 gives 10 % 10 and so Ctrl+Alt+0.
        item.shortcut = u"Ctrl+Alt+" + WString(1, WChar(u'0' + (i + 1) % 10));
        // The tab is added after LiteralMenuText has run, which would turn it into a blank.
        item.caption = LiteralMenuText(text) + u"\t" + item.shortcut;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Item> DriveItems(const std::vector<WString>& drives, bool* droppedEntries)
{
    std::vector<Item> items;
    bool dropped = false;
    for (size_t i = 0; i < drives.size(); ++i)
    {
        WString text = drives[i];
        TrimBlanks(text);
        if (text.empty())
            continue;
        // Blank entries were skipped above, so blanks past the last id do not count as dropped.
        if (i >= kDriveIdCount)
        {
            dropped = true;
            break;
        }
        // The id follows the list index, not the menu position: with an empty second entry, the
        // third still gets ID_DRIVE_FIRST + 2.
        items.push_back({UINT(ID_DRIVE_FIRST + i), LiteralMenuText(text), WString()});
    }
    if (droppedEntries)
        *droppedEntries = dropped;
    if (dropped)
    {
        static std::atomic<bool> s_logged{false};
        // exchange answers the old value, so the message is logged once per process however often
        // the popup opens.
        if (!s_logged.exchange(true))
            LogLine(u"Drive menu: more drives than " + UInt64ToStr(kDriveIdCount) +
                        u" items; the later ones are not listed",
                    LOG_INFO);
    }
    return items;
}

std::vector<Item> ItemsOf(Kind kind, CProgramOptions& options)
{
    switch (kind)
    {
    case Kind::Project:
        return ProjectItems();
    case Kind::HotPaths:
        return HotPathItems(options);
    default:
        // No flag is passed, so entries past the last id are reported only in the log.
        return DriveItems(options.m_vecDrives);
    }
}

size_t CountStaleItems(Kind kind, const std::vector<UINT>& ids, size_t placeholderIndex)
{
    size_t count = 0;
    // Counting stops at the first foreign id: with the placeholder at 1 and owned ids at 2, 3 and
    // 5 but not at 4, the answer is 2.
    for (size_t i = placeholderIndex + 1; i < ids.size() && IsOwnedId(kind, ids[i]); ++i)
        ++count;
    return count;
}

bool AcceptsDropOn(bool popupBar)
{
    return popupBar;
}

} // namespace popupitems
