/*
 * Walks the directory of a compound file and has CatDoc parse each stream named "PowerPoint
 * Document", ignoring case, into the extraction's sink.
 */
#include "sources/filters/FilterPpt.h"

#include "sources/filters/CatDoc.h"
#include "sources/filters/Ole.h"

#include <strings.h>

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
    COle ole(extraction.m_input);
    if (!ole.Open())
        return;
    CatDoc reader(extraction.m_sink, extraction.m_read);
    while (std::unique_ptr<OleEntry> entry = ole.ReadDir())
    {
        // Once the sink is closed, further text has nowhere to go, so the walk ends early.
        if (extraction.m_sink.IsClosed())
            break;
        if (entry->GetType() != OleEntry::Stream || entry->Open() != 0 ||
            strcasecmp(entry->GetName().c_str(), "PowerPoint Document") != 0)
            continue;
        // The reader is pointed at this entry only for the parse and switched back before the
        // entry is destroyed at the end of the turn.
        extraction.m_read.UseEntryReader(*entry);
        reader.ParsePpt(*entry);
        extraction.m_read.UseStreamReader();
    }
    extraction.m_read.UseStreamReader();
    ole.Close();
}

FilterPpt* GetFilterPpt()
{
    static FilterPpt prototype(true);
    return &prototype;
}
