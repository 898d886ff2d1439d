// The columns of the result lists as the file panels and the settings keep
// them. A column set maps column ids to their records; its position map says
// which column stands at each place and is rebuilt from the set whenever the
// set changes hands (loaded, defaulted, copied).
#pragma once

#include "jobs/model/ColumnInfo.h"

class ReportColumn
{
public:
    // Empties the position map, then places every column in ascending id
    // order at its position. A column whose position is taken moves to the
    // first free position counting down from the number of columns placed
    // so far minus one (or, when none below is free, up from that number).
    static void UpdateColId2StrIdMap(ColumnMap& columns, ColumnPositionMap& positions);
};
