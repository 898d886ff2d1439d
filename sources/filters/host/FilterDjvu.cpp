#include "sources/filters/host/FilterDjvu.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"
#include "platform/FileAccess.h"
#include "platform/Utf8.h"
#include "sources/filters/FilterHostProtocol.h"
#include "sources/filters/host/DjvuStructure.h"

#include <libdjvu/ddjvuapi.h>
#include <libdjvu/miniexp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace
{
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

// A component name the library may be handed: a file of the document's own
// folder, never a path.
bool IsOwnFileName(std::string_view name)
{
    return filterhost::IsDocumentFileName(name);
}

// The whole of a stream, from its start.
std::string ReadWhole(DataStreamI* stream)
{
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    if (stream->Seek(0, 0) == 0)
        while (const size_t n = stream->Read(chunk.data(), 1, chunk.size()))
            bytes.append(chunk.data(), n);
    return bytes;
}

// The whole of a file of the folder; false when it cannot be read.
bool ReadComponent(const FilterDjvu::ComponentOpener& opener, const std::string& name,
                   std::string& bytes)
{
    if (!opener)
        return false;
    FileHandle file(opener(name));
    if (!file.IsValid())
        return false;
    std::vector<char> chunk(1 << 16);
    bytes.clear();
    for (uint64_t at = 0;;)
    {
        const int64_t n = ReadAt(file.Get(), chunk.data(), chunk.size(), at);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk.data(), size_t(n));
        at += uint64_t(n);
    }
}

// The includes of a file's own FORM (a component file, or a single-page
// document).
std::vector<std::string> OwnIncludes(const DjvuLayout& layout)
{
    return layout.includes.empty() ? std::vector<std::string>() : layout.includes.begin()->second;
}

// One document being decoded from a data stream, with the files it is
// made of: the library gets the main file's bytes and, for the files it
// asks for by name, the same-named files of the document's folder, each
// with its text zones clipped. Includes are followed here first, so that a
// document whose includes loop is refused before the library follows them.
class DjvuDocument
{
public:
    DjvuDocument(ddjvu_document_t* doc, std::string main, const DjvuLayout& layout,
                 const FilterDjvu::ComponentOpener& opener)
        : m_pDoc(doc), m_main(std::move(main)), m_layout(layout), m_opener(opener),
          m_nClipped(layout.clippedZones)
    {
    }
    ~DjvuDocument() { ddjvu_document_release(m_pDoc); }
    DjvuDocument(const DjvuDocument&) = delete;
    DjvuDocument& operator=(const DjvuDocument&) = delete;

    ddjvu_document_t* Get() const { return m_pDoc; }
    // Why the document is refused; empty while it is not.
    const std::string& Refusal() const { return m_refusal; }
    // Text zones clipped in the files read so far.
    uint32_t ClippedZones() const { return m_nClipped; }

    // Waits for a message, then handles all that are queued; false when
    // one of them was an error.
    bool HandleMessages()
    {
        if (!g_ctx)
            return false;
        ddjvu_message_wait(g_ctx);
        bool result = true;
        while (const ddjvu_message_t* msg = ddjvu_message_peek(g_ctx))
        {
            if (msg->m_any.tag == DDJVU_ERROR)
                result = false;
            else if (msg->m_any.tag == DDJVU_NEWSTREAM)
                AnswerStream(msg->m_newstream.streamid, msg->m_newstream.name);
            ddjvu_message_pop(g_ctx);
        }
        return result;
    }

    // Once the directory is decoded: the components' names and includes.
    // False (with the refusal) when a name leaves the folder or the
    // includes loop.
    bool CheckComponents()
    {
        const ddjvu_document_type_t type = ddjvu_document_get_type(m_pDoc);
        const int files = ddjvu_document_get_filenum(m_pDoc);
        for (int i = 0; i < files; ++i)
        {
            ddjvu_fileinfo_t info{};
            if (ddjvu_document_get_fileinfo(m_pDoc, i, &info) != DDJVU_JOB_OK || !info.id)
                continue;
            const std::string id = info.id;
            if (type == DDJVU_DOCTYPE_BUNDLED)
            {
                if (size_t(i) < m_layout.componentOffsets.size())
                {
                    const auto found = m_layout.includes.find(m_layout.componentOffsets[size_t(i)]);
                    if (found != m_layout.includes.end())
                        m_graph[id] = found->second;
                }
            }
            else if (type == DDJVU_DOCTYPE_INDIRECT)
            {
                const std::string name = info.name ? info.name : id;
                if (!IsOwnFileName(name) || !IsOwnFileName(id))
                    return Refuse("component " + name + " outside the document's folder");
                Load(name, id);
            }
            else
                m_graph[id] = OwnIncludes(m_layout);
        }
        std::string loop;
        if (HasIncludeCycle(m_graph, loop))
            return Refuse("include cycle through " + loop);
        return true;
    }

private:
    bool Refuse(const std::string& why)
    {
        if (m_refusal.empty())
            m_refusal = why;
        return false;
    }

    // Reads a file of the folder once, clips its zones and notes what it
    // includes under its id.
    void Load(const std::string& name, const std::string& id)
    {
        if (m_components.count(name))
            return;
        std::string bytes;
        if (!ReadComponent(m_opener, name, bytes))
            return;
        DjvuLayout layout;
        ScanDjvu(bytes, layout);
        m_nClipped += layout.clippedZones;
        m_graph[id] = OwnIncludes(layout);
        m_components.emplace(name, std::move(bytes));
    }

    void Feed(int id, const std::string& bytes)
    {
        for (size_t at = 0; at < bytes.size(); at += 1 << 16)
            ddjvu_stream_write(m_pDoc, id, bytes.data() + at,
                               unsigned(std::min<size_t>(bytes.size() - at, 1 << 16)));
        ddjvu_stream_close(m_pDoc, id, 0);
    }

    // Stream 0 is the document's own data; any other a file beside it,
    // given only from the document's folder and only while it keeps the
    // document free of include loops.
    void AnswerStream(int id, const char* name)
    {
        if (id == 0)
        {
            if (m_bFed)
                ddjvu_stream_close(m_pDoc, id, 1);
            else
            {
                m_bFed = true;
                Feed(0, m_main);
            }
            return;
        }
        const std::string file = name ? name : "";
        if (!IsOwnFileName(file))
        {
            Refuse("component " + file + " outside the document's folder");
            ddjvu_stream_close(m_pDoc, id, 1);
            return;
        }
        Load(file, file);
        std::string loop;
        const auto found = m_components.find(file);
        if (found == m_components.end() || HasIncludeCycle(m_graph, loop))
        {
            if (!loop.empty())
                Refuse("include cycle through " + loop);
            ddjvu_stream_close(m_pDoc, id, 1);
            return;
        }
        Feed(id, found->second);
    }

    ddjvu_document_t* m_pDoc;
    std::string m_main;
    const DjvuLayout& m_layout;
    const FilterDjvu::ComponentOpener& m_opener;
    bool m_bFed = false;
    std::map<std::string, std::string> m_components;
    std::map<std::string, std::vector<std::string>> m_graph;
    std::string m_refusal;
    uint32_t m_nClipped;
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

FilterDjvu::ComponentOpener FilterDjvu::GetOpener(DataStreamI* stream, FileHandle& folder) const
{
    if (m_bOpenerSet)
        return m_opener;
    // In the program's own process: the folder of a local file's name.
    if (stream->GetLocalFile() < 0)
        return {};
    const WString& name = stream->GetFullName();
    const size_t slash = name.rfind(u'/');
    if (slash == WString::npos)
        return {};
    folder.Reset(::OpenFolder(WideToUtf8(slash == 0 ? WString(u"/") : name.substr(0, slash))));
    if (!folder.IsValid())
        return {};
    const int fd = folder.Get();
    return [fd](const std::string& file) { return OpenFileForRead(PathRef(fd, file), false); };
}

template <typename OnText>
FilterDjvu::Outcome FilterDjvu::Extract(DataStreamI* stream, bool& result, OnText&& onText)
{
    if (g_ctx)
    {
        ReportAssertion(u"ctx == 0", u"FilterDjvu", __LINE__);
        ReleaseLibraryState();
    }
    // The whole file is read first: its text zones are clipped before the
    // library sees them, and its components found.
    std::string main = ReadWhole(stream);
    DjvuLayout layout;
    ScanDjvu(main, layout);
    FileHandle folder;
    const ComponentOpener opener = GetOpener(stream, folder);

    g_ctx = ddjvu_context_create("Varkel");
    if (!g_ctx)
        return Outcome::NoContext;
    ddjvu_document_t* raw = ddjvu_document_create(g_ctx, nullptr, 0);
    if (!raw)
    {
        ReleaseLibraryState();
        return Outcome::NoDocument;
    }
    Outcome outcome = Outcome::Done;
    {
        DjvuDocument doc(raw, std::move(main), layout, opener);
        result = true;
        while (ddjvu_document_decoding_status(doc.Get()) < DDJVU_JOB_OK && result)
            result = doc.HandleMessages();
        const int pages = result && doc.CheckComponents() ? ddjvu_document_get_pagenum(doc.Get()) : 0;
        for (int i = 0; i < pages && result && doc.Refusal().empty(); ++i)
        {
            miniexp_t text;
            while ((text = ddjvu_document_get_pagetext(doc.Get(), i, "page")) == miniexp_dummy)
                if (!(result = doc.HandleMessages()))
                    break;
            if (!result)
                break;
            // (page x0 y0 x1 y1 "text"): the sixth element.
            const miniexp_t body = miniexp_nth(5, text);
            if (miniexp_stringp(body))
            {
                const char* bytes = nullptr;
                const size_t length = miniexp_to_lstr(body, &bytes);
                result = onText(bytes, length);
            }
            ddjvu_miniexp_release(doc.Get(), text);
            if (IsStopRequested())
                break;
        }
        if (doc.ClippedZones() > 0)
            LogLine(Name() + u": text zones outside their page's text clipped: " +
                        stream->GetFullName(),
                    LOG_ERROR);
        if (!doc.Refusal().empty())
        {
            // Counted as read, with the text of the pages before.
            LogLine(Name() + u": no text (" + Utf8ToWide(doc.Refusal()) + u"): " +
                        stream->GetFullName(),
                    LOG_ERROR);
            outcome = Outcome::Refused;
            result = true;
        }
    }
    ReleaseLibraryState();
    return outcome;
}

bool FilterDjvu::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    ResetCharset();
    if (!stream)
        return false;
    if (!processor)
        return true;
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
    if (outcome == Outcome::NoContext || outcome == Outcome::NoDocument)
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
    if (outcome == Outcome::NoContext || outcome == Outcome::NoDocument)
    {
        stream->Close(true);
        return false;
    }
    stream->Close(result);
    return true;
}

FilterDjvu* GetFilterDjvu()
{
    static FilterDjvu prototype(true);
    return &prototype;
}
