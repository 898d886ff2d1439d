// Sizes of the index code's integer hash tables (hashtableNum, HTableOAT,
// HTableOA): the bucket table that chained tables are sized from, the growth
// table that open-addressing tables grow along, the shared growth target and
// the double-hashing probe sequence. Saved indexes depend on these sizes only
// through the order of counts, but the numbers are fixed so that a walk's
// memory and timing stay predictable.
#pragma once

#include <cstddef>
#include <cstdint>

// The 80 growth sizes.
extern const uint32_t g_nIndexGrowthPrimes[80];

// Buckets of a chained table asked for request entries: the first of entries
// 0..43 of g_nHashtablePrimes above x, else entry 44, where x is the request when exact is set or
// the request is 5000 or more, and 5000 otherwise.
uint32_t GetIndexBucketCount(uint32_t request, bool exact);

// Slots of an open-addressing table of size slots holding count keys whose
// largest is maxKey, after a growth.
uint32_t GetIndexGrowthSize(uint32_t size, uint32_t count, uint32_t maxKey);

// The probe sequence of key in a table of size slots: probe i looks at
// (h1 + i * step) mod size with h1 = key mod size and step = key mod
// (size - 1) + 1, in wrapping 32-bit arithmetic, so that insertion, look-up
// and rehash walk the same slots. A one-slot table steps by 1.
struct IndexProbe
{
    IndexProbe(uint32_t key, uint32_t size)
        : m_nSize(size), m_nH1(key % size), m_nStep(size > 1 ? key % (size - 1) + 1 : 1)
    {
    }
    uint32_t Slot(uint32_t i) const { return (m_nH1 + i * m_nStep) % m_nSize; }

    uint32_t m_nSize;
    uint32_t m_nH1;
    uint32_t m_nStep;
};

// Makes room for one more entry in an insertion-order array of slot indexes,
// which grows in steps of 100,000 entries.
void GrowIndexItems(uint32_t*& items, uint32_t& capacity, uint32_t count);
