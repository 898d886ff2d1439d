// The results list's column maps: what the header shows, the column
// commands, and what a dragged or resized header leaves in the maps.
#include "jobs/find/FindColumns.h"

#include <gtest/gtest.h>

using namespace findfile;

namespace
{
// Name, Date modified, Type, Size visible at 0..3; Path hidden at 4.
void MakeColumns(ColumnMap& columns, ColumnPositionMap& positions)
{
    const int32_t ids[] = {304, 158, 305, 163, 152};
    const char16_t* titles[] = {u"Name", u"Date modified", u"Type", u"Size", u"Path"};
    for (int32_t i = 0; i < 5; ++i)
    {
        ColumnInfo info;
        info.m_nId = ids[i];
        info.m_nPosition = i;
        info.m_strTitle = titles[i];
        info.m_nWidth = 100 + i;
        info.m_bVisible = i < 4;
        columns[ids[i]] = info;
        positions[i] = ids[i];
    }
    columns[163].m_nFormat = ColumnInfo::kAlignRight | kColumnStateBit;
    columns[158].m_nSortArrow = ColumnInfo::kSortUp;
}

std::vector<int32_t> Ids(const std::vector<HeaderColumn>& header)
{
    std::vector<int32_t> ids;
    for (const HeaderColumn& c : header)
        ids.push_back(c.id);
    return ids;
}

TEST(FindColumns, CommandsMapToTheirColumns)
{
    ASSERT_EQ(ColumnCommands().size(), 20u);
    EXPECT_EQ(ColumnOfCommand(32960), 304);
    EXPECT_EQ(ColumnOfCommand(33106), 307);
    EXPECT_EQ(ColumnOfCommand(32900), 261);
    EXPECT_EQ(ColumnOfCommand(33066), 0);
}

TEST(FindColumns, HeaderShowsVisibleColumnsInPositionOrder)
{
    ColumnMap columns;
    ColumnPositionMap positions;
    MakeColumns(columns, positions);
    const std::vector<HeaderColumn> header = BuildHeaderColumns(columns, positions);
    EXPECT_EQ(Ids(header), (std::vector<int32_t>{304, 158, 305, 163}));
    EXPECT_EQ(header[3].alignment, 2);
    EXPECT_EQ(header[3].state, 1);
    EXPECT_EQ(header[0].state, 0);
    EXPECT_EQ(header[1].sortArrow, ColumnInfo::kSortUp);
    EXPECT_EQ(header[0].title, u"Name");
}

TEST(FindColumns, HidingEveryColumnThenShowingOneKeepsItsPlace)
{
    ColumnMap columns;
    ColumnPositionMap positions;
    MakeColumns(columns, positions);
    for (int32_t id : {304, 158, 305, 163})
        EXPECT_TRUE(ToggleColumn(columns, id));
    EXPECT_TRUE(BuildHeaderColumns(columns, positions).empty());
    EXPECT_TRUE(ToggleColumn(columns, 305));
    EXPECT_TRUE(ToggleColumn(columns, 152));
    EXPECT_EQ(Ids(BuildHeaderColumns(columns, positions)), (std::vector<int32_t>{305, 152}));
    EXPECT_EQ(columns[305].m_nPosition, 2);
    EXPECT_FALSE(ToggleColumn(columns, 999));
}

TEST(FindColumns, DraggedAndResizedHeaderIsTakenIntoTheMaps)
{
    ColumnMap columns;
    ColumnPositionMap positions;
    MakeColumns(columns, positions);
    // "Size" dragged to the front and widened; the others moved right.
    std::vector<HeaderItemState> items = {
        {304, 200, 1}, {158, 101, 2}, {305, 102, 3}, {163, 90, 0}};
    EXPECT_TRUE(SyncColumnsFromHeader(columns, positions, items));
    EXPECT_EQ(Ids(BuildHeaderColumns(columns, positions)),
              (std::vector<int32_t>{163, 304, 158, 305}));
    EXPECT_EQ(columns[304].m_nWidth, 200);
    EXPECT_EQ(columns[163].m_nWidth, 90);
    // Every position still names exactly the column that holds it.
    for (const auto& [position, id] : positions)
        EXPECT_EQ(columns[id].m_nPosition, position) << id;
    EXPECT_EQ(positions.size(), 5u);
    // Items without a column id are left alone.
    EXPECT_TRUE(SyncColumnsFromHeader(columns, positions, {{0, 10, 3}}));

    // A column id 0 in the map is reported and the rest applied.
    columns[0] = ColumnInfo();
    EXPECT_FALSE(SyncColumnsFromHeader(columns, positions, {{304, 123, 1}}));
    EXPECT_EQ(columns[304].m_nWidth, 123);
}
} // namespace
