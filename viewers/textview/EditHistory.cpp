/*
 * Stores undo and redo events and compares the two stack sizes with those noted at the last save,
 * so the modified state follows undo and redo without a look at the bytes.
 */
#include "viewers/textview/EditHistory.h"

UndoEvent& EditHistory::Push(const SpanRun& run, uint64_t sequenceLength, uint64_t position,
                             uint64_t length, uint32_t kind)
{
    auto event = std::make_unique<UndoEvent>();
    event->run = run;
    event->sequenceLength = sequenceLength;
    event->position = position;
    event->length = length;
    event->kind = kind;
    event->group = m_groupActive ? m_groupCounter : 0;
    m_undo.push_back(std::move(event));
    return *m_undo.back();
}

void EditHistory::PopUndo()
{
    if (!m_undo.empty())
        m_undo.pop_back();
}

void EditHistory::EmptyUndo()
{
    if (m_undo.empty())
        return;
    m_undo.clear();
    if (m_savedUndoSize != 0)
        m_savedUndoSize = -1;
}

void EditHistory::EmptyRedo()
{
    if (m_redo.empty())
        return;
    // The saved document lay ahead of the current one, behind events that
    // are now dropped: no number of undos or redos reaches it again.
    if (m_savedUndoSize > int64_t(m_undo.size()))
        m_savedUndoSize = -1;
    m_redo.clear();
    if (m_savedRedoSize != 0)
        m_savedRedoSize = -1;
}

void EditHistory::BeginGroup()
{
    if (m_groupActive)
        return;
    // Number 0 marks events outside a group, so the counter steps from 0xFFFFFFFF to 1.
    if (++m_groupCounter == 0)
        m_groupCounter = 1;
    m_groupActive = true;
}

void EditHistory::EndGroup()
{
    m_groupActive = false;
}

bool EditHistory::IsModified() const
{
    // Saved at 3 undo events, one undo leaves 2 and reads as modified, and the redo back to 3 as
    // unmodified. A saved undo size of -1 equals no stack size, so the document stays modified
    // until MarkSaved or Reset.
    return int64_t(m_undo.size()) != m_savedUndoSize || int64_t(m_redo.size()) < m_savedRedoSize;
}

void EditHistory::MarkSaved()
{
    m_savedUndoSize = int64_t(m_undo.size());
    m_savedRedoSize = int64_t(m_redo.size());
}

void EditHistory::Reset()
{
    m_undo.clear();
    m_redo.clear();
    m_groupCounter = 0;
    m_groupActive = false;
    m_savedUndoSize = 0;
    m_savedRedoSize = 0;
}
