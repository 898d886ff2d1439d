#include "sources/filters/FilterPpt.h"

#include "sources/filters/CatDoc.h"
#include "sources/filters/Ole.h"

FilterPpt::FilterPpt(bool prototype) : OfficeFilter(prototype)
{
    if (prototype)
        AddExtension(u"ppt");
}

const WString& FilterPpt::Name()
{
    static const WString name = u"Ppt Filter";
    return name;
}

void FilterPpt::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterPpt::Clone() const
{
    auto* copy = new FilterPpt(false);
    copy->CopyFrom(*this);
    return copy;
}

void FilterPpt::Extract(DocExtraction& extraction)
{
    CatDoc reader(extraction.m_sink, extraction.m_read);
    ReadCompoundStreams(extraction, {"PowerPoint Document"},
                        [&](OleEntry& entry) { reader.ParsePpt(entry); });
}

FilterPpt* GetFilterPpt()
{
    static FilterPpt prototype(true);
    return &prototype;
}
