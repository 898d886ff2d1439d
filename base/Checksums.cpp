/*
 * Computes CRC-32 through eight lookup tables and MD5 in 64-byte blocks, both fed piece by piece.
 * For the CRC the caller carries the 32-bit register from call to call, so nothing is kept here
 * beyond the read-only tables. For MD5 the state travels in the context: it is initialised first,
 * updated with pieces of whatever size, then finished once, and finishing sends its padding
 * through the same update path. Input words are loaded as little-endian, so the results do not
 * depend on the byte order of the host.
 */
#include "base/Checksums.h"

#include "base/ByteStream.h"

#include <cstring>

namespace
{
constexpr uint32_t kCrc32Polynomial = 0xEDB88320u;

struct Crc32Tables
{
    uint32_t t[8][256];

    // Fills t[0] completely before the other tables, because their entries look up t[0] at an
    // arbitrary byte. Example: for t[0][128], seven shifts bring the bit down to 1, the eighth
    // drops it and leaves 0xEDB88320.
    Crc32Tables()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ kCrc32Polynomial : c >> 1;
            t[0][i] = c;
        }
        // t[k][i]: the register after byte i followed by k zero bytes.
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

const Crc32Tables& CrcTables()
{
    // A function-local static is built by the first caller while other threads wait; afterwards
    // the tables are only read and need no lock.
    static const Crc32Tables tables;
    return tables;
}

// n must lie between 1 and 31: at 0 the right shift would be by 32, which is undefined. The rounds
// pass 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// One 64-byte block through the four rounds of RFC 1321.
void MD5Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

// The steps permute the roles of a, b, c and d instead of moving values between variables. The
// sums must wrap modulo 2^32, so the operands have to stay unsigned 32-bit.
#define MD5_STEP(f, w, x_, y, z, data, s)                                                          \
    w += f(x_, y, z) + (data);                                                                     \
    w = RotateLeft(w, s) + x_;
// Picks the bit of y where x_ has a 1 and the bit of z where it has a 0.
#define MD5_F(x_, y, z) ((z) ^ ((x_) & ((y) ^ (z))))
// The same choice steered by z: x_ where z has a 1, y where it has a 0.
#define MD5_G(x_, y, z) ((y) ^ ((z) & ((x_) ^ (y))))
#define MD5_H(x_, y, z) ((x_) ^ (y) ^ (z))
#define MD5_I(x_, y, z) ((y) ^ ((x_) | ~(z)))

    MD5_STEP(MD5_F, a, b, c, d, x[0] + 0xd76aa478, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[1] + 0xe8c7b756, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[2] + 0x242070db, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[3] + 0xc1bdceee, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[4] + 0xf57c0faf, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[5] + 0x4787c62a, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[6] + 0xa8304613, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[7] + 0xfd469501, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[8] + 0x698098d8, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[9] + 0x8b44f7af, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[10] + 0xffff5bb1, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[11] + 0x895cd7be, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[12] + 0x6b901122, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[13] + 0xfd987193, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[14] + 0xa679438e, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[15] + 0x49b40821, 22)

    MD5_STEP(MD5_G, a, b, c, d, x[1] + 0xf61e2562, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[6] + 0xc040b340, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[11] + 0x265e5a51, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[0] + 0xe9b6c7aa, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[5] + 0xd62f105d, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[10] + 0x02441453, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[15] + 0xd8a1e681, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[4] + 0xe7d3fbc8, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[9] + 0x21e1cde6, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[14] + 0xc33707d6, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[3] + 0xf4d50d87, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[8] + 0x455a14ed, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[13] + 0xa9e3e905, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[2] + 0xfcefa3f8, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[7] + 0x676f02d9, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[12] + 0x8d2a4c8a, 20)

    MD5_STEP(MD5_H, a, b, c, d, x[5] + 0xfffa3942, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[8] + 0x8771f681, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[11] + 0x6d9d6122, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[14] + 0xfde5380c, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[1] + 0xa4beea44, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[4] + 0x4bdecfa9, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[7] + 0xf6bb4b60, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[10] + 0xbebfbc70, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[13] + 0x289b7ec6, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[0] + 0xeaa127fa, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[3] + 0xd4ef3085, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[6] + 0x04881d05, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[9] + 0xd9d4d039, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[12] + 0xe6db99e5, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[15] + 0x1fa27cf8, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[2] + 0xc4ac5665, 23)

    MD5_STEP(MD5_I, a, b, c, d, x[0] + 0xf4292244, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[7] + 0x432aff97, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[14] + 0xab9423a7, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[5] + 0xfc93a039, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[12] + 0x655b59c3, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[3] + 0x8f0ccc92, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[10] + 0xffeff47d, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[1] + 0x85845dd1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[8] + 0x6fa87e4f, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[15] + 0xfe2ce6e0, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[6] + 0xa3014314, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[13] + 0x4e0811a1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[4] + 0xf7537e82, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[11] + 0xbd3af235, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[2] + 0x2ad7d2bb, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[9] + 0xeb86d391, 21)

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}
} // namespace

const uint32_t* GetCrc32Table()
{
    return CrcTables().t[0];
}

// Calls chain: passing the result of one piece as crc for the next gives the value of both pieces
// joined. A length of 0 returns crc unchanged.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t length)
{
    const Crc32Tables& tb = CrcTables();
    while (length >= 8)
    {
        // The register only affects the first four bytes. The first byte still has seven behind it
        // and goes through t[7]; the eighth has none and goes through t[0].
        const uint32_t lo = LoadLE32(data) ^ crc;
        const uint32_t hi = LoadLE32(data + 4);
        crc = tb.t[7][lo & 0xFF] ^ tb.t[6][(lo >> 8) & 0xFF] ^ tb.t[5][(lo >> 16) & 0xFF] ^
              tb.t[4][lo >> 24] ^ tb.t[3][hi & 0xFF] ^ tb.t[2][(hi >> 8) & 0xFF] ^
              tb.t[1][(hi >> 16) & 0xFF] ^ tb.t[0][hi >> 24];
        data += 8;
        length -= 8;
    }
    while (length--)
        crc = (crc >> 8) ^ tb.t[0][(crc ^ *data++) & 0xFF];
    return crc;
}

uint32_t Crc32(const uint8_t* data, size_t length)
{
    // An empty buffer gives 0, the complement of the untouched start value.
    return ~Crc32Update(0xFFFFFFFFu, data, length);
}

void MD5Init(MD5Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xEFCDAB89;
    context.state[2] = 0x98BADCFE;
    context.state[3] = 0x10325476;
    context.count[0] = context.count[1] = 0;
}

void MD5Update(MD5Context& context, const uint8_t* data, size_t length)
{
    // Bytes waiting in the buffer, derived from the bit count: after 70 bytes the count is 560,
    // 560 >> 3 is 70, and 70 & 63 leaves 6.
    size_t used = (context.count[0] >> 3) & 0x3F;
    // Joined to 64 bits so that a carry out of the low word reaches the high one.
    const uint64_t bits =
        (uint64_t(context.count[1]) << 32 | context.count[0]) + uint64_t(length) * 8;
    context.count[0] = uint32_t(bits);
    context.count[1] = uint32_t(bits >> 32);

    if (used)
    {
        const size_t room = 64 - used;
        // A piece that exactly fills the room goes on to the transform, so a full buffer never
        // waits between calls.
        if (length < room)
        {
            std::memcpy(context.buffer + used, data, length);
            return;
        }
        std::memcpy(context.buffer + used, data, room);
        MD5Transform(context.state, context.buffer);
        data += room;
        length -= room;
    }
    while (length >= 64)
    {
        MD5Transform(context.state, data);
        data += 64;
        length -= 64;
    }
    // The buffer is empty at this point, so the tail of at most 63 bytes goes to its front.
    if (length)
        std::memcpy(context.buffer, data, length);
}

void MD5Final(uint8_t digest[16], MD5Context& context)
{
    // The length has to be saved before padding, since MD5Update counts the padding bytes too.
    uint8_t bits[8];
    StoreLE32(bits, context.count[0]);
    StoreLE32(bits + 4, context.count[1]);
    const size_t used = (context.count[0] >> 3) & 0x3F;
    static const uint8_t padding[64] = {0x80};
    // Pads to 56 modulo 64, leaving eight bytes for the length. With 10 bytes used it adds 46;
    // with 60 used it adds 60, which fills this block and 56 bytes of the next.
    MD5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    MD5Update(context, bits, 8);
    for (int i = 0; i < 4; ++i)
        StoreLE32(digest + 4 * i, context.state[i]);
}
