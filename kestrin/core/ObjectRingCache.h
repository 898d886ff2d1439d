// ObjectRingCache: a small process-wide ring of owned objects that report
// their memory (IMemoryCounter). Nothing adds to it today; the find dialog
// and the main frame clear it, which frees whatever it holds.
#pragma once

#include "base/MemoryCounter.h"
#include "base/Types.h"

#include <map>

class ObjectRingCache
{
public:
    explicit ObjectRingCache(uint32_t capacity);
    ~ObjectRingCache();
    ObjectRingCache(const ObjectRingCache&) = delete;
    ObjectRingCache& operator=(const ObjectRingCache&) = delete;

    // The process-wide cache (capacity 30), made on first use.
    static ObjectRingCache& GetInstance();

    // Deletes the objects from head up to and including tail.
    void Clear();

    uint32_t GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const;

private:
    uint32_t m_nCapacity;
    std::map<WString, uint32_t> m_map;
    uint32_t m_nHead = 0;
    uint32_t m_nTail = 0;
    IMemoryCounter** m_ppSlots;
};
