/*
 * Implements the two filters that leave content largely alone. One replaces the base Process with
 * a version that never opens the stream; the other keeps the base loop and puts a transcoder
 * behind Begin, Convert and ConvertTail. Each has a static prototype carrying the shared extension
 * list; a clone starts with an empty list and gets its settings through CopyFrom.
 */
#include "kestrin/filters/FilterNone.h"

#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"

const std::set<WString>& GetDefaultFilterExtensions()
{
    static const std::set<WString> extensions = {
        u"pdf", u"txt",  u"html", u"htm", u"djvu", u"djv", u"doc", u"docx", u"rtf",  u"xls",
        u"ppt", u"ps",   u"mht",  u"chm", u"cpp",  u"c",   u"hpp", u"h",    u"java", u"php",
        u"nfo", u"mp3",  u"wav",  u"avi", u"wmv",  u"wma", u"mpg", u"mpeg", u"mp4",  u"mov",
        u"jpg", u"jpeg", u"png",  u"gif", u"bmp",  u"rar", u"zip", u"7z",   u"jar",  u"war",
        u"dll", u"exe",  u"com",  u"bat", u"ini",  u"*",
    };
    return extensions;
}

FilterNone::FilterNone(bool prototype) : FilterI(prototype)
{
    if (prototype)
        m_setExtensions = GetDefaultFilterExtensions();
}

const WString& FilterNone::Name()
{
    static const WString name = u"<none>";
    return name;
}

void FilterNone::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterNone::Clone() const
{
    auto* copy = new FilterNone(false);
    copy->CopyFrom(*this);
    return copy;
}

// Leaves the buffer untouched and gives size 0 even when only the resource's size is asked for; it
// fails only on a null stream.
bool FilterNone::ReadText(BYTE*, uint32_t& size, DataStreamI* stream)
{
    size = 0;
    return stream != nullptr;
}

bool FilterNone::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    if (!stream)
        return false;
    if (!processor)
        return true;
    processor->BeginResource();
    processor->SetResourceSize(stream->GetSize());
    processor->SetDataStream(stream);
    if (m_bProcessFileNames)
        ProcessFileName(processor, stream);
    processor->EndResource();
    return true;
}

FilterBits::FilterBits(bool prototype) : FilterI(prototype)
{
    if (prototype)
        m_setExtensions = GetDefaultFilterExtensions();
}

const WString& FilterBits::Name()
{
    static const WString name = u"Bytes Filter";
    return name;
}

void FilterBits::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterBits::Clone() const
{
    auto* copy = new FilterBits(false);
    copy->CopyFrom(*this);
    // CopyFrom handles only the base fields; without this line the clone of a filter set to pass
    // raw bytes would transcode, the default.
    copy->m_bTranscode = m_bTranscode;
    return copy;
}

uint32_t FilterBits::Convert(BYTE* bytes, uint32_t length)
{
    if (!m_bTranscode)
        return length;
    const uint32_t n = m_transcoder.Convert(bytes, length);
    // Asked after the conversion, because this very block may turn transcoding on; Process hands
    // m_strCharset to the processor right after Convert, so the name already covers this block.
    if (m_transcoder.IsTranscoding())
        m_strCharset = GetAnsiCharsetName();
    return n;
}

FilterNone* GetFilterNone()
{
    static FilterNone prototype(true);
    return &prototype;
}

FilterBits* GetFilterBits()
{
    static FilterBits prototype(true);
    return &prototype;
}
