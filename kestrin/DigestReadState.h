// DigestReadState: whether the content processors saw the whole content of
// the resource they are about to record.
//
// A checksum is only worth keeping when it covers the resource's bytes from
// first to last. The walk still reports a resource whose stream did not
// open (unreadable, vanished between listing and reading), whose reading
// ended early (a stop, a read error answered with Cancel, a stream that
// stopped giving data), and items that have no content of their own
// (folders, symbolic links, FIFOs and devices, which are never opened).
// Their checksum would be zero or the leftover of the previous file, and
// would make unrelated files look equal. The tracker follows the per-resource
// calls and answers Complete only when:
// - BeginResource came for this resource (the stream opened or the item was
//   shown), and
// - the item is not a folder, link or device by its find data, and
// - the stream had nothing more to give after the last block, and not
//   because it gave up early, or, when no block came, the item's known
//   size is 0.
#pragma once

#include "kestrin/DataStreamI.h"

class DigestReadState
{
public:
    void Begin()
    {
        m_bBegun = true;
        m_bContentSeen = false;
        m_bSpecial = false;
        m_bAtEnd = false;
        m_nKnownSize = kUnknownStreamSize;
        m_pStream = nullptr;
    }
    void SetStream(DataStreamI* stream)
    {
        m_pStream = stream;
        if (!stream)
            return;
        if (stream->HasFindData())
        {
            const WIN32_FIND_DATAW& fd = stream->GetFindDataRecord();
            m_bSpecial = (fd.dwFileAttributes & kNoContentAttributes) != 0;
            m_nKnownSize = FindDataSize(fd);
        }
        else
            m_nKnownSize = stream->GetSize();
    }
    // After each block, while the stream is still open.
    void Data()
    {
        m_bContentSeen = true;
        if (m_pStream)
            m_bAtEnd = !m_pStream->HasMore() && !m_pStream->EndedEarly();
    }
    void Detach() { m_pStream = nullptr; }
    bool Complete() const
    {
        if (!m_bBegun || m_bSpecial)
            return false;
        if (m_bContentSeen)
            return m_bAtEnd;
        return m_nKnownSize == 0 || m_nKnownSize == kUnknownStreamSize;
    }
    // After the resource was recorded: a later record without BeginResource
    // is not complete.
    void Done()
    {
        m_bBegun = false;
        m_pStream = nullptr;
    }

    // Folders (also as the NTFS name-record flag), links and devices.
    static constexpr DWORD kNoContentAttributes = FILE_ATTRIBUTE_DIRECTORY | 0x10000000 |
                                                  FILE_ATTRIBUTE_REPARSE_POINT |
                                                  FILE_ATTRIBUTE_DEVICE;

private:
    bool m_bBegun = false;
    bool m_bContentSeen = false;
    bool m_bSpecial = false;
    bool m_bAtEnd = true;
    uint64_t m_nKnownSize = kUnknownStreamSize;
    DataStreamI* m_pStream = nullptr;
};
