// The find dialog's results columns: the twenty column commands, the
// columns a header shows (visible ones in position order), the column maps
// updated from what the user did to the header, and hiding or showing one.
#pragma once

#include "jobs/model/ColumnInfo.h"

#include <cstdint>
#include <vector>

namespace findfile
{
// The column id a "Display Columns" command toggles; 0 for other commands.
int32_t ColumnOfCommand(uint32_t command);
// The twenty commands in menu order.
const std::vector<uint32_t>& ColumnCommands();

// The header format bit a column's list state takes.
constexpr uint32_t kColumnStateBit = 1u << 28;

struct HeaderColumn
{
    int32_t id = 0;
    WString title;
    int32_t width = 0;
    // 0 left, 1 centred, 2 right.
    int alignment = 0;
    uint8_t sortArrow = 0;
    // The list's per-column state byte: bit 28 of the format.
    uint8_t state = 0;
};

// The visible columns, in ascending position.
std::vector<HeaderColumn> BuildHeaderColumns(const ColumnMap& columns,
                                             const ColumnPositionMap& positions);

// One header item as the header shows it now.
struct HeaderItemState
{
    int32_t id = 0;
    int32_t width = 0;
    // The item's display order.
    int32_t order = 0;
};

// Takes widths and moved places from the header items (in item order): a
// column whose display order differs from its position trades positions
// with the column that held that position. Items with id 0 are skipped.
// False when the maps were inconsistent (a column id 0 or a position map
// entry that names another column); the rest is still applied.
bool SyncColumnsFromHeader(ColumnMap& columns, ColumnPositionMap& positions,
                           const std::vector<HeaderItemState>& items);

// Flips the column's visible flag; false when the model has no such column.
bool ToggleColumn(ColumnMap& columns, int32_t id);
} // namespace findfile
