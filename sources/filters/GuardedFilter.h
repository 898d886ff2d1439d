// A filter that stands in the program for a filter run in the filter host
// (FilterHost.h): it has that filter's name and extensions, hands each
// document to the host, and passes what the host's filter does on to its
// own processor or buffer, so walks, searches, indexes and the viewer see
// the same calls and the same text as from the filter itself.
//
// A document the host did not finish counts as read with no text beyond
// what had arrived (the host logs why); its name is still given when the
// job asks for names. Without a host program the documents are read as
// plain bytes, as the byte filter reads unknown files.
#pragma once

#include "kestrin/filters/FilterI.h"

class GuardedFilter : public FilterI
{
public:
    // readsBeside: the filter may read files beside the document (the
    // pages of an indirect DjVu document), so the host gets its folder.
    GuardedFilter(const WString& name, bool readsBeside, bool prototype = false);

    bool ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream) override;
    bool Process(IResourceProcessor* processor, DataStreamI* stream) override;
    void GetName(WString& name) const override { name = m_strName; }
    FilterI* Clone() const override;
    uint32_t Convert(BYTE*, uint32_t length) override { return length; }

private:
    friend class GuardedProcessorCalls;

    WString m_strName;
    bool m_bReadsBeside;
};
