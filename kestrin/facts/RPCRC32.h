// RPCRC32 ("CRC32"): the CRC-32 of each resource's content, kept in a
// one-word block of the resource's record.
//
// The word is the standard CRC-32 (IEEE 802.3, zlib) of the bytes the filter
// delivered, and 0 when the resource gave no content. It is also 0 when the
// content was not seen whole (see RPContentDigest): a CRC-32 has no spare
// value for "unknown", so whoever groups by it treats 0 on a non-empty file
// as no checksum.
#pragma once

#include "kestrin/facts/RPContentDigest.h"
#include "kestrin/tree/RecordBlocks.h"

class RPCRC32 : public RPContentDigest
{
public:
    RPCRC32();

    void GetName(WString& name) override { name = kBlockCRC32; }
    uint32_t GetBlockSize() override { return kCRC32Words; }

protected:
    void Start() override { m_nCRC = 0xFFFFFFFFu; }
    void Update(const BYTE* bytes, uint32_t length) override;
    void Finish() override;
    bool Record(uint32_t record, bool complete) override;

private:
    uint32_t m_nCRC = 0;
};
