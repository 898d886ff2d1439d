// The items of the project, hot-path and drive popups of the command bars,
// built from the settings without a window. Each popup holds a placeholder
// item; when the popup opens, the items that follow the placeholder and
// carry one of its owned ids are removed, and a fresh set is inserted
// behind it (in customize mode only the placeholder shows).
#pragma once

#include "base/Types.h"
#include "platform/CommandIds.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <vector>

class CProgramOptions;

namespace popupitems
{
enum class Kind
{
    Project,
    HotPaths,
    Drives,
};

constexpr size_t kHotPathCount = 10;
constexpr size_t kDriveIdCount = ID_DRIVE_LAST - ID_DRIVE_FIRST + 1;

UINT PlaceholderId(Kind kind);
const char16_t* PlaceholderText(Kind kind);
bool IsOwnedId(Kind kind, UINT id);

struct Item
{
    UINT id = 0;
    // As a menu shows it: '&' doubled, tabs made blanks, then a tab and
    // the shortcut when there is one.
    WString caption;
    WString shortcut;
};

// A text as a menu item shows it literally: a '&' would otherwise mark the
// next character as the mnemonic, and a tab would start the shortcut
// column.
WString LiteralMenuText(const WString& text);

// "Index Mount...", "Folder Mount...", "Classificator Mount...".
std::vector<Item> ProjectItems();
// The ten hot paths; pads the settings' list to ten entries first, so the
// padded list is saved with the settings.
std::vector<Item> HotPathItems(CProgramOptions& options);
// One item per non-empty drive entry with the id of its list index. The
// ids stop at ID_DRIVE_LAST: entries past it get no item (and
// droppedEntries says so) rather than the ids of other commands.
std::vector<Item> DriveItems(const std::vector<WString>& drives, bool* droppedEntries = nullptr);
std::vector<Item> ItemsOf(Kind kind, CProgramOptions& options);

// How many entries directly after the placeholder at placeholderIndex carry
// owned ids: the stale items of the last opening, removed before a new set
// is inserted.
size_t CountStaleItems(Kind kind, const std::vector<UINT>& ids, size_t placeholderIndex);

// In customize mode a placeholder may be dropped onto popup bars only.
bool AcceptsDropOn(bool popupBar);

} // namespace popupitems
