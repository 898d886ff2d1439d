// A resource tree opened over its saved bytes where they lie (an index
// file's tree, mapped), copying each record into the store the first time
// it is needed: a search through an index then copies the records of its
// hits and their ancestors, not the whole tree.
//
// Open reads what precedes the records (the named blocks, the symbol count,
// the name pool, the record and word counts; the pool is only checked where
// it lies when its text is aligned, and then names point into the saved
// bytes until LoadAll reads the pool) and checks every saved record
// as Load does (its parent inside the tree, its name inside the used part of
// the pool, every chain of parents ending at a root) in one pass over the
// bytes, copying none: a damaged tree is refused whole, as Load refuses it.
// A record is copied when an accessor first reaches it, together with its
// ancestors; LoadRecords does that for a list of records, LoadAll for the
// rest. Whatever changes the tree or looks at all of it (adding, renaming,
// setting words, remapping, compacting, clearing from a record, saving,
// counting) calls LoadAll first, so it sees what Load would have given.
// The copy checks each record again (the bytes are trusted no further than
// that): one that fails, and every record whose chain runs through it,
// stays empty (no name), and the tree is marked damaged.
//
// GetWord of a record not copied yet takes the word from the saved bytes,
// so scoring a long posting list does not copy its records.
//
// The bytes must stay valid and unchanged while the tree lives; keeper
// holds them (null when the caller keeps them).
#pragma once

#include "kestrin/tree/Index2File.h"
#include "platform/LargeMemory.h"

#include <atomic>
#include <memory>
#include <vector>

class Index2FileOnDemand : public Index2File
{
public:
    Index2FileOnDemand(uint32_t words, uint32_t poolBlockSize);
    ~Index2FileOnDemand() override;

    // The saved tree at data (the bytes Save writes, and possibly more):
    // false, with the tree empty, when it is damaged or size cannot hold
    // its records. used receives the bytes the tree takes.
    bool Open(const uint8_t* data, size_t size, std::shared_ptr<const void> keeper, uint64_t& used);
    // Copies the records and their ancestors; false when the tree was found
    // damaged (the sound ones are copied all the same).
    bool LoadRecords(const uint32_t* records, size_t count);
    // Copies every record; false when the tree was found damaged (the
    // sound records stay).
    bool LoadAll();
    bool IsDamaged() const { return m_bDamaged; }

    void Clear() override;
    void ApplyRemap(uint32_t first) override;
    bool Save(ByteOutStream& out) override;
    bool Load(ByteInStream& in) override;
    void Reserve(uint32_t extra) override;
    void Compact(uint32_t* map) override;
    uint32_t GetParent(uint32_t record) override;
    WString GetResourcePath(uint32_t record) override;
    bool GetPathNames(uint32_t record, std::vector<const WChar*>& names) override;
    int CompareParentPaths(uint32_t a, uint32_t b) override;
    int ComparePaths(uint32_t a, uint32_t b) override;
    WString GetResourceNameText(uint32_t record) override;
    void SetResourceName(uint32_t record, const WString& name) override;
    const WChar* GetResourceName(uint32_t record) override;
    bool HasName(uint32_t record) override;
    int CompareNames(uint32_t a, uint32_t b) override;
    int CompareExtensions(uint32_t a, uint32_t b) override;
    uint32_t FindResourceByPath(const WString& path) override;
    uint32_t SetItem(const WChar* name, uint32_t parent) override;
    uint32_t SetItemAt(const WChar* name, uint32_t record, uint32_t parent) override;
    uint32_t GetWord(uint32_t record, uint8_t word) const override;
    bool SetWord(uint32_t record, uint32_t value, uint8_t word) override;
    uint64_t CountZeroWords() const override;
    uint64_t CountZeroHalfWords() const override;
    uint64_t CountZeroBytes() const override;
    void ClearFrom(uint32_t first) override;
    void CompactNamed(uint32_t* ids, uint32_t count) override;

private:
    enum : uint8_t
    {
        kUnread,
        kRead,
        // Read, and its chain of parents ends at a root.
        kSound,
        // Damaged, or its chain runs through a damaged record: left empty.
        kDamaged,
        // On the chain being walked (a chain that meets it again loops).
        kWalking
    };
    void BeforeNewName() override { LoadAll(); }

    // Forgets the saved bytes (the tree replaced or cleared).
    void Drop();
    // The saved pool from pos: its blocks where they lie, checked as the
    // pool's own loader checks them; false when damaged. pos moves past it
    // (and its read-only byte).
    bool FindSavedPool(const uint8_t* data, size_t size, size_t& pos);
    // The name a saved record names, from the pool in place or the pool.
    bool SavedName(uint32_t block, uint32_t offset, const WChar*& name) const;
    bool ReadRecord(uint32_t record);
    // The record and its ancestors, read and checked; false when damaged.
    bool Reach(uint32_t record);
    void MarkDamaged();
    uint8_t StateOf(uint32_t record) const
    {
        return std::atomic_ref<uint8_t>(m_state[record]).load(std::memory_order_acquire);
    }
    void SetState(uint32_t record, uint8_t state)
    {
        std::atomic_ref<uint8_t>(m_state[record]).store(state, std::memory_order_release);
    }

    std::shared_ptr<const void> m_keeper;
    // The first saved record, or null when every record is in the store.
    const uint8_t* m_pRecords = nullptr;
    uint64_t m_nRecordBytes = 0;
    uint32_t m_nSavedWords = 0;
    uint32_t m_nStates = 0;
    // A state per record, zeroed (kUnread) by the system: a search that
    // reads a few records touches a few pages of it.
    ZeroedArray<uint8_t> m_state;
    std::vector<uint32_t> m_walk;
    // The name pool where it lies (its text aligned for UTF-16 on a
    // little-endian machine), block by block; the pool itself is read when
    // every record is, so that the names of a search's hits cost no copy.
    bool m_bPoolInPlace = false;
    std::vector<const WChar*> m_savedBlocks;
    uint32_t m_nSavedBlockSize = 0;
    uint32_t m_nSavedUsed = 0;
    const uint8_t* m_pSavedPool = nullptr;
    size_t m_nSavedPoolBytes = 0;
    // Every record is in the store (or the tree was replaced): the saved
    // bytes and the states are no longer consulted.
    std::atomic<bool> m_bAllRead{true};
    bool m_bDamaged = false;
};

// As CreateIndex2File: n from 2 to 99 words per record, 0 and 1 give 1;
// above 99 gives null. The caller owns the tree.
Index2FileOnDemand* CreateIndex2FileOnDemand(uint8_t words);
