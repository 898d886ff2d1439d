/*
 * Serves requests from the planned blocks and falls back to direct reads. ReadPieces asks
 * FindBlock for the entry holding the current position, waits for its read, copies out what the
 * entry has and goes on until the request is filled. FindBlock marks entries it passes as
 * consumed, and releasing them lets the base class issue the next planned blocks. Once
 * m_bSequential is false, FindBlock is no longer asked.
 */
#include "sources/ntfs/CacheSequentialFilesSet.h"

#include "base/LogManager.h"
#include "kestrin/copy/CopyDataI.h"

#include <algorithm>
#include <cstring>

CacheSequentialFilesSet::CacheSequentialFilesSet()
{
    Reset();
}

void CacheSequentialFilesSet::Reset()
{
    CacheManagerBase::Reset();
    m_bSequential = true;
}

uint32_t CacheSequentialFilesSet::Read(BYTE* buffer, uint32_t length, uint64_t offset)
{
    return ReadPieces(buffer, length, offset, nullptr);
}

uint32_t CacheSequentialFilesSet::ReadAndCopy(BYTE* buffer, uint32_t length, uint64_t offset,
                                              CopyDataI* pCopyData)
{
    VARKEL_ASSERT(pCopyData != 0);
    return ReadPieces(buffer, length, offset, pCopyData);
}

std::shared_ptr<CacheEvent> CacheSequentialFilesSet::WriteSectors(CopyDataI& copy, uint32_t& size,
                                                                  const BYTE* bytes)
{
    copy.WriteSectorsAsync(size, bytes);
    return nullptr;
}

uint32_t CacheSequentialFilesSet::ReadRestDirect(BYTE* buffer, uint32_t length, uint64_t offset,
                                                 CopyDataI* pCopyData)
{
    const uint32_t nLengthRead = length;
    const uint32_t nResRead = ReadDirect(buffer, nLengthRead, offset);
    VARKEL_ASSERT(nResRead >= nLengthRead);
    if (pCopyData && nResRead > 0)
    {
        // Only the bytes really read go to the copy, taken from the caller's buffer, so no cache
        // block has to be held for this write.
        uint32_t size = nResRead;
        pCopyData->WriteData(size, buffer);
    }
    return nResRead;
}

uint32_t CacheSequentialFilesSet::ReadPieces(BYTE* buffer, uint32_t length, uint64_t offset,
                                             CopyDataI* pCopyData)
{
    VARKEL_ASSERT(m_cacheBlockList.m_nLast != m_cacheBlockList.m_nSize);
    uint32_t done = 0;
    while (done < length)
    {
        const uint64_t at = offset + done;
        uint32_t nRead = cUIMax;
        if (m_bSequential)
        {
            nRead = FindBlock(at);
            // By now FindBlock has passed over the blocks it could get, so searching again would
            // find nothing.
            if (nRead == cUIMax)
                m_bSequential = false;
        }
        if (nRead == cUIMax)
            return done + ReadRestDirect(buffer + done, length - done, at, pCopyData);

        const uint64_t brought = WaitBlockRead(nRead);
        // Taken only after FindBlock, whose releases may grow the ring and move its entries.
        CacheBlock& block = m_cacheBlockList.m_pBlocks[nRead];
        const uint64_t nBlockOffset = block.m_nOffset;
        VARKEL_ASSERT(at >= nBlockOffset);
        const uint64_t nOffsetDelta = at - nBlockOffset;
        // A request may span entries. For 8192 bytes at 70000 and a block of 65536 at 8192, the
        // delta is 61808 and 3728 bytes are taken here; the next turn starts at 73728.
        const uint64_t nLengthReadHere =
            std::min<uint64_t>(length - done, block.m_nLength - nOffsetDelta);
        // A block whose read came back short holds no data past what it
        // brought: that part is read directly, as the plan never read it.
        if (brought < nOffsetDelta + nLengthReadHere)
            return done + ReadRestDirect(buffer + done, length - done, at, pCopyData);
        if (!VARKEL_CHECK(block.m_pMem + nOffsetDelta + nLengthReadHere <= m_pMem + m_nSize))
            return done;
        const BYTE* source = block.m_pMem + nOffsetDelta;
        std::memcpy(buffer + done, source, size_t(nLengthReadHere));
        if (pCopyData)
        {
            uint32_t size = uint32_t(nLengthReadHere);
            auto write = WriteSectors(*pCopyData, size, source);
            // The entry keeps the completion of a write still running, and ReleaseBlock checks it
            // before the memory is reused.
            if (write && !write->IsSet())
                block.m_vecWriteEvents.push_back(std::move(write));
        }
        done += uint32_t(nLengthReadHere);
    }
    return done;
}

uint32_t CacheSequentialFilesSet::FindBlock(uint64_t offset)
{
    CacheBlockList& list = m_cacheBlockList;
    if (list.IsEmpty())
    {
        // The ring can be empty with planned blocks left; without a started plan this issues
        // nothing.
        IssueReads(m_nBlocksReadStart);
        if (list.IsEmpty())
            return cUIMax;
    }
    // First pass: blocks passed over are released at once unless a copy write
    // still reads from them; those stay (and keep the memory after them from
    // being reused) until the second pass waits for their writes.
    bool wait = false;
    for (;;)
    {
        uint32_t nRead = cUIMax;
        if (!list.IsEmpty())
        {
            // Consumed entries may still stand at the head, held by their writes, so the search
            // skips to the first one not passed over.
            for (uint32_t i = list.m_nHead;; i = list.Next(i))
            {
                VARKEL_ASSERT(i < list.m_nSize);
                if (!list.m_pBlocks[i].m_bConsumed)
                {
                    nRead = i;
                    break;
                }
                if (i == list.m_nLast)
                    break;
            }
        }
        if (nRead == cUIMax)
        {
            if (!wait && !list.IsEmpty())
            {
                // Only consumed entries are left. Waiting for their writes frees memory, and each
                // release may bring in further planned blocks, so the search runs once more.
                wait = true;
                ReleaseConsumed(true);
                continue;
            }
            return cUIMax;
        }
        CacheBlock& block = list.m_pBlocks[nRead];
        // The subtraction avoids overflow in offset plus length. A block that matches is not
        // marked consumed, since the next request may continue inside it.
        if (block.m_nOffset <= offset && offset - block.m_nOffset < block.m_nLength)
            return nRead;
        // Blocks are passed in plan order, not by offset: one that lies after the requested offset
        // is given up too.
        block.m_bConsumed = true;
        ReleaseConsumed(wait);
    }
}
