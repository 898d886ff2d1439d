// Counters of symbols: what the index writer, the index search and the
// classifier count a text into. A counter collects the occurrences of one
// resource (or one query), turns them into parallel arrays of symbols and
// counts (Collect, then Sort for symbol order), iterates them, and may save
// and load them. The kinds: SymbolsCounter<T> (single symbols, pairs and
// triples), WordsCounter (term ids) and SymbolsCounterN (packed 4-grams).
//
// Symbol 0 separates runs of symbols and is never counted.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteOutStream;
class ByteInStream;

class SCounterIteratorI
{
public:
    virtual ~SCounterIteratorI() = default;
    virtual void Reset() = 0;
    virtual void Next() = 0;
    virtual bool IsValid() const = 0;
    virtual uint32_t GetSymbol() const = 0;
    virtual uint32_t GetCount() const = 0;
};

class SCounterI
{
public:
    virtual ~SCounterI() = default;

    // Counts a word (words counter only).
    virtual void AddWord(const unsigned char* text, uint32_t length) = 0;
    // Counts one symbol.
    virtual void Add(uint32_t symbol) = 0;
    virtual void FreeArrays() = 0;
    // Room for n collected entries.
    virtual void ReserveArrays(uint32_t n) = 0;
    // Rebuilds the map empty for about request entries.
    virtual void Reset(uint32_t request, bool exact) = 0;
    // Forgets the counts, keeps the map's size.
    virtual void ClearMap() = 0;
    // ClearMap and the totals.
    virtual void Clear() = 0;
    // Totals and arrays from the map.
    virtual void Collect() = 0;
    // Arrays ascending by symbol.
    virtual void Sort() = 0;
    virtual bool Save(ByteOutStream& out) = 0;
    // False, and the counter left empty, when the stream is cut short or
    // breaks the format.
    virtual bool Load(ByteInStream& in) = 0;
    // An iterator standing on the first entry; owned by the counter.
    virtual SCounterIteratorI* GetIterator() = 0;
    virtual uint32_t GetCount(uint32_t symbol) = 0;
    // Total of all counts.
    virtual uint32_t GetSymbols() const = 0;
    virtual void SetSymbols(uint32_t total) = 0;
    // Distinct symbols counted.
    virtual uint32_t GetNonZeros() const = 0;
    // Entries in the collected arrays.
    virtual uint32_t GetCollected() const = 0;
    virtual const uint32_t* GetCounts() const = 0;
    virtual uint32_t GetSymbolAt(uint32_t i) const = 0;
};

// The count-array coder: varint(m) for the smallest value m, then
// varint(v - m) for every value in order; a varint holds 7 bits a byte,
// least significant first, with 0x80 on every byte but the last. No values
// give no bytes. Returns the bytes written; out needs MaxEncodedCounts(count).
uint32_t EncodeCounts(const uint32_t* values, uint32_t count, unsigned char* out);
constexpr size_t MaxEncodedCounts(uint32_t count)
{
    return (size_t(count) + 1) * 5;
}
// Decodes up to maxValues values; returns how many, or UINT32_MAX when the
// bytes are broken (a varint running past the end or past 32 bits, a value
// past 32 bits, or more values than maxValues).
uint32_t DecodeCounts(const unsigned char* bytes, uint32_t length, uint32_t* values,
                      uint32_t maxValues);
