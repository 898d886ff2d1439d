#include "sources/filters/OfficeFilter.h"

#include "base/FileQueries.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"
#include "sources/filters/MemBuffHolder.h"
#include "sources/filters/Ole.h"

#include <strings.h>

const WString& OfficeFilter::TextCharset()
{
    static const WString charset = u"windows-1251";
    return charset;
}

bool OfficeFilter::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    ResetCharset();
    if (!stream)
        return false;
    if (!processor)
        return true;
    if (!stream->Open())
        return false;
    m_strCharset = TextCharset();
    DocExtraction extraction(stream);
    extraction.m_read.UseStreamReader();
    Begin();
    processor->BeginResource();
    processor->SetResourceSize(stream->GetSize());
    processor->SetDataStream(stream);
    LockedBuffer& buffer = MemBuffHolder::GetInstance().GetBuffer(kFilterBufferName);
    buffer.Reserve(kFilterBufferSize);
    extraction.m_sink.Init(buffer.GetData(), buffer.GetSize(), processor, &m_strCharset, this);
    Extract(extraction);
    extraction.m_sink.Flush();
    stream->Close(true);
    bool result = true;
    if (m_bProcessFileNames)
        result = ProcessFileName(processor, stream);
    processor->EndResource();
    return result;
}

bool OfficeFilter::ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream)
{
    if (!buffer || size == 0)
    {
        size = stream ? uint32_t(GetFileSize64(stream->GetFullName()) & 0xFFFFFFFFu) : 0;
        return true;
    }
    const uint32_t room = size;
    size = 0;
    ResetCharset();
    if (!stream || !stream->Open())
        return false;
    m_strCharset = TextCharset();
    DocExtraction extraction(stream);
    extraction.m_read.UseStreamReader();
    Begin();
    extraction.m_sink.Init(buffer, room, nullptr, nullptr, this);
    Extract(extraction);
    extraction.m_sink.Flush();
    size = extraction.m_sink.GetUsed();
    stream->Close(true);
    return true;
}

void OfficeFilter::ReadCompoundStreams(DocExtraction& extraction,
                                       std::initializer_list<const char*> names,
                                       const std::function<void(OleEntry&)>& read)
{
    COle ole(extraction.m_input);
    if (!ole.Open())
        return;
    while (std::unique_ptr<OleEntry> entry = ole.ReadDir())
    {
        if (extraction.m_sink.IsClosed())
            break;
        if (entry->GetType() != OleEntry::Stream || entry->Open() != 0)
            continue;
        bool wanted = false;
        for (const char* name : names)
            wanted = wanted || strcasecmp(entry->GetName().c_str(), name) == 0;
        if (!wanted)
            continue;
        extraction.m_read.UseEntryReader(*entry);
        read(*entry);
        extraction.m_read.UseStreamReader();
    }
    extraction.m_read.UseStreamReader();
    ole.Close();
}
