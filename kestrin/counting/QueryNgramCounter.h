// QueryNgramCounter: the resource counter of the search without an index.
//
// The search scores a resource by the n-grams it shares with the query and by
// the resource's total n-gram count; every other n-gram's count is never
// read. So this counter object produces the codes of its kind exactly as the
// full counter object does (NgramCodes.h), but counts only the codes of one
// query (found through a small direct table or hash) plus the total of all
// codes. Its collected entries are the query codes the resource has, in
// ascending code order: what the full counter would give, restricted to the
// query. Scores are therefore identical while counting costs a lookup per
// code and no per-resource sort.
//
// The counter never saves or loads.
#pragma once

#include "base/Types.h"
#include "kestrin/counting/ResourceIdxInfoI.h"

#include <vector>

// A query's 4-gram code read back as a run of symbols, for
// QueryNgramStats::CountBlock4Masks: a code of a run of 1 to 4 symbols (fewer
// than four is a whole run between separators), its symbols in text order
// given as slots of the query's symbols.
struct NgramMaskPattern
{
    uint32_t index = 0;
    uint8_t length = 0;
    uint8_t slots[4] = {};
};

class QueryNgramStats : public SCounterI
{
public:
    void SetQueryCodes(const uint32_t* codes, uint32_t count);
    // Index of the query code, or cUIMax.
    uint32_t Lookup(uint32_t code) const
    {
        if (code < m_direct.size())
            return m_direct[code];
        if (m_hashKeys.empty())
            return cUIMax;
        for (uint32_t slot = Hash(code);; slot = (slot + 1) & m_hashMask)
        {
            const uint32_t key = m_hashKeys[slot];
            if (key == code)
                return m_hashValues[slot];
            if (key == kFree)
                return cUIMax;
        }
    }
    void Count(uint32_t code)
    {
        ++m_nTotal;
        const uint32_t i = Lookup(code);
        if (i != cUIMax && m_counts[i]++ == 0)
            m_touched.push_back(i);
    }
    // Counts the codes of kind Kind of a block whose bytes symbolOf maps.
    template <int Kind, typename SymbolOf>
    void CountBlock(const unsigned char* s, uint32_t length, SymbolOf&& symbolOf);
    // The same for 4-grams when every query code fits the direct table,
    // without a branch on the text: words of random lengths would mispredict
    // at every separator.
    template <typename SymbolOf>
    void CountBlock4(const unsigned char* s, uint32_t length, SymbolOf&& symbolOf);
    bool HasDirectTable() const { return !m_bits.empty(); }
    // The same for 4-grams of a raw block and its mapper's table, from bit
    // masks of where each of the query's symbols stands, 64 places at a
    // time: cheaper than a step per byte when the query has few symbols.
    // False (nothing counted) when the query or the table does not suit it.
    // widest false keeps to SSE2 (the path of CPUs without AVX2).
    bool CountBlock4Masks(const unsigned char* s, uint32_t length, const unsigned char* table,
                          bool widest = true);

    void AddWord(const unsigned char* text, uint32_t length) override;
    void Add(uint32_t code) override { Count(code); }
    void FreeArrays() override;
    void ReserveArrays(uint32_t) override {}
    void Reset(uint32_t, bool) override { Clear(); }
    void ClearMap() override;
    void Clear() override;
    void Collect() override;
    void Sort() override {}
    bool Save(ByteOutStream&) override { return false; }
    bool Load(ByteInStream&) override { return false; }
    SCounterIteratorI* GetIterator() override;
    uint32_t GetCount(uint32_t code) override;
    uint32_t GetSymbols() const override { return m_nTotal; }
    void SetSymbols(uint32_t total) override { m_nTotal = total; }
    uint32_t GetNonZeros() const override { return uint32_t(m_touched.size()); }
    uint32_t GetCollected() const override { return uint32_t(m_collectedCodes.size()); }
    const uint32_t* GetCounts() const override { return m_collectedCounts.data(); }
    uint32_t GetSymbolAt(uint32_t i) const override { return m_collectedCodes[i]; }

private:
    static constexpr uint32_t kFree = 0xFFFFFFFFu;
    // Codes below this are looked up directly.
    static constexpr uint32_t kDirectLimit = 1u << 16;

    uint32_t Hash(uint32_t code) const { return (code * 0x9E3779B1u) >> m_hashShift; }

    std::vector<uint32_t> m_queryCodes;
    std::vector<uint32_t> m_direct;
    // The query's codes as bits over the direct table's range, for
    // CountBlock4.
    std::vector<uint64_t> m_bits;
    std::vector<uint32_t> m_hashKeys;
    std::vector<uint32_t> m_hashValues;
    uint32_t m_hashMask = 0;
    uint32_t m_hashShift = 32;
    std::vector<uint32_t> m_counts;
    // Query indexes counted in the current resource.
    std::vector<uint32_t> m_touched;
    uint32_t m_nTotal = 0;
    std::vector<uint32_t> m_collectedCodes;
    std::vector<uint32_t> m_collectedCounts;

    static constexpr size_t kMaxMaskSymbols = 24;
    static constexpr size_t kMaxMaskPatterns = 48;
    void PrepareMasks();
    std::vector<NgramMaskPattern> m_maskPatterns;
    std::vector<unsigned char> m_maskSymbols;
    bool m_bMasks = false;
    // Mapped symbols of a stretch of the block.
    std::vector<unsigned char> m_maskBuffer;

    class Iterator : public SCounterIteratorI
    {
    public:
        explicit Iterator(const QueryNgramStats& owner) : m_owner(owner) {}
        void Reset() override { m_at = 0; }
        void Next() override { ++m_at; }
        bool IsValid() const override { return m_at < m_owner.GetCollected(); }
        uint32_t GetSymbol() const override { return m_owner.m_collectedCodes[m_at]; }
        uint32_t GetCount() const override { return m_owner.m_collectedCounts[m_at]; }

    private:
        const QueryNgramStats& m_owner;
        uint32_t m_at = 0;
    };
    Iterator m_iterator{*this};
};

class QueryNgramCounter : public ResourceIdxInfoI
{
public:
    // Kind 1 to 4 (single symbols, pairs, triples, packed 4-grams).
    explicit QueryNgramCounter(uint8_t kind);

    // The query's counter: its collected codes, sorted, are the ones counted.
    void SetQuery(SCounterI& query);
    uint8_t GetKind() const { return m_nKind; }

    void Init(uint32_t) override { m_stats.Clear(); }
    void Clear() override { m_stats.Clear(); }
    void Collect() override { m_stats.Collect(); }
    bool Save(ByteOutStream&) override { return false; }
    bool Load(ByteInStream&) override { return false; }
    bool ProcessData(const unsigned char* symbols, uint32_t length) override;
    // The same for a block not yet mapped, given its mapper's table.
    void ProcessUnmapped(const unsigned char* table, const unsigned char* bytes, uint32_t length);
    bool ProcessSegment(const unsigned char* symbols, uint32_t length) override;
    SCounterI* GetCounter() override { return &m_stats; }

private:
    uint8_t m_nKind;
    QueryNgramStats m_stats;
};
