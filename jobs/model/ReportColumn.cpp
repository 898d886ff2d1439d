#include "jobs/model/ReportColumn.h"

#include "base/LogManager.h"

void ReportColumn::UpdateColId2StrIdMap(ColumnMap& columns, ColumnPositionMap& positions)
{
    positions.clear();
    for (auto& [id, column] : columns)
    {
        if (positions.count(column.m_nPosition))
        {
            VARKEL_ASSERT(positions.size() > 0);
            int32_t nNewColId = int32_t(positions.size()) - 1;
            while (nNewColId >= 0 && positions.count(nNewColId))
                --nNewColId;
            VARKEL_ASSERT(nNewColId >= 0);
            if (nNewColId < 0)
            {
                // Every place below is taken (a file that put several columns
                // at 0, say): a negative place would reach the list control,
                // so the column takes the first free place above instead.
                nNewColId = int32_t(positions.size());
                while (positions.count(nNewColId))
                    ++nNewColId;
            }
            column.m_nPosition = nNewColId;
        }
        positions[column.m_nPosition] = id;
    }
}

void ReportColumn::LoadName(ColumnInfo& column, const ColumnTitleSource& source)
{
    if (!column.m_strTitle.empty() || !source)
        return;
    column.m_strTitle = source(uint32_t(column.m_nId), column.m_strKey);
}
