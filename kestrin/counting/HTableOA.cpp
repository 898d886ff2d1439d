/*
 * Counts how often each 32-bit key occurs, using an open-addressing hash table. m_table holds the
 * keys, m_elems the counts at the same slots, and m_pItems lists the occupied slots, so Clear
 * needs to visit only those. Init must give the table a size before Increment can store anything;
 * Increment may call Grow, which moves the entries into new arrays. No method here removes a
 * single key, which lets a lookup stop at the first free slot.
 */
#include "kestrin/counting/HTableOA.h"

#include "base/LogManager.h"
#include "kestrin/counting/IndexPrimes.h"

#include <algorithm>
#include <cstring>

HTableOA::~HTableOA()
{
    Release();
}

void HTableOA::Release()
{
    delete[] m_table;
    delete[] m_elems;
    delete[] m_pItems;
    m_table = m_elems = m_pItems = nullptr;
    m_nItemsMax = 0;
    m_nSize = m_nSizeLess1 = m_nCount = 0;
}

// Drops the old contents first. With fill false the new arrays are uninitialized and must be
// filled before a key is counted or looked up.
void HTableOA::Init(uint32_t slots, bool fill)
{
    Clear();
    Release();
    if (slots > 0)
    {
        m_table = new uint32_t[slots];
        if (fill)
        {
            // Every byte gets the low byte of m_nFree, which yields the marker only if its four
            // bytes are equal, as in 0xFFFFFFFF.
            std::memset(m_table, int(m_nFree & 0xFF), size_t(slots) * sizeof(uint32_t));
            m_elems = new uint32_t[slots]();
        }
        else
            m_elems = new uint32_t[slots];
    }
    m_nSize = slots;
    m_nSizeLess1 = slots > 0 ? slots - 1 : 0;
    m_nCount = 0;
}

void HTableOA::AddItem(uint32_t slot)
{
    GrowIndexItems(m_pItems, m_nItemsMax, m_nCount);
    m_pItems[m_nCount++] = slot;
}

bool HTableOA::Increment(uint32_t key)
{
    // The marker itself cannot be a key: it would read as a free slot.
    if (m_nSize == 0 || key == m_nFree)
        return false;
    IndexProbe probe(key, m_nSize);
    bool grown = false;
    for (uint32_t i = 0; i < m_nSize; ++i)
    {
        if (!grown && NeedsGrowth(i))
        {
            // The key may sit at an earlier probe of the new table, so the
            // probing starts over there; one growth per key is enough (a
            // rebuild at the same size would otherwise repeat forever).
            Grow();
            grown = true;
            probe = IndexProbe(key, m_nSize);
            i = 0;
        }
        const uint32_t h = probe.Slot(i);
        const uint32_t present = m_table[h];
        if (present == key)
        {
            ++m_elems[h];
            return true;
        }
        if (present == m_nFree)
        {
            // If key 7 finds another key in its first slot and the second free, it is stored in
            // the second with count 1; the next Increment(7) takes the same path and makes it 2.
            m_table[h] = key;
            m_elems[h] = 1;
            AddItem(h);
            return true;
        }
    }
    return false;
}

// Returns a pointer to the key's count, or the address of m_nFree, not null, for an absent key. A
// pointer to a count is no longer valid after Grow, Init or Release.
const uint32_t* HTableOA::Find(uint32_t key) const
{
    if (m_nSize == 0)
        return &m_nFree;
    const IndexProbe probe(key, m_nSize);
    for (uint32_t i = 0; i < m_nSize; ++i)
    {
        const uint32_t h = probe.Slot(i);
        if (m_table[h] == key)
            return &m_elems[h];
        if (m_table[h] == m_nFree)
            return &m_nFree;
    }
    return &m_nFree;
}

// Resets only the listed slots and keeps the arrays, so the table can be filled again at the same
// size.
void HTableOA::Clear()
{
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        const uint32_t h = m_pItems[i];
        m_table[h] = m_nFree;
        m_elems[h] = 0;
    }
    m_nCount = 0;
}

void HTableOA::Grow()
{
    uint32_t maxKey = 0;
    for (uint32_t i = 0; i < m_nCount; ++i)
        maxKey = std::max(maxKey, m_table[m_pItems[i]]);
    const uint32_t size = GetIndexGrowthSize(m_nSize, m_nCount, maxKey);
    auto* table = new uint32_t[size];
    std::memset(table, int(m_nFree & 0xFF), size_t(size) * sizeof(uint32_t));
    auto* elems = new uint32_t[size]();
    uint32_t kept = 0;
    for (uint32_t n = 0; n < m_nCount; ++n)
    {
        const uint32_t from = m_pItems[n];
        const uint32_t key = m_table[from];
        const IndexProbe probe(key, size);
        uint32_t t = 0;
        for (; t < size; ++t)
        {
            const uint32_t h = probe.Slot(t);
            if (table[h] == m_nFree)
            {
                table[h] = key;
                elems[h] = m_elems[from];
                // The slot list is rewritten while it is being read; kept never exceeds n, so no
                // unread entry is overwritten.
                m_pItems[kept++] = h;
                break;
            }
        }
        // A key that finds no slot is dropped rather than left pointing into
        // the old arrays.
        VARKEL_ASSERT(t < size);
    }
    m_nCount = kept;
    // The old arrays can go only now, since the loop above reads keys and counts from them.
    delete[] m_table;
    delete[] m_elems;
    m_table = table;
    m_elems = elems;
    m_nSize = size;
    m_nSizeLess1 = size - 1;
}
