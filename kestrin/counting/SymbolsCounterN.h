// SymbolsCounterN: the counter of packed 4-gram codes. It has two modes
// over one HTableOA:
// - hash mode counts every code at once in the table;
// - array mode only appends codes to the table's key array, used as a plain
//   array, and counts them at Collect by sorting, which is much cheaper for
//   small resources than probing a table of a million slots.
// The counter object chooses the mode per resource from the resource's size
// (ResourceIdxInfo_N::SetResourceSize). A resource that yields more codes
// than the table has slots while in array mode moves to hash mode with the
// codes it has so far rather than write past the array. The collected
// maximum remembers how much of the key array array mode has used, so only
// that part needs the free marker again when hash mode comes back.
//
// N-gram counts are never saved: Save and Load are not supported.
#pragma once

#include "kestrin/counting/HTableOA.h"
#include "kestrin/counting/SCounterI.h"

class SymbolsCounterN;

class SymbolsCounterNIteratorH : public SCounterIteratorI
{
public:
    void Reset() override { m_curr = 0; }
    void Next() override;
    bool IsValid() const override { return m_curr < m_nEnd; }
    uint32_t GetSymbol() const override;
    uint32_t GetCount() const override;

private:
    friend class SymbolsCounterN;
    const HTableOA* m_pMapCounter = nullptr;
    uint32_t m_curr = 0;
    uint32_t m_nEnd = 0;
};

class SymbolsCounterNIteratorA : public SCounterIteratorI
{
public:
    void Reset() override { m_curr = 0; }
    void Next() override;
    bool IsValid() const override { return m_curr < m_nEnd; }
    uint32_t GetSymbol() const override { return m_pComb[m_curr]; }
    uint32_t GetCount() const override { return m_pNumb[m_curr]; }

private:
    friend class SymbolsCounterN;
    const uint32_t* m_pComb = nullptr;
    const uint32_t* m_pNumb = nullptr;
    uint32_t m_nonZeros = 0;
    uint32_t m_nEnd = 0;
    uint32_t m_curr = 0;
};

class SymbolsCounterN : public SCounterI
{
public:
    static constexpr uint32_t kFreeMarker = 0xFFFFFFFFu;

    SymbolsCounterN();

    void AddWord(const unsigned char* text, uint32_t length) override;
    void Add(uint32_t code) override { AddCode(code); }
    void FreeArrays() override;
    void ReserveArrays(uint32_t n) override;
    void Reset(uint32_t n, bool exact) override;
    void ClearMap() override;
    void Clear() override { ClearMap(); }
    void Collect() override;
    void Sort() override;
    bool Save(ByteOutStream& out) override;
    bool Load(ByteInStream& in) override;
    SCounterIteratorI* GetIterator() override;
    uint32_t GetCount(uint32_t code) override;
    uint32_t GetSymbols() const override { return m_nTotal; }
    void SetSymbols(uint32_t total) override { m_nTotal = total; }
    uint32_t GetNonZeros() const override;
    uint32_t GetCollected() const override { return GetNonZeros(); }
    const uint32_t* GetCounts() const override { return m_mapNumb; }
    uint32_t GetSymbolAt(uint32_t i) const override { return m_mapComb[i]; }

    // The counting step of both modes, inline for the 4-gram loop.
    void AddCode(uint32_t code)
    {
        if (m_bHashMode)
        {
            m_mapCounter.Increment(code);
            if (m_mapComb != m_mapCounter.m_table)
                PointAtTable(); // the table grew
        }
        else if (m_nonZeros < m_mapCounter.m_nSize)
            m_mapComb[m_nonZeros++] = code;
        else
            Overflow(code);
    }

    bool IsHashMode() const { return m_bHashMode; }
    // Hash mode from now on; the part of the key array that array mode used
    // gets the free marker again. Only between resources.
    void UseHashMode();
    // Array mode from now on. Only between resources; codes still in the
    // table are dropped.
    void UseArrayMode();
    uint32_t GetSlots() const { return m_mapCounter.m_nSize; }
    const HTableOA& GetTable() const { return m_mapCounter; }

private:
    void Overflow(uint32_t code);
    void PointAtTable()
    {
        m_mapComb = m_mapCounter.m_table;
        m_mapNumb = m_mapCounter.m_elems;
    }

    HTableOA m_mapCounter{kFreeMarker};
    uint32_t* m_mapComb = nullptr;
    uint32_t* m_mapNumb = nullptr;
    uint32_t m_nonZeros = 0;
    uint32_t m_nTotal = 0;
    uint32_t m_nCollectedMax = 0;
    bool m_bHashMode = false;
    SymbolsCounterNIteratorH m_iterH;
    SymbolsCounterNIteratorA m_iterA;
};
