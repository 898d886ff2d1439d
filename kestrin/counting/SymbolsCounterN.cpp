#include "kestrin/counting/SymbolsCounterN.h"

#include "base/LogManager.h"
#include "base/TypedSorts.h"
#include "base/Types.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Sorts codes ascending with two 16-bit radix passes through scratch (at
// least count entries). A resource's few hundred thousand codes sort several
// times faster so than by comparisons, and the order is the same.
void SortCodes(uint32_t* codes, uint32_t count, uint32_t* scratch)
{
    if (count < 4096)
    {
        std::sort(codes, codes + count);
        return;
    }
    std::vector<uint32_t> histogram(65536);
    for (unsigned shift : {0u, 16u})
    {
        std::fill(histogram.begin(), histogram.end(), 0);
        for (uint32_t i = 0; i < count; ++i)
            ++histogram[(codes[i] >> shift) & 0xFFFF];
        uint32_t sum = 0;
        for (uint32_t& h : histogram)
        {
            const uint32_t n = h;
            h = sum;
            sum += n;
        }
        for (uint32_t i = 0; i < count; ++i)
            scratch[histogram[(codes[i] >> shift) & 0xFFFF]++] = codes[i];
        std::swap(codes, scratch);
    }
    // Two passes: the sorted codes are back in the caller's array.
}
} // namespace

void SymbolsCounterNIteratorH::Next()
{
    VARKEL_ASSERT(m_curr < m_pMapCounter->m_nCount);
    if (m_curr < m_nEnd)
        ++m_curr;
}

uint32_t SymbolsCounterNIteratorH::GetSymbol() const
{
    return m_pMapCounter->m_table[m_pMapCounter->GetItem(m_curr)];
}

uint32_t SymbolsCounterNIteratorH::GetCount() const
{
    return m_pMapCounter->m_elems[m_pMapCounter->GetItem(m_curr)];
}

void SymbolsCounterNIteratorA::Next()
{
    VARKEL_ASSERT(m_curr < m_nonZeros);
    if (m_curr < m_nEnd)
        ++m_curr;
}

SymbolsCounterN::SymbolsCounterN() = default;

void SymbolsCounterN::AddWord(const unsigned char*, uint32_t)
{
    ReportAssertionA("0", "SymbolsCounterN", __LINE__);
}

void SymbolsCounterN::FreeArrays()
{
    m_mapComb = nullptr;
    m_mapNumb = nullptr;
}

void SymbolsCounterN::ReserveArrays(uint32_t n)
{
    // Most resources are counted in array mode, which writes the key array
    // only as far as it goes: the free marker goes in when hash mode first
    // needs it (a collected maximum of cUIMax says the whole array).
    m_mapCounter.Init(n, false);
    m_nCollectedMax = cUIMax;
    PointAtTable();
}

void SymbolsCounterN::Reset(uint32_t n, bool)
{
    ReserveArrays(n);
    m_nonZeros = 0;
    m_nTotal = 0;
    m_bHashMode = false;
}

void SymbolsCounterN::ClearMap()
{
    if (m_bHashMode)
        m_mapCounter.Clear();
    else
    {
        // Codes appended but never collected have used the key array too.
        m_nCollectedMax = std::max(m_nCollectedMax, m_nonZeros);
        m_nonZeros = 0;
    }
}

void SymbolsCounterN::UseHashMode()
{
    if (!m_bHashMode && m_mapCounter.m_table)
    {
        const uint32_t used = std::max(m_nCollectedMax, m_nonZeros);
        const uint32_t n =
            used == cUIMax ? m_mapCounter.m_nSize : std::min(used, m_mapCounter.m_nSize);
        std::fill(m_mapCounter.m_table, m_mapCounter.m_table + n, kFreeMarker);
        m_mapCounter.ForgetItems();
        m_nCollectedMax = 0;
    }
    m_nonZeros = 0;
    m_bHashMode = true;
}

void SymbolsCounterN::UseArrayMode()
{
    if (m_bHashMode)
    {
        m_mapCounter.Clear();
        m_nonZeros = 0;
    }
    m_bHashMode = false;
}

void SymbolsCounterN::Overflow(uint32_t code)
{
    // More codes than slots (a text longer than its resource): count what
    // was appended so far in the table and go on in hash mode.
    std::vector<uint32_t> appended(m_mapComb, m_mapComb + m_nonZeros);
    m_nCollectedMax = cUIMax;
    UseHashMode();
    for (uint32_t c : appended)
        m_mapCounter.Increment(c);
    PointAtTable();
    AddCode(code);
}

void SymbolsCounterN::Collect()
{
    if (m_bHashMode)
    {
        VARKEL_ASSERT(m_mapComb == m_mapCounter.m_table);
        VARKEL_ASSERT(m_mapNumb == m_mapCounter.m_elems);
        PointAtTable();
        uint32_t total = 0;
        for (uint32_t i = 0; i < m_mapCounter.m_nCount; ++i)
            total += m_mapNumb[m_mapCounter.GetItem(i)];
        m_nTotal = total;
        return;
    }
    const uint32_t c = m_nonZeros;
    // The count array is free until the runs are written to it.
    SortCodes(m_mapComb, c, m_mapNumb);
    uint32_t k = 0;
    for (uint32_t i = 0; i < c;)
    {
        const uint32_t code = m_mapComb[i];
        uint32_t j = i + 1;
        while (j < c && m_mapComb[j] == code)
            ++j;
        m_mapComb[k] = code;
        m_mapNumb[k] = j - i;
        ++k;
        i = j;
    }
    m_nTotal = c;
    m_nCollectedMax = std::max(m_nCollectedMax, c);
    m_nonZeros = k;
}

void SymbolsCounterN::Sort()
{
    if (m_bHashMode)
    {
        const uint32_t k = m_mapCounter.m_nCount;
        uint32_t* items = m_mapCounter.GetItems();
        SortUInt32Array(items, k);
        // Slots ascend, so items[i] >= i: moving to the front never
        // overwrites an entry not yet moved.
        for (uint32_t i = 0; i < k; ++i)
        {
            const uint32_t from = items[i];
            m_mapComb[i] = m_mapComb[from];
            m_mapNumb[i] = m_mapNumb[from];
        }
        for (uint32_t i = 0; i < k; ++i)
        {
            if (items[i] >= k)
                m_mapComb[items[i]] = kFreeMarker;
        }
        m_nonZeros = k;
        m_mapCounter.ForgetItems();
        m_nCollectedMax = std::max(m_nCollectedMax, k);
        m_bHashMode = false;
    }
    SortKeysWithValues(m_mapComb, m_mapNumb, m_nonZeros);
}

bool SymbolsCounterN::Save(ByteOutStream&)
{
    ReportAssertionA("0", "SymbolsCounterN", __LINE__);
    return false;
}

bool SymbolsCounterN::Load(ByteInStream&)
{
    ReportAssertionA("0", "SymbolsCounterN", __LINE__);
    return false;
}

SCounterIteratorI* SymbolsCounterN::GetIterator()
{
    if (m_bHashMode)
    {
        m_iterH.m_pMapCounter = &m_mapCounter;
        m_iterH.m_nEnd = m_mapCounter.m_nCount;
        m_iterH.Reset();
        return &m_iterH;
    }
    m_iterA.m_pComb = m_mapComb;
    m_iterA.m_pNumb = m_mapNumb;
    m_iterA.m_nonZeros = m_nonZeros;
    m_iterA.m_nEnd = m_nonZeros;
    m_iterA.Reset();
    return &m_iterA;
}

uint32_t SymbolsCounterN::GetCount(uint32_t code)
{
    if (m_bHashMode)
        return *m_mapCounter.Find(code);
    const uint32_t* end = m_mapComb + m_nonZeros;
    const uint32_t* it = std::lower_bound(static_cast<const uint32_t*>(m_mapComb), end, code);
    const uint32_t nIdx = it != end && *it == code ? uint32_t(it - m_mapComb) : m_nonZeros;
    VARKEL_ASSERT(nIdx < m_nonZeros);
    return nIdx < m_nonZeros ? m_mapNumb[nIdx] : 0;
}

uint32_t SymbolsCounterN::GetNonZeros() const
{
    return m_bHashMode ? m_mapCounter.m_nCount : m_nonZeros;
}
