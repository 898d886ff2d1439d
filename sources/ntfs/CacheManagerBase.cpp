/*
 * Turns a plan of volume blocks into reads ahead. AllocBlocks hands out the offset and length
 * arrays, Start scales them from units to bytes, and IssueReads places blocks in memory until one
 * does not fit. Each release at the head frees memory and issues more. m_pFreeMem and m_nFreeSize
 * describe the free part of the memory, and m_nBlocksReadStart is the next planned block to issue,
 * cUIMax while no plan runs.
 */
#include "sources/ntfs/CacheManagerBase.h"

#include "base/LogManager.h"
#include "base/SystemProbes.h"
#include "platform/VolumeAccess.h"

#include <algorithm>
#include <cstring>
#include <new>

CacheManagerBase::CacheManagerBase()
{
    // The spider binds the native functions at start; a cache made alone
    // (a tool, a test) binds them here unless someone already did.
    if (!NtReadFile)
        BindNtdllFunctions();
}

CacheManagerBase::~CacheManagerBase()
{
    // In a destructor this is the base class's own Reset. It waits for reads and writes in flight
    // before the members, and the memory with them, go away.
    Reset();
}

void CacheManagerBase::Open(HANDLE hFile)
{
    Reset();
    if (m_nSize == 0)
        SetCacheSize(kMinCacheSize);
    m_hFile = hFile;
    m_bufferedFile.Reset(
        hFile != INVALID_HANDLE_VALUE && UsesDirectIo(hFile) ? ReopenBuffered(hFile) : -1);
}

void CacheManagerBase::SetCacheSize(uint32_t bytes)
{
    // Reads in flight write into the memory that may be replaced.
    Reset();
    uint64_t size = std::max(bytes, kMinCacheSize);
    // Whole pages: blocks placed one after another then stay aligned for
    // direct I/O when the ring wraps.
    size = (size + 4095) / 4096 * 4096;
    // The size and its 1024 extra bytes must fit in 32 bits. A request of 4294967295 rounds up to
    // 4294967296 and is cut to 4294963200, still whole pages.
    if (size + 1024 > UINT32_MAX)
        size = (uint64_t(UINT32_MAX) - 1024) / 4096 * 4096;
    BYTE* memory = m_memory.Reserve(uint32_t(size + 1024));
    if (!VARKEL_CHECK(memory != nullptr))
        return;
    m_nSize = uint32_t(size);
    m_pMem = memory;
    m_pFreeMem = m_pMem;
    m_nFreeSize = m_nSize;
    m_nBlocks = 0;
    m_pOffset.reset();
    m_pLength.reset();
}

void CacheManagerBase::Reset()
{
    // With cUIMax here IssueReads does nothing, so the arrays of the old plan can stay allocated
    // without being read.
    m_nBlocksReadStart = cUIMax;
    m_cacheBlockList.Clear();
    m_pFreeMem = m_pMem;
    m_nFreeSize = m_nSize;
}

bool CacheManagerBase::AllocBlocks(uint32_t count, uint64_t*& pOffsets, uint64_t*& pLengths)
{
    m_nBlocksReadStart = cUIMax;
    m_nBlocks = 0;
    // A count of zero still allocates one element, so success gives non-null pointers.
    m_pOffset.reset(new (std::nothrow) uint64_t[count ? count : 1]);
    m_pLength.reset(new (std::nothrow) uint64_t[count ? count : 1]);
    if (!m_pOffset || !m_pLength)
    {
        m_pOffset.reset();
        m_pLength.reset();
        pOffsets = pLengths = nullptr;
        return false;
    }
    m_nBlocks = count;
    pOffsets = m_pOffset.get();
    pLengths = m_pLength.get();
    return true;
}

// Expects the free memory to be whole, as Reset leaves it: the ring is emptied here, but
// m_pFreeMem and m_nFreeSize are not set back.
void CacheManagerBase::Start(uint64_t unit)
{
    if (!VARKEL_CHECK(unit > 0))
        return;
    m_nUnit = unit;
    // 5000 blocks give 5000 / 10 + 1000 = 1500 entries; up to 1000 blocks give 1000. This is only
    // a starting size, as Push grows the ring.
    const uint32_t ring = m_nBlocks > kMinRingSize ? m_nBlocks / 10 + kMinRingSize : kMinRingSize;
    m_cacheBlockList.Clear();
    m_cacheBlockList.Resize(ring);
    for (uint32_t i = 0; i < m_nBlocks; ++i)
    {
        // A block that does not fit in 64 bits once in bytes is never read
        // ahead (4 GiB and more is refused when issued).
        const bool fits = m_pOffset[i] <= UINT64_MAX / unit && m_pLength[i] <= UINT64_MAX / unit;
        m_pOffset[i] = fits ? m_pOffset[i] * unit : 0;
        // UINT64_MAX fails the size test in IssueRead, so reading ahead stops at this block and
        // does not go on to the later ones.
        m_pLength[i] = fits ? m_pLength[i] * unit : UINT64_MAX;
        VARKEL_ASSERT(m_pLength[i] <= m_nSize);
    }
    m_nBlocksReadStart = 0;
    IssueReads(0);
}

uint32_t CacheManagerBase::IssueReads(uint32_t first)
{
    if (first >= m_nBlocks || first == cUIMax)
        return 0;
    uint32_t i = first;
    // Stops at the first block that does not fit instead of trying smaller ones behind it: the
    // ring must hold blocks in plan order.
    while (i < m_nBlocks && IssueRead(i))
        ++i;
    VARKEL_ASSERT(i == m_nBlocksReadStart);
    return i - first;
}

void CacheManagerBase::SubmitRead(uint32_t index)
{
    CacheBlock& block = m_cacheBlockList.m_pBlocks[index];
    // Without this mark WaitBlockRead and DropBlock would not wait for the read.
    block.m_bReadPending = true;
    m_reader.Submit(OverlappedReader::Request{m_hFile, m_bufferedFile.Get(), block.m_pMem,
                                              uint32_t(block.m_nLength), block.m_nOffset,
                                              block.m_hEvent.get()});
}

bool CacheManagerBase::IssueRead(uint32_t i)
{
    const uint64_t length = m_pLength[i];
    const uint64_t offset = m_pOffset[i];
    if (length >= 0x100000000ull || length > m_nFreeSize)
        return false;
    if (length == 0)
    {
        // Nothing to read: the plan simply moves on.
        ++m_nBlocksReadStart;
        return true;
    }
    BYTE* const end = m_pMem + m_nSize;
    // When all memory is free, starting again at its beginning avoids a needless split.
    if (m_nFreeSize == m_nSize || m_pFreeMem == end)
    {
        VARKEL_ASSERT(m_nFreeSize != m_nSize || m_cacheBlockList.IsEmpty());
        m_pFreeMem = m_pMem;
    }
    const uint64_t toEnd = uint64_t(end - m_pFreeMem);
    // With 16 KiB left before the end, a 64 KiB block becomes two entries: 16 KiB at offset, and
    // 48 KiB at offset + 16 KiB placed at the start of the memory.
    if (length <= toEnd)
    {
        if (!VARKEL_CHECK(0 != m_cacheBlockList.Push(offset, length, m_pFreeMem)))
            return false;
        SubmitRead(m_cacheBlockList.m_nLast);
        m_pFreeMem += length;
    }
    else
    {
        // The block is split at the end of the memory: its first part up to
        // the end, the rest at the start.
        if (!VARKEL_CHECK(0 != m_cacheBlockList.Push(offset, toEnd, m_pFreeMem)))
            return false;
        if (!VARKEL_CHECK(0 != m_cacheBlockList.Push(offset + toEnd, length - toEnd, m_pMem)))
        {
            // Neither read has been submitted yet and the free counters are untouched, so dropping
            // the first part undoes everything. That is why both pushes come before both submits.
            m_cacheBlockList.PopLast();
            return false;
        }
        // Taken after the second push, which may have grown the ring.
        const uint32_t last = m_cacheBlockList.m_nLast;
        SubmitRead(last == 0 ? m_cacheBlockList.m_nSize - 1 : last - 1);
        SubmitRead(last);
        m_pFreeMem = m_pMem + (length - toEnd);
    }
    m_nFreeSize -= uint32_t(length);
    ++m_nBlocksReadStart;
    VARKEL_ASSERT(m_pFreeMem <= m_pMem + m_nSize);
    if (m_pFreeMem == end)
        m_pFreeMem = m_pMem;
    return true;
}

uint64_t CacheManagerBase::WaitBlockRead(uint32_t i)
{
    CacheBlock& block = m_cacheBlockList.m_pBlocks[i];
    if (block.m_bReadPending)
    {
        // The count is kept in m_nRead, so later calls for this entry do not wait again.
        block.m_nRead = block.m_hEvent->Wait().Information;
        block.m_bReadPending = false;
    }
    return block.m_nRead;
}

bool CacheManagerBase::ReleaseBlock(uint32_t i, bool wait)
{
    WaitBlockRead(i);
    auto& writes = m_cacheBlockList.m_pBlocks[i].m_vecWriteEvents;
    if (wait)
    {
        for (auto& write : writes)
            write->Wait();
        writes.clear();
        return true;
    }
    // Finished writes are removed even when a running one ends the attempt, so the next attempt
    // has fewer to check.
    while (!writes.empty())
    {
        if (!writes.back()->IsSet())
            return false;
        writes.pop_back();
    }
    return true;
}

bool CacheManagerBase::ReleaseAt(uint32_t i, bool wait)
{
    CacheBlockList& list = m_cacheBlockList;
    // Only the head may go: the used memory is one stretch running round the ring, and m_nFreeSize
    // could not describe a gap inside it.
    VARKEL_ASSERT(i == list.m_nHead);
    if (!ReleaseBlock(i, wait))
        return false;
    CacheBlock& block = list.m_pBlocks[i];
    m_nFreeSize += uint32_t(block.m_nLength);
    VARKEL_ASSERT(m_nFreeSize <= m_nSize);
    block.m_nLength = 0;
    block.m_bConsumed = false;
    if (i == list.m_nLast)
        list.m_nHead = list.m_nLast = cUIMax;
    else
        list.m_nHead = list.Next(i);
    // Must come last: the pushes may grow the ring and move its entries, after which block and i
    // no longer name the same entry.
    if (m_nBlocksReadStart < m_nBlocks)
        IssueReads(m_nBlocksReadStart);
    return true;
}

void CacheManagerBase::ReleaseConsumed(bool wait)
{
    CacheBlockList& list = m_cacheBlockList;
    while (!list.IsEmpty() && list.m_pBlocks[list.m_nHead].m_bConsumed)
        if (!ReleaseAt(list.m_nHead, wait))
            break;
}

uint32_t CacheManagerBase::ReadDirect(BYTE* buffer, uint32_t length, uint64_t offset)
{
    if (length == 0)
        return 0;
    const uint64_t unit = m_nUnit;
    const uint64_t start = offset / unit * unit;
    // Keeps the rounding up below from wrapping past 64 bits.
    if (offset > UINT64_MAX - length - unit)
        return 0;
    // With a unit of 4096, 100 bytes at 5000 are read as 4096 to 8192, and skip below is 904.
    const uint64_t end = (offset + length + unit - 1) / unit * unit;
    const bool whole = start == offset && end == offset + length;
    if (!whole && end - start > UINT32_MAX)
        return 0;
    BYTE* target = buffer;
    if (!whole)
    {
        target = m_bounce.Reserve(uint32_t(end - start));
        if (!VARKEL_CHECK(target != nullptr))
            return 0;
    }
    IO_STATUS_BLOCK status;
    const NTSTATUS result =
        ReadVolumeAt(m_hFile, m_bufferedFile.Get(), target, uint32_t(end - start), start, status);
    uint64_t count = 0;
    if (result == STATUS_SUCCESS)
        count = status.Information;
    else if (result == STATUS_INVALID_PARAMETER)
    {
        // Nothing was read: the caller must not take its buffer as data.
        VARKEL_ASSERT(false);
        count = 0;
    }
    if (whole)
        return uint32_t(count);
    const uint64_t skip = offset - start;
    // A short read counts only past the skipped bytes: with a skip of 904, 950 bytes read give 46.
    const uint64_t got = count > skip ? std::min<uint64_t>(count - skip, length) : 0;
    if (got > 0)
        std::memcpy(buffer, target + skip, size_t(got));
    return uint32_t(got);
}
