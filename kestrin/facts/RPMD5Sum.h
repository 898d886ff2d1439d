// RPMD5Sum ("MD5Sum"): the MD5 digest of each resource's content, kept in a
// four-word block of the resource's record. Word j holds digest bytes 4j to
// 4j+3 as a big-endian number, so the words printed as eight hexadecimal
// digits each, word 0 first, give the usual digest text.
//
// A resource that gave no content gets four zero words (all empty files
// share that digest). A resource whose content was not seen whole, and an
// item without content of its own (folder, link, device), gets the
// "no digest" mark instead: all four words set. Duplicate grouping skips
// the mark, so such items never look equal to anything.
#pragma once

#include "base/Checksums.h"
#include "kestrin/facts/RPContentDigest.h"
#include "kestrin/tree/RecordBlocks.h"

class RPMD5Sum : public RPContentDigest
{
public:
    RPMD5Sum() = default;

    void GetName(WString& name) override { name = kBlockMD5Sum; }
    uint32_t GetBlockSize() override { return kMD5SumWords; }

    // The digest of the last resource, valid after EndResource.
    const uint8_t* GetDigest() const { return m_digest; }

protected:
    void Start() override;
    void Update(const BYTE* bytes, uint32_t length) override;
    void Finish() override;
    bool Record(uint32_t record, bool complete) override;

private:
    MD5Context m_context{};
    uint8_t m_digest[16] = {};
};
