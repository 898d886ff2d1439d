// SymbolsCounter<T>: counts symbols (single symbols, pairs or triples, T
// wide enough for them) in a hashtableNum whose node pool is reused from
// resource to resource. Collect copies the counts into parallel arrays in
// insertion order; Sort orders them by symbol. The saved form:
//   u32 entries n, u32 total, n symbols of sizeof(T) bytes (little-endian),
//   u32 L, L bytes of EncodeCounts over the n counts.
//
// WordsCounter counts words as term ids of the process-wide TermDictionary,
// or, for a query against an index, as the ids of that index's saved
// dictionary (SetDictionary): a word the index does not know then gets an id
// of its own from the top of the id range, one per distinct word, so it
// finds nothing and still counts as a symbol of its own.
#pragma once

#include "kestrin/counting/SCounterI.h"
#include "kestrin/counting/hashtableNum.h"

#include <cstdint>
#include <map>
#include <string>

using CounterMap = hashtableNum<uint32_t>;

class SymbolsCounterIterator : public SCounterIteratorI
{
public:
    explicit SymbolsCounterIterator(const CounterMap& map) : m_map(map) {}
    void Reset() override { m_hp = m_map.GetHead(); }
    void Next() override;
    bool IsValid() const override { return m_hp != nullptr; }
    uint32_t GetSymbol() const override { return m_hp->m_key; }
    uint32_t GetCount() const override { return m_hp->m_value; }

private:
    const CounterMap& m_map;
    CounterMap::Node* m_hp = nullptr;
};

template <typename T> class SymbolsCounter : public SCounterI
{
public:
    SymbolsCounter();
    ~SymbolsCounter() override;

    void AddWord(const unsigned char* text, uint32_t length) override;
    void Add(uint32_t symbol) override;
    void FreeArrays() override;
    void ReserveArrays(uint32_t n) override;
    void Reset(uint32_t request, bool exact) override;
    void ClearMap() override { m_mapCounter.Clear(); }
    void Clear() override;
    void Collect() override;
    void Sort() override;
    bool Save(ByteOutStream& out) override;
    bool Load(ByteInStream& in) override;
    SCounterIteratorI* GetIterator() override;
    uint32_t GetCount(uint32_t symbol) override;
    uint32_t GetSymbols() const override { return m_nTotal; }
    void SetSymbols(uint32_t total) override { m_nTotal = total; }
    uint32_t GetNonZeros() const override { return m_mapCounter.GetCount(); }
    uint32_t GetCollected() const override { return m_nonZeros; }
    const uint32_t* GetCounts() const override { return m_pCounts; }
    uint32_t GetSymbolAt(uint32_t i) const override { return m_pSymbols[i]; }

protected:
    void Count(uint32_t symbol)
    {
        if (CounterMap::Node* n = m_mapCounter.Find(symbol))
            ++n->m_value;
        else
            m_mapCounter.Insert(symbol, 1, false);
    }

    uint32_t m_nTotal = 0;
    CounterMap m_mapCounter;
    T* m_pSymbols = nullptr;
    uint32_t* m_pCounts = nullptr;
    uint32_t m_nonZeros = 0;
    uint32_t m_nCapacity = 0;
    uint32_t m_nRequest = 100;
    SymbolsCounterIterator m_iterator;
};

extern template class SymbolsCounter<unsigned char>;
extern template class SymbolsCounter<unsigned short>;
extern template class SymbolsCounter<unsigned int>;

class TermDictionary;

class WordsCounter : public SymbolsCounter<unsigned int>
{
public:
    // Counts the word's term id, adding the word to the dictionary when new
    // (only looking it up in a dictionary set by SetDictionary).
    void AddWord(const unsigned char* text, uint32_t length) override;
    // Not for words: reported and ignored.
    void Add(uint32_t symbol) override;
    void Reset(uint32_t request, bool exact) override;
    void Clear() override;
    // Words are looked up, read-only, in dict; null goes back to the
    // process-wide dictionary.
    void SetDictionary(const TermDictionary* dict);

private:
    const TermDictionary* m_pDictionary = nullptr;
    std::map<std::string, uint32_t> m_unknown;
};
