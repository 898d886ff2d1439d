/*
 * Checks two operations on report columns: rebuilding the map from position to column id, and
 * loading missing titles. The rebuild gives every column a place of its own and writes a changed
 * place back to the column, so both maps must agree afterwards. Loading asks a caller-supplied
 * function for the title, and only when the column has none.
 */
#include "jobs/model/ReportColumn.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Columns by id with their stored positions, and the positions they end at.
struct Case
{
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> idAndPosition;
    std::vector<std::pair<int32_t, int32_t>> positionToId;
};

TEST(ReportColumn, RebuildingThePositionMapRepairsCollisions)
{
    // The lower id keeps a contested place. The size counted from is the number of places given
    // out so far, not of all columns: in the third case ids 0 to 2 hold three places, so id 3
    // starts at 3 - 1 = 2, finds it free and takes it.
    const Case cases[] = {
        {"distinct positions stay", {{0, 1}, {1, 0}, {2, 2}}, {{0, 1}, {1, 0}, {2, 2}}},
        // Id 5 meets position 7 taken: counting down from size - 1 = 1.
        {"collision moves down", {{3, 7}, {4, 0}, {5, 7}}, {{0, 4}, {1, 5}, {7, 3}}},
        {"down skips taken places",
         {{0, 0}, {1, 1}, {2, 3}, {3, 3}},
         {{0, 0}, {1, 1}, {2, 3}, {3, 2}}},
        // Every place below taken: the first free one above, never negative.
        {"all at zero", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ColumnMap columns;
        for (const auto& [id, position] : c.idAndPosition)
            columns[id].m_nPosition = position;
        ColumnPositionMap positions{{42, 42}}; // stale entries go
        ReportColumn::UpdateColId2StrIdMap(columns, positions);
        EXPECT_EQ(Pairs(positions.begin(), positions.end()), c.positionToId);
        // Checks the other direction: a column that was moved must carry its new position itself,
        // not just appear under it in the map.
        for (const auto& [position, id] : positions)
            EXPECT_EQ(columns[id].m_nPosition, position);
    }
}

TEST(ReportColumn, LoadNameFillsOnlyEmptyTitlesFromTheSourceByIdAndKey)
{
    struct TitleCase
    {
        const char* what;
        WString preset;
        WString key;
        WString expected;
    };
    const TitleCase cases[] = {
        {"an empty title is loaded", u"", u"IDS_COLUMN_NAME", u"304:IDS_COLUMN_NAME"},
        {"a title the user set stays", u"My name", u"IDS_COLUMN_NAME", u"My name"},
        {"no key asks under the empty key", u"", u"", u"304:"},
    };
    // Builds the title from its own arguments, so the expected text "304:IDS_COLUMN_NAME" proves
    // that both the id and the key were passed on.
    const ColumnTitleSource source = [](uint32_t id, const WString& key)
    { return Utf8ToWide(std::to_string(id)) + u":" + key; };
    for (const TitleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ColumnInfo column;
        column.m_nId = 304;
        column.m_strKey = c.key;
        column.m_strTitle = c.preset;
        ReportColumn::LoadName(column, source);
        EXPECT_EQ(column.m_strTitle, c.expected);
        // Once loaded, a second load with another source changes nothing.
        ReportColumn::LoadName(column, [](uint32_t, const WString&) { return WString(u"other"); });
        EXPECT_EQ(column.m_strTitle, c.expected);
    }
}
} // namespace
