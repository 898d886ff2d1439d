/*
 * Owns heap objects in a fixed ring of slots and frees them through one routine, both on request
 * and at destruction.
 */
#include "kestrin/core/ObjectRingCache.h"

ObjectRingCache::ObjectRingCache(uint32_t capacity)
    : m_nCapacity(capacity), m_ppSlots(new IMemoryCounter*[capacity]())
{
}

ObjectRingCache::~ObjectRingCache()
{
    Clear();
    delete[] m_ppSlots;
}

ObjectRingCache& ObjectRingCache::GetInstance()
{
    static ObjectRingCache instance(30);
    return instance;
}

void ObjectRingCache::Clear()
{
    if (m_nCapacity > 0)
    {
        // The tail slot is included and the index wraps: with capacity 30, head 28 and tail 1,
        // slots 28, 29, 0 and 1 are freed.
        for (uint32_t i = m_nHead;; i = (i + 1) % m_nCapacity)
        {
            delete m_ppSlots[i];
            m_ppSlots[i] = nullptr;
            if (i == m_nTail)
                break;
        }
    }
    m_nHead = m_nTail = 0;
    m_map.clear();
}

bool ObjectRingCache::IsEmpty() const
{
    for (uint32_t i = 0; i < m_nCapacity; ++i)
        if (m_ppSlots[i])
            return false;
    return true;
}
