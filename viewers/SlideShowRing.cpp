/*
 * Tracks which list picture each slot holds while the show moves and a worker fills the slots.
 * Step moves slot and index together, takes the new list and empties slots that fell out of the
 * window around the current picture; RunFillPass later loads the empty ones. The mutex is not
 * recursive, so Step, NextFillStep and RunFillPass call the locking methods without holding it. A
 * generation number, raised when the list's count changes, keeps results prepared for the earlier
 * list out of the slots.
 */
#include "viewers/SlideShowRing.h"

#include "base/LogManager.h"

#include <algorithm>

// The clamped sizes are declared before the vectors and so are initialised in time to size them.
SlideShowRing::SlideShowRing(int ringSize, int tailSize)
    : m_nRingSize(std::max(ringSize, 1)), m_nTailSize(std::max(tailSize, 0)),
      m_slots(static_cast<size_t>(m_nRingSize), -1),
      m_history(static_cast<size_t>(std::max(2, m_nTailSize - 1)), 0)
{
    if (m_nTailSize < 2)
        ReportAssertion(u"m_nTailSize >= 2", u"ViewFullScreen", 85);
    if (m_nTailSize * 2 > m_nRingSize)
        ReportAssertion(u"m_nTailSize * 2 <= m_nTextureMax", u"ViewFullScreen", 86);
}

int SlideShowRing::Wrap(int value, int modulus)
{
    // The remainder takes the sign of the value, so Wrap(-1, 5) has to turn -1 into 4. An empty
    // ring or list gives 0 instead of a division by zero.
    if (modulus <= 0)
        return 0;
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

bool SlideShowRing::RefreshList(std::vector<WString> paths, int focusedIndex)
{
    const int count = static_cast<int>(std::min<size_t>(paths.size(), 0x7fffffff));
    const int old = m_nListCount.load();
    std::lock_guard<std::mutex> lock(m_lock);
    m_paths = std::move(paths);
    if (count < old && m_nCurrentIndex.load() >= count)
        m_nCurrentIndex.store(focusedIndex >= 0 && focusedIndex < count ? focusedIndex : 0);
    m_nListCount.store(count);
    const int inUse = std::min(m_nRingSize, count);
    m_nSlotsInUse.store(inUse);
    // A slot past the ring now in use would be drawn from nothing.
    m_nCurrentSlot.store(Wrap(m_nCurrentSlot.load(), inUse));
    if (count == old)
        return false;
    // Raised under the lock that FillSlot also holds for its comparison, so a late result cannot
    // land in a slot after the clearing below.
    m_nGeneration.fetch_add(1);
    std::fill(m_slots.begin(), m_slots.end(), -1);
    std::fill(m_history.begin(), m_history.end(), 0);
    return true;
}

void SlideShowRing::SetCurrentIndex(int index)
{
    const int count = m_nListCount.load();
    m_nCurrentIndex.store(index >= 0 && index < count ? index : 0);
}

bool SlideShowRing::Step(int delta, std::vector<WString> paths, int focusedIndex)
{
    if (m_nListCount.load() == 0)
        return false;
    const int inUse = m_nSlotsInUse.load();
    // Slot and index advance by the same delta, each round its own length: with 5 slots and 20
    // pictures, slot 4 with index 9 goes to slot 0 with index 10.
    m_nCurrentSlot.store(Wrap(m_nCurrentSlot.load() + delta, inUse));
    // Comes before RefreshList, so when the count changes this move is cleared with the rest of
    // the history.
    RecordMove(delta);
    RefreshList(std::move(paths), focusedIndex);
    const int count = m_nListCount.load();
    if (count == 0)
        return false;
    m_nCurrentIndex.store(Wrap(m_nCurrentIndex.load() + delta, count));
    // When the whole list fits, each picture keeps a slot of its own and nothing needs to be given
    // up.
    if (m_nRingSize < count)
    {
        const int direction = PrevailingDirection();
        if (direction != 0)
            MarkStale(direction);
        m_nDirection.store(direction);
    }
    return true;
}

void SlideShowRing::RecordMove(int delta)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_history[m_nHistoryPos] = delta;
    m_nHistoryPos = (m_nHistoryPos + 1) % m_history.size();
}

int SlideShowRing::PrevailingDirection() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    int sum = 0;
    for (int move : m_history)
        sum += move;
    // It takes a surplus of three single steps to set a direction: 1, 1, 1 gives 1, while 1, 1, 1,
    // -1 sums to 2 and gives 0.
    return sum < -2 ? -1 : sum > 2 ? 1 : 0;
}

void SlideShowRing::MarkStale(int direction)
{
    if (direction == 0)
        return;
    if (direction != 1 && direction != -1)
    {
        ReportAssertion(u"-1 == nMoveDirection || 1 == nMoveDirection", u"ViewFullScreen", 1222);
        return;
    }
    const int inUse = m_nSlotsInUse.load();
    const int count = m_nListCount.load();
    if (inUse == 0 || count == 0)
        return;
    // Starts the walk a tail's length behind the current picture. With 10 slots, 50 pictures, tail
    // 3, direction 1 and slot and index both 1, it starts at slot 8 with index 48 and ends at slot
    // 7 with index 7; a slot holding another index is emptied.
    int slot = Wrap(m_nCurrentSlot.load() + 2 * inUse - direction * m_nTailSize, inUse);
    int index = Wrap(m_nCurrentIndex.load() + 2 * count - direction * m_nTailSize, count);
    std::lock_guard<std::mutex> lock(m_lock);
    for (int i = 0; i < inUse; ++i)
    {
        if (m_slots[static_cast<size_t>(slot)] != index)
            m_slots[static_cast<size_t>(slot)] = -1;
        slot = Wrap(slot + direction, inUse);
        index = Wrap(index + direction, count);
    }
}

void SlideShowRing::MarkAllEmpty()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::fill(m_slots.begin(), m_slots.end(), -1);
}

int SlideShowRing::SlotIndex(int slot) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return slot >= 0 && slot < m_nRingSize ? m_slots[static_cast<size_t>(slot)] : -1;
}

bool SlideShowRing::CheckSlotCurrent(int slot)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (slot < 0 || slot >= m_nRingSize || m_slots[static_cast<size_t>(slot)] < 0)
        return false;
    if (m_slots[static_cast<size_t>(slot)] == m_nCurrentIndex.load())
        return true;
    // Emptied so that a later fill pass loads the slot again.
    m_slots[static_cast<size_t>(slot)] = -1;
    return false;
}

void SlideShowRing::FillSlot(int slot, int index, uint64_t generation)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (slot >= 0 && slot < m_nRingSize && generation == m_nGeneration.load())
        m_slots[static_cast<size_t>(slot)] = index;
}

WString SlideShowRing::PathOf(int index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return index >= 0 && static_cast<size_t>(index) < m_paths.size() ? m_paths[static_cast<size_t>(index)]
                                                                     : WString();
}

void SlideShowRing::NextFillStep(int f, int& slot, int& index)
{
    const int inUse = m_nSlotsInUse.load();
    const int count = m_nListCount.load();
    const int viewSlot = m_nCurrentSlot.load();
    const int viewIndex = m_nCurrentIndex.load();
    // Slot and index are stepped together, not assigned, so they stay paired: from slot 2, index
    // 12 it takes three forward steps to a shown picture at slot 5, index 15.
    if (inUse > 0 && count > 0 && viewSlot >= 0 && viewSlot < inUse && viewSlot != slot &&
        viewIndex != index && SlotIndex(viewSlot) < 0)
    {
        // The shown picture waits: go to it first. The walk is bounded by
        // the list, so a list changed under the pass cannot loop forever.
        for (int i = 0; i < count && index != viewIndex; ++i)
        {
            slot = Wrap(slot + f, inUse);
            index = Wrap(index + f, count);
        }
        return;
    }
    slot = Wrap(slot + f, inUse);
    index = Wrap(index + f, count);
}

bool SlideShowRing::RunFillPass(int f, const LoadFn& load, const std::function<bool()>& interrupted)
{
    const int inUse = m_nSlotsInUse.load();
    if (m_nListCount.load() == 0 || inUse == 0)
        return true;
    int slot = m_nCurrentSlot.load();
    int index = m_nCurrentIndex.load();
    for (int i = 0; i < inUse; ++i)
    {
        if (SlotIndex(slot) < 0)
        {
            // Read before the path: if the list's count changes in between or during the load,
            // FillSlot sees an outdated generation and drops the result. Read afterwards, it could
            // pass off an old picture as new.
            const uint64_t generation = Generation();
            const WString path = PathOf(index);
            // Runs without the lock, so a slow load does not block the window's calls. A failed
            // load or an empty path leaves the slot at -1 for another pass.
            if (!path.empty() && load(slot, index, path))
                FillSlot(slot, index, generation);
        }
        if (interrupted())
            return false;
        NextFillStep(f, slot, index);
    }
    return true;
}
