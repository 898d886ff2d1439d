// The ring of blocks a block cache has in flight: each entry is one planned
// byte range read ahead into the cache memory, with the completion of its
// read and the completions of copy writes still reading from its memory.
//
// Entries are used in order from the head; the ring grows by 10000 entries
// when it is full. Empty is head = last = cUIMax.
#pragma once

#include "platform/WinTypes.h"
#include "sources/ntfs/CacheEvent.h"

#include <memory>
#include <vector>

struct CacheBlock
{
    uint64_t m_nLength = 0; // bytes
    uint64_t m_nOffset = 0; // byte offset on the volume
    BYTE* m_pMem = nullptr; // inside the cache memory
    // The read of the block; set when it has finished.
    std::unique_ptr<CacheEvent> m_hEvent;
    bool m_bReadPending = false;
    // Bytes the finished read brought in (valid once it is not pending).
    uint64_t m_nRead = 0;
    // Copy writes from the block's memory that may still be running.
    std::vector<std::shared_ptr<CacheEvent>> m_vecWriteEvents;
    // Passed over by the consumer: to be released as soon as its writes let it.
    bool m_bConsumed = false;
};

class CacheBlockList
{
public:
    CacheBlockList() = default;
    CacheBlockList(const CacheBlockList&) = delete;
    CacheBlockList& operator=(const CacheBlockList&) = delete;

    // A new last block; its read event, reset for the read about to be
    // issued into it.
    CacheEvent* Push(uint64_t nOffset, uint64_t nLength, BYTE* pMem);
    // Drops the newest block (whose read was not issued).
    void PopLast();
    // Drops every block. Reads still in flight are waited for first, since
    // they write into the cache memory.
    void Clear();
    // A new capacity, the live entries copied in ring order from index 0.
    void Resize(uint32_t nSize);
    bool IsEmpty() const { return m_nHead == cUIMax; }
    bool IsFull() const;
    // The entry after i, wrapping at the capacity.
    uint32_t Next(uint32_t i) const { return i + 1 == m_nSize ? 0 : i + 1; }
    // Live entries.
    uint32_t GetCount() const;

    uint32_t m_nHead = cUIMax;
    uint32_t m_nLast = cUIMax;
    uint32_t m_nSize = 0;
    std::vector<CacheBlock> m_pBlocks;

    static constexpr uint32_t kGrowBy = 10000;
};
