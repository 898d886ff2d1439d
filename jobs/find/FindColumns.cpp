/*
 * Links the find dialog's column commands and header control to the column model. The model is two
 * maps that must agree: one from column id to its record, which also stores its position, and one
 * from position to column id. BuildHeaderColumns reads both to describe the header,
 * SyncColumnsFromHeader carries the user's widths and moves back into both, and ToggleColumn flips
 * visibility alone.
 */
#include "jobs/find/FindColumns.h"

#include "base/LogManager.h"
#include "platform/CommandIds.h"

#include <utility>

namespace findfile
{
namespace
{
// The row order is the order ColumnCommands returns. No row uses column id 0, which leaves 0 free
// as ColumnOfCommand's answer for a command that is not listed.
const std::pair<uint32_t, int32_t> kCommandColumns[] = {
    {ID_VIEW_DISPLAY_COLUMNS_NAME, 304},
    {ID_VIEW_DISPLAY_COLUMNS_DATE_MODIFIED, 158},
    {ID_VIEW_DISPLAY_COLUMNS_TYPE, 305},
    {ID_VIEW_DISPLAY_COLUMNS_SIZE, 163},
    {ID_VIEW_DISPLAY_COLUMNS_NUMBER, 151},
    {ID_VIEW_DISPLAY_COLUMNS_PATH, 152},
    {ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME, 153},
    {ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME_EXTENSION, 154},
    {ID_VIEW_DISPLAY_COLUMNS_FILE_NAME, 155},
    {ID_VIEW_DISPLAY_COLUMNS_FILE_NAME_EXTENSION, 156},
    {ID_VIEW_DISPLAY_COLUMNS_EXTENSION, 157},
    {ID_VIEW_DISPLAY_COLUMNS_DATE_CREATED, 159},
    {ID_VIEW_DISPLAY_COLUMNS_ATTRIBUTES, 307},
    {ID_VIEW_DISPLAY_COLUMNS_DATE_ACCESSED, 160},
    {ID_VIEW_DISPLAY_COLUMNS_RELEVANCY, 161},
    {ID_VIEW_DISPLAY_COLUMNS_INDEX_NAME, 292},
    {ID_VIEW_DISPLAY_COLUMNS_CLASS, 162},
    {ID_VIEW_DISPLAY_COLUMNS_SIZE_32936, 291},
    {ID_VIEW_DISPLAY_COLUMNS_MD5SUM, 260},
    {ID_VIEW_DISPLAY_COLUMNS_CRC32, 261},
};
constexpr WChar kAssertSource[] = u"FindFileDlg";
} // namespace

int32_t ColumnOfCommand(uint32_t command)
{
    for (const auto& [cmd, id] : kCommandColumns)
        if (cmd == command)
            return id;
    return 0;
}

const std::vector<uint32_t>& ColumnCommands()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<uint32_t> commands = []
    {
        std::vector<uint32_t> list;
        for (const auto& entry : kCommandColumns)
            list.push_back(entry.first);
        return list;
    }();
    return commands;
}

std::vector<HeaderColumn> BuildHeaderColumns(const ColumnMap& columns,
                                             const ColumnPositionMap& positions)
{
    std::vector<HeaderColumn> out;
    for (const auto& [position, id] : positions)
    {
        // The position map sets the order and the column map decides what is shown. A position
        // whose id has no record is passed over, like a hidden column.
        const auto it = columns.find(id);
        if (it == columns.end() || !it->second.m_bVisible)
            continue;
        const ColumnInfo& info = it->second;
        HeaderColumn column;
        column.id = id;
        column.title = info.m_strTitle;
        column.width = info.m_nWidth;
        // Centre is tested first, so it wins if a format carries both alignment bits.
        column.alignment = (info.m_nFormat & ColumnInfo::kAlignCenter)  ? 1
                           : (info.m_nFormat & ColumnInfo::kAlignRight) ? 2
                                                                        : 0;
        column.sortArrow = info.m_nSortArrow;
        column.state = (info.m_nFormat & kColumnStateBit) ? 1 : 0;
        out.push_back(std::move(column));
    }
    return out;
}

// Works through the items one trade at a time. Say ids 10, 20 and 30 stand at 0, 1 and 2 and the
// user drags 10 to the end, giving orders 2, 0 and 1. Item 10 trades with 30 (30, 20, 10), item 20
// trades with 30 (20, 30, 10), and item 30 is then already in place. With distinct display orders,
// a later trade does not move an item already placed.
bool SyncColumnsFromHeader(ColumnMap& columns, ColumnPositionMap& positions,
                           const std::vector<HeaderItemState>& items)
{
    bool consistent = true;
    if (columns.count(0))
    {
        ReportAssertion(u"mapColumns.find( 0 ) == mapColumns.end()", kAssertSource, 0);
        consistent = false;
    }
    for (const HeaderItemState& item : items)
    {
        if (item.id == 0)
            continue;
        auto it = columns.find(item.id);
        if (it == columns.end())
            continue;
        ColumnInfo& record = it->second;
        record.m_nWidth = item.width;
        const int32_t oldPosition = record.m_nPosition;
        const int32_t newPosition = item.order;
        if (oldPosition == newPosition)
            continue;
        // The index operator adds an entry with id 0 when the old position has none. That entry
        // does not last: below it is either overwritten with the other column or erased.
        if (positions[oldPosition] != record.m_nId)
        {
            ReportAssertion(u"mapColId2StrId[ tmpCol0.m_nColId ] == nStrId0", kAssertSource, 0);
            consistent = false;
        }
        const auto held = positions.find(newPosition);
        if (held != positions.end())
        {
            // Taken as a copy, because the entry it comes from is overwritten at the end of the
            // trade.
            const int32_t otherId = held->second;
            auto other = columns.find(otherId);
            if (other != columns.end())
                other->second.m_nPosition = oldPosition;
            else
            {
                ReportAssertion(u"mapColId2StrId[ nColId1 ] == nStrId1", kAssertSource, 0);
                consistent = false;
            }
            // Done even when the other id has no record, so the position map keeps that id rather
            // than losing it.
            positions[oldPosition] = otherId;
        }
        else
            positions.erase(oldPosition);
        // Record and position map change together; the test of the old position relies on them
        // agreeing when a later item is handled.
        record.m_nPosition = newPosition;
        positions[newPosition] = record.m_nId;
    }
    return consistent;
}

bool ToggleColumn(ColumnMap& columns, int32_t id)
{
    auto it = columns.find(id);
    if (it == columns.end())
        return false;
    // The position is left alone, so a column shown again returns to the place the maps hold for
    // it.
    it->second.m_bVisible = it->second.m_bVisible ? 0 : 1;
    return true;
}
} // namespace findfile
