#include "viewers/textview/SequenceRewrite.h"

#include "viewers/textview/EditSequence.h"

#include <algorithm>
#include <memory>

namespace
{
// Kept stretches shorter than this are copied rather than given a span: a
// span costs about as much memory as the bytes, and copying them is faster
// than walking to them.
constexpr uint64_t kCopyBelow = 1024;
// The buffers the new bytes go to once the sequence's own has no room left
// grow with what was built, from the first size to the last: a replace of
// a few matches keeps no megabytes alive in its undo step.
constexpr uint64_t kFirstBufferSize = 0x10000;
constexpr uint64_t kRewriteBufferSize = uint64_t(4) << 20;
} // namespace

SequenceRewrite::SequenceRewrite(EditSequence& seq, uint64_t position)
    : m_seq(seq), m_position(std::min(position, seq.GetLength())), m_cursor(m_position)
{
    m_failed = position > seq.GetLength();
}

SequenceRewrite::~SequenceRewrite()
{
    FreeBuilt();
}

void SequenceRewrite::FreeBuilt()
{
    for (Span* span = m_first; span;)
    {
        Span* next = span == m_last ? nullptr : span->next;
        delete span;
        span = next;
    }
    m_first = m_last = nullptr;
}

void SequenceRewrite::Append(Span* span)
{
    if (!m_first)
        m_first = span;
    else
    {
        m_last->next = span;
        span->prev = m_last;
    }
    m_last = span;
    m_built += span->length;
}

bool SequenceRewrite::Keep(uint64_t count)
{
    if (m_failed || count > m_seq.m_length - m_cursor)
        return Fail();
    if (count < kCopyBelow)
    {
        uint8_t bytes[kCopyBelow];
        if (m_seq.Read(m_cursor, bytes, count) != count)
            return Fail();
        m_cursor += count;
        const bool changed = m_changed;
        const bool added = Add(bytes, count);
        m_changed = changed;
        return added;
    }
    uint64_t start = 0;
    Span* span = m_seq.m_chain.Find(m_cursor, start);
    while (count > 0 && span && span != m_seq.m_chain.Tail())
    {
        const uint64_t inside = m_cursor - start;
        const uint64_t n = std::min(span->length - inside, count);
        Append(NewSpan(span->offset + inside, n, span->buffer));
        m_seq.m_chain.SetHint(span, start);
        m_cursor += n;
        count -= n;
        start += span->length;
        span = span->next;
    }
    if (count > 0)
        m_failed = true;
    return !m_failed;
}

bool SequenceRewrite::Drop(uint64_t count)
{
    if (m_failed || count > m_seq.m_length - m_cursor)
        return Fail();
    m_cursor += count;
    m_changed = m_changed || count > 0;
    return true;
}

bool SequenceRewrite::Add(const void* bytes, uint64_t count)
{
    if (m_failed)
        return false;
    if (count == 0)
        return true;
    auto& buffers = m_seq.m_buffers;
    uint32_t id = m_seq.m_modifyBuffer;
    if (id >= buffers.size() || !buffers[id]->CanAppend(count))
    {
        if (count > BufferControl::kMaxCapacity - kRewriteBufferSize)
            return Fail();
        id = uint32_t(buffers.size());
        const uint64_t size = std::clamp(m_built + count, kFirstBufferSize, kRewriteBufferSize);
        auto buffer = std::make_unique<BufferControl>(std::max(count, size), id);
        if (buffer->GetCapacity() == 0)
            return Fail();
        buffers.push_back(std::move(buffer));
        m_seq.m_modifyBuffer = id;
        // Typing goes on in the new buffer, not behind the old one's bytes.
        m_seq.ResetLastEdit();
    }
    BufferControl& target = *buffers[id];
    const uint64_t at = target.GetLength();
    target.Append(bytes, count);
    m_changed = true;
    if (m_last && m_last->buffer == id && m_last->offset + m_last->length == at)
    {
        m_last->length += count;
        m_built += count;
    }
    else
        Append(NewSpan(at, count, id));
    return true;
}

bool SequenceRewrite::Commit()
{
    if (m_failed || !m_changed)
    {
        FreeBuilt();
        return !m_failed;
    }
    m_failed = true; // spent
    EditSequence& seq = m_seq;
    EditHistory& history = seq.m_history;
    SpanChain& chain = seq.m_chain;
    history.EmptyRedo();
    seq.m_main = nullptr;
    seq.DropRemainders();
    seq.ResetLastEdit();
    chain.ResetHint();
    history.BeginGroup();
    const uint64_t erase = m_cursor - m_position;
    if (erase > 0)
    {
        uint64_t start = 0;
        Span* span = chain.Find(m_position, start);
        history.Push(seq.CutOut(span, start, m_position, erase), seq.m_length, m_position, erase,
                     EDIT_REPLACE);
        seq.m_length -= erase;
        seq.DropRemainders();
        chain.ResetHint();
    }
    if (m_first)
    {
        uint64_t start = 0;
        Span* at = chain.Find(m_position, start);
        Span* before = at->prev;
        if (start < m_position)
        {
            // Nothing was erased and the position lies inside a span: its
            // two parts go round the new ones, the whole span is the event's.
            const uint64_t cut = m_position - start;
            Span* left = NewSpan(at->offset, cut, at->buffer);
            Span* right = NewSpan(at->offset + cut, at->length - cut, at->buffer);
            const SpanRun run = SpanChain::Unlink(at, at);
            SpanChain::LinkAfter(before, left);
            SpanChain::LinkAfter(left, right);
            history.Push(run, seq.m_length, m_position, m_built, EDIT_REPLACE);
            before = left;
            at = right;
        }
        else
            history.Push(SpanRun::Boundary(before, at), seq.m_length, m_position, m_built,
                         EDIT_REPLACE);
        before->next = m_first;
        m_first->prev = before;
        m_last->next = at;
        at->prev = m_last;
        seq.m_length += m_built;
        m_first = m_last = nullptr;
    }
    history.EndGroup();
    chain.ResetHint();
    return true;
}
