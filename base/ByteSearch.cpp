/*
 * Finds a string of bytes in a block, either exactly (FindBytes) or as the text reads through a
 * fold table (FoldedByteSearch). Both entry points handle the short cases, then call a scan picked
 * once for the CPU. The block scans test the needle's first and last bytes at many places at once
 * and compare the whole needle only where both match. Places too near the end for a full block go
 * to a scan that takes them one at a time.
 */
#include "base/ByteSearch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The places at or after `from` one at a time.
const char* FindBytesFrom(const char* haystack, size_t n, const char* needle, size_t m, size_t from)
{
    // Needs m of at least 2: with m = 1 the length m - 2 below would wrap to a huge size.
    // FindBytes answers shorter needles itself.
    const size_t last = m - 1;
    for (size_t i = from; i + m <= n; ++i)
        if (haystack[i] == needle[0] && haystack[i + last] == needle[last] &&
            std::memcmp(haystack + i + 1, needle + 1, m - 2) == 0)
            return haystack + i;
    return nullptr;
}

#if defined(__SSE2__)
// Same precondition as FindBytesFrom, m of at least 2. Bit k of the mask stands for the starting
// place i + k, so taking the lowest bit first yields the earliest match in the block.
const char* FindBytesSse2(const char* haystack, size_t n, const char* needle, size_t m)
{
    const size_t last = m - 1;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i final = _mm_set1_epi8(needle[last]);
    size_t i = 0;
    // Sixteen starting places at once: the bytes at each place and those
    // m - 1 further on.
    for (; i + last + 16 <= n; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i));
        // This load reaches furthest, to haystack[i + last + 15], which is why the loop condition
        // counts last as well as the 16 bytes.
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i + last));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        while (mask != 0)
        {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(haystack + i + bit + 1, needle + 1, m - 2) == 0)
                return haystack + i + bit;
            // Clears the lowest set bit, the candidate that just failed.
            mask &= mask - 1;
        }
    }
    // At most 15 starting places are left here, or all of them when the haystack is too short for
    // one block.
    return FindBytesFrom(haystack, n, needle, m, i);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define VARKEL_BYTES_AVX2 1
#include <immintrin.h>

// As the SSE2 loop, 32 places at once.
__attribute__((target("avx2"))) const char* FindBytesAvx2(const char* haystack, size_t n,
                                                          const char* needle, size_t m)
{
    // With m = 4 and n = 40, last is 3: the block at 0 needs 35 bytes and runs, the one at 32
    // would need 67 and does not, so FindBytesFrom tests places 32 to 36.
    const size_t last = m - 1;
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i final = _mm256_set1_epi8(needle[last]);
    size_t i = 0;
    for (; i + last + 32 <= n; i += 32)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(haystack + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(haystack + i + last));
        unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, final))));
        while (mask != 0)
        {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(haystack + i + bit + 1, needle + 1, m - 2) == 0)
                return haystack + i + bit;
            mask &= mask - 1;
        }
    }
    return FindBytesFrom(haystack, n, needle, m, i);
}
#endif

using BytesFinder = const char* (*)(const char*, size_t, const char*, size_t);

BytesFinder ChooseBytesFinder()
{
#if defined(VARKEL_BYTES_AVX2)
    // The AVX2 scan is compiled for that instruction set whatever the build's own target, so it
    // may be called only after this check; elsewhere its instructions would fault.
    if (__builtin_cpu_supports("avx2"))
        return FindBytesAvx2;
#endif
#if defined(__SSE2__)
    return FindBytesSse2;
#else
    return [](const char* haystack, size_t n, const char* needle, size_t m)
    { return FindBytesFrom(haystack, n, needle, m, 0); };
#endif
}
} // namespace

const char* FindBytes(const char* haystack, size_t n, const char* needle, size_t m)
{
    // The order of these tests matters: an empty needle matches even in an empty haystack, and a
    // single byte must go to memchr because the scans compare m - 2 middle bytes.
    if (m == 0)
        return haystack;
    if (m > n)
        return nullptr;
    if (m == 1)
        return static_cast<const char*>(std::memchr(haystack, needle[0], n));
    // Initialised on the first call that gets here, once even when several threads arrive
    // together.
    static const BytesFinder finder = ChooseBytesFinder();
    return finder(haystack, n, needle, m);
}

namespace
{
// The bytes that fold to c: false when more than two do (or none, which a
// folded needle cannot hold).
bool FoldedFrom(const unsigned char* fold, unsigned char c, unsigned char (&from)[2])
{
    // With a lower-casing table, 'a' gives {'A', 'a'}, while '7' gives {'7', '7'}. The scans
    // compare against two bytes per end, so a third source byte has to be refused or its matches
    // would be missed.
    int found = 0;
    for (unsigned b = 0; b < 256; ++b)
        if (fold[b] == c)
        {
            if (found == 2)
                return false;
            from[found++] = static_cast<unsigned char>(b);
        }
    if (found == 0)
        return false;
    // Filling both slots lets the scans test two values without asking how many there are.
    if (found == 1)
        from[1] = from[0];
    return true;
}

bool FoldedEqual(const unsigned char* text, const unsigned char* needle, size_t m,
                 const unsigned char* fold)
{
    // Only the text goes through the table; the needle is expected folded already.
    for (size_t k = 0; k < m; ++k)
        if (fold[text[k]] != needle[k])
            return false;
    return true;
}

// Cannot clash with a real result, which is a bit number from 0 to 31.
constexpr size_t kNone = ~size_t(0);

// The first candidate (a bit of mask, a place after text) that holds the
// whole needle once folded, or kNone.
inline size_t FirstConfirmed(unsigned mask, const unsigned char* text, const unsigned char* needle,
                             size_t m, const unsigned char* fold)
{
    // Goes from the lowest bit up, so the earliest place in the block wins.
    for (; mask != 0; mask &= mask - 1)
    {
        const unsigned bit = unsigned(__builtin_ctz(mask));
        if (FoldedEqual(text + bit, needle, m, fold))
            return bit;
    }
    return kNone;
}

// The places from i on, one at a time, up to the last one that fits.
const char* FindFoldedFrom(const FoldedByteSearch& s, const char* haystack, size_t n, size_t i)
{
    const auto* h = reinterpret_cast<const unsigned char*>(haystack);
    const auto* needle = reinterpret_cast<const unsigned char*>(s.Needle().data());
    const size_t m = s.Needle().size();
    const size_t last = m - 1;
    // A needle of one byte works here, unlike in FindBytesFrom: last is 0, both tests look at the
    // same byte, and FoldedEqual has no shortened length.
    for (; i + m <= n; ++i)
    {
        const unsigned char a = h[i], b = h[i + last];
        if ((a == s.First(0) || a == s.First(1)) && (b == s.Last(0) || b == s.Last(1)) &&
            FoldedEqual(h + i, needle, m, s.Fold()))
            return haystack + i;
    }
    return nullptr;
}

#if defined(__SSE2__)
const char* FindFoldedSse2(const FoldedByteSearch& s, const char* haystack, size_t n)
{
    const auto* h = reinterpret_cast<const unsigned char*>(haystack);
    const auto* needle = reinterpret_cast<const unsigned char*>(s.Needle().data());
    const size_t m = s.Needle().size();
    const size_t last = m - 1;
    const __m128i first0 = _mm_set1_epi8(char(s.First(0))),
                  first1 = _mm_set1_epi8(char(s.First(1)));
    const __m128i last0 = _mm_set1_epi8(char(s.Last(0))), last1 = _mm_set1_epi8(char(s.Last(1)));
    size_t i = 0;
    for (; i + last + 16 <= n; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + last));
        // A place passes when its raw byte is either of the two that fold to the needle's first
        // byte. The text is thus filtered without a table lookup; only candidates are folded.
        const __m128i atFirst = _mm_or_si128(_mm_cmpeq_epi8(a, first0), _mm_cmpeq_epi8(a, first1));
        const __m128i atLast = _mm_or_si128(_mm_cmpeq_epi8(b, last0), _mm_cmpeq_epi8(b, last1));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(atFirst, atLast)));
        if (const size_t at = FirstConfirmed(mask, h + i, needle, m, s.Fold()); at != kNone)
            return haystack + i + at;
    }
    // Continues at the first place no block covered, so none is skipped or tested out of order.
    return FindFoldedFrom(s, haystack, n, i);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define VARKEL_FOLDED_AVX2 1
#include <immintrin.h>

__attribute__((target("avx2"))) const char* FindFoldedAvx2(const FoldedByteSearch& s,
                                                           const char* haystack, size_t n)
{
    const auto* h = reinterpret_cast<const unsigned char*>(haystack);
    const auto* needle = reinterpret_cast<const unsigned char*>(s.Needle().data());
    const size_t m = s.Needle().size();
    const size_t last = m - 1;
    const __m256i first0 = _mm256_set1_epi8(char(s.First(0)));
    const __m256i first1 = _mm256_set1_epi8(char(s.First(1)));
    const __m256i last0 = _mm256_set1_epi8(char(s.Last(0)));
    const __m256i last1 = _mm256_set1_epi8(char(s.Last(1)));
    size_t i = 0;
    // The bound keeps the second load, which ends at h[i + last + 31], inside the haystack.
    for (; i + last + 32 <= n; i += 32)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + last));
        const __m256i atFirst =
            _mm256_or_si256(_mm256_cmpeq_epi8(a, first0), _mm256_cmpeq_epi8(a, first1));
        const __m256i atLast =
            _mm256_or_si256(_mm256_cmpeq_epi8(b, last0), _mm256_cmpeq_epi8(b, last1));
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(atFirst, atLast)));
        if (const size_t at = FirstConfirmed(mask, h + i, needle, m, s.Fold()); at != kNone)
            return haystack + i + at;
    }
    return FindFoldedFrom(s, haystack, n, i);
}
#endif

using FoldedFinder = const char* (*)(const FoldedByteSearch&, const char*, size_t);

// Every choice gives the same answer for the same input; they differ only in how many places they
// test at once.
FoldedFinder ChooseFoldedFinder()
{
#if defined(VARKEL_FOLDED_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return FindFoldedAvx2;
#endif
#if defined(__SSE2__)
    return FindFoldedSse2;
#else
    return [](const FoldedByteSearch& s, const char* haystack, size_t n)
    { return FindFoldedFrom(s, haystack, n, 0); };
#endif
}
} // namespace

bool FoldedByteSearch::Prepare(const char* needle, size_t m, const unsigned char* fold)
{
    // Emptied before any check, so after a failed Prepare the needle has length 0 and Find returns
    // null instead of using the previous search.
    m_needle.clear();
    m_fold = nullptr;
    if (m == 0 || !fold)
        return false;
    // An unfolded needle can fail here: with a lower-casing table no byte folds to 'A', so
    // FoldedFrom finds none.
    if (!FoldedFrom(fold, static_cast<unsigned char>(needle[0]), m_first) ||
        !FoldedFrom(fold, static_cast<unsigned char>(needle[m - 1]), m_last))
        return false;
    m_needle.assign(needle, m);
    // The needle is copied but the table is only pointed to, so it must outlive the searches made
    // with it.
    m_fold = fold;
    return true;
}

const char* FoldedByteSearch::Find(const char* haystack, size_t n, bool widest) const
{
    static const FoldedFinder finder = ChooseFoldedFinder();
    const size_t m = m_needle.size();
    // The scans compute m - 1 and rely on this test to keep it from wrapping.
    if (m == 0 || m > n)
        return nullptr;
    if (widest)
        return finder(*this, haystack, n);
#if defined(__SSE2__)
    return FindFoldedSse2(*this, haystack, n);
#else
    return FindFoldedFrom(*this, haystack, n, 0);
#endif
}
