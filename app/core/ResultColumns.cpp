#include "app/core/ResultColumns.h"

#include "app/core/AppStringTable.h"

namespace
{
constexpr uint32_t kFormatName = 0x10000000;

const ResultColumnDef kColumns[] = {
    {u"COLUMN_NAME", 304, u"IDS_COLUMN_NAME", 32960, true, 120, kFormatName},
    {u"COLUMN_DATE_MODIFIED", 158, u"IDS_COLUMN_DATE_MODIFIED", 32817, true, 160, 0},
    {u"COLUMN_TYPE", 305, u"IDS_COLUMN_TYPE", 32961, true, 130, 0},
    // Wide enough for "999,999,999 KB": a narrower column cut sizes short.
    {u"COLUMN_SIZE", 163, u"IDS_COLUMN_SIZE", 32866, true, 100, 2},
    {u"COLUMN_NUMBER", 151, u"IDS_COLUMN_NUMBER", 32810, false, 30, 2},
    {u"COLUMN_PATH", 152, u"IDS_COLUMN_PATH", 32811, false, 180, 0},
    {u"COLUMN_PATH_WITH_FILENAME", 153, u"IDS_COLUMN_PATH_FILE_NAME", 32812, false, 180, 0},
    {u"COLUMN_PATH_WITH_FILENAME_WITH_EXTENTION", 154, u"IDS_COLUMN_PATH_FILE_NAME_EXT", 32813,
     false, 180, 0},
    {u"COLUMN_FILENAME", 155, u"IDS_COLUMN_FILE_NAME", 32814, false, 100, 0},
    {u"COLUMN_FILENAME_WITH_EXTENTION", 156, u"IDS_COLUMN_FILE_NAME_EXT", 32815, false, 100, 0},
    {u"COLUMN_EXTENTION", 157, u"IDS_COLUMN_EXT", 32816, false, 30, 0},
    {u"COLUMN_DATE_CREATED", 159, u"IDS_COLUMN_DATE_CREATED", 32818, false, 160, 0},
    {u"COLUMN_DATE_ACCESSED", 160, u"IDS_COLUMN_DATE_ACCESSED", 32819, false, 160, 0},
    {u"COLUMN_ATTRIBUTES", 307, u"IDS_COLUMN_ATTRIBUTES", 33106, false, 50, 0},
    {u"COLUMN_RELEVANCY", 161, u"IDS_COLUMN_RELEVANCY", 32820, false, 30, 2},
    {u"COLUMN_INDEX_NAME", 292, u"IDS_COLUMN_INDEX_NAME", 32937, false, 30, 0},
    {u"COLUMN_CLASS", 162, u"IDS_COLUMN_CLASS", 32830, false, 30, 0},
    {u"COLUMN_SIZE_IN_BYTES", 291, u"IDS_COLUMN_SIZE_IN_BYTES", 32936, false, 100, 2},
    {u"COLUMN_MD5SUM", 260, u"IDS_COLUMN_MD5SUM", 32898, false, 50, 2},
    {u"COLUMN_CRC32", 261, u"IDS_COLUMN_CRC32", 32900, false, 50, 2},
};
} // namespace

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
    for (size_t row = 0; row < std::size(kColumns); ++row)
        columns[kColumns[row].id] = MakeDefaultColumn(row);
}
