// hashtableStr: the engine's small map from wide-string keys to values (the
// filters and enumerator registries, the charset mappers, the result views).
//
// A chained hash table whose bucket count is fixed once by Init from a table
// of primes (never rehashed), with a preallocated pool of as many elements as
// buckets, and a list that keeps the insertion order for iteration:
//
//   for (auto* e = table.GetHead(); e; e = e->listNext) ...
//
// Two element kinds: elem_str, whose keys are copies the table owns, and
// elem_ptr, whose keys point into an outside string pool that must outlive
// the table. Keys compare exactly (case-sensitive); owners fold case
// themselves. Duplicate keys are allowed unless Insert asks for unique keys;
// Find then returns the latest.
#pragma once

#include "base/MemoryCounter.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

struct elem_str
{
};
struct elem_ptr
{
};

// The 45 bucket counts of the engine's chained hash tables (1671, the one
// entry that is not prime, included); the index code sizes its tables from
// them too.
extern const uint32_t g_nHashtablePrimes[45];

// The bucket count Init picks: the first of its 45 primes that is greater
// than max(requested, 5000), or the largest one.
uint32_t GetHashtableStrBucketCount(uint32_t requested);
// The bucket of a key: SuperFastHash over its first (2 x length) mod
// bucketCount UTF-16LE bytes, modulo bucketCount.
uint32_t GetHashtableStrBucket(const WChar* key, size_t length, uint32_t bucketCount);

template <typename ElemKind, typename Value> class hashtableStr : public IMemoryCounter
{
    static_assert(std::is_same_v<ElemKind, elem_str> || std::is_same_v<ElemKind, elem_ptr>);
    static constexpr bool kOwnsKeys = std::is_same_v<ElemKind, elem_str>;
    // Buckets come zeroed from calloc; the pool is left as malloc gives it
    // and each element is made empty when first handed out. A table of
    // 8,629 buckets holds 340 KB of pool, and every copy of the registries
    // holds three of them with a few dozen keys: zeroing the pool (which
    // calloc does whenever the memory is not fresh from the kernel) touched
    // pages no element ever uses.
    static_assert(std::is_pointer_v<Value> || std::is_arithmetic_v<Value>,
                  "an all-zero bucket must be an empty one");

public:
    struct Element
    {
        const WChar* key = nullptr; // zero-terminated
        uint32_t keyLength = 0;
        uint32_t keyCapacity = 0; // characters the owned buffer holds, terminator excluded
        Value value{};
        Element* next = nullptr;     // same bucket
        Element* listNext = nullptr; // insertion order
    };

    hashtableStr() = default;
    ~hashtableStr() override { Free(); }
    hashtableStr(const hashtableStr&) = delete;
    hashtableStr& operator=(const hashtableStr&) = delete;

    void Init(uint32_t requested)
    {
        Free();
        const uint32_t count = GetHashtableStrBucketCount(requested);
        m_ppBuckets = static_cast<Element**>(std::calloc(count, sizeof(Element*)));
        m_pPool = static_cast<Element*>(std::malloc(size_t(count) * sizeof(Element)));
        if (!m_ppBuckets || !m_pPool)
        {
            std::free(m_ppBuckets);
            std::free(m_pPool);
            m_ppBuckets = nullptr;
            m_pPool = nullptr;
            throw std::bad_alloc();
        }
        m_nBuckets = count;
        m_nPoolUsed = 0;
        m_nCount = 0;
        m_pHead = m_pTail = nullptr;
    }

    Element* Find(WStringView key) const
    {
        if (m_nBuckets == 0)
            return nullptr;
        const uint32_t bucket = GetHashtableStrBucket(key.data(), key.size(), m_nBuckets);
        for (Element* e = m_ppBuckets[bucket]; e; e = e->next)
        {
            if (e->keyLength == key.size() &&
                std::memcmp(e->key, key.data(), key.size() * sizeof(WChar)) == 0)
                return e;
        }
        return nullptr;
    }

    // With unique set and the key present, the present element comes back
    // unchanged. For elem_ptr the key's characters must be zero-terminated and
    // stay where they are.
    Element* Insert(WStringView key, Value value, bool unique)
    {
        if (m_nBuckets == 0)
            Init(0); // a table used before Init gets the smallest size
        if (unique)
        {
            if (Element* e = Find(key))
                return e;
        }
        const uint32_t bucket = GetHashtableStrBucket(key.data(), key.size(), m_nBuckets);
        Element* e;
        if (m_nCount < m_nBuckets)
        {
            e = &m_pPool[m_nCount];
            // Elements handed out before keep their key buffers for reuse.
            if (m_nCount >= m_nPoolUsed)
            {
                new (e) Element();
                m_nPoolUsed = m_nCount + 1;
            }
            SetKey(*e, key);
        }
        else
        {
            e = new Element();
            try
            {
                SetKey(*e, key);
            }
            catch (...)
            {
                delete e;
                throw;
            }
        }
        e->value = value;
        e->listNext = nullptr;
        ++m_nCount;
        e->next = m_ppBuckets[bucket];
        m_ppBuckets[bucket] = e;
        if (m_pTail)
            m_pTail->listNext = e;
        else
            m_pHead = e;
        m_pTail = e;
        return e;
    }

    // Empties the table; buckets, pool and the pool's key buffers stay for reuse.
    void Clear()
    {
        DeleteHeapElements();
        // An empty table's buckets are all empty already: left untouched.
        if (m_ppBuckets && m_nCount != 0)
            std::fill(m_ppBuckets, m_ppBuckets + m_nBuckets, nullptr);
        m_nCount = 0;
        m_pHead = m_pTail = nullptr;
    }

    // Releases everything; the table must be Init'ed again before use.
    void Free()
    {
        DeleteHeapElements();
        m_nCount = 0;
        m_pHead = m_pTail = nullptr;
        if constexpr (kOwnsKeys)
        {
            // Only elements once handed out hold a key buffer; the rest were
            // never touched.
            for (uint32_t i = 0; i < m_nPoolUsed; ++i)
                delete[] m_pPool[i].key;
        }
        std::free(m_pPool);
        std::free(m_ppBuckets);
        m_pPool = nullptr;
        m_ppBuckets = nullptr;
        m_nBuckets = 0;
        m_nPoolUsed = 0;
    }

    Element* GetHead() const { return m_pHead; }
    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetBucketCount() const { return m_nBuckets; }
    // Whether an element lies in the preallocated pool (not on the heap).
    bool InPool(const Element* e) const
    {
        std::less<const Element*> less;
        return m_pPool && !less(e, m_pPool) && less(e, m_pPool + m_nBuckets);
    }

    // One bucket pointer and one pool element per bucket; heap elements and
    // keys are not counted.
    size_t GetDataMemoryUsage() const override
    {
        return size_t(m_nBuckets) * (sizeof(Element*) + sizeof(Element));
    }

private:
    void DeleteHeapElements()
    {
        for (Element* e = m_pHead; e;)
        {
            Element* following = e->listNext;
            if (!InPool(e))
            {
                if constexpr (kOwnsKeys)
                    delete[] e->key;
                delete e;
            }
            e = following;
        }
    }

    void SetKey(Element& e, WStringView key)
    {
        const auto length = static_cast<uint32_t>(key.size());
        if constexpr (kOwnsKeys)
        {
            if (!e.key || e.keyCapacity < length)
            {
                auto* buffer = new WChar[size_t(length) + 1];
                delete[] e.key;
                e.key = buffer;
                e.keyCapacity = length;
            }
            auto* buffer = const_cast<WChar*>(e.key);
            if (length > 0)
                std::memcpy(buffer, key.data(), size_t(length) * sizeof(WChar));
            buffer[length] = 0;
        }
        else
        {
            e.key = key.data();
        }
        e.keyLength = length;
    }

    uint32_t m_nBuckets = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nPoolUsed = 0; // pool elements ever handed out (those that may own a key)
    Element** m_ppBuckets = nullptr;
    Element* m_pPool = nullptr;
    Element* m_pHead = nullptr;
    Element* m_pTail = nullptr;
};
