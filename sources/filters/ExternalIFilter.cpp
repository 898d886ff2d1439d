/*
 * Runs a plug-in's filter object over a resource and passes on the text it yields. Both entry
 * points call Load, which opens the library if needed and makes a new object, then bind the
 * resource, call Init and enter the shared chunk loop. Process binds it as a stream and sends
 * converted pieces to the processor, while ReadText binds it by file name and lets the plug-in
 * write straight into the caller's buffer. Interface pointers must be given back before the
 * library is closed.
 */
#include "sources/filters/ExternalIFilter.h"

#include "base/AnsiCodePage.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"
#include "platform/Utf8.h"
#include "sources/filters/MemBuffHolder.h"
#include "sources/filters/PluginTrust.h"
#include "sources/filters/StreamDSI.h"
#include "sources/filters/TextFilterImplementations.h"

#include <dlfcn.h>
#include <unistd.h>

using namespace ifl;

namespace
{
// Reads `digits` hex digits at `pos`; false when one is not a hex digit.
bool ReadHex(const WString& text, size_t pos, size_t digits, uint32_t& value)
{
    // The caller must have made sure that pos + digits lies within the text; no length is checked
    // here.
    value = 0;
    for (size_t i = 0; i < digits; ++i)
    {
        const int d = HexValue(text[pos + i]);
        if (d < 0)
            return false;
        value = (value << 4) | uint32_t(d);
    }
    return true;
}

template <typename T> void Release(T*& object)
{
    // Clearing the pointer makes a second release harmless and lets callers test it for null.
    if (object)
        object->Release();
    object = nullptr;
}

// Both bits set: the text the call gave is not to be used.
constexpr uint32_t kNoTextBits = 0xC0000;
} // namespace

GUID ClsidFromString(const WString& text)
{
    GUID id{};
    // 38 characters are 32 hex digits, four dashes and two braces; this check keeps the fixed
    // positions read below in range.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
        return GUID{};
    uint32_t value = 0;
    if (!ReadHex(text, 1, 8, value))
        return GUID{};
    id.Data1 = value;
    if (!ReadHex(text, 10, 4, value))
        return GUID{};
    id.Data2 = uint16_t(value);
    if (!ReadHex(text, 15, 4, value))
        return GUID{};
    id.Data3 = uint16_t(value);
    // The last eight bytes start at these characters; the step from 22 to 25 passes over the dash
    // at 24.
    const size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i)
    {
        if (!ReadHex(text, bytePos[i], 2, value))
            return GUID{};
        id.Data4[i] = uint8_t(value);
    }
    return id;
}

ExternalIFilter::ExternalIFilter(const WString& library, bool prototype)
    : FilterI(prototype), m_strLibrary(library)
{
}

ExternalIFilter::~ExternalIFilter()
{
    // Every copy gives back what it loaded, not only the prototype.
    Unload();
}

FilterI* ExternalIFilter::Clone() const
{
    // The copy gets neither the library handle nor the interfaces, so it loads its own and both
    // destructors can unload independently.
    auto* copy = new ExternalIFilter(m_strLibrary, false);
    copy->CopyFrom(*this);
    copy->m_clsid = m_clsid;
    copy->m_strDisplayName = m_strDisplayName;
    return copy;
}

void ExternalIFilter::Load()
{
    if (!m_hLibrary)
    {
        std::string resolved;
        // An empty answer means the library is accepted; otherwise it holds the reason, which goes
        // to the log. The path loaded is the one the check resolved, not the configured text.
        const std::string why = UntrustedLibrary(m_strLibrary, ::geteuid(), &resolved);
        if (why.empty())
        {
            // RTLD_NOW makes a missing symbol fail here instead of in the middle of an extraction,
            // and RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of
            // libraries loaded later.
            m_hLibrary = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!m_hLibrary && !m_bRefusalLogged)
            {
                const char* error = ::dlerror();
                LogLine(m_strDisplayName + u": " + Utf8ToWide(error ? error : "cannot load"),
                        LOG_ERROR);
                m_bRefusalLogged = true;
            }
        }
        else if (!m_bRefusalLogged)
        {
            LogLine(m_strDisplayName + u": " + m_strLibrary + u" refused: " + Utf8ToWide(why),
                    LOG_ERROR);
            m_bRefusalLogged = true;
        }
    }
    if (m_hLibrary)
        CreateFilter();
}

void ExternalIFilter::CreateFilter()
{
    // A new plug-in filter per resource: the one before goes first.
    ReleaseInterfaces();
    auto get = reinterpret_cast<Func_DllGetClassObject>(::dlsym(m_hLibrary, "DllGetClassObject"));
    if (!get)
        return;
    void* object = nullptr;
    // A negative HRESULT is a failure; the pointer is tested as well, because a plug-in may report
    // success and give no object.
    if (get(m_clsid, IID_IClassFactory, &object) < 0 || !object)
        return;
    auto* unknown = static_cast<IUnknown*>(object);
    void* factoryObject = nullptr;
    // The factory interface is asked for again through IUnknown, and the first reference is given
    // back whatever the answer, so one reference is left to release.
    const HRESULT hr = unknown->QueryInterface(IID_IClassFactory, &factoryObject);
    unknown->Release();
    if (hr < 0 || !factoryObject)
        return;
    auto* factory = static_cast<IClassFactory*>(factoryObject);
    void* filter = nullptr;
    const HRESULT created = factory->CreateInstance(nullptr, IID_IFilter, &filter);
    factory->Release();
    if (created < 0 || !filter)
        return;
    m_pFilter = static_cast<IFilter*>(filter);
    void* persist = nullptr;
    // Either interface may be missing: Process needs the stream one and ReadText the file one, and
    // each checks its own pointer before use.
    if (m_pFilter->QueryInterface(IID_IPersistFile, &persist) >= 0)
        m_pPersistFile = static_cast<IPersistFile*>(persist);
    persist = nullptr;
    if (m_pFilter->QueryInterface(IID_IPersistStream, &persist) >= 0)
        m_pPersistStream = static_cast<IPersistStream*>(persist);
}

void ExternalIFilter::ReleaseInterfaces()
{
    Release(m_pPersistStream);
    Release(m_pPersistFile);
    Release(m_pFilter);
}

void ExternalIFilter::Unload()
{
    // The code behind Release lives in the library, so the interfaces must go before dlclose can
    // unmap it.
    ReleaseInterfaces();
    if (m_hLibrary)
        ::dlclose(m_hLibrary);
    m_hLibrary = nullptr;
}

void ExternalIFilter::AddExtensions(const TextFilterImplementations& tables)
{
    // Cuts the two characters of " *", so "Sample Filter *" is compared as "sample filter".
    WString name =
        m_strDisplayName.substr(0, m_strDisplayName.size() >= 2 ? m_strDisplayName.size() - 2 : 0);
    MakeLower(name);
    for (const auto& [extension, clsid] : tables.m_mapExtensions)
    {
        const auto handler = tables.m_mapHandlers.find(clsid);
        if (handler == tables.m_mapHandlers.end() || handler->second.m_strName.empty())
            continue;
        WString other = handler->second.m_strName;
        MakeLower(other);
        // A part of the name is enough: a filter named "text" also takes the extensions of a class
        // named "Rich Text".
        if (other.find(name) != WString::npos)
            AddExtension(extension);
    }
}

void ExternalIFilter::PullChunks(const std::function<WCHAR*(ULONG& room)>& room,
                                 const std::function<void(const WCHAR*, ULONG)>& take)
{
    while (!IsStopRequested())
    {
        STAT_CHUNK chunk{};
        const HRESULT hr = m_pFilter->GetChunk(&chunk);
        // An embedded object or link that cannot be opened costs only its own chunk; the loop goes
        // on to the next one. Any other result but S_OK, the end of the chunks included, finishes
        // the extraction.
        if (hr == FILTER_E_EMBEDDING_UNAVAILABLE || hr == FILTER_E_LINK_UNAVAILABLE)
            continue;
        if (hr != S_OK)
            return;
        if ((chunk.flags & CHUNK_TEXT) == 0)
            continue;
        for (;;)
        {
            // The room is asked for before each call, since in ReadText it shrinks as text is
            // written.
            ULONG fits = 0;
            WCHAR* at = room(fits);
            if (!at || fits == 0)
                return;
            // GetText takes the capacity in characters here and replaces it with the number it
            // wrote.
            ULONG count = fits;
            const HRESULT text = m_pFilter->GetText(&count, at);
            // A failure other than the end of the text gives no text and
            // ends the chunk, so that a failing plug-in cannot hold the job.
            if (text < 0)
                break;
            // A plug-in may claim more than the room it was given.
            if (count > fits)
                count = fits;
            if ((uint32_t(text) & kNoTextBits) != kNoTextBits)
                take(at, count);
            // The final piece arrives together with this code, so the text is handed on before the
            // chunk is left.
            if (text == FILTER_S_LAST_TEXT || IsStopRequested())
                break;
        }
    }
}

bool ExternalIFilter::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    ResetCharset();
    if (!stream)
        return false;
    if (!processor)
        return true;
    if (!stream->Open())
        return false;
    bool result = true;
    Begin();
    processor->BeginResource();
    processor->SetResourceSize(stream->GetSize());
    processor->SetDataStream(stream);
    Load();

    LockedBuffer& buffer = MemBuffHolder::GetInstance().GetBuffer(kFilterBufferName);
    buffer.Reserve(kFilterBufferSize);
    auto* text = reinterpret_cast<WCHAR*>(buffer.GetData());
    // Counted in two-byte characters; without a buffer it is 0, which ends the chunk loop at once.
    const ULONG capacity = text ? ULONG(buffer.GetSize() / 2) : 0;
    {
        // The plug-in filter is released while the stream it was given is
        // still alive.
        StreamDSI dsi(stream);
        ULONG flags = 0;
        // m_pPersistStream is set only after m_pFilter, so testing it also guards the Init call.
        if (m_pPersistStream && m_pPersistStream->Load(&dsi) >= 0 &&
            m_pFilter->Init(IFILTER_INIT_ALL, 0, nullptr, &flags) >= 0)
        {
            PullChunks(
                [&](ULONG& room)
                {
                    room = capacity;
                    return text;
                },
                [&](const WCHAR* at, ULONG count)
                {
                    // The converted copy lives in m_strWork, which gives the processor bytes apart
                    // from the plug-in's buffer.
                    m_strWork = WideToAnsi(WStringView(at, count));
                    processor->SetCharset(m_strCharset);
                    result = processor->ProcessData(reinterpret_cast<BYTE*>(m_strWork.data()),
                                                    uint32_t(m_strWork.size()));
                });
        }
        ReleaseInterfaces();
    }
    stream->Close(result);
    if (m_bProcessFileNames)
    {
        // Called before the results are combined, so the file name is processed even when the text
        // failed.
        const bool named = ProcessFileName(processor, stream);
        result = result && named;
    }
    processor->EndResource();
    return result;
}

bool ExternalIFilter::ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream)
{
    if (!buffer || size == 0)
    {
        // The estimate is capped at 0xFFFFFFFE, the largest even 32-bit value, so it stays a whole
        // number of two-byte characters.
        const uint64_t bytes = stream ? 2 * GetFileSize64(stream->GetFullName()) : 0;
        size = bytes > 0xFFFFFFFEull ? 0xFFFFFFFEu : uint32_t(bytes);
        return true;
    }
    ResetCharset();
    if (!stream || !stream->Open())
    {
        size = 0;
        return false;
    }
    Begin();
    Load();
    uint32_t written = 0;
    ULONG flags = 0;
    // The plug-in gets the file's name and reads the file itself; the opened stream is not read
    // here. The size test leaves room for the byte-order mark.
    if (m_pPersistFile && m_pPersistFile->Load(stream->GetFullName().c_str(), 0) >= 0 &&
        m_pFilter->Init(IFILTER_INIT_ALL, 0, nullptr, &flags) >= 0 && size >= 2)
    {
        buffer[0] = 0xFF;
        buffer[1] = 0xFE;
        written = 2;
        PullChunks(
            [&](ULONG& room)
            {
                // Rounds down to whole characters: with a size of 101 and 2 bytes written, 49
                // characters fit and end at byte 100.
                room = (size - written) / 2;
                // The text lands in its final place, so the other callback only has to advance the
                // count.
                return reinterpret_cast<WCHAR*>(buffer + written);
            },
            [&](const WCHAR*, ULONG count) { written += 2 * count; });
    }
    size = written;
    Unload();
    stream->Close(true);
    return true;
}
