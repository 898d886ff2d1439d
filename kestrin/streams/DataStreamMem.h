// A stream over a block of memory, or over nothing at all.
//
// The spider wraps every container item in a DataStreamMem without a memory
// block, so that processors see the item's find data and names through the
// same interface as content. With a block, the whole block is one read.
#pragma once

#include "kestrin/streams/DataStreamI.h"

class DataStreamMem : public DataStreamI
{
public:
    DataStreamMem() = default;
    // The block is borrowed; its size becomes the stream's size.
    void SetMemory(BYTE* data, uint32_t size);

    bool Open() override;
    void ResetBuffer() override;
    bool Close(bool completed) override;
    bool HasMore() override;
    bool KnowsItsEnd() const override { return true; }
    uint32_t ReadBlock(uint64_t& requested, int flag) override;
    LockedBuffer* GetBuffer() override;
    BYTE* GetBufferData() override;

private:
    BYTE* m_pMemory = nullptr;
};
