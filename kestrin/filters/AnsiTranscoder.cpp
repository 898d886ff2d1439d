#include "kestrin/filters/AnsiTranscoder.h"

#include "base/AnsiCodePage.h"
#include "base/Strings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
// Bytes of a valid sequence at p (1..4); -k when p..end holds only a valid
// k-byte beginning of one; 0 when the bytes are not UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
int CheckSequence(const BYTE* p, const BYTE* end)
{
    const BYTE b0 = p[0];
    if (b0 < 0x80)
        return 1;
    int length;
    BYTE lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        length = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        length = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    }
    else
        return 0;
    const int available = int(std::min<std::ptrdiff_t>(length, end - p));
    for (int k = 1; k < available; ++k)
    {
        const BYTE c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80)
            return 0;
    }
    return available < length ? -available : length;
}

uint32_t Decode(const BYTE* p, int length)
{
    switch (length)
    {
    case 2:
        return (uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 4:
        return (uint32_t(p[0] & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) |
               (uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    default:
        return p[0];
    }
}

// Index of the first byte at or after i that is not ASCII, or end.
uint32_t SkipAsciiNarrow(const BYTE* b, uint32_t i, uint32_t end)
{
#if defined(__SSE2__)
    // Text is nearly all ASCII: 64 bytes are looked at with one test, and
    // the 16 that hold the first high byte are found below.
    while (i + 64 <= end)
    {
        const auto* p = reinterpret_cast<const __m128i*>(b + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                         _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        if (_mm_movemask_epi8(any) != 0)
            break;
        i += 64;
    }
    while (i + 16 <= end)
    {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        if (high != 0)
            return i + uint32_t(__builtin_ctz(unsigned(high)));
        i += 16;
    }
#endif
    while (i + 8 <= end)
    {
        uint64_t word;
        std::memcpy(&word, b + i, 8);
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < end && b[i] < 0x80)
        ++i;
    return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VARKEL_SKIP_AVX2 1
// The same, 128 bytes to a test where the CPU has AVX2: most blocks are
// ASCII from end to end, and this is the one pass that reads them first.
__attribute__((target("avx2"))) uint32_t SkipAsciiAvx2(const BYTE* b, uint32_t i, uint32_t end)
{
    while (i + 128 <= end)
    {
        const auto* p = reinterpret_cast<const __m256i*>(b + i);
        const __m256i any =
            _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1)),
                            _mm256_or_si256(_mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3)));
        if (_mm256_movemask_epi8(any) != 0)
            break;
        i += 128;
    }
    while (i + 32 <= end)
    {
        const unsigned high = unsigned(
            _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i))));
        if (high != 0)
            return i + uint32_t(__builtin_ctz(high));
        i += 32;
    }
    return SkipAsciiNarrow(b, i, end);
}
#endif

using AsciiSkipper = uint32_t (*)(const BYTE*, uint32_t, uint32_t);

AsciiSkipper ChooseAsciiSkipper()
{
#if defined(VARKEL_SKIP_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return SkipAsciiAvx2;
#endif
    return SkipAsciiNarrow;
}

uint32_t SkipAscii(const BYTE* b, uint32_t i, uint32_t end)
{
    static const AsciiSkipper skip = ChooseAsciiSkipper();
    return skip(b, i, end);
}
} // namespace

WString GetAnsiCharsetName()
{
    return u"windows-" + UIntToStr(GetAnsiCodePage());
}

void AnsiTranscoder::Begin()
{
    m_mode = Mode::Undecided;
    m_bAtStart = true;
    m_nPending = 0;
    m_carry.clear();
}

void AnsiTranscoder::Emit(uint32_t codePoint, BYTE* out, uint32_t& j)
{
    const bool atStart = m_bAtStart;
    m_bAtStart = false;
    if (codePoint == 0xFEFF && atStart)
        return;
    out[j++] = codePoint < 0x80      ? BYTE(codePoint)
               : codePoint <= 0xFFFF ? WideToAnsiByte(WChar(codePoint), '?')
                                     : BYTE('?');
}

uint32_t AnsiTranscoder::PassRaw(BYTE* bytes, uint32_t n)
{
    if (m_carry.empty())
        return n;
    // Bytes held back earlier go first; as many bytes of this block are
    // held back in their place.
    std::vector<BYTE> joined(m_carry);
    joined.insert(joined.end(), bytes, bytes + n);
    std::memcpy(bytes, joined.data(), n);
    m_carry.assign(joined.begin() + n, joined.end());
    return n;
}

uint32_t AnsiTranscoder::Convert(BYTE* bytes, uint32_t n)
{
    if (m_mode == Mode::Raw)
        return PassRaw(bytes, n);

    // The sequence that the previous block's end cut.
    BYTE joined[4];
    int joinedLength = 0;
    uint32_t start = 0;
    if (m_nPending > 0)
    {
        std::memcpy(joined, m_pending, m_nPending);
        joinedLength = int(m_nPending);
        const int whole = m_pending[0] >= 0xF0 ? 4 : m_pending[0] >= 0xE0 ? 3 : 2;
        start = std::min<uint32_t>(uint32_t(whole - joinedLength), n);
        std::memcpy(joined + joinedLength, bytes, start);
        joinedLength += int(start);
        const int r = CheckSequence(joined, joined + joinedLength);
        if (r == 0)
            goto notUtf8;
        if (r < 0)
        {
            std::memcpy(m_pending, joined, size_t(joinedLength));
            m_nPending = uint32_t(joinedLength);
            return 0;
        }
    }
    {
        bool nonAscii = m_nPending > 0;
        uint32_t cut = 0; // bytes of a sequence cut by the block's end
        for (uint32_t i = start;;)
        {
            i = SkipAscii(bytes, i, n);
            if (i >= n)
                break;
            const int r = CheckSequence(bytes + i, bytes + n);
            if (r == 0)
                goto notUtf8;
            if (r < 0)
            {
                cut = uint32_t(-r);
                break;
            }
            nonAscii = true;
            i += uint32_t(r);
        }
        if (!nonAscii && cut == 0 && m_mode == Mode::Undecided)
        {
            if (n > 0)
                m_bAtStart = false;
            return n;
        }
        m_mode = Mode::Utf8;
        uint32_t j = 0;
        if (m_nPending > 0)
        {
            Emit(Decode(joined, joinedLength), bytes, j);
            m_nPending = 0;
        }
        const uint32_t end = n - cut;
        for (uint32_t i = start; i < end;)
        {
            if (bytes[i] < 0x80)
            {
                const uint32_t stop = SkipAscii(bytes, i, end);
                if (j != i)
                    std::memmove(bytes + j, bytes + i, stop - i);
                j += stop - i;
                i = stop;
                m_bAtStart = false;
                continue;
            }
            const int length = CheckSequence(bytes + i, bytes + end);
            Emit(Decode(bytes + i, length), bytes, j);
            i += uint32_t(length);
        }
        std::memcpy(m_pending, bytes + end, cut);
        m_nPending = cut;
        return j;
    }

notUtf8:
    m_mode = Mode::Raw;
    m_carry.assign(m_pending, m_pending + m_nPending);
    m_nPending = 0;
    return PassRaw(bytes, n);
}

uint32_t AnsiTranscoder::Tail(BYTE*& data)
{
    // A sequence cut by the end of the resource was no character after all:
    // its bytes come back as they were.
    if (m_nPending > 0)
    {
        m_carry.assign(m_pending, m_pending + m_nPending);
        m_nPending = 0;
    }
    if (m_carry.empty())
        return 0;
    data = m_carry.data();
    return uint32_t(m_carry.size());
}
