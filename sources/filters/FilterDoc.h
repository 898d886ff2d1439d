// "Doc Filter": the text of Word, Rich Text and Windows Write documents
// (and of anything else it is given, read as 8-bit text), recognised by the
// first bytes, whatever the extension (CatDoc).
#pragma once

#include "sources/filters/OfficeFilter.h"

class FilterDoc : public OfficeFilter
{
public:
    explicit FilterDoc(bool prototype = false);

    void GetName(WString& name) const override;
    FilterI* Clone() const override;

    static const WString& Name();

protected:
    void Extract(DocExtraction& extraction) override;
};

// The process-wide prototype, with the extensions "doc" and "rtf".
FilterDoc* GetFilterDoc();
