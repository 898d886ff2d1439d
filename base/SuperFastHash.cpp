/*
 * Folds the buffer into a 32-bit hash four bytes at a time, as two little-endian halves, then
 * mixes in the one to three bytes left over and scrambles the bits.
 */
#include "base/SuperFastHash.h"

#include "base/ByteStream.h"

uint32_t SuperFastHash(const void* data, size_t length)
{
    if (!data)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t h = static_cast<uint32_t>(length);
    const size_t remainder = length & 3;
    for (size_t groups = length >> 2; groups > 0; --groups)
    {
        h += LoadLE16(p);
        const uint32_t tmp = (LoadLE16(p + 2) << 11) ^ h;
        h = (h << 16) ^ tmp;
        p += 4;
        h += h >> 11;
    }
    switch (remainder)
    {
    case 3:
        h += LoadLE16(p);
        h ^= h << 16;
        // Sign-extended on purpose: a last byte of 0x80 enters as 0xFFFFFF80, so an unsigned read
        // would change hashes already stored in files.
        h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[2]))) << 18;
        h += h >> 11;
        break;
    case 2:
        h += LoadLE16(p);
        h ^= h << 11;
        h += h >> 17;
        break;
    case 1:
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[0])));
        h ^= h << 10;
        h += h >> 1;
        break;
    default:
        break;
    }
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 2;
    h += h >> 15;
    h ^= h << 10;
    return h;
}
