/*
 * Keeps the ring's indices and the life of its entries. Push fills the entry after m_nLast,
 * growing the ring first when it is full; PopLast and Clear give entries back through DropBlock.
 * Growing moves the live entries to index 0, so indices and references taken before a Push may be
 * stale after it.
 */
#include "sources/ntfs/CacheBlockList.h"

#include "base/LogManager.h"

#include <utility>

namespace
{
void DropBlock(CacheBlock& block)
{
    // The read writes through m_pMem, so it must end before the pointer is forgotten. The event
    // object itself stays in the entry for Push to reset.
    if (block.m_bReadPending && block.m_hEvent)
        block.m_hEvent->Wait();
    block.m_bReadPending = false;
    for (auto& write : block.m_vecWriteEvents)
        write->Wait();
    block.m_vecWriteEvents.clear();
    block.m_nLength = 0;
    block.m_nRead = 0;
    block.m_nOffset = 0;
    block.m_pMem = nullptr;
    block.m_bConsumed = false;
}
} // namespace

bool CacheBlockList::IsFull() const
{
    // A ring without capacity counts as both empty and full, which makes the first Push allocate
    // it.
    if (IsEmpty())
        return m_nSize == 0;
    return m_nHead - m_nLast == 1 || m_nLast - m_nHead + 1 == m_nSize;
}

uint32_t CacheBlockList::GetCount() const
{
    if (IsEmpty())
        return 0;
    // Wrapped case: size 10, head 8, last 2 gives 10 - 8 + 2 + 1 = 5 entries (8, 9, 0, 1, 2).
    return m_nLast >= m_nHead ? m_nLast - m_nHead + 1 : m_nSize - m_nHead + m_nLast + 1;
}

CacheEvent* CacheBlockList::Push(uint64_t nOffset, uint64_t nLength, BYTE* pMem)
{
    VARKEL_ASSERT(nLength > 0);
    if (IsFull())
        Resize(m_nSize + kGrowBy);
    uint32_t i;
    if (IsEmpty())
    {
        VARKEL_ASSERT(m_nLast == cUIMax);
        i = 0;
        m_nHead = 0;
    }
    else
        i = Next(m_nLast);
    m_nLast = i;
    CacheBlock& block = m_pBlocks[i];
    block.m_nOffset = nOffset;
    block.m_nLength = nLength;
    block.m_pMem = pMem;
    block.m_nRead = 0;
    block.m_bConsumed = false;
    if (block.m_hEvent)
        block.m_hEvent->Reset();
    else
        block.m_hEvent = std::make_unique<CacheEvent>();
    return block.m_hEvent.get();
}

void CacheBlockList::PopLast()
{
    if (IsEmpty())
        return;
    DropBlock(m_pBlocks[m_nLast]);
    if (m_nLast == m_nHead)
        m_nHead = m_nLast = cUIMax;
    else
        m_nLast = m_nLast == 0 ? m_nSize - 1 : m_nLast - 1;
}

void CacheBlockList::Clear()
{
    for (auto& block : m_pBlocks)
        DropBlock(block);
    m_nHead = m_nLast = cUIMax;
}

void CacheBlockList::Resize(uint32_t nSize)
{
    const uint32_t count = GetCount();
    // The capacity never falls below the live entries, so none is lost.
    if (nSize < count)
        nSize = count;
    std::vector<CacheBlock> blocks(nSize);
    // The events move with their entries: a read in flight holds its
    // event's address, which stays the same.
    for (uint32_t k = 0, i = m_nHead; k < count; ++k, i = Next(i))
        blocks[k] = std::move(m_pBlocks[i]);
    m_pBlocks = std::move(blocks);
    m_nSize = nSize;
    if (count == 0)
        m_nHead = m_nLast = cUIMax;
    else
    {
        m_nHead = 0;
        m_nLast = count - 1;
    }
}
