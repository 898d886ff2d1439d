// The header's rules that need no window: the filter texts per column id
// (what the filter bar has typed, announced only when the map really
// changed), the width clamp of a dragged column, where Tab moves the filter
// editing, the ready-made extension lists of the filter menu and the column
// menu built from the view's column descriptors.
#pragma once

#include "base/Types.h"
#include "jobs/model/ColumnInfo.h"
#include "platform/CommandIds.h"
#include "platform/Ids.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

using FilterMap = std::map<int32_t, WString>;

class CHeaderFilters
{
public:
    static constexpr int32_t kMinColumnWidth = 30;
    static constexpr int32_t kMaxColumnWidth = 2000;
    // The extension column: its filter menu offers the extension lists.
    static constexpr int32_t kExtensionColumnId = 157;

    // An empty text removes the column's entry; another text is stored when
    // it differs from the entry. True when the map changed (the header then
    // announces a filter change).
    bool ApplyFilterText(int32_t columnId, const WString& text);
    // Empties the map; true when it held anything or the open edit had a
    // text (the caller passes whether it had).
    bool ClearAllFilters(bool editHadText);
    void CopyFilters(FilterMap& out) const { out = m_mapFilters; }
    const FilterMap& GetFilters() const { return m_mapFilters; }
    // The stored text of a column, empty when it has no filter.
    WString GetFilterText(int32_t columnId) const;

    static int32_t ClampColumnWidth(int32_t width);
    // The header item whose filter Tab (or Shift+Tab) opens from item,
    // wrapping at both ends; -1 without items.
    static int32_t NextFilterItem(int32_t item, int32_t itemCount, bool backwards);

private:
    FilterMap m_mapFilters;
};

// Filter menu entries that fill in an extension list.
namespace FilterMenuCommands
{
constexpr uint32_t kImages = ID_INSERT_IMAGE_EXTENSIONS;
constexpr uint32_t kVideo = ID_INSERT_VIDEO_EXTENSIONS;
constexpr uint32_t kMusic = ID_INSERT_MUSIC_EXTENSIONS;
} // namespace FilterMenuCommands

// The extension list a filter menu command fills in; empty for other ids.
WString FilterMenuExtensions(uint32_t command);

// One entry of the header's column menu.
struct ColumnMenuItem
{
    WString strText;
    uint32_t nCommand = 0;
    bool bChecked = false;
    bool bSeparator = false;
};

// The column menu: for each menu position 0..99 in order (a descriptor's
// default position, so the menu keeps the catalogue order while the columns
// move), the first descriptor at that position with its title ("&" doubled)
// and command, checked when the header shows that column; then "Add Column"
// after a separator when asked.
std::vector<ColumnMenuItem> BuildColumnMenu(const ColumnMap& columns,
                                            const std::set<int32_t>& shownColumnIds,
                                            bool addColumnItem);
