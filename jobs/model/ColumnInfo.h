// The description of one column of an owner-data list: where it stands, its
// identity (also the string resource of its title), the string-table key and
// menu command behind it, its title, visibility, width, alignment and sort
// arrow. Results lists keep whole sets of them in the settings; the list
// models (CDataDisplay4Base) hold one set each.
#pragma once

#include "base/Types.h"

#include <cstdint>
#include <map>

struct ColumnInfo
{
    // Format bits.
    static constexpr uint32_t kAlignCenter = 1;
    static constexpr uint32_t kAlignRight = 2;
    // Sort arrows.
    static constexpr uint8_t kSortNone = 0;
    static constexpr uint8_t kSortDown = 1;
    static constexpr uint8_t kSortUp = 2;

    // 0 is the leftmost column; the header's order comes from it.
    int32_t m_nPosition = 0;
    // The column's identity and the string resource id of its title.
    int32_t m_nId = 0;
    WString m_strKey;
    // The "Display Columns" menu command that shows or hides the column.
    int32_t m_nCommand = 0;
    int32_t m_nDefaultPosition = 0;
    WString m_strTitle;
    // A hidden column is created with width 0 and a fixed width.
    uint32_t m_bVisible = 1;
    int32_t m_nWidth = 100;
    uint32_t m_nFormat = 0;
    uint8_t m_nSortArrow = kSortNone;
    // Read by the table model's sort, carried along everywhere else.
    uint8_t m_nValueKind = 0;
};

// Column records by id, and column ids by position.
using ColumnMap = std::map<int32_t, ColumnInfo>;
using ColumnPositionMap = std::map<int32_t, int32_t>;
