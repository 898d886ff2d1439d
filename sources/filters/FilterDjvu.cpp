/*
 * Extracts the hidden text of DjVu documents page by page through the DjVuLibre API. Process and
 * ReadText share Extract, which creates a context and a document, feeds it the stream when the
 * library asks for data, and gives each page's text to a callback that may end the run by
 * returning false. The context is a global, so both take one process-wide lock before extracting
 * and keep it until they return. Documents must be released before the context, and page text used
 * before its expression is released.
 */
#include "sources/filters/FilterDjvu.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"

#include <libdjvu/ddjvuapi.h>
#include <libdjvu/miniexp.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// Built on first use, which the prototype's constructor makes sure of, so the mutex is destroyed
// after the prototype, whose destructor still locks it.
std::mutex& DjvuLock()
{
    static std::mutex lock;
    return lock;
}

// The one context; only touched under the lock.
ddjvu_context_t* g_ctx = nullptr;

// Releases a context left behind and collects the s-expressions no longer
// referenced. The library's own shutdown is never called: after it the
// library cannot be used again in this process.
void ReleaseLibraryState()
{
    if (g_ctx)
    {
        ddjvu_context_release(g_ctx);
        g_ctx = nullptr;
    }
    minilisp_gc();
}

// One document being decoded from a data stream.
class DjvuDocument
{
public:
    // Takes over the document, which the destructor releases; the stream is only borrowed.
    DjvuDocument(ddjvu_document_t* doc, DataStreamI* stream) : m_pDoc(doc), m_pStream(stream) {}
    ~DjvuDocument() { ddjvu_document_release(m_pDoc); }
    DjvuDocument(const DjvuDocument&) = delete;
    DjvuDocument& operator=(const DjvuDocument&) = delete;

    ddjvu_document_t* Get() const { return m_pDoc; }

    // Waits for a message, then handles all that are queued; false when
    // one of them was an error.
    bool HandleMessages()
    {
        if (!g_ctx)
            return false;
        // Blocks until the library has something to say, so call it only while decoding or page
        // text is still pending.
        ddjvu_message_wait(g_ctx);
        bool result = true;
        while (const ddjvu_message_t* msg = ddjvu_message_peek(g_ctx))
        {
            // An error does not stop the loop: the rest of the queue is still answered and
            // removed.
            if (msg->m_any.tag == DDJVU_ERROR)
                result = false;
            else if (msg->m_any.tag == DDJVU_NEWSTREAM)
                AnswerStream(msg->m_newstream.streamid);
            // The message belongs to the queue and is gone after this call, so its fields must be
            // read before.
            ddjvu_message_pop(g_ctx);
        }
        return result;
    }

private:
    // Stream 0 is the document's own data; any other is a file beside it,
    // which is never opened: the request gets a closed, empty stream.
    void AnswerStream(int id)
    {
        // A repeated request for stream 0 is closed as well, since the data is sent only once.
        if (id != 0 || m_bFed)
        {
            ddjvu_stream_close(m_pDoc, id, 1);
            return;
        }
        m_bFed = true;
        std::vector<char> chunk(1 << 16);
        // Sends the whole stream from its start in pieces of 65536 bytes, until a read returns
        // nothing.
        if (m_pStream->Seek(0, 0) == 0)
            while (const size_t n = m_pStream->Read(chunk.data(), 1, chunk.size()))
                ddjvu_stream_write(m_pDoc, 0, chunk.data(), n);
        // The last argument is 0 for data that ended normally; the 1 used above marks a transfer
        // that was broken off.
        ddjvu_stream_close(m_pDoc, 0, 0);
    }

    ddjvu_document_t* m_pDoc;
    DataStreamI* m_pStream;
    bool m_bFed = false;
};
} // namespace

FilterDjvu::FilterDjvu(bool prototype) : FilterI(prototype)
{
    if (prototype)
    {
        AddExtension(u"djvu");
        AddExtension(u"djv");
    }
    std::lock_guard lock(DjvuLock());
    ReleaseLibraryState();
}

FilterDjvu::~FilterDjvu()
{
    // Destroying a copy neither takes the lock nor touches the library's state.
    if (!m_bPrototype)
        return;
    std::lock_guard lock(DjvuLock());
    ReleaseLibraryState();
}

const WString& FilterDjvu::Name()
{
    static const WString name = u"Djvu Filter";
    return name;
}

void FilterDjvu::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterDjvu::Clone() const
{
    auto* copy = new FilterDjvu(false);
    copy->CopyFrom(*this);
    return copy;
}

template <typename OnText>
FilterDjvu::Outcome FilterDjvu::Extract(DataStreamI* stream, bool& result, OnText&& onText)
{
    // The caller must hold the lock. Each run releases its context at the end, so one found here
    // is reported and released before a new one is made.
    if (g_ctx)
    {
        ReportAssertion(u"ctx == 0", u"FilterDjvu", __LINE__);
        ReleaseLibraryState();
    }
    g_ctx = ddjvu_context_create("Varkel");
    if (!g_ctx)
        return Outcome::NoContext;
    // Without a URL the library asks for the data through a new-stream message, which
    // HandleMessages answers.
    ddjvu_document_t* raw = ddjvu_document_create(g_ctx, nullptr, 0);
    if (!raw)
    {
        ReleaseLibraryState();
        return Outcome::NoDocument;
    }
    {
        // This inner scope releases the document before ReleaseLibraryState releases the context
        // it belongs to.
        DjvuDocument doc(raw, stream);
        result = true;
        // Status values below DDJVU_JOB_OK mean not started or still running; finished, failed and
        // stopped jobs all leave the loop.
        while (ddjvu_document_decoding_status(doc.Get()) < DDJVU_JOB_OK && result)
            result = doc.HandleMessages();
        const int pages = result ? ddjvu_document_get_pagenum(doc.Get()) : 0;
        for (int i = 0; i < pages && result; ++i)
        {
            miniexp_t text;
            // miniexp_dummy means the page's text has not been decoded yet, so messages are
            // handled and the page is asked for again.
            while ((text = ddjvu_document_get_pagetext(doc.Get(), i, "page")) == miniexp_dummy)
                if (!(result = doc.HandleMessages()))
                    break;
            if (!result)
                break;
            // (page x0 y0 x1 y1 "text"): the sixth element.
            const miniexp_t body = miniexp_nth(5, text);
            // A page without text yields an empty list, whose sixth element is no string, so it is
            // skipped without an error.
            if (miniexp_stringp(body))
            {
                const char* bytes = nullptr;
                const size_t length = miniexp_to_lstr(body, &bytes);
                result = onText(bytes, length);
            }
            // The bytes given to the callback belong to this expression, so it is released only
            // after the callback has returned.
            ddjvu_miniexp_release(doc.Get(), text);
            // A requested stop leaves the result true, so text already delivered does not count as
            // a failure.
            if (IsStopRequested())
                break;
        }
    }
    ReleaseLibraryState();
    return Outcome::Done;
}

bool FilterDjvu::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    ResetCharset();
    if (!stream)
        return false;
    if (!processor)
        return true;
    // Held through the ProcessData calls too, so a processor must not create or run another
    // FilterDjvu on this thread.
    std::lock_guard lock(DjvuLock());
    if (!stream->Open())
        return false;
    Begin();
    processor->BeginResource();
    processor->SetResourceSize(stream->GetSize());
    processor->SetDataStream(stream);
    bool result = false;
    const Outcome outcome =
        Extract(stream, result,
                [&](const char* bytes, size_t length)
                {
                    // The library's strings are its own: the processor gets a copy
                    // it may change (mappers work in place).
                    m_strWork.assign(bytes, length);
                    return processor->ProcessData(reinterpret_cast<BYTE*>(m_strWork.data()),
                                                  uint32_t(m_strWork.size()));
                });
    if (outcome != Outcome::Done)
    {
        stream->Close(true);
        processor->EndResource();
        return false;
    }
    stream->Close(result);
    if (m_bProcessFileNames && result)
        result = ProcessFileName(processor, stream);
    processor->EndResource();
    return result;
}

bool FilterDjvu::ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream)
{
    if (!buffer || size == 0)
    {
        size = stream ? uint32_t(GetFileSize64(stream->GetFullName()) & 0xFFFFFFFFu) : 0;
        return true;
    }
    // size is both input and output: the capacity is saved here, and the failure returns below
    // then report 0 bytes.
    const uint32_t room = size;
    size = 0;
    ResetCharset();
    if (!stream)
        return false;
    std::lock_guard lock(DjvuLock());
    if (!stream->Open())
        return false;
    Begin();
    bool result = false;
    uint32_t used = 0;
    const Outcome outcome = Extract(stream, result,
                                    [&](const char* bytes, size_t length)
                                    {
                                        // The text ends at the first page that does not fit.
                                        if (length > room - used)
                                            return false;
                                        std::memcpy(buffer + used, bytes, length);
                                        used += uint32_t(length);
                                        return true;
                                    });
    size = used;
    if (outcome != Outcome::Done)
    {
        stream->Close(true);
        return false;
    }
    // A full buffer makes result false for Close, yet the call still succeeds with the pages that
    // did fit.
    stream->Close(result);
    return true;
}

FilterDjvu* GetFilterDjvu()
{
    // Made on the first call and shared by later ones; callers must not delete it.
    static FilterDjvu prototype(true);
    return &prototype;
}
