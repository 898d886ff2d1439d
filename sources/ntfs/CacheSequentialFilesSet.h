// The block cache as the NTFS reader uses it: requests come in plan order
// and are served from the read-ahead blocks while they follow the plan.
// The first request the plan does not hold (one that goes backwards, or
// comes after the last planned block) turns the cache to direct reads until
// the next Reset.
//
// ReadAndCopy also hands every piece to a copy target: pieces from blocks
// straight from the cache memory, and a block is not given to later blocks
// while such a write may still read from it.
#pragma once

#include "sources/ntfs/CacheManagerBase.h"

class CacheSequentialFilesSet : public CacheManagerBase
{
public:
    CacheSequentialFilesSet();
    ~CacheSequentialFilesSet() override = default;

    void Reset() override;
    uint32_t Read(BYTE* buffer, uint32_t length, uint64_t offset) override;
    uint32_t ReadAndCopy(BYTE* buffer, uint32_t length, uint64_t offset,
                         CopyDataI* pCopyData) override;
    void HintOffset(uint64_t) override {}

    // The ring entry holding the offset, releasing the blocks passed over on
    // the way; cUIMax when the plan has none.
    uint32_t FindBlock(uint64_t offset);

    bool m_bSequential = true;

protected:
    // Writes a piece taken from block memory to the copy target; answers the
    // write's completion when it may still be reading that memory. The
    // engine's copy target writes at once, so this answers null.
    virtual std::shared_ptr<CacheEvent> WriteSectors(CopyDataI& copy, uint32_t& size,
                                                     const BYTE* bytes);

private:
    uint32_t ReadPieces(BYTE* buffer, uint32_t length, uint64_t offset, CopyDataI* pCopyData);
    uint32_t ReadRestDirect(BYTE* buffer, uint32_t length, uint64_t offset, CopyDataI* pCopyData);
};
