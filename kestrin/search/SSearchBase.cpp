/*
 * Turns the counted symbols of a query into scored candidates from one mounted index. Intersect
 * copies the query out of its counter, ranks the symbols by how many resources hold them, then
 * decodes one list after another into m_vecB and merges it into the candidate arrays. Those four
 * arrays run in parallel, ascending by resource, with m_nResult entries valid, and the merges rely
 * on that order. The tree must be loaded before a list is decoded or scored, because both look
 * into it.
 */
#include "kestrin/search/SSearchBase.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "base/TypedSorts.h"
#include "kestrin/counting/SCounterI.h"
#include "kestrin/counting/Varint.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/MountedIndex.h"
#include "kestrin/search/ScoreKeys.h"
#include "kestrin/tree/Index2FileBase.h"

#include <algorithm>

namespace
{
const WChar* const kSearchBaseSource = u"SSearch_N";

uint32_t Saturated(uint64_t k)
{
    return uint32_t(std::min<uint64_t>(k, cUIMax));
}

// Adds a symbol's score to a candidate's.
void Combine(uint32_t& k, double& p, uint64_t symbolK, double symbolP)
{
    // The exponents are added in 64 bits and clamped only at the end, so a large sum cannot wrap
    // to a small, better score. For example, k 1, p 4 times k 2, p 6 gives sum 3 and product 24,
    // which reduces to p 3 with k 4.
    uint64_t sum = uint64_t(k) + symbolK;
    double product = p * symbolP;
    ReduceScore(product, sum);
    k = Saturated(sum);
    p = product;
}
} // namespace

// The candidate arrays are sized by each search to its lists (Resize,
// Decode): reserved ahead, each was a mapping of its own that a search of a
// few hits made and unmapped for nothing.
SSearchBase::SSearchBase() : m_pBuffer(new uint8_t[kDecodeBufferSize]) {}

SSearchBase::~SSearchBase() = default;

void SSearchBase::SetResultHolder(ResultStructure* holder)
{
    if (!holder)
        ReportAssertion(u"pResultHolder", u"SSearchBase", __LINE__);
    m_pResultHolder = holder;
}

// Only grows the arrays; m_nResult, not their size, tells how many entries count. Testing
// m_vecResource alone is enough because the four are resized and swapped together.
void SSearchBase::Resize(uint32_t count)
{
    if (m_vecResource.size() < count)
    {
        m_vecResource.resize(count);
        m_vecK.resize(count);
        m_vecProb.resize(count);
        m_vecMissing.resize(count);
    }
}

bool SSearchBase::Decode(MountedIndex& index, const IndexDirectoryEntry& entry,
                         std::vector<uint32_t>& pairs)
{
    pairs.clear();
    if (entry.m_nBytes == 0)
        return true;
    if (entry.m_nBytes > m_nMax)
    {
        // A list longer than the buffer is still read whole: the directory
        // entry was checked against the file, so this is bounded by its size.
        m_pBuffer.reset();
        // The old buffer is freed first, so the two never take up memory together.
        m_pBuffer.reset(new uint8_t[entry.m_nBytes]);
        m_nMax = entry.m_nBytes;
    }
    if (!index.ReadList(entry, m_pBuffer.get()))
        return false;
    const uint32_t b = index.GetBits();
    const uint32_t mask = (1u << b) - 1;
    const uint32_t records = index.GetTree()->GetSize();
    const unsigned char* p = m_pBuffer.get();
    const unsigned char* end = p + entry.m_nBytes;
    uint32_t n = 0;
    uint64_t resource = 0;
    auto damaged = [&](const char16_t* what)
    {
        index.SetError(u"the posting list of symbol " + UIntToStr(entry.m_nSymbol) + u" " + what);
        pairs.clear();
        return false;
    };
    if (entry.m_nResources > records)
        return damaged(u"names more resources than the tree has records");
    pairs.resize(size_t(entry.m_nResources) * 2);
    while (p < end)
    {
        // The bits of v above the low b hold the distance from the previous resource. A small
        // count travels in the low b bits; 0 there means that a second number holds it. With b 3,
        // v 42 and low bits 2, the distance is 5 and the count 2.
        const unsigned char first = *p;
        uint32_t v = 0, count = 0;
        if (!GetVarint(p, end, v))
            return damaged(u"has a broken number");
        if ((first & mask) != 0)
            count = first & mask;
        else if (!GetVarint(p, end, count))
            return damaged(u"has a broken number");
        if (count == 0)
            return damaged(u"has a count of 0");
        const uint32_t delta = v >> b;
        // The first distance is the resource itself and may be 0. Later ones must be above 0,
        // which keeps resources ascending and unique for the merges.
        if (n > 0 && delta == 0)
            return damaged(u"is not in ascending order");
        resource = n == 0 ? delta : resource + delta;
        if (resource >= records)
            return damaged(u"names a resource outside the tree");
        // Checked before the store, since pairs has room for exactly m_nResources postings.
        if (n == entry.m_nResources)
            return damaged(u"holds more postings than its directory entry says");
        pairs[size_t(n) * 2] = uint32_t(resource);
        pairs[size_t(n) * 2 + 1] = count;
        ++n;
    }
    if (n != entry.m_nResources)
        return damaged(u"holds fewer postings than its directory entry says");
    return true;
}

void SSearchBase::SymbolScore(MountedIndex& index, uint32_t resource, uint32_t count, uint32_t q,
                              uint64_t& k, double& p) const
{
    const uint32_t total = index.GetTree()->GetWord(resource, index.GetTotalWord());
    if (total >= 0xFFFFFFFDu)
        ReportAssertion(u"nSymbols < cUIMax_2", kSearchBaseSource, __LINE__);
    // A total below the count (not written, or damaged) makes the base
    // negative: ScoreFactor takes it as 0 rather than give a negative or
    // undefined score.
    k = 0;
    // Decode refuses a count of 0, so the division is defined. Total 100, count 4 and q 2 give
    // base 24: ScoreFactor returns 9 with k 2, and ReduceScore makes that 1.125 with k 3, which is
    // 576, or 24 squared.
    p = ScoreFactor(double(total) / double(count) - 1.0, q, k);
    ReduceScore(p, k);
}

void SSearchBase::SetCandidates(MountedIndex& index, const std::vector<uint32_t>& pairs, uint32_t q)
{
    const auto n = uint32_t(pairs.size() / 2);
    Resize(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint64_t k = 0;
        double p = 0;
        SymbolScore(index, pairs[2 * i], pairs[2 * i + 1], q, k, p);
        m_vecResource[i] = pairs[2 * i];
        m_vecK[i] = Saturated(k);
        m_vecProb[i] = p;
        m_vecMissing[i] = 0;
    }
    m_nResult = n;
}

// Walks both ascending lists once and compacts the survivors in place: out never passes i, so no
// unread candidate is overwritten. With tolerance 1, a candidate absent from B for the first time
// stays with missing 1 and its score unchanged; the next list without it drops it.
void SSearchBase::MergeIntersect(MountedIndex& index, uint32_t q, uint32_t tolerance)
{
    const auto nb = uint32_t(m_vecB.size() / 2);
    uint32_t out = 0, j = 0;
    for (uint32_t i = 0; i < m_nResult; ++i)
    {
        const uint32_t r = m_vecResource[i];
        while (j < nb && m_vecB[2 * j] < r)
            ++j;
        uint32_t k = m_vecK[i];
        double p = m_vecProb[i];
        uint32_t missing = m_vecMissing[i];
        if (j < nb && m_vecB[2 * j] == r)
        {
            uint64_t sk = 0;
            double sp = 0;
            SymbolScore(index, r, m_vecB[2 * j + 1], q, sk, sp);
            Combine(k, p, sk, sp);
            ++j;
        }
        else if (missing < tolerance)
            ++missing;
        else
            continue;
        m_vecResource[out] = r;
        m_vecK[out] = k;
        m_vecProb[out] = p;
        m_vecMissing[out] = missing;
        ++out;
    }
    m_nResult = out;
}

// Writes to the second set of arrays, because inserted resources could overwrite unread
// candidates, then swaps the sets. Candidates 3 and 7 merged with a list of 5 and 7, handled being
// 1, give 3 with one more missing, 5 with missing 1, and 7 with the scores combined and missing
// unchanged.
void SSearchBase::MergeUnion(MountedIndex& index, uint32_t q, uint32_t handled)
{
    const auto nb = uint32_t(m_vecB.size() / 2);
    const uint32_t most = m_nResult + nb;
    m_vecResource2.resize(most);
    m_vecK2.resize(most);
    m_vecProb2.resize(most);
    m_vecMissing2.resize(most);
    uint32_t i = 0, j = 0, out = 0;
    while (i < m_nResult || j < nb)
    {
        // A side that is used up yields to the other. When both flags are false, the two resources
        // are equal.
        const bool fromA = j >= nb || (i < m_nResult && m_vecResource[i] < m_vecB[2 * j]);
        const bool fromB = i >= m_nResult || (j < nb && m_vecB[2 * j] < m_vecResource[i]);
        if (fromA)
        {
            m_vecResource2[out] = m_vecResource[i];
            m_vecK2[out] = m_vecK[i];
            m_vecProb2[out] = m_vecProb[i];
            m_vecMissing2[out] = m_vecMissing[i] + 1;
            ++i;
        }
        else
        {
            const uint32_t r = m_vecB[2 * j];
            uint64_t sk = 0;
            double sp = 0;
            SymbolScore(index, r, m_vecB[2 * j + 1], q, sk, sp);
            if (fromB)
            {
                m_vecResource2[out] = r;
                m_vecK2[out] = Saturated(sk);
                m_vecProb2[out] = sp;
                m_vecMissing2[out] = handled;
            }
            else
            {
                uint32_t k = m_vecK[i];
                double p = m_vecProb[i];
                Combine(k, p, sk, sp);
                m_vecResource2[out] = r;
                m_vecK2[out] = k;
                m_vecProb2[out] = p;
                m_vecMissing2[out] = m_vecMissing[i];
                ++i;
            }
            ++j;
        }
        ++out;
    }
    m_vecResource.swap(m_vecResource2);
    m_vecK.swap(m_vecK2);
    m_vecProb.swap(m_vecProb2);
    m_vecMissing.swap(m_vecMissing2);
    m_nResult = out;
}

bool SSearchBase::Intersect(SCounterI& query, MountedIndex& index)
{
    // Reset first, so that an early return leaves no candidates from the previous index.
    m_nResult = 0;
    m_vecQuery.clear();
    for (SCounterIteratorI* it = query.GetIterator(); it->IsValid(); it->Next())
        m_vecQuery.push_back({it->GetSymbol(), it->GetCount()});
    if (m_vecQuery.size() != query.GetNonZeros())
        ReportAssertion(u"nCount == infoSearchCounter->GetNonZeros()", kSearchBaseSource, __LINE__);
    const auto count = uint32_t(m_vecQuery.size());
    if (count == 0)
        return true;

    // Position i means the same symbol in m_vecQuery, symbols and entries. The sort moves only
    // resources and order, so order leads from a rank back to that position.
    std::vector<uint32_t> symbols(count), order(count), resources(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        symbols[i] = m_vecQuery[i].m_nSymbol;
        order[i] = i;
        if (m_vecQuery[i].m_nCount == 0)
            ReportAssertion(u"nVal1 > 0", kSearchBaseSource, __LINE__);
    }
    std::vector<IndexDirectoryEntry> entries(count);
    if (!index.FindEntries(symbols.data(), count, entries.data()))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        resources[i] = entries[i].m_nResources;
    // The rarest symbol first: the candidates never outgrow its list.
    SortKeysWithValues(resources.data(), order.data(), count);

    uint32_t unknown = 0;
    while (unknown < count && resources[unknown] == 0)
        ++unknown;
    // Every resource lacks a symbol the index does not know: that uses up
    // one unit of the tolerance for every candidate alike.
    if (unknown == count || unknown > m_nMaxMissing)
        return true;
    const uint32_t tolerance = m_nMaxMissing - unknown;
    const uint32_t* known = order.data() + unknown;
    const uint32_t present = count - unknown;
    // Only now can records be found: the tree is read for the first time.
    if (!index.LoadTree())
        return false;

    if (!Decode(index, entries[known[0]], m_vecB))
        return false;
    SetCandidates(index, m_vecB, m_vecQuery[known[0]].m_nCount);
    // A resource that lacks all of the first tolerance + 1 symbols lacks too many, so the later
    // lists need not add any. With 3 allowed and 1 of 5 symbols unknown, tolerance is 2: three
    // lists are united and the fourth is intersected.
    const uint32_t unionEnd = tolerance > 0 ? std::min(tolerance + 1, present) : 1;
    for (uint32_t s = 1; s < present; ++s)
    {
        // An intersection cannot add candidates, so an empty set ends the work there; a union
        // still can.
        if (m_nResult == 0 && s >= unionEnd)
            break;
        const uint32_t at = known[s];
        if (!Decode(index, entries[at], m_vecB))
        {
            m_nResult = 0;
            return false;
        }
        if (s < unionEnd)
            MergeUnion(index, m_vecQuery[at].m_nCount, s);
        else
            MergeIntersect(index, m_vecQuery[at].m_nCount, tolerance);
    }
    // The unknown symbols already lowered the tolerance. Adding them before the merges would
    // charge them twice.
    if (unknown > 0)
        for (uint32_t i = 0; i < m_nResult; ++i)
            m_vecMissing[i] += unknown;
    return true;
}

void SSearchBase::AllRecords(MountedIndex& index, bool scored)
{
    const uint32_t n = index.GetTree()->GetSize();
    Resize(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        m_vecResource[i] = i;
        m_vecK[i] = scored ? 1 : 0;
        m_vecProb[i] = 0;
        m_vecMissing[i] = 0;
    }
    m_nResult = n;
}
