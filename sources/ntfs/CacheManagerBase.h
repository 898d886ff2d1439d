// The block cache under the NTFS reader: a fixed ring of page-locked memory
// (at least 32 MiB) into which the planned blocks are read ahead, as many at
// a time as the free memory holds, by the cache's own I/O thread. The
// consumer waits for a block's read before it touches the block; a block is
// released (its memory given to the next planned blocks) once the consumer
// has passed over it and no copy write still reads from it.
//
// Direct reads bypass the plan: they read whole units (the cluster size once
// a plan has started, 4096 before), through a bounce buffer when the request
// is not a whole number of units.
//
// One thread uses a cache; the I/O thread only reads into the memory of
// blocks in flight.
#pragma once

#include "base/LockedBuffer.h"
#include "platform/FileHandle.h"
#include "sources/ntfs/CacheBlockList.h"
#include "sources/ntfs/ICacheFileReader.h"
#include "sources/ntfs/OverlappedReader.h"

#include <memory>

class CacheManagerBase : public ICacheFileReader
{
public:
    CacheManagerBase();
    ~CacheManagerBase() override;
    CacheManagerBase(const CacheManagerBase&) = delete;
    CacheManagerBase& operator=(const CacheManagerBase&) = delete;

    // Keeps the configured cache size: the owner sets it before opening.
    void Open(HANDLE hFile) override;
    // cache size = max(bytes, 32 MiB), rounded up to whole pages; ends any
    // plan. The memory is kept when it is already large enough.
    void SetCacheSize(uint32_t bytes);
    void Reset() override;
    bool AllocBlocks(uint32_t count, uint64_t*& pOffsets, uint64_t*& pLengths) override;
    void Start(uint64_t unit) override;
    uint32_t ReadDirect(BYTE* buffer, uint32_t length, uint64_t offset) override;
    uint32_t GetCacheSize() const override { return m_nSize; }
    uint32_t GetMaxBlockSize() const override { return kMaxBlockSize; }

    static constexpr uint32_t kMinCacheSize = 0x2000000;
    static constexpr uint32_t kMaxBlockSize = 0x10000;
    static constexpr uint32_t kMinRingSize = 1000;

    // The state below is the cache's own; tests look at it.
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    // Buffered twin of a direct-I/O volume, for reads the kernel refuses to
    // do unbuffered for their alignment.
    FileHandle m_bufferedFile;
    uint64_t m_nUnit = 4096;
    LockedBuffer m_bounce;
    CacheBlockList m_cacheBlockList;
    uint32_t m_nSize = 0;
    LockedBuffer m_memory;
    BYTE* m_pMem = nullptr;
    uint32_t m_nFreeSize = 0;
    BYTE* m_pFreeMem = nullptr;
    uint32_t m_nBlocks = 0;
    std::unique_ptr<uint64_t[]> m_pOffset;
    std::unique_ptr<uint64_t[]> m_pLength;
    uint32_t m_nBlocksReadStart = cUIMax;

protected:
    // Issues planned blocks from `first` while each fits; the number issued.
    uint32_t IssueReads(uint32_t first);
    bool IssueRead(uint32_t i);
    // Waits for the block's read; the bytes it brought in.
    uint64_t WaitBlockRead(uint32_t i);
    // Releases passed-over blocks from the head while their copy writes allow
    // (waiting for those writes when `wait`), refilling the freed memory.
    void ReleaseConsumed(bool wait);
    bool ReleaseAt(uint32_t i, bool wait);
    bool ReleaseBlock(uint32_t i, bool wait);

private:
    // Hands the read of ring entry `index` to the I/O thread.
    void SubmitRead(uint32_t index);

    // Destroyed first: its thread finishes the reads into m_memory.
    OverlappedReader m_reader;
};
