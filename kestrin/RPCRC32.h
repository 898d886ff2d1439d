// RPCRC32 ("CRC32"): the CRC-32 of each resource's content, kept in a
// one-word block of the resource's record.
//
// The word is the standard CRC-32 (IEEE 802.3, zlib) of the bytes the filter
// delivered, and 0 when the resource gave no content. It is also 0 when the
// content was not seen whole (see DigestReadState): a CRC-32 has no spare
// value for "unknown", so whoever groups by it treats 0 on a non-empty file
// as no checksum.
#pragma once

#include "kestrin/DigestReadState.h"
#include "kestrin/ResourceProcessorImpl.h"

class RPCRC32 : public ResourceProcessorImpl
{
public:
    RPCRC32();

    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return m_bNeedsContent; }
    void BeginResource() override;
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE* bytes, uint32_t length) override;
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    void SetDataStream(DataStreamI* stream) override { m_state.SetStream(stream); }
    void EndResource() override;
    void DetachDataStream() override { m_state.Detach(); }
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override;
    void EndWalk() override {}
    void GetName(WString& name) override { name = u"CRC32"; }
    uint32_t GetBlockSize() override { return 1; }

    // The CRC of the last resource, valid after EndResource.
    uint32_t GetCRC() const { return m_nCRC; }
    // Whether the last resource was seen whole.
    bool IsComplete() const { return m_state.Complete(); }

private:
    uint32_t m_nCRC = 0;
    bool m_bContentSeen = false;
    bool m_bNeedsContent = false;
    DigestReadState m_state;
};
