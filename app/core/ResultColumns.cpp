/*
 * Holds one static table of the result columns and derives the defaults from it: the id list, a
 * single column record and a whole column set. A row's index in the table serves as both position
 * and default position, so moving a row changes the default order everywhere. MakeDefaultColumn
 * asks the string table for the title, so the text is whatever that table gives at the time of the
 * call.
 */
#include "app/core/ResultColumns.h"

#include "app/core/AppStringTable.h"
#include "platform/CommandIds.h"

namespace
{
constexpr uint32_t kFormatName = 0x10000000;

// Each id must be unique, because FillDefaultColumns uses it as the map key and a repeated one
// would overwrite the earlier column. The ids do not rise with the rows (304, 158, 305), so a row
// cannot be worked out from an id.
const ResultColumnDef kColumns[] = {
    {u"COLUMN_NAME", 304, u"IDS_COLUMN_NAME", ID_VIEW_DISPLAY_COLUMNS_NAME, true, 120, kFormatName},
    {u"COLUMN_DATE_MODIFIED", 158, u"IDS_COLUMN_DATE_MODIFIED",
     ID_VIEW_DISPLAY_COLUMNS_DATE_MODIFIED, true, 160, 0},
    {u"COLUMN_TYPE", 305, u"IDS_COLUMN_TYPE", ID_VIEW_DISPLAY_COLUMNS_TYPE, true, 130, 0},
    // Wide enough for "999,999,999 KB": a narrower column cut sizes short.
    {u"COLUMN_SIZE", 163, u"IDS_COLUMN_SIZE", ID_VIEW_DISPLAY_COLUMNS_SIZE, true, 100, 2},
    {u"COLUMN_NUMBER", 151, u"IDS_COLUMN_NUMBER", ID_VIEW_DISPLAY_COLUMNS_NUMBER, false, 30, 2},
    {u"COLUMN_PATH", 152, u"IDS_COLUMN_PATH", ID_VIEW_DISPLAY_COLUMNS_PATH, false, 180, 0},
    {u"COLUMN_PATH_WITH_FILENAME", 153, u"IDS_COLUMN_PATH_FILE_NAME",
     ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME, false, 180, 0},
    {u"COLUMN_PATH_WITH_FILENAME_WITH_EXTENTION", 154, u"IDS_COLUMN_PATH_FILE_NAME_EXT",
     ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME_EXTENSION, false, 180, 0},
    {u"COLUMN_FILENAME", 155, u"IDS_COLUMN_FILE_NAME", ID_VIEW_DISPLAY_COLUMNS_FILE_NAME, false,
     100, 0},
    {u"COLUMN_FILENAME_WITH_EXTENTION", 156, u"IDS_COLUMN_FILE_NAME_EXT",
     ID_VIEW_DISPLAY_COLUMNS_FILE_NAME_EXTENSION, false, 100, 0},
    {u"COLUMN_EXTENTION", 157, u"IDS_COLUMN_EXT", ID_VIEW_DISPLAY_COLUMNS_EXTENSION, false, 30, 0},
    {u"COLUMN_DATE_CREATED", 159, u"IDS_COLUMN_DATE_CREATED", ID_VIEW_DISPLAY_COLUMNS_DATE_CREATED,
     false, 160, 0},
    {u"COLUMN_DATE_ACCESSED", 160, u"IDS_COLUMN_DATE_ACCESSED",
     ID_VIEW_DISPLAY_COLUMNS_DATE_ACCESSED, false, 160, 0},
    {u"COLUMN_ATTRIBUTES", 307, u"IDS_COLUMN_ATTRIBUTES", ID_VIEW_DISPLAY_COLUMNS_ATTRIBUTES, false,
     50, 0},
    {u"COLUMN_RELEVANCY", 161, u"IDS_COLUMN_RELEVANCY", ID_VIEW_DISPLAY_COLUMNS_RELEVANCY, false,
     30, 2},
    {u"COLUMN_INDEX_NAME", 292, u"IDS_COLUMN_INDEX_NAME", ID_VIEW_DISPLAY_COLUMNS_INDEX_NAME, false,
     30, 0},
    {u"COLUMN_CLASS", 162, u"IDS_COLUMN_CLASS", ID_VIEW_DISPLAY_COLUMNS_CLASS, false, 30, 0},
    {u"COLUMN_SIZE_IN_BYTES", 291, u"IDS_COLUMN_SIZE_IN_BYTES", ID_VIEW_DISPLAY_COLUMNS_SIZE_32936,
     false, 100, 2},
    {u"COLUMN_MD5SUM", 260, u"IDS_COLUMN_MD5SUM", ID_VIEW_DISPLAY_COLUMNS_MD5SUM, false, 50, 2},
    {u"COLUMN_CRC32", 261, u"IDS_COLUMN_CRC32", ID_VIEW_DISPLAY_COLUMNS_CRC32, false, 50, 2},
};
} // namespace

// The pointer leads to static data: it stays valid for the whole run and is not to be freed.
const ResultColumnDef* GetResultColumns(size_t& count)
{
    count = std::size(kColumns);
    return kColumns;
}

std::vector<int32_t> GetDefaultColumnIds()
{
    std::vector<int32_t> ids;
    for (const ResultColumnDef& column : kColumns)
        ids.push_back(column.id);
    return ids;
}

ColumnInfo MakeDefaultColumn(size_t row)
{
    // The row must be below the count that GetResultColumns gives.
    const ResultColumnDef& def = kColumns[row];
    ColumnInfo column;
    column.m_nPosition = int32_t(row);
    column.m_nDefaultPosition = int32_t(row);
    column.m_nId = def.id;
    column.m_strKey = def.stringKey;
    column.m_nCommand = def.command;
    column.m_strTitle = CAppStringTable::GetInstance().GetString(uint32_t(def.id), def.stringKey);
    if (column.m_strTitle.empty())
        column.m_strTitle = def.stringKey;
    column.m_bVisible = def.visible ? 1 : 0;
    column.m_nWidth = def.width;
    column.m_nFormat = def.format;
    return column;
}

void FillDefaultColumns(ColumnMap& columns)
{
    columns.clear();
    // The map is keyed by id, while the order lives in the records: row 1 becomes the entry for id
    // 158 with position 1.
    for (size_t row = 0; row < std::size(kColumns); ++row)
        columns[kColumns[row].id] = MakeDefaultColumn(row);
}
