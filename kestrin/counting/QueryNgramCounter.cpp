#include "kestrin/counting/QueryNgramCounter.h"

#include "base/LogManager.h"
#include "kestrin/counting/NgramCodes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

void QueryNgramStats::SetQueryCodes(const uint32_t* codes, uint32_t count)
{
    m_queryCodes.assign(codes, codes + count);
    m_counts.assign(count, 0);
    m_bits.clear();
    m_touched.clear();
    m_touched.reserve(count);
    m_nTotal = 0;
    m_collectedCodes.clear();
    m_collectedCounts.clear();
    m_direct.clear();
    m_hashKeys.clear();
    m_hashValues.clear();
    m_maskPatterns.clear();
    m_maskSymbols.clear();
    m_bMasks = false;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, codes[i]);
    if (count == 0)
        return;
    if (largest < kDirectLimit)
    {
        // A small alphabet (the usual query) keeps every code below 2^16:
        // one load per code.
        m_direct.assign(size_t(largest) + 1, cUIMax);
        // One bit more than the codes: codes past the table are looked up
        // there, and it stays clear.
        m_bits.assign((size_t(largest) + 2 + 63) / 64, 0);
        for (uint32_t i = 0; i < count; ++i)
        {
            m_direct[codes[i]] = i;
            m_bits[codes[i] / 64] |= uint64_t(1) << (codes[i] % 64);
        }
        PrepareMasks();
        return;
    }
    uint32_t bits = 4;
    while ((1u << bits) < count * 4u && bits < 30)
        ++bits;
    m_hashShift = 32 - bits;
    m_hashMask = (1u << bits) - 1;
    m_hashKeys.assign(size_t(1) << bits, kFree);
    m_hashValues.assign(size_t(1) << bits, cUIMax);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t slot = Hash(codes[i]);
        while (m_hashKeys[slot] != kFree && m_hashKeys[slot] != codes[i])
            slot = (slot + 1) & m_hashMask;
        m_hashKeys[slot] = codes[i];
        m_hashValues[slot] = i;
    }
    PrepareMasks();
}

void QueryNgramStats::PrepareMasks()
{
    m_bMasks = false;
    m_maskPatterns.clear();
    m_maskSymbols.clear();
    for (uint32_t i = 0; i < m_queryCodes.size(); ++i)
    {
        const uint32_t code = m_queryCodes[i];
        // A code the counter would credit to another index (a repeated code)
        // is left to that one.
        if (Lookup(code) != i)
            continue;
        // Bit t of nibble j is bit j of the symbol t places before the end.
        unsigned char back[4] = {};
        for (uint32_t t = 0; t < 4; ++t)
            for (uint32_t j = 0; j < 7; ++j)
                back[t] |= static_cast<unsigned char>(((code >> (4 * j + t)) & 1) << j);
        if (code >> 28)
            continue;
        uint8_t length = 0;
        while (length < 4 && back[length] != 0)
            ++length;
        bool emitted = length > 0;
        for (uint32_t t = length; t < 4; ++t)
            emitted = emitted && back[t] == 0;
        // No block gives this code: it is never counted.
        if (!emitted)
            continue;
        NgramMaskPattern pattern;
        pattern.index = i;
        pattern.length = length;
        for (uint8_t k = 0; k < length; ++k)
        {
            const unsigned char symbol = back[length - 1 - k];
            auto at = std::find(m_maskSymbols.begin(), m_maskSymbols.end(), symbol);
            if (at == m_maskSymbols.end())
            {
                if (m_maskSymbols.size() == kMaxMaskSymbols)
                    return;
                at = m_maskSymbols.insert(m_maskSymbols.end(), symbol);
            }
            pattern.slots[k] = static_cast<uint8_t>(at - m_maskSymbols.begin());
        }
        if (m_maskPatterns.size() == kMaxMaskPatterns)
            return;
        m_maskPatterns.push_back(pattern);
    }
    m_bMasks = true;
}

void QueryNgramStats::AddWord(const unsigned char*, uint32_t)
{
    ReportAssertionA("0", "QueryNgramStats", __LINE__);
}

void QueryNgramStats::FreeArrays()
{
    m_collectedCodes.clear();
    m_collectedCounts.clear();
}

void QueryNgramStats::ClearMap()
{
    for (uint32_t i : m_touched)
        m_counts[i] = 0;
    m_touched.clear();
}

void QueryNgramStats::Clear()
{
    ClearMap();
    m_nTotal = 0;
    m_collectedCodes.clear();
    m_collectedCounts.clear();
}

void QueryNgramStats::Collect()
{
    // Query indexes follow the query's ascending codes.
    std::sort(m_touched.begin(), m_touched.end());
    m_collectedCodes.resize(m_touched.size());
    m_collectedCounts.resize(m_touched.size());
    for (size_t k = 0; k < m_touched.size(); ++k)
    {
        m_collectedCodes[k] = m_queryCodes[m_touched[k]];
        m_collectedCounts[k] = m_counts[m_touched[k]];
    }
}

SCounterIteratorI* QueryNgramStats::GetIterator()
{
    m_iterator.Reset();
    return &m_iterator;
}

uint32_t QueryNgramStats::GetCount(uint32_t code)
{
    const uint32_t i = Lookup(code);
    return i == cUIMax ? 0 : m_counts[i];
}

QueryNgramCounter::QueryNgramCounter(uint8_t kind) : m_nKind(kind)
{
    if (kind < 1 || kind > 4)
    {
        ReportAssertionA("1 <= kind && kind <= 4", "QueryNgramCounter", __LINE__);
        m_nKind = 4;
    }
}

void QueryNgramCounter::SetQuery(SCounterI& query)
{
    const uint32_t n = query.GetCollected();
    std::vector<uint32_t> codes(n);
    for (uint32_t i = 0; i < n; ++i)
        codes[i] = query.GetSymbolAt(i);
    if (!std::is_sorted(codes.begin(), codes.end()))
        ReportAssertionA("query codes ascending", "QueryNgramCounter", __LINE__);
    m_stats.SetQueryCodes(codes.data(), n);
}

template <int Kind, typename SymbolOf>
void QueryNgramStats::CountBlock(const unsigned char* s, uint32_t length, SymbolOf&& symbolOf)
{
    // The hot loop keeps its state in locals; the hash is asked only for
    // codes beyond the direct table, and only when the query needed one.
    uint32_t total = m_nTotal;
    const uint32_t* direct = m_direct.data();
    const uint32_t directSize = uint32_t(m_direct.size());
    const bool hashed = !m_hashKeys.empty();
    uint32_t* counts = m_counts.data();
    auto emit = [&](uint32_t code) __attribute__((always_inline))
    {
        ++total;
        uint32_t i = cUIMax;
        if (code < directSize)
            i = direct[code];
        else if (hashed)
            i = Lookup(code);
        if (i != cUIMax && counts[i]++ == 0)
            m_touched.push_back(i);
    };
    ForEachBlockCode<Kind>(s, length, emit, symbolOf);
    m_nTotal = total;
}

template <typename SymbolOf>
void QueryNgramStats::CountBlock4(const unsigned char* s, uint32_t length, SymbolOf&& symbolOf)
{
    const uint64_t* bits = m_bits.data();
    const uint32_t past = uint32_t(m_direct.size());
    const uint32_t* direct = m_direct.data();
    uint32_t* counts = m_counts.data();
    uint32_t total = m_nTotal;
    uint32_t run = 0;
    uint32_t code = 0;
    // A bitmap of the query's codes (a few KiB) answers for nearly every
    // code; the index is looked up only for the codes of the query.
    auto count = [&](bool emit, uint32_t emitted) __attribute__((always_inline))
    {
        total += emit;
        const uint32_t c = std::min(emitted, past);
        if (emit & ((bits[c / 64] >> (c % 64)) & 1))
        {
            const uint32_t i = direct[c];
            if (counts[i]++ == 0)
                m_touched.push_back(i);
        }
    };
    for (uint32_t i = 0; i < length; ++i)
    {
        const unsigned char b = symbolOf(s[i]);
        const bool symbol = b != 0;
        const uint32_t next = 2 * (code & 0x77777777u) | ngram_detail::Spread(b);
        // This symbol completes a 4-gram, or a separator ends a shorter run
        // (run - 1 wraps for an empty one), which gives one code of its own.
        const bool full = symbol && run >= 3;
        const bool shortEnd = !symbol && run - 1 < 3;
        count(full || shortEnd, symbol ? next : code);
        code = symbol ? next : 0;
        run = symbol ? run + 1 : 0;
    }
    if (run - 1 < 3)
        count(true, code);
    m_nTotal = total;
}

namespace
{
// Bit k set where byte k of the 64 at p equals v.
struct NarrowEqual
{
    static uint64_t Mask(const unsigned char* p, unsigned char v)
    {
#if defined(__SSE2__)
        const __m128i value = _mm_set1_epi8(char(v));
        const auto* q = reinterpret_cast<const __m128i*>(p);
        uint64_t m = 0;
        for (int k = 0; k < 4; ++k)
            m |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + k), value))))
                 << (16 * k);
        return m;
#else
        uint64_t m = 0;
        for (int k = 0; k < 64; ++k)
            m |= uint64_t(p[k] == v) << k;
        return m;
#endif
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define VARKEL_MASKS_AVX2 1
#endif

// Mask of the places k before each place: bits of the previous 64 places
// come in at the bottom.
inline uint64_t Back(uint64_t now, uint64_t before, unsigned k)
{
    return (now << k) | (before >> (64 - k));
}

struct MaskCount
{
    const unsigned char* s;
    uint32_t length;
    const unsigned char* table;
    unsigned char* buffer; // kMaskStretch bytes
    const unsigned char* symbols;
    size_t symbolCount;
    const NgramMaskPattern* patterns;
    size_t patternCount;
    uint32_t* found; // per pattern, added to
};

constexpr uint32_t kMaskStretch = 4096;
constexpr size_t kMaskSymbolsRoom = 24;

// The state of a count carried from one 64 places to the next.
struct MaskState
{
    uint64_t now[kMaskSymbolsRoom] = {};
    uint64_t before[kMaskSymbolsRoom] = {};
    uint64_t filledBefore = 0; // symbols (not separators); none before the block
    uint32_t total = 0;
};

// 64 places, given where separators stand (`empty`) and where each of the
// query's symbols does (st.now): the codes they end are added up.
__attribute__((always_inline)) inline void CountPlaces(const MaskCount& c, MaskState& st,
                                                       uint64_t empty)
{
    uint64_t* now = st.now;
    uint64_t* before = st.before;
    const uint64_t filled = ~empty;
    const uint64_t f1 = Back(filled, st.filledBefore, 1);
    const uint64_t f2 = Back(filled, st.filledBefore, 2);
    const uint64_t f3 = Back(filled, st.filledBefore, 3);
    const uint64_t f4 = Back(filled, st.filledBefore, 4);
    // A 4-gram ends at every symbol with three before it in its run;
    // a run of one to three symbols gives one code where it ends.
    const uint64_t fourth = filled & f1 & f2 & f3;
    const uint64_t shortEnd = empty & f1 & ~(f2 & f3 & f4);
    st.total += uint32_t(__builtin_popcountll(fourth) + __builtin_popcountll(shortEnd));
    for (size_t k = 0; k < c.patternCount; ++k)
    {
        const uint8_t* slot = c.patterns[k].slots;
        uint64_t match;
        switch (c.patterns[k].length)
        {
        case 4:
            match = now[slot[3]] & Back(now[slot[2]], before[slot[2]], 1) &
                    Back(now[slot[1]], before[slot[1]], 2) &
                    Back(now[slot[0]], before[slot[0]], 3);
            break;
        case 3:
            match = empty & Back(now[slot[2]], before[slot[2]], 1) &
                    Back(now[slot[1]], before[slot[1]], 2) &
                    Back(now[slot[0]], before[slot[0]], 3) & ~f4;
            break;
        case 2:
            match = empty & Back(now[slot[1]], before[slot[1]], 1) &
                    Back(now[slot[0]], before[slot[0]], 2) & ~f3;
            break;
        default:
            match = empty & Back(now[slot[0]], before[slot[0]], 1) & ~f2;
            break;
        }
        c.found[k] += uint32_t(__builtin_popcountll(match));
    }
    for (size_t k = 0; k < c.symbolCount; ++k)
        before[k] = now[k];
    st.filledBefore = filled;
}

// The total of codes of the block; each pattern's count added to found.
template <class Equal>
__attribute__((always_inline)) inline uint32_t CountMasks(const MaskCount& c)
{
    MaskState st;
    // The place just past the block ends its last run, as a separator does:
    // it is one of the places looked at, and those after it read as
    // separators that end nothing.
    const uint64_t places = uint64_t(c.length) + 1;
    for (uint64_t start = 0; start < places; start += kMaskStretch)
    {
        const uint32_t n = uint32_t(std::min<uint64_t>(kMaskStretch, places - start));
        const uint32_t inBlock =
            uint32_t(std::min<uint64_t>(n, c.length - std::min<uint64_t>(c.length, start)));
        // Eight bytes read and written at once: a store of one byte could
        // be any byte, so the compiler would reload every pointer after it.
        const unsigned char* from = c.s + start;
        const unsigned char* table = c.table;
        unsigned char* to = c.buffer;
        uint32_t k = 0;
        for (; k + 8 <= inBlock; k += 8)
        {
            uint64_t raw;
            std::memcpy(&raw, from + k, 8);
            uint64_t mapped = 0;
            for (unsigned j = 0; j < 8; ++j)
                mapped |= uint64_t(table[(raw >> (8 * j)) & 0xFF]) << (8 * j);
            std::memcpy(to + k, &mapped, 8);
        }
        for (; k < inBlock; ++k)
            to[k] = table[from[k]];
        const uint32_t rounded = (n + 63) & ~63u;
        std::memset(to + inBlock, 0, rounded - inBlock);
        for (uint32_t at = 0; at < rounded; at += 64)
        {
            const unsigned char* p = c.buffer + at;
            for (size_t k = 0; k < c.symbolCount; ++k)
                st.now[k] = Equal::Mask(p, c.symbols[k]);
            CountPlaces(c, st, Equal::Mask(p, 0));
        }
    }
    return st.total;
}

uint32_t CountMasksNarrow(const MaskCount& c)
{
    return CountMasks<NarrowEqual>(c);
}

#if defined(VARKEL_MASKS_AVX2)
// Which raw bytes the table maps to one value, as two tables of 16 that
// vpshufb reads by a byte's low four bits: bit h of entry l of `low` (of
// `high`) is set when byte 16h + l (16(h + 8) + l) maps to it.
struct ByteClass
{
    alignas(16) unsigned char low[16];
    alignas(16) unsigned char high[16];
};

// Where the bytes of one class stand among 32: the table row the low bits
// pick, from the half the top bit picks, tested for the bit the high bits
// pick.
__attribute__((target("avx2"), always_inline)) inline uint32_t
ClassMask32(__m256i bytes, __m256i lowBits, __m256i highBit, __m256i low, __m256i high)
{
    const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lowBits),
                                           _mm256_shuffle_epi8(high, lowBits), bytes);
    return uint32_t(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(row, highBit), highBit)));
}

// 64 places at p, of which the first `valid` are the block's (the others,
// past its end, read as separators), through the byte classes of the
// query's symbols and, last, of the separators.
__attribute__((target("avx2,popcnt"), always_inline)) inline void
CountClassPlaces(const MaskCount& c, MaskState& st, const __m256i* low, const __m256i* high,
                 const unsigned char* p, uint32_t valid)
{
    const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 1, 2, 4, 8, 16, 32,
                                           64, char(128), 1, 2, 4, 8, 16, 32, 64, char(128), 1, 2,
                                           4, 8, 16, 32, 64, char(128));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const size_t separators = c.symbolCount;
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i l0 = _mm256_and_si256(b0, nibble);
    const __m256i l1 = _mm256_and_si256(b1, nibble);
    const __m256i h0 =
        _mm256_shuffle_epi8(bitOf, _mm256_and_si256(_mm256_srli_epi16(b0, 4), nibble));
    const __m256i h1 =
        _mm256_shuffle_epi8(bitOf, _mm256_and_si256(_mm256_srli_epi16(b1, 4), nibble));
    const uint64_t inside = valid >= 64 ? ~0ull : (1ull << valid) - 1;
    for (size_t k = 0; k < separators; ++k)
        st.now[k] = (uint64_t(ClassMask32(b0, l0, h0, low[k], high[k])) |
                     (uint64_t(ClassMask32(b1, l1, h1, low[k], high[k])) << 32)) &
                    inside;
    const uint64_t empty = uint64_t(ClassMask32(b0, l0, h0, low[separators], high[separators])) |
                           (uint64_t(ClassMask32(b1, l1, h1, low[separators], high[separators]))
                            << 32);
    CountPlaces(c, st, empty | ~inside);
}

// The same count without mapping the block first: where separators and
// each of the query's symbols stand is read from the raw bytes through
// their byte classes, 32 places to a step.
__attribute__((target("avx2,popcnt"))) uint32_t CountMasksWide(const MaskCount& c)
{
    // A class per symbol, and the separators' last.
    ByteClass classes[kMaskSymbolsRoom + 1] = {};
    unsigned char slotOf[256];
    std::memset(slotOf, 0xFF, sizeof(slotOf));
    for (size_t k = 0; k < c.symbolCount; ++k)
        slotOf[c.symbols[k]] = static_cast<unsigned char>(k);
    slotOf[0] = static_cast<unsigned char>(c.symbolCount);
    for (unsigned b = 0; b < 256; ++b)
    {
        const unsigned char slot = slotOf[c.table[b]];
        if (slot == 0xFF)
            continue;
        unsigned char* half = b < 128 ? classes[slot].low : classes[slot].high;
        half[b & 15] |= static_cast<unsigned char>(1u << ((b >> 4) & 7));
    }
    __m256i low[kMaskSymbolsRoom + 1], high[kMaskSymbolsRoom + 1];
    for (size_t k = 0; k <= c.symbolCount; ++k)
    {
        low[k] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(classes[k].low)));
        high[k] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(classes[k].high)));
    }
    MaskState st;
    // The place just past the block ends its last run, as a separator does.
    uint32_t at = 0;
    for (; at + 64 <= c.length; at += 64)
        CountClassPlaces(c, st, low, high, c.s + at, 64);
    alignas(32) unsigned char rest[64] = {};
    if (at < c.length)
        std::memcpy(rest, c.s + at, c.length - at);
    CountClassPlaces(c, st, low, high, rest, c.length - at);
    return st.total;
}
#endif

using MaskCounter = uint32_t (*)(const MaskCount&);

MaskCounter ChooseMaskCounter()
{
#if defined(VARKEL_MASKS_AVX2)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return CountMasksWide;
#endif
    return CountMasksNarrow;
}
} // namespace

bool QueryNgramStats::CountBlock4Masks(const unsigned char* s, uint32_t length,
                                       const unsigned char* table, bool widest)
{
    static_assert(kMaxMaskSymbols <= kMaskSymbolsRoom);
    if (!m_bMasks)
        return false;
    // Symbols of 128 and more lose their top bit in the codes: the step per
    // byte knows how.
    unsigned char any = 0;
    for (unsigned b = 0; b < 256; ++b)
        any |= table[b];
    if (any & 0x80)
        return false;

    static const MaskCounter chosen = ChooseMaskCounter();
    const MaskCounter count = widest ? chosen : CountMasksNarrow;
    m_maskBuffer.resize(kMaskStretch);
    uint32_t found[kMaxMaskPatterns] = {};
    m_nTotal += count({s, length, table, m_maskBuffer.data(), m_maskSymbols.data(),
                       m_maskSymbols.size(), m_maskPatterns.data(), m_maskPatterns.size(), found});
    for (size_t k = 0; k < m_maskPatterns.size(); ++k)
    {
        if (found[k] == 0)
            continue;
        const uint32_t i = m_maskPatterns[k].index;
        if (m_counts[i] == 0)
            m_touched.push_back(i);
        m_counts[i] += found[k];
    }
    return true;
}

bool QueryNgramCounter::ProcessSegment(const unsigned char* s, uint32_t length)
{
    auto count = [this](uint32_t code) { m_stats.Count(code); };
    switch (m_nKind)
    {
    case 1:
        ForEachRunCode<1>(s, length, count);
        break;
    case 2:
        ForEachRunCode<2>(s, length, count);
        break;
    case 3:
        ForEachRunCode<3>(s, length, count);
        break;
    default:
        ForEachRunCode<4>(s, length, count);
        break;
    }
    return true;
}

namespace
{
template <typename SymbolOf>
void CountKind(QueryNgramStats& stats, uint8_t kind, const unsigned char* s, uint32_t length,
               SymbolOf&& symbolOf)
{
    switch (kind)
    {
    case 1:
        stats.CountBlock<1>(s, length, symbolOf);
        break;
    case 2:
        stats.CountBlock<2>(s, length, symbolOf);
        break;
    case 3:
        stats.CountBlock<3>(s, length, symbolOf);
        break;
    default:
        if (stats.HasDirectTable())
            stats.CountBlock4(s, length, symbolOf);
        else
            stats.CountBlock<4>(s, length, symbolOf);
        break;
    }
}
} // namespace

bool QueryNgramCounter::ProcessData(const unsigned char* symbols, uint32_t length)
{
    CountKind(m_stats, m_nKind, symbols, length, [](unsigned char b) { return b; });
    return true;
}

void QueryNgramCounter::ProcessUnmapped(const unsigned char* table, const unsigned char* bytes,
                                        uint32_t length)
{
    if (m_nKind == 4 && m_stats.CountBlock4Masks(bytes, length, table))
        return;
    CountKind(m_stats, m_nKind, bytes, length, [table](unsigned char b) { return table[b]; });
}
