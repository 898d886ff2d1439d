// The selection of an owner-data list: a sorted vector of disjoint half-open
// row ranges [nIndexBegin, nIndexEnd), kept apart from the focused row. A
// list of a million rows selected in alternation holds half a million
// blocks, so lookups are binary searches and every operation touches only
// the blocks it changes plus one move of the tail.
//
// Every operation refuses (false, nothing changed) while the selection lock
// is set: the list sets it while its own default processing runs, so that a
// notification raised from inside cannot change the blocks underneath it,
// and each operation holds it for its own duration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SelectedBlock
{
    uint32_t nIndexBegin = 0;
    uint32_t nIndexEnd = 0;

    bool operator==(const SelectedBlock&) const = default;
};

using SelectedBlocks = std::vector<SelectedBlock>;

class CSelectionBlocks
{
public:
    // Holds the lock for a scope (the list's default processing). Nested
    // holders keep it set until the outermost ends.
    class Lock
    {
    public:
        explicit Lock(CSelectionBlocks& blocks)
            : m_blocks(blocks), m_bWasSet(blocks.m_bSelectionLock)
        {
            blocks.m_bSelectionLock = true;
        }
        ~Lock() { m_blocks.m_bSelectionLock = m_bWasSet; }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CSelectionBlocks& m_blocks;
        bool m_bWasSet;
    };

    const SelectedBlocks& GetSelectedBlocks() const { return m_vecSelectedBlocks; }
    // Takes the blocks as they are given: the caller hands sorted, disjoint
    // ranges (a copy it took earlier).
    void SetSelectedBlocks(SelectedBlocks blocks) { m_vecSelectedBlocks = std::move(blocks); }
    bool IsLocked() const { return m_bSelectionLock; }
    bool IsEmpty() const { return m_vecSelectedBlocks.empty(); }

    // The number of selected rows; 64 bits, as the blocks' lengths may add
    // up beyond 32 bits in principle.
    uint64_t GetSelectedCount() const;

    // Whether a block holds the row; false while locked.
    bool IsItemSelected(uint32_t row);
    // Unites [first, end) with the selection; first and end are cut to
    // count. False when locked or when nothing is left to add.
    bool AddSelectionRange(uint32_t first, uint32_t end, uint32_t count);
    // Takes [first, end) out of the selection, cut to count.
    bool RemoveSelectionRange(uint32_t first, uint32_t end, uint32_t count);
    // With toggle: flips the row. Without: a selected row empties the
    // selection, an unselected one becomes the only selected row.
    bool ToggleItemSelection(uint32_t row, bool toggle, uint32_t count);
    // The single block [first, count); true only when that changed the
    // selection.
    bool SelectAll(uint32_t first, uint32_t count);
    // The gaps between the blocks over count rows.
    bool InvertSelection(uint32_t count);
    // Empties the selection (false when locked).
    bool Clear();
    // Drops every row at or beyond count (a rebind to fewer rows).
    bool ClipToCount(uint32_t count);

private:
    // Cuts [first, end) to count rows; false when nothing is left.
    static bool CutToCount(uint32_t& first, uint32_t& end, uint32_t count);
    // The first block that ends at or after row (the one that holds or
    // touches it, if any).
    size_t FirstEndingFrom(uint32_t row) const;
    // The first block that starts after row.
    size_t FirstStartingAfter(uint32_t row) const;

    SelectedBlocks m_vecSelectedBlocks;
    bool m_bSelectionLock = false;
};
