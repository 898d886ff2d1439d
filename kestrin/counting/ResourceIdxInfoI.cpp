/*
 * Feeds runs of mapped symbols to the counters, one class per index kind. For kinds 1 to 3 the
 * shared ProcessText cuts a block at separators and hands each run to the virtual ProcessSegment,
 * which adds the run's codes. Kind 5 overrides ProcessText to add whole words. Kind 4 has its own
 * ProcessData, which cuts by segment mode, spends an optional cap on codes and can end early on a
 * stop request.
 */
#include "kestrin/counting/ResourceIdxInfoI.h"

#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "kestrin/counting/NgramCodes.h"

#include <algorithm>

bool ResourceIdxInfoBase::ProcessText(const unsigned char* symbols, uint32_t length)
{
    if (m_pCounter->GetSymbols() != 0)
        ReportAssertionA("m_theCounter.GetSymbols() == 0", "ResourceIdxInfo", __LINE__);
    return ForEachSymbolRun(symbols, length,
                            [this](const unsigned char* run, uint32_t n)
                            { return ProcessSegment(run, n); });
}

bool ResourceIdxInfo_1::ProcessSegment(const unsigned char* s, uint32_t length)
{
    ForEachRunCode<1>(s, length, [this](uint32_t code) { m_theCounter.Add(code); });
    return true;
}

bool ResourceIdxInfo_2::ProcessSegment(const unsigned char* s, uint32_t length)
{
    ForEachRunCode<2>(s, length, [this](uint32_t code) { m_theCounter.Add(code); });
    return true;
}

bool ResourceIdxInfo_3::ProcessSegment(const unsigned char* s, uint32_t length)
{
    ForEachRunCode<3>(s, length, [this](uint32_t code) { m_theCounter.Add(code); });
    return true;
}

// Overrides the base loop because ProcessSegment of this kind counts nothing and returns false.
bool ResourceIdxInfo_W::ProcessText(const unsigned char* symbols, uint32_t length)
{
    return ForEachSymbolRun(symbols, length,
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

// A direct call counts the run whole: neither the cap nor the stop request is looked at here.
bool ResourceIdxInfo_N::ProcessSegment(const unsigned char* s, uint32_t length)
{
    CountCodes(s, length);
    return true;
}

void ResourceIdxInfo_N::CountRun(const unsigned char* s, uint32_t length)
{
    // A run of L symbols gives L - 3 codes, a shorter one a single code: a
    // run longer than what is left is cut to that many codes.
    const uint32_t codes = length <= 3 ? 1 : length - 3;
    if (m_nCodesLeft == 0)
        return;
    // With 5 codes left, a run of 20 symbols (17 codes) is cut to 8 symbols, which give 5 codes. A
    // run of up to 3 symbols is never cut, as its single code fits whatever is left.
    if (codes > m_nCodesLeft)
        length = m_nCodesLeft + 3;
    m_nCodesLeft -= std::min(codes, m_nCodesLeft);
    CountCodes(s, length);
}

bool ResourceIdxInfo_N::ProcessData(const unsigned char* s, uint32_t length)
{
    // Text (no cap) takes the loop without a look at the cap per run.
    return m_nCodesLeft == kUncapped ? ProcessRuns<false>(s, length) : ProcessRuns<true>(s, length);
}

template <bool Capped> bool ResourceIdxInfo_N::ProcessRuns(const unsigned char* s, uint32_t length)
{
    const auto count = [this](const unsigned char* run, uint32_t n)
    {
        if constexpr (Capped)
            CountRun(run, n);
        else
            CountCodes(run, n);
    };
    // CountRun would charge an empty run one code, so an empty block must not reach mode 2.
    if (length == 0)
        return true;
    switch (m_nSegmentMode)
    {
    case 0:
        return ForEachSymbolRun(s, length,
                                [&](const unsigned char* run, uint32_t n)
                                {
                                    count(run, n);
                                    return !StopRequested();
                                });
    case 1:
    {
        uint32_t i = 0;
        // Leading separators belong to no piece; a block of nothing else leaves start equal to
        // length and counts nothing.
        while (i < length && s[i] == 0)
            ++i;
        uint32_t start = i;
        while (i < length)
        {
            // A lone separator stays inside its piece: a b 0 c 0 0 d gives the pieces a b 0 c and
            // d. The bound on i + 1 keeps the look-ahead within the block.
            if (s[i] == 0 && i + 1 < length && s[i + 1] == 0)
            {
                if (i > start)
                {
                    count(s + start, i - start);
                    if (StopRequested())
                        return false;
                }
                i += 2;
                start = i;
            }
            else
                ++i;
        }
        // The last piece has no closing pair, so the loop leaves it to be counted here.
        if (length > start)
        {
            count(s + start, length - start);
            if (StopRequested())
                return false;
        }
        return true;
    }
    case 2:
        count(s, length);
        return true;
    default:
        ReportAssertionA("0", "ResourceIdxInfo_N", __LINE__);
        return false;
    }
}

void ResourceIdxInfo_N::SetResourceSize(uint32_t size, bool force)
{
    // A size equal to the slot count still gets array mode.
    if (force || m_theCounter.GetSlots() < size)
        m_theCounter.UseHashMode();
    else
        m_theCounter.UseArrayMode();
}

void ResourceIdxInfo_N::CheckEmpty()
{
    if (m_theCounter.IsHashMode())
    {
        if (m_theCounter.GetTable().m_nCount != 0)
            ReportAssertionA("m_mapCounter.m_nCount == 0", "SymbolsCounterN", __LINE__);
    }
    else if (m_theCounter.GetNonZeros() != 0)
        ReportAssertionA("m_nonZeros == 0", "SymbolsCounterN", __LINE__);
}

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
