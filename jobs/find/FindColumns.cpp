#include "jobs/find/FindColumns.h"

#include "base/LogManager.h"

#include <utility>

namespace findfile
{
namespace
{
const std::pair<uint32_t, int32_t> kCommandColumns[] = {
    {32960, 304}, {32817, 158}, {32961, 305}, {32866, 163}, {32810, 151},
    {32811, 152}, {32812, 153}, {32813, 154}, {32814, 155}, {32815, 156},
    {32816, 157}, {32818, 159}, {33106, 307}, {32819, 160}, {32820, 161},
    {32937, 292}, {32830, 162}, {32936, 291}, {32898, 260}, {32900, 261},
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
        const auto it = columns.find(id);
        if (it == columns.end() || !it->second.m_bVisible)
            continue;
        const ColumnInfo& info = it->second;
        HeaderColumn column;
        column.id = id;
        column.title = info.m_strTitle;
        column.width = info.m_nWidth;
        column.alignment = (info.m_nFormat & ColumnInfo::kAlignCenter)  ? 1
                           : (info.m_nFormat & ColumnInfo::kAlignRight) ? 2
                                                                        : 0;
        column.sortArrow = info.m_nSortArrow;
        column.state = (info.m_nFormat & kColumnStateBit) ? 1 : 0;
        out.push_back(std::move(column));
    }
    return out;
}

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
        if (positions[oldPosition] != record.m_nId)
        {
            ReportAssertion(u"mapColId2StrId[ tmpCol0.m_nColId ] == nStrId0", kAssertSource, 0);
            consistent = false;
        }
        const auto held = positions.find(newPosition);
        if (held != positions.end())
        {
            const int32_t otherId = held->second;
            auto other = columns.find(otherId);
            if (other != columns.end())
                other->second.m_nPosition = oldPosition;
            else
            {
                ReportAssertion(u"mapColId2StrId[ nColId1 ] == nStrId1", kAssertSource, 0);
                consistent = false;
            }
            positions[oldPosition] = otherId;
        }
        else
            positions.erase(oldPosition);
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
    it->second.m_bVisible = it->second.m_bVisible ? 0 : 1;
    return true;
}
} // namespace findfile
