// What the item-information pane under a panel says about the focused item,
// without a window: its lines (label and value pairs, chosen by six
// visibility flags), how the pairs flow into columns, the pane's height
// limits, the volume figures and the in-place rename of the item.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace infopane
{
// Positions of the visibility flags (and of their items in the pane's menu).
enum Part
{
    Picture = 0,
    Name = 1,
    Type = 2,
    UserFree = 3,
    Total = 4,
    Free = 5,
    PartCount = 6
};

constexpr int DefaultHeight = 50;
constexpr int MinHeight = 1;
constexpr int MaxHeight = 300;

int ClampHeight(int height);
// The height after the top edge was dragged from pressY to y.
int DraggedHeight(int height, int pressY, int y);
}  // namespace infopane

struct VolumeFigures
{
    uint64_t userFree = 0;  // f_bavail
    uint64_t total = 0;     // f_blocks
    uint64_t free = 0;      // f_bfree, each times f_frsize
};

// The figures of the volume holding the path; none when statvfs fails.
// It may block on a stalled mount: call it off the UI thread.
std::optional<VolumeFigures> ReadVolumeFigures(const std::string& path);

struct ItemInfoLabels
{
    WString userFree = u"Available to you on the volume";
    WString total = u"Total size of the volume";
    WString free = u"Free space on the volume";
};

struct ItemInfoLines
{
    std::vector<WString> texts;  // pairs: even a label, odd its value
    std::vector<bool> editable;
    int nameLine = -1;
    int typeLine = -1;
};

// The lines for the flags; the volume parts only with figures.
ItemInfoLines BuildItemInfoLines(const std::vector<bool>& visible, const WString& drive,
                                 const std::optional<VolumeFigures>& figures,
                                 const WString& displayName, const WString& typeName,
                                 const ItemInfoLabels& labels = ItemInfoLabels());

struct PaneSize
{
    int cx = 0;
    int cy = 0;
};
struct PanePoint
{
    int x = 0;
    int y = 0;
};

// The position of each line: pairs top to bottom, then in further columns
// as wide as their widest pair. A pane lower than one row keeps one pair per
// column. Nothing is placed (all at 0, 0) when no line has a height.
std::vector<PanePoint> LayoutItemInfoLines(const std::vector<PaneSize>& sizes, int clientHeight);

// Why a rename typed into the pane was refused or failed.
enum class PaneRenameResult
{
    Renamed,
    Unchanged,    // the same name, or nothing typed
    NotLocal,     // a stream, an archive item or an address
    BadName,      // a separator, ".", ".." or a NUL in the name
    Failed        // the rename itself failed: errno says why (EEXIST for a taken name)
};

// Renames the item at `path` (a local absolute path) to `newName` in its
// own folder, never over an existing item. `newPath` gets the new path.
PaneRenameResult RenameItemInPane(const WString& path, const WString& newName, WString& newPath);
