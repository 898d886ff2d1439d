// The undo and redo stacks of an edit sequence, its edit groups and the
// saved state that tells whether the document is modified.
//
// An undo event keeps the spans its edit took out of the chain (or the
// boundary where it put new ones in), so undoing it is swapping that run
// back; the swapped-out spans then make the event's run for redo. Events
// made while a group is active carry the group's number, and undo and redo
// take all consecutive events of one group at once.
#pragma once

#include "viewers/textview/SpanChain.h"

#include <cstdint>
#include <memory>
#include <vector>

enum EditKind : uint32_t
{
    EDIT_NONE = 0,
    EDIT_INSERT = 1,
    EDIT_ERASE = 2,
    EDIT_REPLACE = 3,
};

struct UndoEvent
{
    SpanRun run;
    uint64_t sequenceLength = 0; // before the edit; swapped on each undo and redo
    uint64_t position = 0;
    uint64_t length = 0;
    uint32_t kind = EDIT_NONE;
    uint32_t group = 0; // 0: none

    ~UndoEvent() { SpanChain::Free(run); }
};

class EditHistory
{
public:
    using Stack = std::vector<std::unique_ptr<UndoEvent>>;

    // Pushes a new event onto the undo stack, in the active group if any.
    UndoEvent& Push(const SpanRun& run, uint64_t sequenceLength, uint64_t position, uint64_t length,
                    uint32_t kind);
    // Takes the top of the undo stack off and frees it.
    void PopUndo();

    Stack& GetUndo() { return m_undo; }
    size_t GetUndoSize() const { return m_undo.size(); }
    size_t GetRedoSize() const { return m_redo.size(); }
    Stack& GetRedo() { return m_redo; }
    UndoEvent* Top() { return m_undo.empty() ? nullptr : m_undo.back().get(); }
    UndoEvent* BeneathTop()
    {
        return m_undo.size() < 2 ? nullptr : m_undo[m_undo.size() - 2].get();
    }

    // Emptying a stack frees its events with their spans. Emptying the redo
    // stack makes a saved state that lay among its events unreachable.
    void EmptyUndo();
    void EmptyRedo();

    void BeginGroup();
    void EndGroup();

    bool IsModified() const;
    // The current stack sizes become the saved state (after a save or a load).
    void MarkSaved();
    // Everything back to the state of a new sequence (stacks must be empty).
    void Reset();

private:
    Stack m_undo;
    Stack m_redo;
    uint32_t m_groupCounter = 0;
    bool m_groupActive = false;
    int64_t m_savedUndoSize = 0; // -1: that state can no longer be reached
    int64_t m_savedRedoSize = 0;
};
