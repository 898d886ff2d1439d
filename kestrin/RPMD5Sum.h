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
#include "kestrin/DigestReadState.h"
#include "kestrin/ResourceProcessorImpl.h"

// The word value of every word of the "no digest" mark.
constexpr uint32_t cMD5NoDigestWord = cUIMax;

inline bool IsMD5NoDigest(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    return (w0 & w1 & w2 & w3) == cMD5NoDigestWord;
}

class RPMD5Sum : public ResourceProcessorImpl
{
public:
    RPMD5Sum() = default;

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
    void GetName(WString& name) override { name = u"MD5Sum"; }
    uint32_t GetBlockSize() override { return 4; }

    // The digest of the last resource, valid after EndResource.
    const uint8_t* GetDigest() const { return m_digest; }
    bool IsComplete() const { return m_state.Complete(); }

private:
    MD5Context m_context{};
    uint8_t m_digest[16] = {};
    bool m_bContentSeen = false;
    bool m_bNeedsContent = false;
    DigestReadState m_state;
};
