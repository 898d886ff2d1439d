// The column filter a file panel runs by default: the list model's own
// change detection and filter job (FilterJob.h) behind the panel's filter
// seam. The panel's stop and done flags and its window stand in for the
// job's own.
#pragma once

#include "filemanager/panel/ViewPicturesList.h"

class CModelColumnFilter : public IPanelColumnFilter
{
public:
    bool IsFilterChanged(CDataDisplay4Base* model, const FilterMap& filters, bool& narrow,
                         int32_t& changedColumn) override;
    bool SetFilter(CDataDisplay4Base* model, const FilterMap& filters) override;
    void FilterThreadProc(PanelFilterJob* job) override;
};
