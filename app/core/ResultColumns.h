// The 20 columns of the result lists as the settings know them: the key each
// is stored under, its id (the string id of its title) and its defaults.
// Every column set of the settings holds all of them.
#pragma once

#include "jobs/model/ColumnInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ResultColumnDef
{
    const WChar* key;       // "COLUMN_NAME"
    int32_t id;             // 304
    const WChar* stringKey; // "IDS_COLUMN_NAME"
    int32_t command;        // the show/hide menu command
    bool visible;
    int32_t width;
    uint32_t format;
};

// The columns in their default order, which is also their stored order.
const ResultColumnDef* GetResultColumns(size_t& count);
// The ids in that order.
std::vector<int32_t> GetDefaultColumnIds();
// A column's default record at its row; the title from the string table
// (the string key when the table has no text).
ColumnInfo MakeDefaultColumn(size_t row);
// Empties the set and fills it with the 20 default columns.
void FillDefaultColumns(ColumnMap& columns);
