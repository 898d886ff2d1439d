// The two in-memory levels of the index build's posting store.
//
// A posting is (delta, value): delta is the resource number minus the
// symbol's previous resource number (the first posting of a symbol carries
// the number itself), value the symbol's count in that resource. With a
// buffer's bit count b (0 to 7) and mask m = 2^b - 1 it is written as one
// varint of (delta << b) | value when 1 <= value <= m, else as the varint of
// delta << b followed by the varint of value. Posting lists of the index
// file, the run file and both levels use this encoding.
//
// Level 1, SymbolsBufferO, takes every posting of the walk. Each symbol's
// postings form a chain linked backwards inside the buffer: an entry is a
// varint back-distance to the symbol's previous entry (0 for the first)
// followed by the posting. A flush copies the chains out oldest first.
//
// Level 2, SymbolsBuffer, records the runs that level-1 flushes wrote:
// one posting per run, its delta in run-file positions and its value the
// run's length in bytes. A symbol's entries are linked forwards through a
// side table, one link per buffer byte.
//
// SymbolQueueSL is one symbol's state across both levels, the temporary
// files and the final merge.
#pragma once

#include "base/Types.h"
#include "kestrin/counting/LargeArray.h"
#include "kestrin/counting/Varint.h"

#include <cstdint>
#include <vector>

struct SymbolQueueSL
{
    // Level 1: oldest and newest entry of the chain (Extract starts at the
    // newest).
    uint32_t m_nFirstL1 = cUIMax;
    uint32_t m_nLastL1 = cUIMax;
    // Resource number of the last posting; kept across flushes.
    uint32_t m_nLastResource = cUIMax;
    // During the walk the bytes of the level-1 postings (without their
    // back-distances); after the merge the bytes of the posting list.
    uint32_t m_nBytes = 0;
    // Postings of the symbol: the resources that contain it.
    uint32_t m_nResources = 0;
    // Level 2: oldest and newest entry.
    uint32_t m_nFirstL2 = cUIMax;
    uint32_t m_nLastL2 = cUIMax;
    // Run-file position of the symbol's last run; kept across flushes.
    uint32_t m_nLastRun = cUIMax;
    // Bytes of the pending level-2 entries.
    uint32_t m_nBytesL2 = 0;
    // During the walk the block-file position of the first block; after the
    // merge the position of the posting list in the output.
    uint32_t m_nStart = cUIMax;
    // Block-file position of the link field of the last block.
    uint32_t m_fileLast = cUIMax;
};

// The longest posting and the longest level-1 entry (back-distance and
// posting). A buffer keeps this much room free, so one more entry always
// fits.
constexpr uint32_t kMaxPostingBytes = 2 * kMaxVarintBytes;
constexpr uint32_t kMaxEntryBytes = kMaxVarintBytes + kMaxPostingBytes;

inline unsigned char* PutPosting(unsigned char* out, uint32_t delta, uint32_t value, uint8_t nBits)
{
    const uint32_t mask = (1u << nBits) - 1;
    const uint32_t head = delta << nBits;
    if (value >= 1 && value <= mask)
        return PutVarint(head | value, out);
    return PutVarint(value, PutVarint(head, out));
}

// Reads one posting; false when the bytes end inside it or break a varint.
inline bool GetPosting(const unsigned char*& p, const unsigned char* end, uint8_t nBits,
                       uint32_t& delta, uint32_t& value)
{
    if (p >= end)
        return false;
    const uint32_t mask = (1u << nBits) - 1;
    const unsigned char first = *p;
    uint32_t v = 0;
    if (!GetVarint(p, end, v))
        return false;
    delta = v >> nBits;
    if ((first & mask) != 0)
    {
        value = first & mask;
        return true;
    }
    return GetVarint(p, end, value);
}

// Whether the delta can be shifted by nBits within 32 bits.
inline bool PostingFits(uint32_t delta, uint8_t nBits)
{
    return delta <= (UINT32_MAX >> nBits);
}

class SymbolsBufferO
{
public:
    SymbolsBufferO() = default;
    SymbolsBufferO(const SymbolsBufferO&) = delete;
    SymbolsBufferO& operator=(const SymbolsBufferO&) = delete;

    // capacity bytes; a bit count above 7 is reported and taken as 7.
    void Init(uint32_t capacity, uint32_t nBits);
    // Appends the posting to the symbol's chain; answers the posting's
    // bytes (without the back-distance). The caller has checked HasRoom and
    // that the resource follows the symbol's last one.
    uint32_t Add(SymbolQueueSL& state, uint32_t value, uint32_t resource);
    // One chain to copy out: the position of its newest entry, and its
    // place in the destination, which is filled from the end backwards so
    // that the postings land oldest first.
    struct Chain
    {
        uint32_t m_nPos;
        unsigned char* m_pBegin;
        unsigned char* m_pEnd;
    };
    // Copies several chains, walking them in turns: the reads of one chain
    // overlap those of the others instead of waiting one by one. The chains
    // come back reordered.
    void ExtractChains(Chain* chains, uint32_t count);
    // A chain that ExtractChains will soon start at pos.
    [[gnu::always_inline]] void Prefetch(uint32_t pos) const
    {
        __builtin_prefetch(m_pBuffer.get() + pos);
    }
    // Copies the chain ending at last, of bytes posting bytes, into dest;
    // answers the bytes copied.
    uint32_t Extract(uint32_t last, unsigned char* dest, uint32_t bytes);
    // Empties the buffer (free position back to 1).
    void Reset() { m_nFree = 1; }

    bool HasRoom() const { return uint64_t(m_nFree) + kMaxEntryBytes < m_nSize; }
    uint32_t GetCapacity() const { return m_nSize; }
    uint8_t GetBits() const { return m_nBits; }

private:
    uint8_t m_nBits = 0;
    uint8_t m_nMask = 0;
    // Next byte to write; position 0 holds no entry.
    uint32_t m_nFree = 1;
    uint32_t m_nSize = 0;
    // Costs memory only as it fills.
    LargeArray<unsigned char> m_pBuffer;
};

class SymbolsBuffer
{
public:
    SymbolsBuffer() = default;
    SymbolsBuffer(const SymbolsBuffer&) = delete;
    SymbolsBuffer& operator=(const SymbolsBuffer&) = delete;

    void Init(uint32_t capacity, uint32_t nBits);
    // Records a run of bytes at runPosition for the symbol; answers the
    // entry's bytes. The caller has checked HasRoom and that the position
    // follows the symbol's last run.
    uint32_t Add(SymbolQueueSL& state, uint32_t bytes, uint32_t runPosition);
    // Writes varint(byteCount) and then the entries from first on, along
    // their links; answers all bytes written.
    uint32_t Extract(uint32_t first, unsigned char* dest, uint32_t byteCount);
    void Reset() { m_nFree = 0; }

    bool HasRoom() const { return uint64_t(m_nFree) + kMaxPostingBytes < m_nSize; }
    uint8_t GetBits() const { return m_nBits; }

private:
    uint8_t m_nBits = 0;
    uint8_t m_nMask = 0;
    uint32_t m_nFree = 0;
    uint32_t m_nSize = 0;
    LargeArray<unsigned char> m_pBuffer;
    // m_pLinks[p]: the position of the symbol's next entry after the one at
    // p, cUIMax for none. Set when an entry is written, so the table needs
    // no filling.
    LargeArray<uint32_t> m_pLinks;
};
