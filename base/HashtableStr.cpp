/*
 * Chooses the bucket count of the string tables and maps keys to buckets. Insert and Find must
 * both reach a key through GetHashtableStrBucket with the same count, since a changed count would
 * send lookups to other chains.
 */
#include "base/HashtableStr.h"

#include "base/SuperFastHash.h"

#include <bit>
#include <iterator>

const uint32_t g_nHashtablePrimes[45] = {
    29,      229,     883,     1671,    2791,    4801,    8629,    10007,   15289,
    25303,   34843,   65269,   99709,   129403,  147673,  166669,  201403,  222163,
    242729,  261431,  303491,  320237,  402761,  501131,  602309,  701507,  800999,
    900551,  1000619, 1100837, 1200359, 1300021, 1400017, 1500007, 1750009, 2000003,
    2500009, 3000017, 4000037, 5000011, 6000011, 7000003, 8000009, 9000011, 9999991};

uint32_t GetHashtableStrBucketCount(uint32_t requested)
{
    // A request of 0 gives a floor of 5000 and so 8629 buckets; a request of 8629 moves on to
    // 10007, because the comparison is strict.
    const uint32_t floor = requested > 5000 ? requested : 5000;
    for (size_t i = 0; i + 1 < std::size(g_nHashtablePrimes); ++i)
    {
        if (g_nHashtablePrimes[i] > floor)
            return g_nHashtablePrimes[i];
    }
    return g_nHashtablePrimes[std::size(g_nHashtablePrimes) - 1];
}

uint32_t GetHashtableStrBucket(const WChar* key, size_t length, uint32_t bucketCount)
{
    if (bucketCount == 0)
        return 0;
    // Only a length-dependent prefix is hashed; for keys shorter than half
    // the bucket count that is the whole key.
    const size_t n = (2 * length) % bucketCount;
    static_assert(std::endian::native == std::endian::little, "hash expects a little-endian host");
    // With 8629 buckets, a key of 5000 characters hashes 10000 mod 8629 = 1371 bytes; an empty key
    // lands in bucket 0.
    const uint32_t h = n == 0 ? 0 : SuperFastHash(key, n);
    return h % bucketCount;
}
