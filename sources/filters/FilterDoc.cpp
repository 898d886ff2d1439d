/*
 * Passes Word and similar documents to CatDoc, which reads through the extraction's reader and
 * writes the text to its sink.
 */
#include "sources/filters/FilterDoc.h"

#include "sources/filters/CatDoc.h"

FilterDoc::FilterDoc(bool prototype) : OfficeFilter(prototype)
{
    if (prototype)
    {
        AddExtension(u"doc");
        AddExtension(u"rtf");
    }
}

const WString& FilterDoc::Name()
{
    static const WString name = u"Doc Filter";
    return name;
}

void FilterDoc::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterDoc::Clone() const
{
    // Built with false, so only the prototype registers the extensions; CopyFrom then takes over
    // this filter's settings.
    auto* copy = new FilterDoc(false);
    copy->CopyFrom(*this);
    return copy;
}

void FilterDoc::Extract(DocExtraction& extraction)
{
    CatDoc reader(extraction.m_sink, extraction.m_read);
    reader.AnalyzeFormat();
}

FilterDoc* GetFilterDoc()
{
    static FilterDoc prototype(true);
    return &prototype;
}
