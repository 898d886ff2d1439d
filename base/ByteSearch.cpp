#include "base/ByteSearch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char* FindBytes(const char* haystack, size_t n, const char* needle, size_t m)
{
    if (m == 0)
        return haystack;
    if (m > n)
        return nullptr;
    if (m == 1)
        return static_cast<const char*>(std::memchr(haystack, needle[0], n));
#if defined(__SSE2__)
    const size_t last = m - 1;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i final = _mm_set1_epi8(needle[last]);
    size_t i = 0;
    // Sixteen starting places at once: the bytes at each place and those
    // m - 1 further on.
    for (; i + last + 16 <= n; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i + last));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        while (mask != 0)
        {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(haystack + i + bit + 1, needle + 1, m - 2) == 0)
                return haystack + i + bit;
            mask &= mask - 1;
        }
    }
    for (; i + m <= n; ++i)
        if (haystack[i] == needle[0] && haystack[i + last] == needle[last] &&
            std::memcmp(haystack + i + 1, needle + 1, m - 2) == 0)
            return haystack + i;
    return nullptr;
#else
    return static_cast<const char*>(memmem(haystack, n, needle, m));
#endif
}
