// Varints of the engine's saved formats: an unsigned 32-bit value in groups
// of 7 bits, least significant group first, with 0x80 set on every byte but
// the last. Count arrays, posting lists and the index's temporary files all
// use them.
#pragma once

#include <cstdint>

// The most bytes one varint takes.
constexpr uint32_t kMaxVarintBytes = 5;

inline unsigned char* PutVarint(uint32_t v, unsigned char* out)
{
    while (v >= 0x80)
    {
        *out++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<unsigned char>(v);
    return out;
}

// False when the varint runs past end or does not fit 32 bits; p then
// stands somewhere inside it.
inline bool GetVarint(const unsigned char*& p, const unsigned char* end, uint32_t& v)
{
    uint64_t value = 0;
    for (unsigned shift = 0; p < end && shift < 35; shift += 7)
    {
        const unsigned char b = *p++;
        value |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
        {
            if (value > UINT32_MAX)
                return false;
            v = static_cast<uint32_t>(value);
            return true;
        }
    }
    return false;
}
