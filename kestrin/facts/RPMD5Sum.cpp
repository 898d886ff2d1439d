/*
 * Hashes the content blocks of one resource with MD5 and writes the result as four words into its
 * record; Start, Update, Finish and Record run in that order.
 */
#include "kestrin/facts/RPMD5Sum.h"

#include "kestrin/tree/Index2FileBase.h"

#include <cstring>

void RPMD5Sum::Start()
{
    std::memset(m_digest, 0, sizeof m_digest);
    MD5Init(m_context);
}

void RPMD5Sum::Update(const BYTE* bytes, uint32_t length)
{
    MD5Update(m_context, bytes, length);
}

void RPMD5Sum::Finish()
{
    MD5Final(m_digest, m_context);
    std::memset(&m_context, 0, sizeof m_context);
    // MD5 of zero bytes is not zero but begins D4 1D 8C D9, so the digest is cleared by hand.
    if (!m_bContentSeen)
        std::memset(m_digest, 0, sizeof m_digest);
}

bool RPMD5Sum::Record(uint32_t record, bool complete)
{
    for (uint32_t j = 0; j < kMD5SumWords; ++j)
    {
        const uint8_t* d = m_digest + 4 * j;
        const uint32_t word = complete ? uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 |
                                             uint32_t(d[2]) << 8 | uint32_t(d[3])
                                       : cMD5NoDigestWord;
        if (!m_pIndex2File->SetWord(record, word, uint8_t(m_nBlockStart + j)))
            return false;
    }
    return true;
}
