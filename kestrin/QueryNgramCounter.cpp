/*
 * Keeps occurrence counts for the n-gram codes of a single query. SetQuery loads the query's
 * ascending codes into m_stats, where a code's position becomes its index; the two Process methods
 * cut text into codes and hand them to Count, and Collect turns the touched indexes into parallel
 * arrays of codes and counts. The lookup tables outlive Clear, so one loaded query can serve many
 * texts.
 */
#include "kestrin/QueryNgramCounter.h"

#include "base/LogManager.h"
#include "kestrin/NgramCodes.h"

#include <algorithm>

void QueryNgramStats::SetQueryCodes(const uint32_t* codes, uint32_t count)
{
    m_queryCodes.assign(codes, codes + count);
    m_counts.assign(count, 0);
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
        for (uint32_t i = 0; i < count; ++i)
            m_direct[codes[i]] = i;
        return;
    }
    // Takes the smallest power of two, at least 16, that reaches four times the count: 100 codes
    // give 9 bits, 512 slots and a shift of 23. Below the 30-bit cap at most a quarter of the
    // slots fill, so linear probing soon meets a free one.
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
    // Zeroes just the counters listed in m_touched, so the cost does not grow with the query.
    // Collect reads both arrays and must run before this; its results survive.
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
    // A kind out of range is reported and becomes 4, which the default branches below handle.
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
    // Collect sorts indexes, which puts the codes in order only if they ascend here. An unsorted
    // query is reported but still loaded.
    if (!std::is_sorted(codes.begin(), codes.end()))
        ReportAssertionA("query codes ascending", "QueryNgramCounter", __LINE__);
    m_stats.SetQueryCodes(codes.data(), n);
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

bool QueryNgramCounter::ProcessData(const unsigned char* symbols, uint32_t length)
{
    auto count = [this](uint32_t code) { m_stats.Count(code); };
    switch (m_nKind)
    {
    case 1:
        ForEachBlockCode<1>(symbols, length, count);
        break;
    case 2:
        ForEachBlockCode<2>(symbols, length, count);
        break;
    case 3:
        ForEachBlockCode<3>(symbols, length, count);
        break;
    default:
        ForEachBlockCode<4>(symbols, length, count);
        break;
    }
    return true;
}
