/*
 * Computes a CRC-32 block by block between BeginResource and EndResource; ResourceDone then stores
 * it in the record.
 */
#include "kestrin/RPCRC32.h"

#include "base/Checksums.h"
#include "kestrin/Index2FileBase.h"

RPCRC32::RPCRC32()
{
    // Builds the program-wide table now rather than inside the first block.
    GetCrc32Table();
}

void RPCRC32::BeginResource()
{
    m_nCRC = 0xFFFFFFFFu;
    m_bContentSeen = false;
    m_state.Begin();
}

bool RPCRC32::ProcessData(BYTE* bytes, uint32_t length)
{
    m_bContentSeen = true;
    m_nCRC = Crc32Update(m_nCRC, bytes, length);
    m_state.Data();
    return true;
}

void RPCRC32::EndResource()
{
    // Without any bytes the register is still 0xFFFFFFFF, so the inversion already gives 0.
    m_nCRC = ~m_nCRC;
    if (!m_bContentSeen)
        m_nCRC = 0;
}

bool RPCRC32::ResourceDone(uint32_t first, uint32_t, bool)
{
    // Completeness is read before Done closes the state.
    const uint32_t crc = m_state.Complete() ? m_nCRC : 0;
    m_state.Done();
    if (!m_pIndex2File)
        return false;
    return m_pIndex2File->SetWord(first, crc, uint8_t(m_nBlockStart));
}
