// The columns of the result lists as the file panels and the settings keep
// them. A column set maps column ids to their records; its position map says
// which column stands at each place and is rebuilt from the set whenever the
// set changes hands (loaded, defaulted, copied).
#pragma once

#include "jobs/model/ColumnInfo.h"

#include <cstdint>
#include <functional>

// The text of a string id under its resource key: the string table's, handed
// in by the layers above (a loaded translation answers before the built-in
// resources).
using ColumnTitleSource = std::function<WString(uint32_t id, const WString& key)>;

class ReportColumn
{
public:
    // Gives the column its title once: a title already set (by the user, or
    // loaded earlier) stays; otherwise the source's text of the column's id
    // and key. A column without a key asks under the empty key.
    static void LoadName(ColumnInfo& column, const ColumnTitleSource& source);

    // Empties the position map, then places every column in ascending id
    // order at its position. A column whose position is taken moves to the
    // first free position counting down from the number of columns placed
    // so far minus one (or, when none below is free, up from that number).
    static void UpdateColId2StrIdMap(ColumnMap& columns, ColumnPositionMap& positions);
};
