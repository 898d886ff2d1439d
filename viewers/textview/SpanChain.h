// The chain of spans an edit sequence describes its bytes with. A span names
// a stretch of one buffer; the chain runs between two sentinels, head and
// tail, and the document is the spans' bytes in chain order.
//
// Spans taken out of the chain keep their outer links: the first one still
// points back at the span that preceded the run, the last one at the span
// that followed it. An undo event keeps such a run, and Swap puts it back in
// place of whatever lies between those two neighbours now, so undo and redo
// are the same operation. A run that holds no spans (a boundary) is just the
// two neighbours between which nothing was.
#pragma once

#include <cstddef>
#include <cstdint>

struct Span
{
    Span* next = nullptr;
    Span* prev = nullptr;
    uint64_t offset = 0; // where the bytes begin inside the buffer
    uint64_t length = 0;
    uint32_t buffer = 0; // index in the sequence's buffer list

    uint64_t getLength() const { return length; }
};

// A new span over [offset, offset + length) of the buffer, linked to nothing.
Span* NewSpan(uint64_t offset, uint64_t length, uint32_t buffer);

struct SpanRun
{
    Span* first = nullptr;
    Span* last = nullptr;
    bool boundary = false;

    static SpanRun Boundary(Span* before, Span* after) { return SpanRun{before, after, true}; }
};

class SpanChain
{
public:
    SpanChain();
    ~SpanChain();
    SpanChain(const SpanChain&) = delete;
    SpanChain& operator=(const SpanChain&) = delete;

    Span* Head() { return &m_head; }
    Span* Tail() { return &m_tail; }
    Span* First() { return m_head.next; }

    // Deletes every span of the chain.
    void Clear();

    // The span with start <= position < start + length, and its start; the
    // tail (start = total length) for the position just past the end; null
    // beyond. The walk begins at the hint when the position lies after it,
    // or nearer to it than to the start.
    Span* Find(uint64_t position, uint64_t& start);
    // A span in the chain and its start, from which the next Find may walk.
    // Whoever changes the chain before it must set it again (or reset it).
    void SetHint(Span* span, uint64_t start);
    void ResetHint();

    size_t Count() const;

    // Links span in right after `before`.
    static void LinkAfter(Span* before, Span* span);
    // Takes first..last (linked, in the chain) out; they keep their outer
    // links to the chain.
    static SpanRun Unlink(Span* first, Span* last);
    // Puts the run in place of what lies between its neighbours and answers
    // what was there (a boundary when nothing was).
    static SpanRun Swap(const SpanRun& run);
    // Deletes the spans of a run that is not a boundary.
    static void Free(SpanRun& run);

private:
    Span m_head;
    Span m_tail;
    Span* m_hint;
    uint64_t m_hintStart = 0;
};
