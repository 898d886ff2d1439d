/*
 * Keeps spans in a doubly linked list between two sentinel nodes, so linking and unlinking need no
 * special case for an empty list or for either end. Find turns a byte position into a span by
 * adding up lengths, starting from a remembered span where that shortens the walk. Swap exchanges
 * a detached run with what stands between its neighbours and returns what it took out, so swapping
 * that result in restores the earlier state. The link operations leave the hint alone; their
 * caller has to set or reset it.
 */
#include "viewers/textview/SpanChain.h"

SpanChain::SpanChain() : m_hint(&m_head)
{
    m_head.next = &m_tail;
    m_tail.prev = &m_head;
}

SpanChain::~SpanChain()
{
    Clear();
}

void SpanChain::Clear()
{
    for (Span* s = m_head.next; s != &m_tail;)
    {
        Span* next = s->next;
        delete s;
        s = next;
    }
    m_head.next = &m_tail;
    m_tail.prev = &m_head;
    ResetHint();
}

Span* SpanChain::Find(uint64_t position, uint64_t& start)
{
    Span* span = &m_head;
    uint64_t at = 0;
    if (position >= m_hintStart)
    {
        span = m_hint;
        at = m_hintStart;
    }
    else if (m_hintStart - position < position)
    {
        // Nearer the hint than the start (a view reading its way back up):
        // walk back from the hint. The head's start is 0, so this ends.
        span = m_hint;
        at = m_hintStart;
        while (at > position)
        {
            span = span->prev;
            at -= span->length;
        }
    }
    for (; span != &m_tail; span = span->next)
    {
        // at never passes position, so the subtraction cannot wrap. With spans of 5 and 3 bytes,
        // position 6 fails 6 < 5, at becomes 5, and 1 < 3 matches in the second span.
        if (position - at < span->length)
        {
            start = at;
            return span;
        }
        at += span->length;
    }
    if (at != position)
        return nullptr;
    start = at;
    return &m_tail;
}

void SpanChain::SetHint(Span* span, uint64_t start)
{
    m_hint = span;
    m_hintStart = start;
}

void SpanChain::ResetHint()
{
    SetHint(&m_head, 0);
}

size_t SpanChain::Count() const
{
    size_t count = 0;
    for (const Span* s = m_head.next; s != &m_tail; s = s->next)
        ++count;
    return count;
}

void SpanChain::LinkAfter(Span* before, Span* span)
{
    span->prev = before;
    span->next = before->next;
    before->next->prev = span;
    before->next = span;
}

SpanRun SpanChain::Unlink(Span* first, Span* last)
{
    first->prev->next = last->next;
    last->next->prev = first->prev;
    return SpanRun{first, last, false};
}

SpanRun SpanChain::Swap(const SpanRun& run)
{
    // The neighbours come from the run's own outer links, so both must be in the chain again by
    // now: runs go back in the reverse of the order they were taken out.
    Span* before = run.boundary ? run.first : run.first->prev;
    Span* after = run.boundary ? run.last : run.last->next;
    const SpanRun there = before->next == after ? SpanRun::Boundary(before, after)
                                                : SpanRun{before->next, after->prev, false};
    if (run.boundary)
    {
        before->next = after;
        after->prev = before;
    }
    else
    {
        before->next = run.first;
        run.first->prev = before;
        run.last->next = after;
        after->prev = run.last;
    }
    return there;
}

void SpanChain::Free(SpanRun& run)
{
    if (!run.boundary && run.first)
    {
        for (Span* s = run.first;;)
        {
            Span* next = s->next;
            // Compared before the delete, because the last span's next may still point at a span
            // that lives in the chain.
            const bool end = s == run.last;
            delete s;
            if (end)
                break;
            s = next;
        }
    }
    run = SpanRun();
}

Span* NewSpan(uint64_t offset, uint64_t length, uint32_t buffer)
{
    auto* span = new Span;
    span->offset = offset;
    span->length = length;
    span->buffer = buffer;
    return span;
}
