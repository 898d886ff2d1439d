#include "platform/Lznt1.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kChunk = 4096;

// One compressed chunk into dst[0..kChunk) (cut at dstLimit); answers the
// bytes produced or -1 when the data is damaged.
long DecompressChunk(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstLimit)
{
    size_t s = 0;
    size_t d = 0; // position within the chunk's output
    while (s < srcSize)
    {
        const uint8_t flags = src[s++];
        for (int bit = 0; bit < 8 && s < srcSize; ++bit)
        {
            if ((flags & (1u << bit)) == 0)
            {
                if (d >= kChunk)
                    return -1;
                if (d < dstLimit)
                    dst[d] = src[s];
                ++d;
                ++s;
                continue;
            }
            if (s + 2 > srcSize)
                return -1;
            const unsigned token = unsigned(src[s]) | (unsigned(src[s + 1]) << 8);
            s += 2;
            // The split between offset and length bits depends on how far
            // into the chunk the output is: more offset bits further in.
            unsigned lengthMask = 0xFFF;
            unsigned offsetShift = 12;
            for (size_t i = d - 1; d > 0 && i >= 0x10; i >>= 1)
            {
                lengthMask >>= 1;
                --offsetShift;
            }
            const size_t offset = (token >> offsetShift) + 1;
            const size_t length = (token & lengthMask) + 3;
            if (offset > d || d + length > kChunk)
                return -1;
            for (size_t k = 0; k < length; ++k, ++d)
            {
                // Overlapping copies repeat the pattern, byte by byte.
                if (d < dstLimit)
                    dst[d] = dst[d - offset];
            }
        }
    }
    return long(d);
}
} // namespace

bool Lznt1Decompress(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                     size_t& produced)
{
    produced = 0;
    size_t pos = 0;
    while (pos + 2 <= inSize)
    {
        const unsigned header = unsigned(in[pos]) | (unsigned(in[pos + 1]) << 8);
        if (header == 0)
            break; // the end marker
        const size_t dataSize = (header & 0xFFF) + 1;
        pos += 2;
        if (dataSize > inSize - pos)
            return false;
        // A short chunk stands for a whole one: the rest of it is zeros.
        if (produced % kChunk != 0)
        {
            const size_t pad = kChunk - produced % kChunk;
            const size_t fill = produced < outSize ? std::min(pad, outSize - produced) : 0;
            std::memset(out + produced, 0, fill);
            produced += fill;
            if (fill < pad)
                return true;
        }
        if (produced >= outSize)
            return true;
        uint8_t* dst = out + produced;
        const size_t room = outSize - produced;
        if (header & 0x8000)
        {
            const long n = DecompressChunk(in + pos, dataSize, dst, room);
            if (n < 0)
                return false;
            produced += std::min(size_t(n), room);
        }
        else
        {
            if (dataSize > kChunk)
                return false;
            const size_t n = std::min(dataSize, room);
            std::memcpy(dst, in + pos, n);
            produced += n;
        }
        pos += dataSize;
    }
    return true;
}
