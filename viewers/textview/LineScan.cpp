#include "viewers/textview/LineScan.h"

#include "viewers/textview/EditSequence.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t* UnitClasses()
{
    static const std::vector<uint8_t> table = []
    {
        std::vector<uint8_t> t(65536);
        for (uint32_t c = 0; c < 65536; ++c)
            t[c] = ClassifyCodePoint(c);
        return t;
    }();
    return table.data();
}

namespace
{
// Whether, under the class table, every character that ends a line is one
// of the ASCII bytes LF, VT, FF and CR, or lies in U+0080..U+00BF or
// U+2000..U+2FFF (whose UTF-8 begins with C2 or E2): then a block of UTF-8
// without those bytes holds no break.
bool BreaksBehindFewLeads()
{
    static const bool few = []
    {
        const uint8_t* classes = UnitClasses();
        for (uint32_t u = 0; u < 65536; ++u)
        {
            const bool breaks = classes[u] >= CC_BREAK;
            const bool allowed = (u >= 0x0A && u <= 0x0D) || (u >= 0x80 && u <= 0xBF) ||
                                 (u >= 0x2000 && u <= 0x2FFF);
            if (breaks && !allowed)
                return false;
        }
        return classes[0xFFFD] < CC_BREAK;
    }();
    return few;
}
} // namespace

size_t CharReader::SkipPlainUtf8(const uint8_t* data, size_t at, size_t safe, size_t most,
                                 size_t& chars)
{
    size_t p = at;
#if defined(__SSE2__)
    if (!BreaksBehindFewLeads())
        return at;
    // Signed bytes: continuation bytes 0x80..0xBF are -128..-65, leads of
    // two bytes 0xC2..0xDF are -62..-33, leads of three 0xE0..0xEF -32..-17.
    const __m128i lf = _mm_set1_epi8(0x0A), cr = _mm_set1_epi8(0x0D);
    const __m128i c2 = _mm_set1_epi8(char(0xC2)), e2 = _mm_set1_epi8(char(0xE2));
    const __m128i belowLead = _mm_set1_epi8(-64), belowLead2 = _mm_set1_epi8(-63);
    const __m128i fromLead3 = _mm_set1_epi8(-33), beyondLead3 = _mm_set1_epi8(-16);
    const __m128i zero = _mm_setzero_si128();
    uint32_t carry = 0; // continuation bytes the last block's end still owes
    while (p + 16 <= safe && chars + 16 < most)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        // LF, VT, FF and CR are 0x0A..0x0D.
        const __m128i ctrlBreak =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_sub_epi8(lf, _mm_set1_epi8(1))),
                          _mm_cmplt_epi8(v, _mm_add_epi8(cr, _mm_set1_epi8(1))));
        const __m128i breakLead = _mm_or_si128(_mm_cmpeq_epi8(v, c2), _mm_cmpeq_epi8(v, e2));
        if (_mm_movemask_epi8(_mm_or_si128(ctrlBreak, breakLead)) != 0)
            break;
        const uint32_t ascii =
            uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_sub_epi8(zero, _mm_set1_epi8(1)))));
        const uint32_t cont = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(v, belowLead)));
        const uint32_t lead2 = uint32_t(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(v, belowLead2), _mm_cmplt_epi8(v, fromLead3))));
        const uint32_t lead3 = uint32_t(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(v, fromLead3), _mm_cmplt_epi8(v, beyondLead3))));
        // Anything else (C0, C1, F0 and up) takes the long way.
        if ((ascii | cont | lead2 | lead3) != 0xFFFFu)
            break;
        // Continuation bytes exactly where the leads (and the last block)
        // want them, and nowhere else.
        const uint32_t owed = ((lead2 | lead3) << 1 | lead3 << 2 | carry);
        if ((owed & 0xFFFFu) != cont)
            break;
        carry = owed >> 16;
        chars += 16 - size_t(__builtin_popcount(cont));
        p += 16;
    }
    if (carry != 0)
    {
        // The block that did not pass begins inside a character: back to
        // its lead, which was counted.
        do
            --p;
        while ((data[p] & 0xC0) == 0x80);
        --chars;
    }
#else
    (void)data;
    (void)safe;
    (void)most;
#endif
    return p;
}

size_t CharReader::AsciiRun(const uint8_t* data, size_t at, size_t end)
{
    size_t i = at;
#if defined(__SSE2__)
    while (i + 16 <= end)
    {
        const int high =
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        if (high != 0)
            return i + size_t(__builtin_ctz(unsigned(high))) - at;
        i += 16;
    }
#endif
    while (i < end && data[i] < 0x80)
        ++i;
    return i - at;
}

CharReader::CharReader(EditSequence& seq, uint64_t header, TextCodec& codec,
                       std::vector<uint8_t>& cache, std::vector<uint8_t>& classes)
    : m_seq(seq), m_header(header), m_codec(codec), m_format(codec.GetFormat()), m_cache(cache),
      m_classes(classes), m_unitClasses(UnitClasses())
{
}

void CharReader::Seek(uint64_t position, uint64_t textEnd)
{
    m_next = position;
    m_textEnd = textEnd;
    m_at = m_end = 0;
    m_classBase = m_classified = 0;
    m_eof = position >= textEnd;
    m_readLimit = m_firstRead;
}

void CharReader::Refill()
{
    // What is left moves to the front, then the cache fills up.
    const size_t rest = m_end - m_at;
    if (m_at > 0 && rest > 0)
        std::memmove(m_cache.data(), m_cache.data() + m_at, rest);
    m_at = 0;
    m_end = rest;
    if (!m_eof)
    {
        const uint64_t want =
            std::min<uint64_t>({m_cache.size() - m_end, m_readLimit, m_textEnd - m_next});
        m_readLimit = m_readLimit < m_cache.size() / 2 ? m_readLimit * 2 : m_cache.size();
        const uint64_t got =
            want > 0 ? m_seq.Read(m_header + m_next, m_cache.data() + m_end, want) : 0;
        m_end += size_t(got);
        m_next += got;
        if (got < want || m_next >= m_textEnd)
            m_eof = true;
    }
    if (m_format == NCP_ASCII)
    {
        if (m_classes.size() < m_cache.size())
            m_classes.resize(m_cache.size());
        m_classBase = 0;
        m_classified = m_codec.ClassifyBytes(m_cache.data(), m_end, m_classes.data(), !m_eof);
        // A character longer than the cache is never cut: the page has none.
        if (m_classified == 0 && m_end > 0)
            m_classified = m_codec.ClassifyBytes(m_cache.data(), m_end, m_classes.data(), false);
    }
}

bool CharReader::NextUtf8Slow(uint32_t& cls, uint32_t& nb, uint32_t& nc)
{
    const uint8_t* p = m_cache.data() + m_at;
    if (*p < 0x80)
    {
        cls = ClassOfUnit(*p);
        nb = nc = 1;
        ++m_at;
        return true;
    }
    uint32_t used = 0;
    bool cut = false;
    const uint32_t codePoint = DecodeUtf8Char(p, m_end - m_at, used, cut);
    nb = used;
    nc = Utf16Length(codePoint);
    const uint32_t shown = ShownCodePoint(codePoint);
    cls = shown <= 0xFFFF ? ClassOfUnit(shown) : uint32_t(ClassifyCodePoint(shown));
    m_at += used;
    return true;
}

bool CharReader::NextUtf16Slow(uint32_t& cls, uint32_t& nb, uint32_t& nc)
{
    const size_t left = (m_end - m_at) / 2;
    if (left == 0)
    {
        m_at = m_end; // an odd last byte
        return false;
    }
    const uint8_t* p = m_cache.data() + m_at;
    const bool big = m_format == NCP_UTF16BE;
    WChar units[2];
    const size_t n = std::min<size_t>(left, 2);
    for (size_t k = 0; k < n; ++k)
        units[k] = big ? WChar(p[2 * k] << 8 | p[2 * k + 1]) : WChar(p[2 * k + 1] << 8 | p[2 * k]);
    uint32_t used = 0;
    const uint32_t codePoint = DecodeUtf16Char(units, n, used);
    nb = 2 * used;
    nc = used;
    cls = codePoint <= 0xFFFF ? ClassOfUnit(codePoint) : uint32_t(ClassifyCodePoint(codePoint));
    m_at += nb;
    return true;
}
