// hashtableNum: the chained hash table of the index code, keyed by unsigned
// 32-bit integers. Its bucket count is fixed by Init from the index bucket
// table, and a pool of as many nodes as buckets serves the insertions, so a
// counter reused for every resource of a walk allocates nothing per key.
// Every node also sits on an insertion-order list, which is how the table is
// walked and how Clear finds what to undo. Keys are never removed one by one.
//
// The payload is the caller's: the symbol counters keep one count, the
// index search's symbol directory three values.
#pragma once

#include "kestrin/counting/IndexPrimes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

template <typename Payload> class hashtableNum
{
public:
    struct Node
    {
        uint32_t m_key;
        Payload m_value;
        Node* m_pNext;     // same bucket
        Node* m_pListNext; // insertion order
    };

    hashtableNum() = default;
    ~hashtableNum() { Free(); }
    hashtableNum(const hashtableNum&) = delete;
    hashtableNum& operator=(const hashtableNum&) = delete;

    void Init(uint32_t request, bool exact)
    {
        Clear();
        Free();
        m_nSize = GetIndexBucketCount(request, exact);
        m_ppBuckets = new Node*[m_nSize]();
        m_pPool = new Node[m_nSize]();
    }

    Node* Find(uint32_t key) const
    {
        if (m_nSize == 0)
            return nullptr;
        for (Node* n = m_ppBuckets[key % m_nSize]; n; n = n->m_pNext)
        {
            if (n->m_key == key)
                return n;
        }
        return nullptr;
    }

    Node* Insert(uint32_t key, const Payload& value, bool checkFirst)
    {
        if (m_nSize == 0)
            Init(0, false);
        if (checkFirst)
        {
            if (Node* present = Find(key))
                return present;
        }
        Node* n = m_nCount < m_nSize ? &m_pPool[m_nCount] : new Node();
        n->m_key = key;
        n->m_value = value;
        Node*& bucket = m_ppBuckets[key % m_nSize];
        n->m_pNext = bucket;
        bucket = n;
        n->m_pListNext = nullptr;
        if (m_pTail)
            m_pTail->m_pListNext = n;
        else
            m_pHead = n;
        m_pTail = n;
        ++m_nCount;
        return n;
    }

    // Forgets every key; the buckets and the pool stay for reuse.
    void Clear()
    {
        if (m_nCount > m_nSize)
        {
            // The first m_nSize nodes came from the pool, the rest from the heap.
            Node* n = m_pPool[m_nSize - 1].m_pListNext;
            while (n)
            {
                Node* following = n->m_pListNext;
                delete n;
                n = following;
            }
        }
        if (m_ppBuckets)
        {
            // A small table content is cheaper to undo bucket by bucket than
            // to wipe the whole bucket array.
            if (m_nCount < m_nSize / 8)
            {
                for (uint32_t i = 0; i < m_nCount; ++i)
                    m_ppBuckets[m_pPool[i].m_key % m_nSize] = nullptr;
            }
            else
                std::fill(m_ppBuckets, m_ppBuckets + m_nSize, nullptr);
        }
        m_nCount = 0;
        m_pHead = m_pTail = nullptr;
    }

    // Releases buckets and pool; Init must run again before the next use.
    void Free()
    {
        Clear();
        delete[] m_ppBuckets;
        delete[] m_pPool;
        m_ppBuckets = nullptr;
        m_pPool = nullptr;
        m_nSize = 0;
    }

    Node* GetHead() const { return m_pHead; }
    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetSize() const { return m_nSize; }
    // Whether a node came from the preallocated pool.
    bool InPool(const Node* n) const { return m_pPool && n >= m_pPool && n < m_pPool + m_nSize; }

    uint32_t m_nSize = 0;
    uint32_t m_nCount = 0;

private:
    Node** m_ppBuckets = nullptr;
    Node* m_pPool = nullptr;
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
};
