/*
 * Keeps counts in two places: counting goes into the hash map, and Collect copies the map into the
 * parallel arrays. Sort and Save work on the arrays alone, so they see what the last Collect or
 * Load left there, not symbols counted since. GetCount and the iterator read the map directly and
 * need no Collect. Load fills both sides, so a loaded counter can be queried, iterated and counted
 * into further. WordsCounter only changes how a word becomes a symbol and hands the rest to the
 * same machinery.
 */
#include "kestrin/counting/SymbolsCounter.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "base/TypedSorts.h"
#include "kestrin/counting/TermDictionary.h"

#include <algorithm>
#include <type_traits>
#include <vector>

void SymbolsCounterIterator::Next()
{
    VARKEL_ASSERT(m_hp != 0);
    if (m_hp)
        m_hp = m_hp->m_pListNext;
}

template <typename T> SymbolsCounter<T>::SymbolsCounter() : m_iterator(m_mapCounter)
{
    m_mapCounter.Init(m_nRequest, false);
    ReserveArrays(20000);
    m_iterator.Reset();
}

template <typename T> SymbolsCounter<T>::~SymbolsCounter()
{
    FreeArrays();
}

template <typename T> void SymbolsCounter<T>::AddWord(const unsigned char*, uint32_t)
{
    ReportAssertionA("0", "SymbolsCounter", __LINE__);
}

template <typename T> void SymbolsCounter<T>::Add(uint32_t nSymbol)
{
    if constexpr (sizeof(T) < sizeof(uint32_t))
    {
        // Counted under its full value all the same; only the collected
        // array cuts it to T.
        VARKEL_ASSERT(nSymbol == ((T)nSymbol));
    }
    Count(nSymbol);
}

template <typename T> void SymbolsCounter<T>::FreeArrays()
{
    delete[] m_pSymbols;
    delete[] m_pCounts;
    m_pSymbols = nullptr;
    m_pCounts = nullptr;
    m_nCapacity = 0;
}

// Only grows, and drops the old contents when it does, so callers reserve before they fill.
// FreeArrays puts the capacity back to 0, which makes the next call allocate again.
template <typename T> void SymbolsCounter<T>::ReserveArrays(uint32_t n)
{
    if (m_nCapacity >= n)
        return;
    FreeArrays();
    m_pSymbols = new T[n];
    m_pCounts = new uint32_t[n];
    m_nCapacity = n;
}

template <typename T> void SymbolsCounter<T>::Reset(uint32_t request, bool exact)
{
    m_nRequest = request;
    m_mapCounter.Clear();
    m_mapCounter.Init(request, exact);
    // The iterator may still point at a node of the map just cleared, so it is moved to the head
    // of the new one.
    m_iterator.Reset();
    m_nonZeros = 0;
    m_nTotal = 0;
}

template <typename T> void SymbolsCounter<T>::Clear()
{
    m_mapCounter.Clear();
    m_nonZeros = 0;
    m_nTotal = 0;
}

template <typename T> void SymbolsCounter<T>::Collect()
{
    m_nonZeros = 0;
    for (auto* n = m_mapCounter.GetHead(); n; n = n->m_pListNext)
    {
        m_nTotal += n->m_value;
        ++m_nonZeros;
    }
    VARKEL_ASSERT(m_mapCounter.m_nCount == m_nonZeros);
    // The first pass finds the size and the second fills the arrays. The spare 1000 saves
    // reallocating for slightly larger resources: the constructor's 20000 places serve up to 19000
    // entries, and 19001 entries allocate 20001.
    ReserveArrays(m_nonZeros + 1000);
    uint32_t i = 0;
    for (auto* n = m_mapCounter.GetHead(); n; n = n->m_pListNext, ++i)
    {
        m_pSymbols[i] = static_cast<T>(n->m_key);
        m_pCounts[i] = n->m_value;
    }
}

// Needs Collect or Load first. Each count moves with its symbol; the map is untouched, so the
// iterator keeps its own order.
template <typename T> void SymbolsCounter<T>::Sort()
{
    if constexpr (std::is_same_v<T, uint32_t>)
        SortKeysWithValues(m_pSymbols, m_pCounts, m_nonZeros);
    else
        CoSortAsc(m_pSymbols, m_pCounts, m_nonZeros);
}

// Writes the arrays in their present order, so Collect must come first, and Sort too if the saved
// symbols are to ascend.
template <typename T> bool SymbolsCounter<T>::Save(ByteOutStream& out)
{
    bool ok = out.WriteUInt32(m_nonZeros) && out.WriteUInt32(m_nTotal);
    for (uint32_t i = 0; ok && i < m_nonZeros; ++i)
    {
        if constexpr (sizeof(T) == 1)
            ok = out.WriteUInt8(m_pSymbols[i]);
        else if constexpr (sizeof(T) == 2)
            ok = out.WriteUInt16(m_pSymbols[i]);
        else
            ok = out.WriteUInt32(m_pSymbols[i]);
    }
    if (!ok)
        return false;
    // Room for the worst case, five bytes a value, so no count is cut.
    std::vector<unsigned char> encoded(MaxEncodedCounts(m_nonZeros));
    const uint32_t length = EncodeCounts(m_pCounts, m_nonZeros, encoded.data());
    return out.WriteUInt32(length) && out.Write(encoded.data(), length);
}

template <typename T> bool SymbolsCounter<T>::Load(ByteInStream& in)
{
    auto refuse = [this]
    {
        // Clear is virtual, so a WordsCounter drops its unknown words here as well.
        Clear();
        return false;
    };
    Clear();
    uint32_t entries = 0, total = 0;
    if (!in.ReadUInt32(entries) || !in.ReadUInt32(total))
        return refuse();
    // Each entry needs its symbol and at least one byte of count.
    const uint64_t remaining = in.GetRemaining();
    // The 4 is the length field of the encoded counts. Ten 2-byte symbols need at least 10 * 3 + 4
    // = 34 bytes; the product is taken in 64 bits so that a huge entry count cannot wrap and pass.
    if (remaining != ByteInStream::kUnknownRemaining &&
        uint64_t(entries) * (sizeof(T) + 1) + 4 > remaining)
        return refuse();
    // Keeps the spare 1000 that Collect adds from wrapping, and UINT32_MAX, the decoder's error
    // value, from ever equalling the entry count.
    if (entries > UINT32_MAX - 1000)
        return refuse();
    // The symbols are read before anything is sized by the count, so a
    // stream of unknown length cannot make the loader allocate for bytes
    // that are not there.
    std::vector<T> symbols;
    // The reserve is only a hint, capped at 65536 entries; beyond that the vector grows as symbols
    // really arrive.
    symbols.reserve(std::min<uint32_t>(entries, 1u << 16));
    for (uint32_t i = 0; i < entries; ++i)
    {
        T symbol{};
        bool ok;
        if constexpr (sizeof(T) == 1)
            ok = in.ReadUInt8(symbol);
        else if constexpr (sizeof(T) == 2)
            ok = in.ReadUInt16(symbol);
        else
            ok = in.ReadUInt32(symbol);
        if (!ok)
            return refuse();
        symbols.push_back(symbol);
    }
    uint32_t length = 0;
    if (!in.ReadUInt32(length) || length > MaxEncodedCounts(entries) ||
        (remaining != ByteInStream::kUnknownRemaining && length > in.GetRemaining()))
        return refuse();
    std::vector<unsigned char> encoded(length);
    if (length > 0 && !in.Read(encoded.data(), length))
        return refuse();
    ReserveArrays(entries);
    const uint32_t nTmp = DecodeCounts(encoded.data(), length, m_pCounts, entries);
    // One comparison catches both broken bytes (UINT32_MAX) and too few counts. The member counts
    // are still 0 from Clear, so the half-filled arrays are not taken for collected entries.
    if (nTmp != entries)
    {
        ReportAssertionA("nTmp == m_nonZeros", "SymbolsCounter", __LINE__);
        return refuse();
    }
    std::copy(symbols.begin(), symbols.end(), m_pSymbols);
    m_nonZeros = entries;
    m_nTotal = total;
    m_mapCounter.Clear();
    for (uint32_t i = 0; i < entries; ++i)
        m_mapCounter.Insert(m_pSymbols[i], m_pCounts[i], true);
    return true;
}

// There is one iterator per counter, so a second call restarts the one handed out before; two
// walks cannot be nested.
template <typename T> SCounterIteratorI* SymbolsCounter<T>::GetIterator()
{
    m_iterator.Reset();
    return &m_iterator;
}

template <typename T> uint32_t SymbolsCounter<T>::GetCount(uint32_t symbol)
{
    const auto* n = m_mapCounter.Find(symbol);
    return n ? n->m_value : 0;
}

// The member templates are defined in this file only, so another width of T needs a line here and
// its extern twin in the header.
template class SymbolsCounter<unsigned char>;
template class SymbolsCounter<unsigned short>;
template class SymbolsCounter<unsigned int>;

void WordsCounter::AddWord(const unsigned char* text, uint32_t length)
{
    if (!m_pDictionary)
    {
        Count(TermDictionary::GetInstance().AddWord(text, length));
        return;
    }
    uint32_t id = m_pDictionary->FindWord(text, length);
    if (id == cUIMax)
    {
        // The new word is already in the map when its size is taken, so the first unknown word
        // gets cUIMax - 1 and the second cUIMax - 2. cUIMax itself stays the mark for not found,
        // and a repeated word gets its stored id back.
        const auto [it, added] =
            m_unknown.emplace(std::string(reinterpret_cast<const char*>(text), length), 0);
        if (added)
            it->second = cUIMax - uint32_t(m_unknown.size());
        id = it->second;
    }
    Count(id);
}

void WordsCounter::Reset(uint32_t request, bool exact)
{
    SymbolsCounter<unsigned int>::Reset(request, exact);
    m_unknown.clear();
}

void WordsCounter::Clear()
{
    SymbolsCounter<unsigned int>::Clear();
    m_unknown.clear();
}

// Counts already in the map are kept, and their ids belong to the former dictionary, so switch
// only on a cleared counter.
void WordsCounter::SetDictionary(const TermDictionary* dict)
{
    m_pDictionary = dict;
    m_unknown.clear();
}

void WordsCounter::Add(uint32_t)
{
    ReportAssertionA("0", "WordsCounter", __LINE__);
}
