// The slide show's ring of prepared pictures around the one shown.
//
// The window and its preparing worker own the ring together (shared_ptr):
// whichever leaves last frees it, so closing the window never waits for a
// worker busy decoding a huge picture or stalled on a mount. The values
// both read (current slot and index, slots in use, list count) are atomic;
// the slot contents and the list's paths are read and changed under the
// ring's lock. The window hands the ring the list's paths, so the worker
// never asks the list window for them.
//
// A slot holds the list index of its picture, or -1 when it is empty or
// stale. The ring keeps `tail` pictures behind the current one and the rest
// ahead in the direction of travel; a fill pass loads the empty slots
// starting at the current one.
#pragma once

#include "platform/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class SlideShowRing
{
public:
    SlideShowRing(int ringSize, int tailSize);

    int RingSize() const { return m_nRingSize; }
    int TailSize() const { return m_nTailSize; }

    int CurrentSlot() const { return m_nCurrentSlot.load(); }
    int CurrentIndex() const { return m_nCurrentIndex.load(); }
    int SlotsInUse() const { return m_nSlotsInUse.load(); }
    int ListCount() const { return m_nListCount.load(); }
    int Direction() const { return m_nDirection.load(); }
    void SetDirection(int direction) { m_nDirection.store(direction); }

    // Takes the list as it stands. When the count shrank past the current
    // picture, the current index becomes the focused one (0 when none).
    // When the count changed every slot empties and the history clears.
    // True when the count changed.
    bool RefreshList(std::vector<WString> paths, int focusedIndex);
    // Starts on the focused item (0 when none is focused).
    void SetCurrentIndex(int index);

    // One step forward (+1) or back (-1), with the list as it stands now.
    // False for an empty list (nothing moves).
    bool Step(int delta, std::vector<WString> paths, int focusedIndex);

    // Marks every slot that does not hold the picture expected for the
    // direction (+1 or -1) as empty; 0 marks nothing.
    void MarkStale(int direction);
    void MarkAllEmpty();

    // The move history's verdict: -1 when mostly back, +1 when mostly
    // forward, else 0.
    int PrevailingDirection() const;
    void RecordMove(int delta);

    int SlotIndex(int slot) const;
    // The slot's picture may be drawn: it holds the current index. A slot
    // holding another picture is emptied (false).
    bool CheckSlotCurrent(int slot);
    // Records a prepared picture in a slot, unless the list changed since
    // the generation the picture was prepared for.
    void FillSlot(int slot, int index, uint64_t generation);
    uint64_t Generation() const { return m_nGeneration.load(); }
    WString PathOf(int index) const;

    // One fill pass in direction f (+1 or -1) from the current slot: every
    // empty slot met is loaded; `interrupted` is asked after each slot.
    // True when the pass ran through (not interrupted).
    using LoadFn = std::function<bool(int slot, int index, const WString& path)>;
    bool RunFillPass(int f, const LoadFn& load, const std::function<bool()>& interrupted);

    // The next slot and index of a fill pass from (slot, index) in
    // direction f: a jump to the shown picture when its slot still waits,
    // else one step.
    void NextFillStep(int f, int& slot, int& index);

private:
    static int Wrap(int value, int modulus);

    const int m_nRingSize;
    const int m_nTailSize;
    std::atomic<int> m_nCurrentSlot{0};
    std::atomic<int> m_nCurrentIndex{0};
    std::atomic<int> m_nSlotsInUse{0};
    std::atomic<int> m_nListCount{0};
    std::atomic<int> m_nDirection{0};
    std::atomic<uint64_t> m_nGeneration{0};

    mutable std::mutex m_lock;
    std::vector<int> m_slots;     // list index per slot, -1 empty
    std::vector<WString> m_paths; // the list's paths
    std::vector<int> m_history;   // +1 / -1 per move, 0 unused
    size_t m_nHistoryPos = 0;
};
