/*
 * Packs counts as their smallest value followed by each count's difference from it, all as
 * varints, and reads them back. The number of counts is not stored: the byte length ends the list.
 */
#include "kestrin/counting/SCounterI.h"

#include "kestrin/counting/Varint.h"

#include <algorithm>

uint32_t EncodeCounts(const uint32_t* values, uint32_t count, unsigned char* out)
{
    if (count == 0)
        return 0;
    // The values 7, 5, 9 are written as 5, 2, 0, 4.
    const uint32_t m = *std::min_element(values, values + count);
    unsigned char* p = PutVarint(m, out);
    for (uint32_t i = 0; i < count; ++i)
        p = PutVarint(values[i] - m, p);
    return static_cast<uint32_t>(p - out);
}

uint32_t DecodeCounts(const unsigned char* bytes, uint32_t length, uint32_t* values,
                      uint32_t maxValues)
{
    if (length == 0)
        return 0;
    const unsigned char* p = bytes;
    const unsigned char* end = bytes + length;
    uint32_t m = 0;
    if (!GetVarint(p, end, m))
        return UINT32_MAX;
    uint32_t n = 0;
    while (p < end)
    {
        uint32_t d = 0;
        // Comparing d with UINT32_MAX - m rejects a sum that would wrap.
        if (!GetVarint(p, end, d) || d > UINT32_MAX - m || n == maxValues)
            return UINT32_MAX;
        values[n++] = m + d;
    }
    return n;
}
