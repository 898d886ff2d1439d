// How mapped text becomes the codes the counters count, one definition for
// every counter that needs it (the counter objects of each kind and the
// search's query-restricted counter, which must produce identical codes).
//
// Input is a symbol mapper's output: 0 separates runs, other bytes are
// symbols. Per run of length L:
//   kind 1: each symbol;
//   kind 2: each adjacent pair (s0 << 8 | s1), or the lone symbol when L = 1;
//   kind 3: each triple (s0 << 16 | s1 << 8 | s2), or the whole run when
//           L < 3 (a symbol, or a pair);
//   kind 4: each 4-gram with the bits of its four symbols interleaved (bit k
//           of symbol j lands on bit 4k + 3 - j), or the whole run packed the
//           same way when L < 4. Symbols above 127 are reported and folded.
#pragma once

#include "base/LogManager.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ngram_detail
{
// spread(x): bit k of x moved to bit 4k (k = 0..6).
constexpr std::array<uint32_t, 128> MakeSpread()
{
    std::array<uint32_t, 128> t{};
    for (uint32_t x = 0; x < 128; ++x)
    {
        uint32_t v = 0;
        for (uint32_t k = 0; k < 7; ++k)
            if (x & (1u << k))
                v |= 1u << (4 * k);
        t[x] = v;
    }
    return t;
}
inline constexpr std::array<uint32_t, 128> g_spread = MakeSpread();

inline uint32_t Spread(unsigned char nCh)
{
    if (nCh >= 128)
        VARKEL_ASSERT(nCh < 128);
    return g_spread[nCh & 0x7F];
}
} // namespace ngram_detail

// Calls segment(run, length) for every non-empty run between 0 bytes; stops
// at the first false and answers it.
template <typename Segment>
bool ForEachSymbolRun(const unsigned char* s, uint32_t length, Segment segment)
{
    const unsigned char* p = s;
    const unsigned char* end = s + length;
    while (p < end)
    {
        if (*p == 0)
        {
            ++p;
            continue;
        }
        const unsigned char* stop =
            static_cast<const unsigned char*>(std::memchr(p, 0, size_t(end - p)));
        if (!stop)
            stop = end;
        if (!segment(p, uint32_t(stop - p)))
            return false;
        p = stop;
    }
    return true;
}

// Calls emit(code) for every code of one run of the kind (1 to 4).
template <int Kind, typename Emit>
inline void ForEachRunCode(const unsigned char* s, uint32_t length, Emit&& emit)
{
    static_assert(Kind >= 1 && Kind <= 4);
    if constexpr (Kind == 1)
    {
        for (uint32_t i = 0; i < length; ++i)
            emit(uint32_t(s[i]));
    }
    else if constexpr (Kind == 2)
    {
        if (length == 1)
            emit(uint32_t(s[0]));
        for (uint32_t i = 1; i < length; ++i)
            emit((uint32_t(s[i - 1]) << 8) | s[i]);
    }
    else if constexpr (Kind == 3)
    {
        if (length == 1)
            emit(uint32_t(s[0]));
        else if (length == 2)
            emit((uint32_t(s[0]) << 8) | s[1]);
        for (uint32_t i = 2; i < length; ++i)
            emit((uint32_t(s[i - 2]) << 16) | (uint32_t(s[i - 1]) << 8) | s[i]);
    }
    else
    {
        using ngram_detail::Spread;
        if (length == 0)
            return;
        uint32_t c = Spread(s[0]);
        if (length >= 2)
            c = 2 * c | Spread(s[1]);
        if (length >= 3)
            c = 2 * c | Spread(s[2]);
        if (length <= 3)
        {
            emit(c);
            return;
        }
        for (uint32_t i = 3; i < length; ++i)
        {
            c = 2 * (c & 0x77777777u) | Spread(s[i]);
            emit(c);
        }
    }
}

// The codes of a whole block in one pass: the same codes, in the same order,
// as ForEachRunCode over every run that ForEachSymbolRun finds in the block
// mapped by symbolOf (byte to symbol), for counters that take no per-run
// action. How a mapper shortens runs of separators makes no difference to
// the codes, so the block may be given unmapped with its mapper's table.
template <int Kind, typename Emit, typename SymbolOf>
inline void ForEachBlockCode(const unsigned char* s, uint32_t length, Emit&& emit,
                             SymbolOf&& symbolOf)
{
    static_assert(Kind >= 1 && Kind <= 4);
    uint32_t run = 0;  // symbols of the current run seen so far
    uint32_t code = 0; // the current code (kind 4), or the last symbols
    for (uint32_t i = 0; i < length; ++i)
    {
        const unsigned char b = symbolOf(s[i]);
        if (b == 0)
        {
            // A run shorter than the n-gram gives one code of what it has.
            if (run != 0 && run < uint32_t(Kind))
                emit(code);
            run = 0;
            continue;
        }
        if constexpr (Kind == 1)
            emit(uint32_t(b));
        else if constexpr (Kind == 4)
        {
            const uint32_t spread = ngram_detail::Spread(b);
            code = run == 0 ? spread : 2 * (code & 0x77777777u) | spread;
            if (run >= 3)
                emit(code);
        }
        else
        {
            constexpr uint32_t mask = Kind == 2 ? 0xFFFFu : 0xFFFFFFu;
            code = run == 0 ? uint32_t(b) : ((code << 8) | b) & mask;
            if (run + 1 >= uint32_t(Kind))
                emit(code);
        }
        ++run;
    }
    if (run != 0 && run < uint32_t(Kind))
        emit(code);
}

template <int Kind, typename Emit>
inline void ForEachBlockCode(const unsigned char* s, uint32_t length, Emit&& emit)
{
    ForEachBlockCode<Kind>(s, length, emit, [](unsigned char b) { return b; });
}
