/*
 * Presents a borrowed memory block as a stream of one block, read in place: GetBufferData returns
 * the memory itself, and nothing is copied into a LockedBuffer. m_bHasNext carries the state, set
 * by Open or ResetBuffer and cleared by ReadBlock, so SetMemory has to come before them.
 */
#include "kestrin/streams/DataStreamMem.h"

#include "kestrin/streams/CopyHookI.h"

void DataStreamMem::SetMemory(BYTE* data, uint32_t size)
{
    m_pMemory = data;
    m_nSize = data ? size : 0;
}

bool DataStreamMem::Open()
{
    if (m_pCopyData)
        m_pCopyData->CreateTargetFile(m_strFullName, m_strName, m_findData, -1);
    DataStreamI::ResetBuffer();
    // Has to follow the base reset, which sets the flag to true even when there is no block.
    m_bHasNext = m_pMemory != nullptr;
    return true;
}

void DataStreamMem::ResetBuffer()
{
    DataStreamI::ResetBuffer();
    m_bHasNext = m_pMemory != nullptr;
}

bool DataStreamMem::Close(bool)
{
    bool result = true;
    if (m_pCopyData)
        result = m_pCopyData->CloseTargetFile();
    m_bHasNext = false;
    return result;
}

bool DataStreamMem::HasMore()
{
    return m_bHasNext;
}

uint32_t DataStreamMem::ReadBlock(uint64_t&, int)
{
    m_bHasNext = false;
    const uint32_t length = m_pMemory ? uint32_t(m_nSize & 0xFFFFFFFFu) : 0;
    if (m_pMemory && m_pCopyData)
    {
        uint32_t size = length;
        m_pCopyData->WriteData(size, m_pMemory);
    }
    return length;
}

LockedBuffer* DataStreamMem::GetBuffer()
{
    return nullptr;
}

BYTE* DataStreamMem::GetBufferData()
{
    return m_pMemory;
}
