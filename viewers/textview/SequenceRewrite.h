// SequenceRewrite changes one stretch of an edit sequence in a single edit:
// walking the old bytes from a position on, each stretch of them is kept or
// dropped and new bytes are put in between, and Commit replaces what was
// walked by what was built as one undo step (an erase and an insert event
// of one group, as a replace makes).
//
// It serves a replace of a great many matches: one edit per match made an
// undo event, spans and a line-index update each, and its cost grew with
// the matches rather than with the text. Long kept stretches become spans
// over the bytes where they already are; short ones are copied next to the
// new bytes, so there are at most about two spans per KiB of text however
// dense the matches are, and the new bytes are at most the new text.
//
//   SequenceRewrite rewrite(seq, 10);
//   rewrite.Keep(5);          // bytes 10..14 stay
//   rewrite.Drop(3);          // 15..17 go
//   rewrite.Add("abc", 3);
//   rewrite.Commit();         // 10..17 replaced, one undo step
//
// The sequence must not change between the rewrite's start and its commit;
// reading it meanwhile is fine (the walk reads it too).
#pragma once

#include <cstdint>

class EditSequence;
struct Span;

class SequenceRewrite
{
public:
    SequenceRewrite(EditSequence& seq, uint64_t position);
    ~SequenceRewrite();
    SequenceRewrite(const SequenceRewrite&) = delete;
    SequenceRewrite& operator=(const SequenceRewrite&) = delete;

    // The next count old bytes stay (false past the end or without memory).
    bool Keep(uint64_t count);
    // The next count old bytes go.
    bool Drop(uint64_t count);
    bool Add(const void* bytes, uint64_t count);
    // Replaces the walked stretch by the built one. Nothing happens when
    // nothing was dropped or added. After a failure the sequence is as it
    // was; either way the rewrite is spent.
    bool Commit();

    // Old bytes walked so far and new bytes built.
    uint64_t Walked() const { return m_cursor - m_position; }
    uint64_t Built() const { return m_built; }

private:
    bool Fail()
    {
        m_failed = true;
        return false;
    }
    void Append(Span* span);
    void FreeBuilt();

    EditSequence& m_seq;
    uint64_t m_position;
    uint64_t m_cursor;
    uint64_t m_built = 0;
    bool m_changed = false;
    bool m_failed = false;
    // The new spans, linked among themselves only.
    Span* m_first = nullptr;
    Span* m_last = nullptr;
};
