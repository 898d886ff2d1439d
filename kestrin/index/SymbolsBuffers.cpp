/*
 * Stores postings as packed varints in two append-only buffers and copies one symbol's entries
 * back out as contiguous bytes. Both buffers interleave the entries of many symbols. The ends of a
 * symbol's chain live in the SymbolQueueSL the caller passes: Add updates the last-entry fields,
 * while the first-entry fields and the byte totals are left to the caller. Pending chains have to
 * be extracted before Reset, because later entries overwrite the same positions.
 */
#include "kestrin/index/SymbolsBuffers.h"

#include "base/LogManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bytes of the posting at p (one varint, or two when the first byte carries
// no value). Only for entries this process wrote itself.
uint32_t PostingLength(const unsigned char* p, uint8_t mask)
{
    const unsigned char* q = p;
    // The value bits are the lowest bits of the first byte. With 3 bits, delta 2 and value 5 pack
    // into 21, whose low bits 5 end the posting after one varint; value 9 does not fit, so 16 is
    // written, its low bits are 0 and a second varint holds the 9.
    const bool twoVarints = (*q & mask) == 0;
    while (*q++ & 0x80)
    {
    }
    if (twoVarints)
        while (*q++ & 0x80)
        {
        }
    return uint32_t(q - p);
}

uint8_t CheckedBits(uint32_t nBits, const WChar* source)
{
    // A varint byte carries seven payload bits, so a wider count could not be tested in the first
    // byte alone.
    if (nBits > 7)
    {
        ReportAssertion(u"0 <= nBits && nBits <= 7", source, __LINE__);
        return 7;
    }
    return uint8_t(nBits);
}
} // namespace

void SymbolsBufferO::Init(uint32_t capacity, uint32_t nBits)
{
    m_nBits = CheckedBits(nBits, u"SymbolsBufferO");
    m_nMask = uint8_t(255 >> (8 - m_nBits));
    m_nSize = capacity;
    m_pBuffer.Allocate(std::max<uint32_t>(capacity, 1));
    m_nFree = 1;
}

uint32_t SymbolsBufferO::Add(SymbolQueueSL& state, uint32_t value, uint32_t resource)
{
    const uint32_t e = m_nFree;
    uint32_t back = 0;
    if (state.m_nLastL1 != cUIMax)
    {
        if (state.m_nLastL1 >= e)
            ReportAssertion(u"nLast < m_nFree", u"SymbolsBufferO", __LINE__);
        back = e - state.m_nLastL1;
    }
    unsigned char* start = m_pBuffer.get() + e;
    unsigned char* posting = PutVarint(back, start);
    uint32_t delta = resource;
    if (state.m_nLastResource != cUIMax)
    {
        if (state.m_nLastResource >= resource)
            ReportAssertion(u"nFBase < nFile", u"SymbolsBufferO", __LINE__);
        // The last resource outlives a flush, so the first posting of a new run is still a delta
        // and runs can be joined byte for byte: resource 15 after 12 is stored as 3.
        delta = resource - state.m_nLastResource;
    }
    unsigned char* end = PutPosting(posting, delta, value, m_nBits);
    state.m_nLastResource = resource;
    state.m_nLastL1 = e;
    m_nFree = uint32_t(end - m_pBuffer.get());
    return uint32_t(end - posting);
}

void SymbolsBufferO::ExtractChains(Chain* chains, uint32_t count)
{
    const unsigned char* buffer = m_pBuffer.get();
    const unsigned char* end = buffer + m_nFree;
    uint32_t active = count;
    while (active > 0)
    {
        for (uint32_t j = 0; j < active;)
        {
            Chain& c = chains[j];
            uint32_t back = 0;
            if (c.m_nPos == cUIMax || c.m_nPos >= m_nFree)
                ReportAssertion(u"nStart < cUIMax", u"SymbolsBufferO", __LINE__);
            else
            {
                const unsigned char* p = buffer + c.m_nPos;
                GetVarint(p, end, back);
                const uint32_t length = PostingLength(p, m_nMask);
                if (length > uint32_t(c.m_pEnd - c.m_pBegin))
                    back = 0; // more postings than bytes recorded: reported below
                else
                {
                    c.m_pEnd -= length;
                    std::memcpy(c.m_pEnd, p, length);
                }
                if (back > c.m_nPos)
                {
                    ReportAssertion(u"nStart >= nTmp", u"SymbolsBufferO", __LINE__);
                    back = 0;
                }
            }
            // A distance equal to the position would lead to position 0, which holds no entry, so
            // it ends the chain as 0 does.
            if (back != 0 && back != c.m_nPos)
            {
                c.m_nPos -= back;
                __builtin_prefetch(buffer + c.m_nPos);
                ++j;
                continue;
            }
            if (c.m_pEnd != c.m_pBegin)
                ReportAssertion(u"nBytes == info->m_nBytes", u"SymbolsBufferO", __LINE__);
            // The last active chain takes the finished one's place and j stays, so the chain moved
            // in gets its turn next.
            std::swap(c, chains[--active]);
        }
    }
}

uint32_t SymbolsBufferO::Extract(uint32_t last, unsigned char* dest, uint32_t bytes)
{
    Chain chain{last, dest, dest + bytes};
    ExtractChains(&chain, 1);
    return uint32_t(dest + bytes - chain.m_pEnd);
}

void SymbolsBuffer::Init(uint32_t capacity, uint32_t nBits)
{
    m_nBits = CheckedBits(nBits, u"SymbolsBuffer");
    m_nMask = uint8_t(255 >> (8 - m_nBits));
    m_nSize = capacity;
    m_pBuffer.Allocate(std::max<uint32_t>(capacity, 1));
    m_pLinks.Allocate(std::max<uint32_t>(capacity, 1));
    m_nFree = 0;
}

uint32_t SymbolsBuffer::Add(SymbolQueueSL& state, uint32_t bytes, uint32_t runPosition)
{
    const uint32_t e = m_nFree;
    uint32_t delta = runPosition;
    if (state.m_nLastRun != cUIMax)
    {
        if (state.m_nLastRun >= runPosition)
            ReportAssertion(u"nFBase < nFile", u"SymbolsBuffer", __LINE__);
        delta = runPosition - state.m_nLastRun;
    }
    unsigned char* start = m_pBuffer.get() + e;
    unsigned char* end = PutPosting(start, delta, bytes, m_nBits);
    m_pLinks[e] = cUIMax;
    if (state.m_nLastL2 != cUIMax)
        m_pLinks[state.m_nLastL2] = e;
    state.m_nLastRun = runPosition;
    state.m_nLastL2 = e;
    m_nFree = uint32_t(end - m_pBuffer.get());
    return uint32_t(end - start);
}

uint32_t SymbolsBuffer::Extract(uint32_t first, unsigned char* dest, uint32_t byteCount)
{
    if (first == cUIMax)
    {
        ReportAssertion(u"nStart < cUIMax", u"SymbolsBuffer", __LINE__);
        return 0;
    }
    unsigned char* out = PutVarint(byteCount, dest);
    const unsigned char* entries = out;
    // The end mark cUIMax is not below m_nFree, so it ends the loop just as a position outside the
    // filled part would.
    for (uint32_t pos = first; pos < m_nFree; pos = m_pLinks[pos])
    {
        const uint32_t length = PostingLength(m_pBuffer.get() + pos, m_nMask);
        std::memcpy(out, m_pBuffer.get() + pos, length);
        out += length;
    }
    // The length was written ahead of the entries, so a differing total would make a reader of the
    // block look for its link in the wrong place.
    if (uint32_t(out - entries) != byteCount)
        ReportAssertion(u"nBytes == nBuffer - nTest", u"SymbolsBuffer", __LINE__);
    return uint32_t(out - dest);
}
