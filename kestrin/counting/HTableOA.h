// HTableOA: an open-addressing table with double hashing that counts how
// often each unsigned 32-bit key occurs. Counts sit inline beside the keys,
// so counting allocates nothing per key; the slot of every stored key is
// kept in insertion order, so clearing touches only the used slots. A slot
// is free when it holds the free marker, chosen by the owner before the
// first Init; only markers whose four bytes are equal (0, 0xFFFFFFFF) work,
// as the key array is filled byte-wise. The table grows when probing gets
// long (see Increment); a full table refuses new keys.
//
// The n-gram counter reuses the two arrays as plain arrays between uses as a
// table (its array mode); it restores the free marker itself.
#pragma once

#include <cstdint>

class HTableOA
{
public:
    explicit HTableOA(uint32_t freeMarker = 0xFFFFFFFFu) : m_nFree(freeMarker) {}
    ~HTableOA();
    HTableOA(const HTableOA&) = delete;
    HTableOA& operator=(const HTableOA&) = delete;

    // Empties the table and gives it exactly slots slots (none for 0).
    // Unfilled: the arrays are not written (memory is touched only as they
    // are used), and the owner puts the free marker in the key array before
    // using it as a table.
    void Init(uint32_t slots, bool fill = true);
    // Adds 1 to the key's count, storing it with 1 when new; false only when
    // every probe failed (nothing stored).
    bool Increment(uint32_t key);
    // The key's count, or the free marker itself when the key is absent.
    const uint32_t* Find(uint32_t key) const;
    // Every used slot gets the free marker and count 0.
    void Clear();

    // Slot index of the i-th stored key.
    uint32_t GetItem(uint32_t i) const { return m_pItems[i]; }
    uint32_t* GetItems() { return m_pItems; }
    // Forgets the stored keys without touching the slots (the owner has
    // already put the free marker back).
    void ForgetItems() { m_nCount = 0; }

    uint32_t m_nSize = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nSizeLess1 = 0;
    uint32_t* m_table = nullptr;
    uint32_t* m_elems = nullptr;

private:
    bool NeedsGrowth(uint32_t probe) const
    {
        return (probe > 30 && m_nCount > uint64_t(m_nSize) * 5 / 6) ||
               (probe > 100000 && m_nCount > uint64_t(m_nSize) * 4 / 5);
    }
    void Grow();
    void AddItem(uint32_t slot);
    void Release();

    uint32_t* m_pItems = nullptr;
    uint32_t m_nItemsMax = 0;
    uint32_t m_nFree;
};
