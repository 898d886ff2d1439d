#include "kestrin/facts/RPContentDigest.h"

void RPContentDigest::BeginResource()
{
    m_bBegun = true;
    m_bContentSeen = false;
    m_bSpecial = false;
    m_bAtEnd = false;
    m_nKnownSize = kUnknownStreamSize;
    m_pStream = nullptr;
    Start();
}

void RPContentDigest::SetDataStream(DataStreamI* stream)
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

bool RPContentDigest::ProcessData(BYTE* bytes, uint32_t length)
{
    m_bContentSeen = true;
    Update(bytes, length);
    // Asked while the stream is still open: after the last block it has
    // nothing more to give.
    if (m_pStream)
        m_bAtEnd = !m_pStream->HasMore() && !m_pStream->EndedEarly();
    return true;
}

bool RPContentDigest::IsComplete() const
{
    if (!m_bBegun || m_bSpecial)
        return false;
    if (m_bContentSeen)
        return m_bAtEnd;
    return m_nKnownSize == 0 || m_nKnownSize == kUnknownStreamSize;
}

bool RPContentDigest::ResourceDone(uint32_t first, uint32_t, bool)
{
    const bool complete = IsComplete();
    // A later record without its own BeginResource (its stream did not open)
    // is not complete.
    m_bBegun = false;
    m_pStream = nullptr;
    if (!m_pIndex2File)
        return false;
    return Record(first, complete);
}
