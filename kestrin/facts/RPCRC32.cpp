#include "kestrin/facts/RPCRC32.h"

#include "base/Checksums.h"
#include "kestrin/tree/Index2FileBase.h"

RPCRC32::RPCRC32()
{
    // Builds the program-wide table now rather than inside the first block.
    GetCrc32Table();
}

void RPCRC32::Update(const BYTE* bytes, uint32_t length)
{
    m_nCRC = Crc32Update(m_nCRC, bytes, length);
}

void RPCRC32::Finish()
{
    m_nCRC = m_bContentSeen ? ~m_nCRC : 0;
}

bool RPCRC32::Record(uint32_t record, bool complete)
{
    return m_pIndex2File->SetWord(record, complete ? m_nCRC : 0, uint8_t(m_nBlockStart));
}
