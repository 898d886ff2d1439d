#include "kestrin/counting/QueryNgramCounter.h"

#include "base/LogManager.h"
#include "kestrin/counting/NgramCodes.h"

#include <algorithm>

void QueryNgramStats::SetQueryCodes(const uint32_t* codes, uint32_t count)
{
    m_queryCodes.assign(codes, codes + count);
    m_counts.assign(count, 0);
    m_bits.clear();
    m_touched.clear();
    m_touched.reserve(count);
    m_nTotal = 0;
    m_collectedCodes.clear();
    m_collectedCounts.clear();
    m_direct.clear();
    m_hashKeys.clear();
    m_hashValues.clear();
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, codes[i]);
    if (count == 0)
        return;
    if (largest < kDirectLimit)
    {
        // A small alphabet (the usual query) keeps every code below 2^16:
        // one load per code.
        m_direct.assign(size_t(largest) + 1, cUIMax);
        // One bit more than the codes: codes past the table are looked up
        // there, and it stays clear.
        m_bits.assign((size_t(largest) + 2 + 63) / 64, 0);
        for (uint32_t i = 0; i < count; ++i)
        {
            m_direct[codes[i]] = i;
            m_bits[codes[i] / 64] |= uint64_t(1) << (codes[i] % 64);
        }
        return;
    }
    uint32_t bits = 4;
    while ((1u << bits) < count * 4u && bits < 30)
        ++bits;
    m_hashShift = 32 - bits;
    m_hashMask = (1u << bits) - 1;
    m_hashKeys.assign(size_t(1) << bits, kFree);
    m_hashValues.assign(size_t(1) << bits, cUIMax);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t slot = Hash(codes[i]);
        while (m_hashKeys[slot] != kFree && m_hashKeys[slot] != codes[i])
            slot = (slot + 1) & m_hashMask;
        m_hashKeys[slot] = codes[i];
        m_hashValues[slot] = i;
    }
}

void QueryNgramStats::AddWord(const unsigned char*, uint32_t)
{
    ReportAssertionA("0", "QueryNgramStats", __LINE__);
}

void QueryNgramStats::FreeArrays()
{
    m_collectedCodes.clear();
    m_collectedCounts.clear();
}

void QueryNgramStats::ClearMap()
{
    for (uint32_t i : m_touched)
        m_counts[i] = 0;
    m_touched.clear();
}

void QueryNgramStats::Clear()
{
    ClearMap();
    m_nTotal = 0;
    m_collectedCodes.clear();
    m_collectedCounts.clear();
}

void QueryNgramStats::Collect()
{
    // Query indexes follow the query's ascending codes.
    std::sort(m_touched.begin(), m_touched.end());
    m_collectedCodes.resize(m_touched.size());
    m_collectedCounts.resize(m_touched.size());
    for (size_t k = 0; k < m_touched.size(); ++k)
    {
        m_collectedCodes[k] = m_queryCodes[m_touched[k]];
        m_collectedCounts[k] = m_counts[m_touched[k]];
    }
}

SCounterIteratorI* QueryNgramStats::GetIterator()
{
    m_iterator.Reset();
    return &m_iterator;
}

uint32_t QueryNgramStats::GetCount(uint32_t code)
{
    const uint32_t i = Lookup(code);
    return i == cUIMax ? 0 : m_counts[i];
}

QueryNgramCounter::QueryNgramCounter(uint8_t kind) : m_nKind(kind)
{
    if (kind < 1 || kind > 4)
    {
        ReportAssertionA("1 <= kind && kind <= 4", "QueryNgramCounter", __LINE__);
        m_nKind = 4;
    }
}

void QueryNgramCounter::SetQuery(SCounterI& query)
{
    const uint32_t n = query.GetCollected();
    std::vector<uint32_t> codes(n);
    for (uint32_t i = 0; i < n; ++i)
        codes[i] = query.GetSymbolAt(i);
    if (!std::is_sorted(codes.begin(), codes.end()))
        ReportAssertionA("query codes ascending", "QueryNgramCounter", __LINE__);
    m_stats.SetQueryCodes(codes.data(), n);
}

template <int Kind, typename SymbolOf>
void QueryNgramStats::CountBlock(const unsigned char* s, uint32_t length, SymbolOf&& symbolOf)
{
    // The hot loop keeps its state in locals; the hash is asked only for
    // codes beyond the direct table, and only when the query needed one.
    uint32_t total = m_nTotal;
    const uint32_t* direct = m_direct.data();
    const uint32_t directSize = uint32_t(m_direct.size());
    const bool hashed = !m_hashKeys.empty();
    uint32_t* counts = m_counts.data();
    auto emit = [&](uint32_t code) __attribute__((always_inline))
    {
        ++total;
        uint32_t i = cUIMax;
        if (code < directSize)
            i = direct[code];
        else if (hashed)
            i = Lookup(code);
        if (i != cUIMax && counts[i]++ == 0)
            m_touched.push_back(i);
    };
    ForEachBlockCode<Kind>(s, length, emit, symbolOf);
    m_nTotal = total;
}

template <typename SymbolOf>
void QueryNgramStats::CountBlock4(const unsigned char* s, uint32_t length, SymbolOf&& symbolOf)
{
    const uint64_t* bits = m_bits.data();
    const uint32_t past = uint32_t(m_direct.size());
    const uint32_t* direct = m_direct.data();
    uint32_t* counts = m_counts.data();
    uint32_t total = m_nTotal;
    uint32_t run = 0;
    uint32_t code = 0;
    // A bitmap of the query's codes (a few KiB) answers for nearly every
    // code; the index is looked up only for the codes of the query.
    auto count = [&](bool emit, uint32_t emitted) __attribute__((always_inline))
    {
        total += emit;
        const uint32_t c = std::min(emitted, past);
        if (emit & ((bits[c / 64] >> (c % 64)) & 1))
        {
            const uint32_t i = direct[c];
            if (counts[i]++ == 0)
                m_touched.push_back(i);
        }
    };
    for (uint32_t i = 0; i < length; ++i)
    {
        const unsigned char b = symbolOf(s[i]);
        const bool symbol = b != 0;
        const uint32_t next = 2 * (code & 0x77777777u) | ngram_detail::Spread(b);
        // This symbol completes a 4-gram, or a separator ends a shorter run
        // (run - 1 wraps for an empty one), which gives one code of its own.
        const bool full = symbol && run >= 3;
        const bool shortEnd = !symbol && run - 1 < 3;
        count(full || shortEnd, symbol ? next : code);
        code = symbol ? next : 0;
        run = symbol ? run + 1 : 0;
    }
    if (run - 1 < 3)
        count(true, code);
    m_nTotal = total;
}

bool QueryNgramCounter::ProcessSegment(const unsigned char* s, uint32_t length)
{
    auto count = [this](uint32_t code) { m_stats.Count(code); };
    switch (m_nKind)
    {
    case 1:
        ForEachRunCode<1>(s, length, count);
        break;
    case 2:
        ForEachRunCode<2>(s, length, count);
        break;
    case 3:
        ForEachRunCode<3>(s, length, count);
        break;
    default:
        ForEachRunCode<4>(s, length, count);
        break;
    }
    return true;
}

namespace
{
template <typename SymbolOf>
void CountKind(QueryNgramStats& stats, uint8_t kind, const unsigned char* s, uint32_t length,
               SymbolOf&& symbolOf)
{
    switch (kind)
    {
    case 1:
        stats.CountBlock<1>(s, length, symbolOf);
        break;
    case 2:
        stats.CountBlock<2>(s, length, symbolOf);
        break;
    case 3:
        stats.CountBlock<3>(s, length, symbolOf);
        break;
    default:
        if (stats.HasDirectTable())
            stats.CountBlock4(s, length, symbolOf);
        else
            stats.CountBlock<4>(s, length, symbolOf);
        break;
    }
}
} // namespace

bool QueryNgramCounter::ProcessData(const unsigned char* symbols, uint32_t length)
{
    CountKind(m_stats, m_nKind, symbols, length, [](unsigned char b) { return b; });
    return true;
}

void QueryNgramCounter::ProcessUnmapped(const unsigned char* table, const unsigned char* bytes,
                                        uint32_t length)
{
    CountKind(m_stats, m_nKind, bytes, length, [table](unsigned char b) { return table[b]; });
}
