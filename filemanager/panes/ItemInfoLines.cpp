/*
 * Works out the text, positions and sizes of the item-information pane and renames the item it
 * shows. BuildItemInfoLines produces label and value pairs, and LayoutItemInfoLines relies on that
 * pairing by index when it is given one measured size per line. ReadVolumeFigures supplies the
 * optional numbers for the volume lines. RenameItemInPane stands apart from these and touches the
 * disk.
 */
#include "filemanager/panes/ItemInfoLines.h"

#include "base/FilePaths.h"
#include "base/OneLineText.h"
#include "base/Strings.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

int infopane::ClampHeight(int height)
{
    return std::clamp(height, MinHeight, MaxHeight);
}

int infopane::DraggedHeight(int height, int pressY, int y)
{
    // Screen y grows downwards, so dragging up makes the pane taller: height 50, pressed at 100
    // and moved to 80, gives 70.
    return ClampHeight(height + (pressY - y));
}

std::optional<VolumeFigures> ReadVolumeFigures(const std::string& path)
{
    struct statvfs st = {};
    if (::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    VolumeFigures figures;
    // The block counts are in units of f_frsize, not f_bsize. Widening before the multiplication
    // keeps large volumes from wrapping where the count type is 32 bits wide.
    figures.userFree = uint64_t(st.f_bavail) * st.f_frsize;
    figures.total = uint64_t(st.f_blocks) * st.f_frsize;
    figures.free = uint64_t(st.f_bfree) * st.f_frsize;
    return figures;
}

namespace
{
WString Grouped(uint64_t value)
{
    WString text = UInt64ToStr(value);
    InsertThousandsSeparators(text);
    return text;
}

}  // namespace

ItemInfoLines BuildItemInfoLines(const std::vector<bool>& visible, const WString& drive,
                                 const std::optional<VolumeFigures>& figures,
                                 const WString& displayName, const WString& typeName,
                                 const ItemInfoLabels& labels)
{
    // A flag missing from a short vector counts as off.
    const auto on = [&](int part) { return size_t(part) < visible.size() && visible[size_t(part)]; };
    ItemInfoLines lines;
    // Pushes to both vectors twice, so they stay equally long and values stay at odd indexes.
    const auto add = [&](const WString& label, const WString& value, bool editable) {
        lines.texts.push_back(label);
        lines.editable.push_back(false);
        lines.texts.push_back(value);
        lines.editable.push_back(editable);
    };
    if (on(infopane::Name))
    {
        // The empty label keeps the pairing intact; nameLine is the index of the value, 1 here.
        add(WString(), OneLineText(displayName), true);
        lines.nameLine = int(lines.texts.size()) - 1;
    }
    if (on(infopane::Type))
    {
        add(WString(), OneLineText(typeName), false);
        lines.typeLine = int(lines.texts.size()) - 1;
    }
    if (figures)
    {
        // With drive "/home" the total's label ends in " [ /home ]: ".
        const WString suffix = u" [ " + OneLineText(drive) + u" ]: ";
        if (on(infopane::UserFree))
            add(labels.userFree + suffix, Grouped(figures->userFree), false);
        if (on(infopane::Total))
            add(labels.total + suffix, Grouped(figures->total), false);
        if (on(infopane::Free))
            add(labels.free + suffix, Grouped(figures->free), false);
    }
    return lines;
}

std::vector<PanePoint> LayoutItemInfoLines(const std::vector<PaneSize>& sizes, int clientHeight)
{
    std::vector<PanePoint> points(sizes.size());
    struct Pair
    {
        size_t first;
        int width;
        int height;
    };
    std::vector<Pair> pairs;
    int rowHeight = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        // An even index opens a pair and an odd one widens it. A last line without a partner forms
        // a pair by itself.
        if (i % 2 == 0)
            pairs.push_back(Pair{i, sizes[i].cx, sizes[i].cy});
        else
        {
            pairs.back().width += sizes[i].cx;
            pairs.back().height = std::max(pairs.back().height, sizes[i].cy);
        }
        rowHeight = std::max(rowHeight, sizes[i].cy);
    }
    if (rowHeight <= 0)
        return points;
    // Counted with the tallest line, so a full column fits whenever the pane holds one row: height
    // 50 and rows of 16 give 3 per column, and 5 pairs then fill columns of 3 and 2.
    const size_t rowsPerColumn = size_t(std::max(1, clientHeight / rowHeight));
    int columnX = 0;
    for (size_t start = 0; start < pairs.size(); start += rowsPerColumn)
    {
        const size_t end = std::min(pairs.size(), start + rowsPerColumn);
        int y = 0;
        int columnWidth = 0;
        for (size_t k = start; k < end; ++k)
        {
            const Pair& pair = pairs[k];
            points[pair.first] = PanePoint{columnX, y};
            if (pair.first + 1 < sizes.size())
                points[pair.first + 1] = PanePoint{columnX + sizes[pair.first].cx, y};
            // Moves down by the pair's own height, so low pairs sit closer together than
            // rowHeight.
            y += pair.height;
            columnWidth = std::max(columnWidth, pair.width);
        }
        columnX += columnWidth;
    }
    return points;
}

// The checks run from the path to the name, and the disk is not touched until they pass. The set
// of forbidden characters is built with an explicit length of 2, as its NUL would otherwise end
// the literal.
PaneRenameResult RenameItemInPane(const WString& path, const WString& newName, WString& newPath)
{
    if (path.empty() || path[0] != u'/' || IsUrlPath(path) || IsNetworkPathName(path))
        return PaneRenameResult::NotLocal;
    const size_t slash = path.find_last_of(u'/');
    const WString folder = slash == 0 ? WString(u"/") : path.substr(0, slash);
    const WString oldName = path.substr(slash + 1);
    // The root itself, or a path ending in a slash, has no last component to rename.
    if (oldName.empty())
        return PaneRenameResult::NotLocal;
    if (newName.empty() || newName == oldName)
        return PaneRenameResult::Unchanged;
    // The name is one component: a typed separator would move the item into
    // another folder.
    if (newName.find_first_of(WString(u"/\0", 2)) != WString::npos || newName == u"." ||
        newName == u"..")
        return PaneRenameResult::BadName;
    const std::string folderBytes = WideToUtf8(folder);
    // The rename works on names relative to this open folder, so both names refer to the same
    // directory even if its path changes meanwhile. O_DIRECTORY makes the open fail on anything
    // else.
    FileHandle dir(::open(folderBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsValid())
        return PaneRenameResult::Failed;
    if (!RenameInFolder(dir.Get(), WideToUtf8(oldName), WideToUtf8(newName), false))
        return PaneRenameResult::Failed;
    // Written on success alone. The root is handled apart so that "/a" becomes "/b", not "//b".
    newPath = (slash == 0 ? WString(u"/") : folder + u"/") + newName;
    return PaneRenameResult::Renamed;
}
