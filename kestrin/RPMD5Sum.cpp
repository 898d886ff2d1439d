/*
 * Feeds a resource's blocks into an MD5 context; EndResource finishes the digest, and ResourceDone
 * writes it as four words, or the mark if the read was incomplete.
 */
#include "kestrin/RPMD5Sum.h"

#include "kestrin/Index2FileBase.h"

#include <cstring>

void RPMD5Sum::BeginResource()
{
    m_bContentSeen = false;
    std::memset(m_digest, 0, sizeof m_digest);
    MD5Init(m_context);
    m_state.Begin();
}

bool RPMD5Sum::ProcessData(BYTE* bytes, uint32_t length)
{
    m_bContentSeen = true;
    MD5Update(m_context, bytes, length);
    m_state.Data();
    return true;
}

void RPMD5Sum::EndResource()
{
    MD5Final(m_digest, m_context);
    std::memset(&m_context, 0, sizeof m_context);
    if (!m_bContentSeen)
        std::memset(m_digest, 0, sizeof m_digest);
}

bool RPMD5Sum::ResourceDone(uint32_t first, uint32_t, bool)
{
    const bool complete = m_state.Complete();
    m_state.Done();
    if (!m_pIndex2File)
        return false;
    // Digest bytes 01 02 03 04 become the word 0x01020304. A failed write ends the loop, leaving
    // earlier words stored.
    for (uint32_t j = 0; j < 4; ++j)
    {
        const uint8_t* d = m_digest + 4 * j;
        const uint32_t word = complete ? uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 |
                                             uint32_t(d[2]) << 8 | uint32_t(d[3])
                                       : cMD5NoDigestWord;
        if (!m_pIndex2File->SetWord(first, word, uint8_t(m_nBlockStart + j)))
            return false;
    }
    return true;
}
