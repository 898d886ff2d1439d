/*
 * Hands a document to the filter host and turns the host's calls back into calls on a processor or
 * bytes in a buffer. Process and ReadText share one pattern: reset the charset, fall back to
 * FilterI when no host is available, open the stream, run a request with a FilterHostCalls
 * adapter, and take over the result and charset if the run finished. The adapters only borrow the
 * filter, processor, stream and buffer, so these must outlive the run.
 */
#include "sources/filters/GuardedFilter.h"

#include "base/FileQueries.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"
#include "sources/filters/FilterHost.h"

#include <algorithm>
#include <cstring>

using namespace filterhost;

// The host's calls on a processor.
class GuardedProcessorCalls final : public FilterHostCalls
{
public:
    GuardedProcessorCalls(GuardedFilter& filter, IResourceProcessor* processor,
                          DataStreamI* stream)
        : m_filter(filter), m_pProcessor(processor), m_pStream(stream)
    {
    }

    void SetCharset(const WString& charset) override { m_pProcessor->SetCharset(charset); }
    bool ProcessData(BYTE* bytes, uint32_t length) override
    {
        return m_pProcessor->ProcessData(bytes, length);
    }
    bool ProcessName() override
    {
        // Set before the call, so a name whose processing fails still counts as given and Process
        // does not give it again.
        m_bNameGiven = true;
        return m_filter.ProcessFileName(m_pProcessor, m_pStream);
    }
    bool IsStopRequested() override { return m_filter.IsStopRequested(); }
    void AppendText(const char*, size_t) override {}

    bool m_bNameGiven = false;

private:
    GuardedFilter& m_filter;
    IResourceProcessor* m_pProcessor;
    DataStreamI* m_pStream;
};

namespace
{
// ReadText's text into the caller's buffer.
class BufferCalls final : public FilterHostCalls
{
public:
    BufferCalls(FilterI& filter, BYTE* buffer, uint32_t room)
        : m_filter(filter), m_pBuffer(buffer), m_nRoom(room)
    {
    }

    void SetCharset(const WString&) override {}
    bool ProcessData(BYTE*, uint32_t) override { return true; }
    bool ProcessName() override { return true; }
    bool IsStopRequested() override { return m_filter.IsStopRequested(); }
    void AppendText(const char* bytes, size_t length) override
    {
        // m_nUsed stays at or below m_nRoom, so the subtraction cannot wrap. With room 100 and 90
        // bytes used, a block of 25 adds 10 and later blocks add nothing.
        const size_t take = std::min<size_t>(length, m_nRoom - m_nUsed);
        std::memcpy(m_pBuffer + m_nUsed, bytes, take);
        m_nUsed += uint32_t(take);
    }

    uint32_t m_nUsed = 0;

private:
    FilterI& m_filter;
    BYTE* m_pBuffer;
    uint32_t m_nRoom;
};

// Leaves the request's room alone; ReadText, which has a buffer to fill, sets it afterwards.
Request MakeRequest(const FilterI& filter, Operation operation, DataStreamI* stream)
{
    Request request;
    request.operation = operation;
    filter.GetName(request.filter);
    request.defaultCharset = filter.GetDefaultCharset();
    request.processNames = filter.GetProcessFileNames();
    request.size = stream->GetSize();
    request.fullName = stream->GetFullName();
    request.name = stream->GetName();
    return request;
}
} // namespace

GuardedFilter::GuardedFilter(const WString& name, bool readsBeside, bool prototype)
    : FilterI(prototype), m_strName(name), m_bReadsBeside(readsBeside)
{
}

FilterI* GuardedFilter::Clone() const
{
    auto* copy = new GuardedFilter(m_strName, m_bReadsBeside, false);
    copy->CopyFrom(*this);
    return copy;
}

bool GuardedFilter::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    ResetCharset();
    if (!stream)
        return false;
    if (!processor)
        return true;
    FilterHost& host = FilterHost::GetInstance();
    // Checked before the stream is opened and the resource begun, so the base method does both
    // from a fresh start.
    if (!host.IsAvailable())
        return FilterI::Process(processor, stream);
    if (!stream->Open())
        return false;
    Begin();
    processor->BeginResource();
    processor->SetResourceSize(stream->GetSize());
    processor->SetDataStream(stream);
    GuardedProcessorCalls calls(*this, processor, stream);
    const FilterHostResult run =
        host.Run(MakeRequest(*this, Operation::Process, stream), stream, m_bReadsBeside, calls);
    // Stays true when the host did not finish. The name is then given below only if ProcessName
    // had not run, so a run that broke off late does not give it twice.
    bool result = true;
    if (run.finished)
    {
        result = run.result;
        m_strCharset = run.charset;
    }
    else if (m_bProcessFileNames && !calls.m_bNameGiven)
        result = ProcessFileName(processor, stream);
    stream->Close(result);
    processor->EndResource();
    return result;
}

bool GuardedFilter::ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream)
{
    if (!buffer || size == 0)
    {
        size = stream ? uint32_t(GetFileSize64(stream->GetFullName()) & 0xFFFFFFFFu) : 0;
        return true;
    }
    const uint32_t room = size;
    // Cleared before the checks that can fail, so a failed call reports no bytes; room keeps the
    // capacity for the fallback and the sink.
    size = 0;
    ResetCharset();
    if (!stream)
        return false;
    FilterHost& host = FilterHost::GetInstance();
    if (!host.IsAvailable())
    {
        size = room;
        return FilterI::ReadText(buffer, size, stream);
    }
    if (!stream->Open())
        return false;
    Begin();
    BufferCalls calls(*this, buffer, room);
    Request request = MakeRequest(*this, Operation::ReadText, stream);
    request.room = room;
    const FilterHostResult run = host.Run(request, stream, m_bReadsBeside, calls);
    // Counted by the sink, not taken from the run's result, so text that arrived before a run
    // broke off is kept.
    size = calls.m_nUsed;
    bool result = true;
    if (run.finished)
    {
        result = run.result;
        m_strCharset = run.charset;
    }
    stream->Close(result);
    return result;
}
