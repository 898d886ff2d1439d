// The pieces a line index scans with: the line rules as a state machine fed
// one character at a time, and a reader that decodes a sequence's text into
// characters with their classes and sizes. Build and the update after an
// edit share them, so an updated index has exactly the lines a new build
// would give.
#pragma once

#include "viewers/textview/TextEncodings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class EditSequence;

// Whether every printable ASCII byte (0x20..0x7E) is a one-column character
// that neither ends nor cuts a line under the class table: then only the
// other bytes need a look in it.
inline bool PrintableAsciiIsPlain(const uint8_t* classes)
{
    for (uint32_t b = 0x20; b < 0x7F; ++b)
        if (classes[b] > CC_OTHER)
            return false;
    return true;
}

// The first of bytes[at, stop) whose class is above CC_OTHER, or stop.
// With asciiPlain (PrintableAsciiIsPlain of the table) 16 bytes are looked
// at a time and only those outside 0x20..0x7E go to the table.
inline size_t SkipPlainBytes(const uint8_t* bytes, size_t at, size_t stop, const uint8_t* classes,
                             bool asciiPlain)
{
#if defined(__SSE2__)
    if (asciiPlain)
    {
        const __m128i belowSpace = _mm_set1_epi8(0x1F);
        const __m128i del = _mm_set1_epi8(0x7F);
        while (at + 16 <= stop)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            // Signed compares: bytes from 0x80 on are negative, so they
            // fall outside with the controls and DEL.
            const __m128i plain =
                _mm_and_si128(_mm_cmpgt_epi8(v, belowSpace), _mm_cmplt_epi8(v, del));
            unsigned others = ~unsigned(_mm_movemask_epi8(plain)) & 0xFFFFu;
            while (others != 0)
            {
                const size_t k = at + size_t(__builtin_ctz(others));
                if (classes[bytes[k]] > CC_OTHER)
                    return k;
                others &= others - 1;
            }
            at += 16;
        }
    }
#else
    (void)asciiPlain;
#endif
    while (at < stop && classes[bytes[at]] <= CC_OTHER)
        ++at;
    return at;
}

// The first of bytes[at, stop) whose class ends a line (CC_BREAK and up),
// or stop; 16 bytes at a time as SkipPlainBytes looks.
inline size_t FindBreakByte(const uint8_t* bytes, size_t at, size_t stop, const uint8_t* classes,
                            bool asciiPlain)
{
#if defined(__SSE2__)
    if (asciiPlain)
    {
        const __m128i belowSpace = _mm_set1_epi8(0x1F);
        const __m128i del = _mm_set1_epi8(0x7F);
        while (at + 16 <= stop)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i plain =
                _mm_and_si128(_mm_cmpgt_epi8(v, belowSpace), _mm_cmplt_epi8(v, del));
            unsigned others = ~unsigned(_mm_movemask_epi8(plain)) & 0xFFFFu;
            while (others != 0)
            {
                const size_t k = at + size_t(__builtin_ctz(others));
                if (classes[bytes[k]] >= CC_BREAK)
                    return k;
                others &= others - 1;
            }
            at += 16;
        }
    }
#else
    (void)asciiPlain;
#endif
    while (at < stop && classes[bytes[at]] < CC_BREAK)
        ++at;
    return at;
}

// The bytes a class table makes line ends (CC_BREAK and up), when there are
// few enough of them to be compared with one by one: a text's breaks are
// then found 64 bytes at a time, with no look in the table.
struct BreakBytes
{
    static constexpr int kMost = 6;
    uint8_t values[kMost] = {};
    int count = -1; // -1: too many to compare with
    // When the values are one run (LF, VT, FF and CR are): its first value
    // and its length less one, so that a byte is a break when it is at most
    // `span` above `low`, one comparison for all of them.
    bool run = false;
    uint8_t low = 0;
    uint8_t span = 0;

    static BreakBytes Of(const uint8_t* classes)
    {
        BreakBytes set;
        set.count = 0;
        for (uint32_t b = 0; b < 256; ++b)
            if (classes[b] >= CC_BREAK)
            {
                if (set.count == kMost)
                {
                    set.count = -1;
                    break;
                }
                set.values[set.count++] = uint8_t(b);
            }
        if (set.count > 0)
        {
            set.low = set.values[0];
            set.span = uint8_t(set.values[set.count - 1] - set.low);
            set.run = set.span == set.count - 1;
        }
        return set;
    }

    // Bit k set when bytes[k] is a break, for k < n (n <= 64).
    uint64_t Mask(const uint8_t* bytes, size_t n) const
    {
        uint64_t mask = 0;
#if defined(__SSE2__)
        if (n == 64 && run)
        {
            const __m128i low16 = _mm_set1_epi8(char(low));
            const __m128i span16 = _mm_set1_epi8(char(span));
            for (size_t part = 0; part < 4; ++part)
            {
                const __m128i v =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part * 16));
                // Unsigned: (v - low) <= span.
                const __m128i above = _mm_sub_epi8(v, low16);
                const __m128i hit = _mm_cmpeq_epi8(_mm_max_epu8(above, span16), span16);
                mask |= uint64_t(unsigned(_mm_movemask_epi8(hit))) << (part * 16);
            }
            return mask;
        }
        if (n == 64)
        {
            __m128i needles[kMost];
            for (int k = 0; k < count; ++k)
                needles[k] = _mm_set1_epi8(char(values[k]));
            for (size_t part = 0; part < 4; ++part)
            {
                const __m128i v =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part * 16));
                __m128i hit = _mm_setzero_si128();
                for (int k = 0; k < count; ++k)
                    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, needles[k]));
                mask |= uint64_t(unsigned(_mm_movemask_epi8(hit))) << (part * 16);
            }
            return mask;
        }
#endif
        for (size_t k = 0; k < n; ++k)
            for (int v = 0; v < count; ++v)
                if (bytes[k] == values[v])
                {
                    mask |= uint64_t(1) << k;
                    break;
                }
        return mask;
    }
};

// The breaks of one piece of bytes, 64 at a time: Find answers the first
// break of [at, stop) as FindBreakByte would, each window's mask made once
// however many lines end in it.
class BreakWindow
{
public:
    BreakWindow(const BreakBytes& set, const uint8_t* bytes, size_t count)
        : m_set(set), m_bytes(bytes), m_count(count)
    {
    }

    size_t Find(size_t at, size_t stop)
    {
        while (at < stop)
        {
            if (at < m_start || at >= m_start + 64)
                Load(at & ~size_t(63));
            const uint64_t rest = m_mask >> (at - m_start);
            if (rest != 0)
                return std::min(stop, at + size_t(__builtin_ctzll(rest)));
            at = m_start + 64;
        }
        return stop;
    }

private:
    void Load(size_t start)
    {
        m_start = start;
        m_mask = m_set.Mask(m_bytes + start, std::min<size_t>(64, m_count - start));
    }

    const BreakBytes& m_set;
    const uint8_t* m_bytes;
    size_t m_count;
    size_t m_start = SIZE_MAX / 2; // the window's first byte; none loaded yet
    uint64_t m_mask = 0;
};

struct LineRules
{
    uint32_t maxLength = 1024;
    bool breakAnywhere = false;
    uint32_t tabWidth = 4;
    bool tabStops = true;
};

// Feeds characters through the line rules. The sink hears of each line's
// start once that line has ended (Emit), so every start it hears of is
// final: what follows a start never changes it. Such a start is also a
// clean state: scanning afresh from it gives the same lines as scanning on.
// Emit answers false to stop the scan.
template <class Sink> class LineScanner
{
public:
    LineScanner(const LineRules& rules, Sink& sink) : m_rules(rules), m_sink(sink) {}

    void Start(uint64_t byte, uint64_t chr)
    {
        m_byte = m_lineByte = byte;
        m_chr = m_lineChr = chr;
        m_columns = m_chars = 0;
        m_haveBreak = m_afterCR = m_wrapped = false;
    }

    // One character of nb bytes and nc UTF-16 units. The usual character
    // (one that neither ends the line nor reaches its maximum) takes the
    // short way.
    [[gnu::always_inline]] bool Feed(uint32_t cls, uint32_t nb, uint32_t nc)
    {
        if (cls < CC_BREAK && !m_afterCR && m_columns + 1 < m_rules.maxLength)
        {
            m_byte += nb;
            m_chr += nc;
            if (cls != CC_WORD)
            {
                m_haveBreak = true;
                m_breakByte = m_byte;
                m_breakChr = m_chr;
                m_breakChars = m_chars + 1;
                if (cls == CC_TAB)
                    m_columns += m_rules.tabStops ? m_rules.tabWidth - m_columns % m_rules.tabWidth
                                                  : m_rules.tabWidth;
                else
                    m_columns += cls == CC_CONTROL ? 3 : 1;
            }
            else
                ++m_columns;
            ++m_chars;
            return true;
        }
        return FeedSlow(cls, nb, nc);
    }

    [[gnu::noinline]] bool FeedSlow(uint32_t cls, uint32_t nb, uint32_t nc)
    {
        const uint64_t nextByte = m_byte + nb;
        const uint64_t nextChr = m_chr + nc;
        if (m_afterCR)
        {
            m_afterCR = false;
            if (cls == CC_LF)
            {
                m_byte = m_lineByte = nextByte;
                m_chr = m_lineChr = nextChr;
                return true;
            }
        }
        if (cls >= CC_BREAK)
        {
            if (!m_sink.Emit(m_lineByte, m_lineChr))
                return false;
            m_lineByte = nextByte;
            m_lineChr = nextChr;
            m_columns = m_chars = 0;
            m_haveBreak = false;
            m_afterCR = cls == CC_CR;
            m_wrapped = false;
        }
        else
        {
            if (cls != CC_WORD)
            {
                m_haveBreak = true;
                m_breakByte = nextByte;
                m_breakChr = nextChr;
                m_breakChars = m_chars + 1;
            }
            // The character counts one column here; the rest of a tab's or
            // a control character's width counts from the next one on.
            if (m_columns + 1 >= m_rules.maxLength)
            {
                if (!m_sink.Emit(m_lineByte, m_lineChr))
                    return false;
                if (m_haveBreak && m_breakByte > m_lineByte && !m_rules.breakAnywhere)
                {
                    // Everything after the last word break is letters and
                    // digits, one column each.
                    m_lineByte = m_breakByte;
                    m_lineChr = m_breakChr;
                    m_chars = m_chars + 1 - m_breakChars;
                }
                else
                {
                    m_lineByte = nextByte;
                    m_lineChr = nextChr;
                    m_chars = 0;
                }
                m_columns = m_chars;
                m_haveBreak = false;
                m_wrapped = true;
            }
            else
            {
                if (cls == CC_TAB)
                    m_columns += m_rules.tabStops ? m_rules.tabWidth - m_columns % m_rules.tabWidth
                                                  : m_rules.tabWidth;
                else
                    m_columns += cls == CC_CONTROL ? 3 : 1;
                ++m_chars;
            }
        }
        m_byte = nextByte;
        m_chr = nextChr;
        return true;
    }

    // Bytes of one character each (a format-0 text, or a run of ASCII in
    // UTF-8), classified through the table; the same as feeding them one by
    // one, but characters that neither end nor cut a line go through a short
    // loop of their own.
    bool FeedBytes(const uint8_t* bytes, size_t count, const uint8_t* classes)
    {
        const uint32_t limit = m_rules.maxLength - 1; // a character below it cannot cut
        if (classes != m_plainTable)
        {
            m_plainTable = classes;
            m_asciiPlain = PrintableAsciiIsPlain(classes);
            m_breakBytes = BreakBytes::Of(classes);
        }
        std::optional<BreakWindow> window;
        if (m_breakBytes.count >= 0)
            window.emplace(m_breakBytes, bytes, count);
        // A line of fewer bytes than this cannot reach the maximum, whatever
        // its characters' widths: nothing but its break counts.
        const uint32_t widest = std::max<uint32_t>({1u, 3u, m_rules.tabWidth});
        const size_t shortLine = m_rules.maxLength > 2 ? (m_rules.maxLength - 2) / widest : 0;
        size_t i = 0;
        while (i < count)
        {
            if (shortLine > 0 && m_chars == 0 && !m_afterCR)
            {
                if (!FeedShortLines(bytes, i, count, classes, shortLine,
                                    window ? &*window : nullptr))
                    return false;
                if (i == count)
                    break;
            }
            if (!m_afterCR && m_columns < limit)
            {
                // Bytes and characters advance together here, from
                // different starts when characters of several bytes came
                // before.
                const uint64_t base = m_byte - i;
                const uint64_t chrBase = m_chr - i;
                uint32_t columns = m_columns;
                size_t j = i;
                for (;;)
                {
                    // Printable characters take one column each.
                    const size_t stop = std::min<size_t>(count, j + (limit - columns));
                    const size_t from = j;
                    j = SkipPlainBytes(bytes, j, stop, classes, m_asciiPlain);
                    columns += uint32_t(j - from);
                    if (j >= count || columns >= limit)
                        break;
                    const uint8_t cls = classes[bytes[j]];
                    if (cls == CC_CONTROL)
                        columns += 3;
                    else if (cls == CC_TAB)
                        columns += m_rules.tabStops ? m_rules.tabWidth - columns % m_rules.tabWidth
                                                    : m_rules.tabWidth;
                    else
                        break; // a line break
                    ++j;
                    if (columns >= limit)
                        break;
                }
                if (j > i)
                {
                    // The last word break follows the last character of the
                    // run that is not a letter or digit.
                    size_t k = j;
                    while (k > i && classes[bytes[k - 1]] == CC_WORD)
                        --k;
                    if (k > i)
                    {
                        m_haveBreak = true;
                        m_breakByte = base + k;
                        m_breakChr = chrBase + k;
                        m_breakChars = m_chars + uint32_t(k - i);
                    }
                    m_columns = columns;
                    m_chars += uint32_t(j - i);
                    m_byte = base + j;
                    m_chr = chrBase + j;
                    i = j;
                    if (i == count)
                        break;
                }
            }
            if (!FeedSlow(classes[bytes[i]], 1, 1))
                return false;
            ++i;
        }
        return true;
    }

    // From a line's start: every line that ends within shortLine bytes goes
    // from its start straight to its break, which feeds as one character
    // (an LF after a CR with it). Stops at a line that may be longer, at a
    // CR whose next byte is not here yet, or at the end of the bytes; then
    // the scanner stands where feeding them one by one would leave it.
    bool FeedShortLines(const uint8_t* bytes, size_t& i, size_t count, const uint8_t* classes,
                        size_t shortLine, BreakWindow* window)
    {
        const uint64_t base = m_byte - i;
        const uint64_t chrBase = m_chr - i;
        while (i < count)
        {
            const size_t stop = std::min(count, i + shortLine);
            const size_t b = window ? window->Find(i, stop)
                                    : FindBreakByte(bytes, i, stop, classes, m_asciiPlain);
            if (b >= stop)
                break;
            // The characters before the break set nothing the break keeps.
            const uint8_t cls = classes[bytes[b]];
            i = b + 1;
            if (cls != CC_CR)
            {
                // As FeedSlow ends a line, the state of a line's start
                // aside: it holds already.
                if (!m_sink.Emit(m_lineByte, m_lineChr))
                    return false;
                m_lineByte = base + i;
                m_lineChr = chrBase + i;
                m_wrapped = false;
                continue;
            }
            m_byte = base + b;
            m_chr = chrBase + b;
            if (!FeedSlow(cls, 1, 1))
                return false;
            if (i == count || classes[bytes[i]] != CC_LF)
                break; // the next byte decides, the long way
            ++i;
            if (!FeedSlow(CC_LF, 1, 1))
                return false;
        }
        m_byte = base + i;
        m_chr = chrBase + i;
        return true;
    }

    // Whether the scanner stands at a line's start with nothing pending, and
    // the most characters a line may have before its break and still be
    // sure not to reach the maximum, whatever their widths (0: none).
    bool AtLineStart() const { return m_chars == 0 && !m_afterCR; }
    size_t ShortLineChars() const
    {
        const uint32_t widest = std::max<uint32_t>({1u, 3u, m_rules.tabWidth});
        return m_rules.maxLength > 2 ? (m_rules.maxLength - 2) / widest : 0;
    }
    // At a line's start (AtLineStart): a line of fewer than ShortLineChars()
    // characters, none of them a break, of `bytes` bytes and `units` UTF-16
    // units, and then its break (cls CC_BREAK and up, of nb bytes and nc
    // units). The same as feeding them one by one: what the characters set,
    // the break clears.
    bool FeedShortLine(uint64_t bytes, uint64_t units, uint32_t cls, uint32_t nb, uint32_t nc)
    {
        m_byte += bytes;
        m_chr += units;
        return FeedSlow(cls, nb, nc);
    }

    // The last line and the end. A text that ends with a break has an empty
    // last line; one whose last line was just filled up to the maximum has
    // none after it.
    bool Finish()
    {
        if (!(m_wrapped && m_chars == 0) && !m_sink.Emit(m_lineByte, m_lineChr))
            return false;
        return m_sink.Final(m_byte, m_chr);
    }

    uint64_t Byte() const { return m_byte; }
    uint64_t Chr() const { return m_chr; }

private:
    const LineRules m_rules;
    Sink& m_sink;
    uint64_t m_byte = 0, m_chr = 0; // where the next character begins
    uint64_t m_lineByte = 0, m_lineChr = 0;
    uint32_t m_columns = 0;
    uint32_t m_chars = 0; // characters in the line so far
    bool m_haveBreak = false;
    uint64_t m_breakByte = 0, m_breakChr = 0;
    uint32_t m_breakChars = 0;
    bool m_afterCR = false;
    bool m_wrapped = false; // the line began where the one before was cut
    // The class table FeedBytes last saw, and PrintableAsciiIsPlain of it.
    const uint8_t* m_plainTable = nullptr;
    bool m_asciiPlain = false;
    BreakBytes m_breakBytes; // of m_plainTable
};

// The characters of a sequence's text (after its header) from a byte
// position on, decoded as the document's reads decode them: a character a
// refill would cut is read whole, U+FFFD stands for each invalid byte and
// for a sequence the text's end cuts.
class CharReader
{
public:
    CharReader(EditSequence& seq, uint64_t header, TextCodec& codec, std::vector<uint8_t>& cache,
               std::vector<uint8_t>& classes);

    // Reads from this byte position up to textEnd (bytes after the header).
    void Seek(uint64_t position, uint64_t textEnd);
    // The first refill after a seek reads at most this many bytes, each
    // next one twice as many: a reader that will likely stop after a line
    // or two does not read and classify a whole cache.
    void SetFirstRead(size_t bytes) { m_firstRead = std::max<size_t>(bytes, 16); }
    // False at the end (an odd last byte of UTF-16 is no character).
    bool Next(uint32_t& cls, uint32_t& nb, uint32_t& nc)
    {
        if (m_end - m_at < 8 && !m_eof)
            Refill();
        if (m_at >= m_end)
            return false;
        switch (m_format)
        {
        case NCP_ASCII:
            if (m_at >= m_classified && (Refill(), m_at >= m_classified))
                return false;
            cls = m_classes[m_at - m_classBase];
            nb = nc = 1;
            ++m_at;
            return true;
        case NCP_UTF8:
            return NextUtf8(cls, nb, nc);
        case NCP_UTF16LE:
        case NCP_UTF16BE:
            return NextUtf16(cls, nb, nc);
        default:
            return false;
        }
    }

    // Hands every character, in order, to f(cls, nb, nc) until the end or
    // until f answers false (then false). The common characters of UTF-8
    // and UTF-16 are decoded right here, in one loop over the cache.
    template <class F> bool ForEach(F&& f)
    {
        uint32_t cls = 0, nb = 0, nc = 0;
        if (m_format != NCP_UTF8 && m_format != NCP_UTF16LE && m_format != NCP_UTF16BE)
        {
            while (Next(cls, nb, nc))
                if (!f(cls, nb, nc))
                    return false;
            return true;
        }
        const bool big = m_format == NCP_UTF16BE;
        size_t safe = 0;
        while (Window(safe))
        {
            const uint8_t* const data = m_cache.data();
            size_t at = m_at;
            while (at < safe)
            {
                const uint8_t b = data[at];
                if (m_format == NCP_UTF8)
                {
                    if (b < 0x80)
                    {
                        cls = m_unitClasses[b];
                        nb = 1;
                    }
                    else if (b >= 0xC2 && b <= 0xDF && at + 1 < m_end &&
                             (data[at + 1] & 0xC0) == 0x80)
                    {
                        cls = m_unitClasses[(b & 0x1F) << 6 | (data[at + 1] & 0x3F)];
                        nb = 2;
                    }
                    else
                    {
                        m_at = at;
                        NextUtf8Slow(cls, nb, nc);
                        at = m_at;
                        if (!f(cls, nb, nc))
                            return false;
                        continue;
                    }
                }
                else
                {
                    if (at + 1 >= m_end)
                    {
                        at = m_end; // an odd last byte
                        break;
                    }
                    const uint32_t unit = big ? b << 8 | data[at + 1] : data[at + 1] << 8 | b;
                    if (unit >= 0xD800 && unit <= 0xDFFF)
                    {
                        m_at = at;
                        NextUtf16Slow(cls, nb, nc);
                        at = m_at;
                        if (!f(cls, nb, nc))
                            return false;
                        continue;
                    }
                    cls = m_unitClasses[unit];
                    nb = 2;
                }
                at += nb;
                if (!f(cls, nb, 1))
                {
                    m_at = at;
                    return false;
                }
            }
            m_at = at;
        }
        return true;
    }

    // A line scanned ahead by ScanShortLine: its characters before the
    // break (bytes and UTF-16 units) and the break itself.
    struct ShortLine
    {
        size_t bytes = 0;
        uint64_t units = 0;
        uint32_t breakClass = 0;
        uint32_t breakBytes = 0;
    };
    // From data[at] (a line's start, before `safe` of the current window):
    // the characters up to the first break, decoded as ForEachWithLines
    // decodes them, when fewer than `most` come before it and each is ASCII
    // or a sequence of two or three bytes that begins before `safe`. False
    // for any other line (long, cut by the window, or with a character that
    // takes the long way); nothing is read then.
    bool ScanShortLine(const uint8_t* data, size_t at, size_t safe, size_t most,
                       ShortLine& out) const
    {
        size_t chars = 0;
        size_t p = SkipPlainUtf8(data, at, safe, most, chars);
        for (; chars < most && p < safe; ++chars)
        {
            const uint8_t b = data[p];
            uint32_t cls, nb;
            if (b < 0x80)
            {
                cls = m_unitClasses[b];
                nb = 1;
            }
            else if (b >= 0xC2 && b <= 0xDF && p + 1 < m_end && (data[p + 1] & 0xC0) == 0x80)
            {
                cls = m_unitClasses[(b & 0x1F) << 6 | (data[p + 1] & 0x3F)];
                nb = 2;
            }
            else if ((b & 0xF0) == 0xE0 && p + 2 < m_end && (data[p + 1] & 0xC0) == 0x80 &&
                     (data[p + 2] & 0xC0) == 0x80)
            {
                uint32_t codePoint = uint32_t(b & 0x0F) << 12 | uint32_t(data[p + 1] & 0x3F) << 6 |
                                     uint32_t(data[p + 2] & 0x3F);
                if (codePoint < 0x800)
                    codePoint = 0xFFFD;
                cls = m_unitClasses[ShownCodePoint(codePoint)];
                nb = 3;
            }
            else
                return false;
            if (cls >= CC_BREAK)
            {
                out.bytes = p - at;
                out.units = chars;
                out.breakClass = cls;
                out.breakBytes = nb;
                return true;
            }
            p += nb;
        }
        return false;
    }

    // From data[at] (a character's start) on, before `safe`: whole blocks of
    // 16 bytes of well-formed UTF-8 (ASCII, sequences of two and three
    // bytes) in which no character can be a line break, while fewer than
    // `most` characters are counted; adds their characters to `chars` and
    // answers where the next character begins (at, when none is skipped).
    static size_t SkipPlainUtf8(const uint8_t* data, size_t at, size_t safe, size_t most,
                                size_t& chars);

    // ForEach for UTF-8, with runs of ASCII handed whole to run(bytes, n),
    // which answers how many of them it took (false to stop), and each
    // character that is not ASCII offered to line(data, at, safe, taken)
    // first: it may take whole lines from data[at] on (ScanShortLine),
    // taken saying how many bytes (false to stop). The other characters go
    // to f one by one. Other formats go through ForEach.
    template <class Line, class Run, class F> bool ForEachWithLines(Line&& line, Run&& run, F&& f)
    {
        if (m_format != NCP_UTF8)
            return ForEach(f);
        uint32_t cls = 0, nb = 0, nc = 0;
        size_t safe = 0;
        while (Window(safe))
        {
            const uint8_t* const data = m_cache.data();
            size_t at = m_at;
            while (at < safe)
            {
                const uint8_t b = data[at];
                if (b < 0x80)
                {
                    const size_t n = AsciiRun(data, at, safe);
                    size_t taken = 0;
                    const bool goOn = run(data + at, n, taken);
                    at += taken;
                    if (!goOn)
                    {
                        m_at = at;
                        return false;
                    }
                    continue;
                }
                size_t taken = 0;
                const bool goOn = line(data, at, safe, taken);
                at += taken;
                if (!goOn)
                {
                    m_at = at;
                    return false;
                }
                if (taken > 0)
                    continue;
                if (b >= 0xC2 && b <= 0xDF && at + 1 < m_end && (data[at + 1] & 0xC0) == 0x80)
                {
                    cls = m_unitClasses[(b & 0x1F) << 6 | (data[at + 1] & 0x3F)];
                    nb = 2;
                    nc = 1;
                    at += 2;
                }
                else if ((b & 0xF0) == 0xE0 && at + 2 < m_end && (data[at + 1] & 0xC0) == 0x80 &&
                         (data[at + 2] & 0xC0) == 0x80)
                {
                    // Three bytes, as NextUtf8Slow reads them: an overlong
                    // form, a surrogate, U+FFFE and U+FFFF show as U+FFFD.
                    uint32_t codePoint = uint32_t(b & 0x0F) << 12 |
                                         uint32_t(data[at + 1] & 0x3F) << 6 |
                                         uint32_t(data[at + 2] & 0x3F);
                    if (codePoint < 0x800)
                        codePoint = 0xFFFD;
                    cls = m_unitClasses[ShownCodePoint(codePoint)];
                    nb = 3;
                    nc = 1;
                    at += 3;
                }
                else
                {
                    m_at = at;
                    NextUtf8Slow(cls, nb, nc);
                    at = m_at;
                }
                if (!f(cls, nb, nc))
                {
                    m_at = at;
                    return false;
                }
            }
            m_at = at;
        }
        return true;
    }

private:
    // Refills the cache when few bytes are left in it; false at the end.
    // Up to `safe` a character cannot reach past what the cache holds.
    bool Window(size_t& safe)
    {
        if (m_end - m_at <= 8 && !m_eof)
            Refill();
        if (m_at >= m_end)
            return false;
        safe = m_eof || m_end - m_at <= 8 ? m_end : m_end - 8;
        return true;
    }
    // The length of the run of ASCII bytes at data[at] (before end).
    static size_t AsciiRun(const uint8_t* data, size_t at, size_t end);
    // ASCII and two-byte sequences here; the rest, with every rule for bad
    // input, in NextUtf8Slow.
    bool NextUtf8(uint32_t& cls, uint32_t& nb, uint32_t& nc)
    {
        const uint8_t* p = m_cache.data() + m_at;
        if (p[0] < 0x80)
        {
            cls = m_unitClasses[p[0]];
            nb = nc = 1;
            ++m_at;
            return true;
        }
        if (p[0] >= 0xC2 && p[0] <= 0xDF && m_end - m_at >= 2 && (p[1] & 0xC0) == 0x80)
        {
            cls = m_unitClasses[(p[0] & 0x1F) << 6 | (p[1] & 0x3F)];
            nb = 2;
            nc = 1;
            m_at += 2;
            return true;
        }
        return NextUtf8Slow(cls, nb, nc);
    }
    bool NextUtf16(uint32_t& cls, uint32_t& nb, uint32_t& nc)
    {
        if (m_end - m_at >= 2)
        {
            const uint8_t* p = m_cache.data() + m_at;
            const uint32_t unit = m_format == NCP_UTF16BE ? p[0] << 8 | p[1] : p[1] << 8 | p[0];
            if (unit < 0xD800 || unit > 0xDFFF)
            {
                cls = m_unitClasses[unit];
                nb = 2;
                nc = 1;
                m_at += 2;
                return true;
            }
        }
        return NextUtf16Slow(cls, nb, nc);
    }
    bool NextUtf8Slow(uint32_t& cls, uint32_t& nb, uint32_t& nc);
    bool NextUtf16Slow(uint32_t& cls, uint32_t& nb, uint32_t& nc);
    void Refill();

    EditSequence& m_seq;
    uint64_t m_header;
    TextCodec& m_codec;
    uint32_t m_format;
    std::vector<uint8_t>& m_cache;
    std::vector<uint8_t>& m_classes;
    uint64_t m_next = 0; // text position of the next byte to read
    uint64_t m_textEnd = 0;
    size_t m_at = 0, m_end = 0;
    size_t m_classBase = 0, m_classified = 0; // format 0: classes of [m_classBase, m_classified)
    bool m_eof = false;
    size_t m_firstRead = SIZE_MAX;
    size_t m_readLimit = SIZE_MAX; // of the next refill
    const uint8_t* m_unitClasses;
};

// The class of every character of the basic plane, in a table built once.
const uint8_t* UnitClasses();
inline uint32_t ClassOfUnit(uint32_t unit)
{
    return UnitClasses()[unit & 0xFFFF];
}
