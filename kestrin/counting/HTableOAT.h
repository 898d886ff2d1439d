// HTableOAT: an open-addressing table with double hashing from unsigned
// 32-bit keys to value records. Key 0 marks a free slot, so it cannot be
// stored (callers skip it). The records come from a pool of chunks of 20,000
// records each, constructed once and kept across Init, so finding or adding
// a key allocates nothing per key. The posting store finds each symbol's
// posting state through it. The table grows when probing gets long; a full
// table answers null.
#pragma once

#include "base/LogManager.h"
#include "kestrin/counting/IndexPrimes.h"
#include "kestrin/counting/LargeArray.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

template <typename Value> class HTableOAT
{
public:
    static constexpr uint32_t kChunkRecords = 20000;
    static constexpr uint32_t kChunksStep = 20;

    HTableOAT() = default;
    ~HTableOAT()
    {
        Clear();
        delete[] m_pChunks;
    }
    HTableOAT(const HTableOAT&) = delete;
    HTableOAT& operator=(const HTableOAT&) = delete;

    // Empties the table and gives it slots slots; the value pool is kept.
    void Init(uint32_t slots)
    {
        ResetKeys();
        ReleaseArrays();
        // Zeroed lazily: a table of ten million slots costs memory only
        // where keys land.
        m_keys.Allocate(slots);
        m_values.Allocate(slots);
        m_nSize = slots;
        m_nSizeLess1 = slots > 0 ? slots - 1 : 0;
    }

    // The record of key, made when the key is new; null when no slot is
    // left (the key is then not stored).
    Value* FindOrAdd(uint32_t key)
    {
        if (key == 0)
            return m_pNotFound;
        IndexProbe probe(key, m_nSize ? m_nSize : 1);
        bool grown = false;
        for (uint32_t i = 0; i < m_nSize; ++i)
        {
            if (!grown && ((i > 30 && m_nCount > uint64_t(m_nSize) * 5 / 6) || i > 1000))
            {
                // Probing starts over in the new table, where the key may
                // sit at an earlier probe; one growth per key.
                Grow();
                grown = true;
                probe = IndexProbe(key, m_nSize);
                i = 0;
            }
            const uint32_t h = probe.Slot(i);
            if (m_keys[h] == key)
                return m_values[h];
            if (m_keys[h] == 0)
            {
                GrowIndexItems(m_pItems, m_nItemsMax, m_nCount);
                m_keys[h] = key;
                m_values[h] = TakeRecord();
                m_pItems[m_nCount++] = h;
                return m_values[h];
            }
        }
        return m_pNotFound;
    }

    // The record of key; null when the key is not stored.
    Value* Find(uint32_t key) const
    {
        if (key == 0 || m_nSize == 0)
            return nullptr;
        IndexProbe probe(key, m_nSize);
        for (uint32_t i = 0; i < m_nSize; ++i)
        {
            const uint32_t h = probe.Slot(i);
            if (m_keys[h] == key)
                return m_values[h];
            if (m_keys[h] == 0)
                return nullptr;
        }
        return nullptr;
    }
    // Hints for a caller that knows its next keys, some keys ahead: the
    // key's first slot, and later, once that slot is at hand, its record.
    // Probing stays as it is; a key off its first slot is simply not helped.
    // Inlined by force: a call to a function that only prefetches passes
    // for one without effect, and the compiler drops it.
    [[gnu::always_inline]] void PrefetchSlot(uint32_t key) const
    {
        if (m_nSize == 0)
            return;
        const uint32_t h = key % m_nSize;
        __builtin_prefetch(&m_keys[h]);
        __builtin_prefetch(&m_values[h]);
    }
    [[gnu::always_inline]] void PrefetchValue(uint32_t key) const
    {
        if (m_nSize == 0)
            return;
        const uint32_t h = key % m_nSize;
        if (m_keys[h] == key)
        {
            const char* record = reinterpret_cast<const char*>(m_values[h]);
            __builtin_prefetch(record);
            __builtin_prefetch(record + sizeof(Value) - 1);
        }
    }

    // Empties the table and releases its arrays and the whole value pool.
    void Clear()
    {
        ResetKeys();
        ReleaseArrays();
        for (uint32_t i = 0; i < m_nChunksMax; ++i)
        {
            delete[] m_pChunks[i];
            m_pChunks[i] = nullptr;
        }
        m_nChunks = 0;
        m_nTaken = 0;
    }

    uint32_t GetSize() const { return m_nSize; }
    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetKey(uint32_t item) const { return m_keys[m_pItems[item]]; }
    Value* GetValue(uint32_t item) const { return m_values[m_pItems[item]]; }

private:
    void ResetKeys()
    {
        for (uint32_t i = 0; i < m_nCount; ++i)
            m_keys[m_pItems[i]] = 0;
        m_nCount = 0;
    }

    void ReleaseArrays()
    {
        m_keys.Reset();
        m_values.Reset();
        delete[] m_pItems;
        m_pItems = nullptr;
        m_nItemsMax = 0;
        m_nSize = m_nSizeLess1 = 0;
    }

    Value* TakeRecord()
    {
        if (m_nChunks == 0 || m_nTaken == kChunkRecords)
        {
            if (m_nChunks == m_nChunksMax)
            {
                auto** grown = new Value*[size_t(m_nChunksMax) + kChunksStep]();
                if (m_pChunks)
                    std::copy(m_pChunks, m_pChunks + m_nChunksMax, grown);
                delete[] m_pChunks;
                m_pChunks = grown;
                m_nChunksMax += kChunksStep;
            }
            VARKEL_ASSERT(0 == m_pChunks[m_nChunks]);
            delete[] m_pChunks[m_nChunks];
            m_pChunks[m_nChunks++] = new Value[kChunkRecords]();
            m_nTaken = 0;
        }
        return &m_pChunks[m_nChunks - 1][m_nTaken++];
    }

    void Grow()
    {
        uint32_t maxKey = 0;
        for (uint32_t i = 0; i < m_nCount; ++i)
            maxKey = std::max(maxKey, m_keys[m_pItems[i]]);
        const uint32_t size = GetIndexGrowthSize(m_nSize, m_nCount, maxKey);
        LargeArray<uint32_t> keys(size);
        LargeArray<Value*> values(size);
        uint32_t kept = 0;
        for (uint32_t n = 0; n < m_nCount; ++n)
        {
            const uint32_t from = m_pItems[n];
            const IndexProbe probe(m_keys[from], size);
            uint32_t t = 0;
            for (; t < size; ++t)
            {
                const uint32_t h = probe.Slot(t);
                if (keys[h] == 0)
                {
                    keys[h] = m_keys[from];
                    values[h] = m_values[from];
                    m_pItems[kept++] = h;
                    break;
                }
            }
            VARKEL_ASSERT(t < size);
        }
        m_keys = std::move(keys);
        m_values = std::move(values);
        m_nCount = kept;
        m_nSize = size;
        m_nSizeLess1 = size - 1;
    }

    uint32_t m_nSize = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nSizeLess1 = 0;
    LargeArray<uint32_t> m_keys;
    LargeArray<Value*> m_values;
    uint32_t* m_pItems = nullptr;
    uint32_t m_nItemsMax = 0;
    Value* m_pNotFound = nullptr;
    // The value pool: m_nChunks chunks in use out of m_nChunksMax pointers;
    // m_nTaken records handed out from the last one.
    Value** m_pChunks = nullptr;
    uint32_t m_nChunks = 0;
    uint32_t m_nChunksMax = 0;
    uint32_t m_nTaken = 0;
};
