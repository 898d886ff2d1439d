/*
 * Runs a format's Extract over an opened stream, with the sink pointed either at a processor or at
 * the caller's buffer. Both paths reset the charset, open the stream, initialise the sink before
 * Extract and flush it afterwards, because text may still be waiting there when Extract returns.
 */
#include "sources/filters/OfficeFilter.h"

#include "base/FileQueries.h"
#include "kestrin/streams/DataStreamI.h"
#include "kestrin/core/IResourceProcessor.h"
#include "sources/filters/MemBuffHolder.h"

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
    // The sink gets the address of m_strCharset, which was set above; ReadText passes null for
    // both processor and charset, as its text stays in the buffer.
    extraction.m_sink.Init(buffer.GetData(), buffer.GetSize(), processor, &m_strCharset, this);
    Extract(extraction);
    extraction.m_sink.Flush();
    // Extract returns no status, so a document that yields nothing still closes as read. After
    // this point only ProcessFileName can make the result false.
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
    // Read after the flush, so the last text is counted.
    size = extraction.m_sink.GetUsed();
    stream->Close(true);
    return true;
}
