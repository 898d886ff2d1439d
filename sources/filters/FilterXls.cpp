/*
 * Reads the workbook streams of a compound file into one sheet writer, with a character converter
 * that works in a buffer the filter owns.
 */
#include "sources/filters/FilterXls.h"

#include "sources/filters/CharConverter.h"
#include "sources/filters/Ole.h"
#include "sources/filters/SheetXls.h"
#include "sources/filters/XlsParse.h"

// The constructor allocates the work buffer, so a clone, built the same way, starts with one of
// its own.
FilterXls::FilterXls(bool prototype)
    : OfficeFilter(prototype), m_pWork(new BYTE[kWorkBufferSize]), m_nWork(kWorkBufferSize)
{
    if (prototype)
        AddExtension(u"xls");
}

const WString& FilterXls::Name()
{
    static const WString name = u"Xls Filter";
    return name;
}

void FilterXls::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterXls::Clone() const
{
    auto* copy = new FilterXls(false);
    copy->CopyFrom(*this);
    return copy;
}

void FilterXls::Extract(DocExtraction& extraction)
{
    CharConverter converter;
    // The converter gets a plain pointer, so the filter must outlive it; here it ends with this
    // call. Converter and sheet are shared by the streams, unlike the parser.
    converter.Init(m_pWork.get(), m_nWork);
    SheetXls sheet(extraction.m_sink);
    // Each workbook stream has its own string and format tables.
    ReadCompoundStreams(extraction, {"Workbook", "Book"},
                        [&](OleEntry& entry)
                        {
                            XlsParse parse(converter, sheet);
                            parse.ParseWorkbook(entry);
                        });
}

FilterXls* GetFilterXls()
{
    static FilterXls prototype(true);
    return &prototype;
}
