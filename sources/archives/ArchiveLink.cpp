/*
 * Opens a file as an archive by trying formats on it until one succeeds, then looks one level into
 * the result. Open reads the first bytes, orders the formats by extension and signature, and lets
 * OpenWith append the archive, its stream and its format index to m_arcs. OpenInner may append a
 * second entry whose stream reads out of the first, so callers are given the last entry, and
 * entries have to be closed from the back.
 */
#include "sources/archives/ArchiveLink.h"

#include "base/PathNames.h"
#include "sources/archives/ArchiveOpenCallback.h"
#include "sources/archives/CCodecs.h"
#include "sources/archives/InFileStream.h"
#include "sources/archives/ItemInStream.h"
#include "sources/archives/PropValue.h"

namespace
{
// Enough for every signature offset of the library's formats (ISO's lies
// past 32 KiB).
constexpr uint32_t kHeadSize = 0x10000;
// A tar header block.
constexpr uint32_t kTarHeadSize = 512;

// A single Read may give fewer bytes than asked, so it repeats until the buffer is full, the
// stream ends or a read fails. A short stream gives a short vector and a failed seek an empty one.
// The position is left behind the head, so whoever opens the stream next has to rewind it.
std::vector<uint8_t> ReadHead(z7::IInStream* stream, uint32_t size)
{
    std::vector<uint8_t> head(size);
    uint32_t have = 0;
    if (stream->Seek(0, z7::STREAM_SEEK_SET, nullptr) == z7::S_OK)
    {
        while (have < size)
        {
            uint32_t got = 0;
            if (stream->Read(head.data() + have, size - have, &got) != z7::S_OK || got == 0)
                break;
            have += got;
        }
    }
    head.resize(have);
    return head;
}

// Formats by extension, then the others whose signature matches.
std::vector<int> FormatOrder(const CCodecs& codecs, const WString& name,
                             const std::vector<uint8_t>& head)
{
    std::vector<int> order;
    const WString extension = GetFileExtension(ExtractFileName(name));
    // Keeps a format already listed for its extension from being listed again for its signature.
    std::vector<bool> taken(codecs.Formats.size(), false);
    if (!extension.empty())
        for (size_t i = 0; i < codecs.Formats.size(); ++i)
            if (codecs.Formats[i].HasExtension(extension))
            {
                order.push_back(int(i));
                taken[i] = true;
            }
    for (size_t i = 0; i < codecs.Formats.size(); ++i)
        if (!taken[i] && codecs.Formats[i].MatchesSignature(head.data(), head.size()))
            order.push_back(int(i));
    return order;
}

// Only a definite "no" from the format's own check rules a tar out; an undecided answer still
// leads to an attempt to open it.
bool LooksLikeTar(const CArcInfo& tar, const std::vector<uint8_t>& head)
{
    if (head.size() < kTarHeadSize)
        return false;
    if (tar.IsArc)
        return tar.IsArc(head.data(), head.size()) != z7::k_IsArc_Res_NO;
    return tar.MatchesSignature(head.data(), head.size());
}
} // namespace

CArchiveLink::~CArchiveLink()
{
    Close();
}

bool CArchiveLink::Open(const CCodecs& codecs, const WString& path, CArchiveOpenCallback* callback)
{
    Close();
    ComPtr<z7::IInStream> stream;
    stream.Attach(CInFileStream::Open(path));
    if (!stream)
        return false;
    const std::vector<uint8_t> head = ReadHead(stream.Get(), kHeadSize);
    if (!OpenWith(codecs, FormatOrder(codecs, path, head), stream, callback))
        return false;
    OpenInner(codecs, callback);
    return true;
}

bool CArchiveLink::OpenWith(const CCodecs& codecs, const std::vector<int>& formats,
                            const ComPtr<z7::IInStream>& stream, CArchiveOpenCallback* callback)
{
    for (int format : formats)
    {
        ComPtr<z7::IInArchive> archive;
        archive.Attach(codecs.CreateInArchive(size_t(format)));
        // ReadHead or the format tried before has moved the position, so each attempt starts with
        // a rewind.
        if (!archive || stream->Seek(0, z7::STREAM_SEEK_SET, nullptr) != z7::S_OK)
            continue;
        // Only an archive that starts where the file starts.
        const uint64_t maxCheckStart = 0;
        const z7::HRESULT result = archive->Open(stream.Get(), &maxCheckStart, callback);
        if (result == z7::S_OK)
        {
            m_arcs.push_back(Arc{archive, stream, format});
            return true;
        }
        archive->Close();
        // Other errors only mean that this format does not fit, and the next one is tried.
        if (result == z7::E_ABORT)
            return false;
    }
    return false;
}

void CArchiveLink::OpenInner(const CCodecs& codecs, CArchiveOpenCallback* callback)
{
    // This reference points into m_arcs, and OpenWith may append to that vector, so it must not be
    // used after the call at the end.
    const Arc& outer = m_arcs.back();
    const CArcInfo& info = codecs.Formats[size_t(outer.format)];
    const bool split = info.Name == u"Split";
    if (!split && !info.IsSingleStream())
        return;
    uint32_t count = 0;
    if (outer.archive->GetNumberOfItems(&count) != z7::S_OK || count != 1)
        return;
    PropValue value;
    if (outer.archive->GetProperty(0, z7::kpidIsDir, value.Out()) == z7::S_OK && value.IsTrue())
        return;
    WString innerName;
    if (outer.archive->GetProperty(0, z7::kpidPath, value.Out()) == z7::S_OK)
        value.GetText(innerName);

    // The library's own stream of the item when it can seek (a split set's
    // joined volumes); otherwise the item is read through an extraction.
    ComPtr<z7::IInStream> stream;
    if (auto getStream = outer.archive.As<z7::IInArchiveGetStream>(z7::IID_IInArchiveGetStream))
    {
        ComPtr<z7::ISequentialInStream> sequential;
        if (getStream->GetStream(0, sequential.Out()) == z7::S_OK && sequential)
            stream = sequential.As<z7::IInStream>(z7::IID_IInStream);
    }
    // The extraction runs apart from the open callback, so it is handed the password already
    // entered there, or an empty one.
    if (!stream)
        stream.Attach(CItemInStream::Create(outer.archive.Get(), 0,
                                            callback->m_bPasswordIsDefined ? callback->m_strPassword
                                                                           : WString()));

    std::vector<int> formats;
    if (split)
        formats = FormatOrder(codecs, innerName, ReadHead(stream.Get(), kHeadSize));
    else
    {
        // Only a tar is looked for inside a compressor: for a.tar.gz the first 512 unpacked bytes
        // decide, and any other content leaves the gzip archive as the innermost.
        const int tar = codecs.FindFormat(u"tar");
        if (tar < 0 ||
            !LooksLikeTar(codecs.Formats[size_t(tar)], ReadHead(stream.Get(), kTarHeadSize)))
            return;
        formats.push_back(tar);
    }
    callback->SetVolumesAllowed(false);
    // The result is dropped on purpose: when nothing opens, m_arcs is unchanged and the outer
    // archive stays in use.
    OpenWith(codecs, formats, stream, callback);
    callback->SetVolumesAllowed(true);
}

// Does nothing when no archive is open, so Open and the destructor call it without a check.
void CArchiveLink::Close()
{
    while (!m_arcs.empty())
    {
        Arc& arc = m_arcs.back();
        arc.archive->Close();
        // The archive goes before its stream: a stream read by an extraction
        // thread stops that thread before the archive it reads is closed.
        arc.archive.Reset();
        arc.stream.Reset();
        m_arcs.pop_back();
    }
}

z7::IInArchive* CArchiveLink::GetArchive() const
{
    return m_arcs.empty() ? nullptr : m_arcs.back().archive.Get();
}

int CArchiveLink::GetFormatIndex() const
{
    return m_arcs.empty() ? -1 : m_arcs.back().format;
}
