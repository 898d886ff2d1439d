// "Ppt Filter": the text of PowerPoint presentations, read from the
// "PowerPoint Document" stream of the compound file (CatDoc::ParsePpt). A
// file that is not a compound file gives no text.
#pragma once

#include "sources/filters/OfficeFilter.h"

class FilterPpt : public OfficeFilter
{
public:
    explicit FilterPpt(bool prototype = false);

    void GetName(WString& name) const override;
    FilterI* Clone() const override;

    static const WString& Name();

protected:
    void Extract(DocExtraction& extraction) override;
};

// The process-wide prototype, with the extension "ppt".
FilterPpt* GetFilterPpt();
