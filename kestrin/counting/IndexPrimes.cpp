/*
 * Picks sizes for the integer hash tables and makes room in the arrays that remember their used
 * slots. Both size functions scan an ascending list for the first entry above a target, so the
 * result exceeds the target until the list runs out. Nothing here keeps state; callers rehash and
 * own the arrays.
 */
#include "kestrin/counting/IndexPrimes.h"

#include "base/HashtableStr.h"

#include <algorithm>
#include <cstring>
#include <iterator>

const uint32_t g_nIndexGrowthPrimes[80] = {
    201403,   222163,   242729,   261431,   303491,   320237,   402761,   501131,   602309,
    701507,   800999,   900551,   1000619,  1100837,  1200359,  1300021,  1400017,  1500007,
    1750009,  2000003,  2500009,  3000017,  4000037,  5000011,  6000011,  7000003,  8000009,
    9000011,  9999991,  10001963, 10275887, 10308437, 10404991, 10501559, 10611673, 10702987,
    10800739, 10893083, 10905607, 10998023, 11090363, 11099917, 11124497, 11309941, 11495321,
    11773117, 12051409, 12330247, 12516341, 12702799, 12983153, 13171163, 13451381, 13638907,
    13918633, 14201899, 14387897, 14671043, 14858443, 15047717, 15142403, 15330607, 15485863,
    15485867, 15603853, 15793091, 16171249, 16361101, 16455707, 16644919, 16929149, 17117561,
    17214271, 17402761, 17496847, 17591383, 17687447, 17782997, 17877943, 18068441};

uint32_t GetIndexBucketCount(uint32_t request, bool exact)
{
    const uint32_t x = (exact || request >= 5000) ? request : 5000;
    for (size_t i = 0; i + 1 < std::size(g_nHashtablePrimes); ++i)
    {
        if (g_nHashtablePrimes[i] > x)
            return g_nHashtablePrimes[i];
    }
    return g_nHashtablePrimes[std::size(g_nHashtablePrimes) - 1];
}

uint32_t GetIndexGrowthSize(uint32_t size, uint32_t count, uint32_t maxKey)
{
    // The growth divisor rises with the key count, so bigger tables grow by a smaller share: a
    // tenth below a million keys, a fiftieth from 14 million.
    uint32_t d;
    if (count < 1000000)
        d = 10;
    else if (count < 8000000)
        d = 20;
    else if (count < 12000000)
        d = 30;
    else if (count < 14000000)
        d = 40;
    else
        d = 50;
    // Added in 64 bits so that a huge size cannot wrap. Size 1000619 with 850000 keys gives
    // 1100680, hence 1100837 if maxKey is no smaller.
    const uint64_t grown = uint64_t(size) + size / d;
    const uint32_t target = uint32_t(std::min<uint64_t>(grown, maxKey));
    for (uint32_t prime : g_nIndexGrowthPrimes)
    {
        if (prime > target)
            return prime;
    }
    return target;
}

void GrowIndexItems(uint32_t*& items, uint32_t& capacity, uint32_t count)
{
    if (count < capacity)
        return;
    constexpr uint32_t kStep = 100000;
    // Allocated before the old array is freed, so a throwing new leaves the caller's array and
    // capacity intact.
    auto* grown = new uint32_t[size_t(capacity) + kStep];
    if (items)
        std::memcpy(grown, items, size_t(count) * sizeof(uint32_t));
    delete[] items;
    items = grown;
    capacity += kStep;
}
