/*
 * Turns text into symbols for a counter, with one class per kind: single bytes, pairs, triples,
 * bit-interleaved codes of up to four characters, or whole words. Text is first split into runs at
 * 0 bytes, and each run goes to ProcessSegment, or to AddWord for words. ResourceIdxInfo_N can
 * also split differently, and it polls for a stop request between segments. CreateResourceIdxInfo
 * picks the class.
 */
#include "kestrin/ResourceIdxInfoI.h"

#include "base/LogManager.h"
#include "base/OperationProgress.h"

#include <array>
#include <cstring>

namespace
{
// Calls segment(run, length) for every non-empty run between 0 bytes; stops
// at the first false.
template <typename Segment>
bool ForEachRun(const unsigned char* s, uint32_t length, Segment segment)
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
        // Without a further 0 byte the run reaches to the end of the block. Otherwise stop rests
        // on the 0, which the next pass skips.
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

// spread(x): bit k of x moved to bit 4k (k = 0..6).
constexpr std::array<uint32_t, 128> MakeSpread()
{
    // The binary digits of x become hexadecimal digits: 0x61 is 1100001 in binary and gives
    // 0x1100001. The three free bits in each group of four leave room for three more characters.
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
constexpr std::array<uint32_t, 128> g_spread = MakeSpread();

inline uint32_t Spread(unsigned char nCh)
{
    if (nCh >= 128)
        VARKEL_ASSERT(nCh < 128);
    return g_spread[nCh & 0x7F];
}
} // namespace

bool ResourceIdxInfoBase::ProcessText(const unsigned char* symbols, uint32_t length)
{
    // The counter should be empty before a new text; leftovers are reported, but counting goes on.
    if (m_pCounter->GetSymbols() != 0)
        ReportAssertionA("m_theCounter.GetSymbols() == 0", "ResourceIdxInfo", __LINE__);
    return ForEachRun(symbols, length,
                      [this](const unsigned char* run, uint32_t n)
                      { return ProcessSegment(run, n); });
}

bool ResourceIdxInfo_1::ProcessSegment(const unsigned char* s, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        m_theCounter.Add(s[i]);
    return true;
}

bool ResourceIdxInfo_2::ProcessSegment(const unsigned char* s, uint32_t length)
{
    // A lone byte counts as its own value. It cannot equal a pair, because bytes in a run are not
    // 0 and a pair is therefore at least 0x100.
    if (length == 1)
        m_theCounter.Add(s[0]);
    for (uint32_t i = 1; i < length; ++i)
        m_theCounter.Add((uint32_t(s[i - 1]) << 8) | s[i]);
    return true;
}

bool ResourceIdxInfo_3::ProcessSegment(const unsigned char* s, uint32_t length)
{
    // Runs too short for a triple give one shorter code, and the loop below then does nothing.
    // Longer runs give length - 2 codes; "abc" gives 0x616263.
    if (length == 1)
        m_theCounter.Add(s[0]);
    else if (length == 2)
        m_theCounter.Add((uint32_t(s[0]) << 8) | s[1]);
    for (uint32_t i = 2; i < length; ++i)
        m_theCounter.Add((uint32_t(s[i - 2]) << 16) | (uint32_t(s[i - 1]) << 8) | s[i]);
    return true;
}

bool ResourceIdxInfo_W::ProcessText(const unsigned char* symbols, uint32_t length)
{
    return ForEachRun(symbols, length,
                      [this](const unsigned char* run, uint32_t n)
                      {
                          m_theCounter.AddWord(run, n);
                          return true;
                      });
}

bool ResourceIdxInfo_N::StopRequested() const
{
    return IsStopRequested(m_pStop);
}

bool ResourceIdxInfo_N::ProcessSegment(const unsigned char* s, uint32_t length)
{
    if (length == 0)
        return true;
    // Each group of four bits collects one bit position of the latest characters, the newest
    // lowest. For "ab", 0x1100001 doubled and joined with 0x1100010 gives 0x3300012.
    uint32_t c = Spread(s[0]);
    if (length >= 2)
        c = 2 * c | Spread(s[1]);
    if (length >= 3)
        c = 2 * c | Spread(s[2]);
    if (length <= 3)
    {
        m_theCounter.AddCode(c);
        return true;
    }
    for (uint32_t i = 3; i < length; ++i)
    {
        // The mask drops the oldest character's bit from each group; without it the doubling would
        // carry that bit into the next group. A run of six characters gives three codes.
        c = 2 * (c & 0x77777777u) | Spread(s[i]);
        m_theCounter.AddCode(c);
    }
    return true;
}

bool ResourceIdxInfo_N::ProcessData(const unsigned char* s, uint32_t length)
{
    if (length == 0)
        return true;
    switch (m_nSegmentMode)
    {
    case 0:
        return ForEachRun(s, length,
                          [this](const unsigned char* run, uint32_t n)
                          {
                              ProcessSegment(run, n);
                              return !StopRequested();
                          });
    case 1:
    {
        // A single 0 byte stays inside a segment and a pair ends it: 61 00 62 00 00 63 gives the
        // segments 61 00 62 and 63. Leading 0 bytes are skipped.
        uint32_t i = 0;
        while (i < length && s[i] == 0)
            ++i;
        uint32_t start = i;
        while (i < length)
        {
            if (s[i] == 0 && i + 1 < length && s[i + 1] == 0)
            {
                if (i > start)
                {
                    ProcessSegment(s + start, i - start);
                    if (StopRequested())
                        return false;
                }
                i += 2;
                start = i;
            }
            else
                ++i;
        }
        if (length > start)
        {
            ProcessSegment(s + start, length - start);
            if (StopRequested())
                return false;
        }
        return true;
    }
    case 2:
        return ProcessSegment(s, length);
    default:
        ReportAssertionA("0", "ResourceIdxInfo_N", __LINE__);
        return false;
    }
}

void ResourceIdxInfo_N::SetResourceSize(uint32_t size, bool force)
{
    // Array mode is used only when the counter has at least size slots and hashing is not forced.
    if (force || m_theCounter.GetSlots() < size)
        m_theCounter.UseHashMode();
    else
        m_theCounter.UseArrayMode();
}

void ResourceIdxInfo_N::CheckEmpty()
{
    // Each mode keeps its own tally, so the check must follow the current mode.
    if (m_theCounter.IsHashMode())
    {
        if (m_theCounter.GetTable().m_nCount != 0)
            ReportAssertionA("m_mapCounter.m_nCount == 0", "SymbolsCounterN", __LINE__);
    }
    else if (m_theCounter.GetNonZeros() != 0)
        ReportAssertionA("m_nonZeros == 0", "SymbolsCounterN", __LINE__);
}

// The caller owns the returned object; an unknown kind gives null.
ResourceIdxInfoI* CreateResourceIdxInfo(uint8_t kind)
{
    switch (kind)
    {
    case 1:
        return new ResourceIdxInfo_1();
    case 2:
        return new ResourceIdxInfo_2();
    case 3:
        return new ResourceIdxInfo_3();
    case 4:
        return new ResourceIdxInfo_N();
    case 5:
        return new ResourceIdxInfo_W();
    default:
        return nullptr;
    }
}
