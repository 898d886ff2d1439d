/*
 * Edits a document by relinking spans that name ranges in buffers, and keeps what an edit took out
 * for undo. Opening starts from Init and adds the content as buffer 1. An insert finds its span,
 * makes room, appends the bytes and links a span to them; an erase cuts spans out and hands them
 * to an event. Undo and redo exchange an event's run with what stands in the chain. The remainders
 * and the last edit's position and kind let a following edit grow the newest event, and must be
 * dropped when the spans they rely on may leave.
 */
#include "viewers/textview/EditSequence.h"

#include "base/LogManager.h"
#include "viewers/textview/FileBufferControl.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// The buffer every document starts with for inserted bytes, and what a new
// one gets beyond the bytes that did not fit.
constexpr uint64_t kInsertBufferSize = 0x10000;
} // namespace

EditSequence::~EditSequence()
{
    Clear();
}

bool EditSequence::Init()
{
    Clear();
    auto buffer = std::make_unique<BufferControl>(kInsertBufferSize, 0);
    if (buffer->GetCapacity() == 0)
        return false;
    m_buffers.push_back(std::move(buffer));
    m_modifyBuffer = 0;
    // Clear emptied both stacks, which can leave the saved sizes at -1; without this the new
    // document would count as modified.
    m_history.Reset();
    m_lastChangePosition = 0;
    m_lastChangeLength = 0;
    return true;
}

bool EditSequence::Clear()
{
    m_chain.Clear();
    m_main = nullptr;
    // The remainders, like m_main, point at spans of the chain just cleared.
    DropRemainders();
    m_history.EmptyUndo();
    m_history.EmptyRedo();
    m_buffers.clear();
    m_modifyBuffer = 0;
    m_length = 0;
    ResetLastEdit();
    return true;
}

bool EditSequence::OpenFile(const WString& path, bool readOnly)
{
    if (!Init())
        return false;
    auto file = std::make_unique<FileBufferControl>(path, 1);
    const uint64_t size = file->GetFileSize();
    // A file small enough was read whole just now (and its failure shown);
    // a larger one is opened once, so that a file nobody may read is
    // refused here rather than at every later read.
    const bool readable =
        size != FileBufferControl::kUnknown &&
        (file->IsWhole() || (size > FileBufferControl::kWindowSize && file->CanOpen()));
    if (!readable)
    {
        Clear();
        return false;
    }
    AddContent(std::move(file), size, readOnly);
    return true;
}

bool EditSequence::OpenBytes(const void* bytes, uint64_t count, bool readOnly)
{
    if (!Init())
        return false;
    auto buffer = std::make_unique<BufferControl>(count, 1);
    if (buffer->GetCapacity() < count)
    {
        Clear();
        return false;
    }
    buffer->Append(bytes, count);
    AddContent(std::move(buffer), count, readOnly);
    return true;
}

bool EditSequence::OpenSnapshot(EditSequence& source)
{
    Clear();
    if (&source == this)
        return false;
    // Each copy takes the index of its original, so the buffer numbers and offsets in the copied
    // spans stay valid.
    for (size_t id = 0; id < source.m_buffers.size(); ++id)
    {
        BufferControl& from = *source.m_buffers[id];
        const WString path = from.GetFileName();
        if (!path.empty())
        {
            m_buffers.push_back(std::make_unique<FileBufferControl>(path, uint32_t(id)));
            continue;
        }
        const uint64_t length = from.GetLength();
        auto copy = std::make_unique<BufferControl>(length, uint32_t(id));
        const uint8_t* bytes = length > 0 ? from.DataAt(0, length) : nullptr;
        if (copy->GetCapacity() < length || (length > 0 && !bytes))
        {
            Clear();
            return false;
        }
        copy->Append(bytes, length);
        m_buffers.push_back(std::move(copy));
    }
    Span* last = m_chain.Head();
    for (Span* span = source.m_chain.First(); span != source.m_chain.Tail(); span = span->next)
    {
        Span* copy = NewSpan(span->offset, span->length, span->buffer);
        SpanChain::LinkAfter(last, copy);
        last = copy;
    }
    m_length = source.m_length;
    // Nothing is appended to the copies: an edit would get a buffer of its own.
    m_modifyBuffer = uint32_t(m_buffers.size());
    m_history.Reset();
    return true;
}

const Span* EditSequence::GetUnchangedSpan()
{
    if (m_main)
        return m_main;
    // A single span is not proof enough: erasing the first 10 bytes of a file also leaves one
    // span, but it starts at offset 10. Hence the test for undo events. Edits that were all undone
    // do not matter, as the original span is back in the chain.
    Span* first = m_chain.First();
    if (m_history.GetUndoSize() == 0 && first != m_chain.Tail() && first->next == m_chain.Tail())
        return first;
    return nullptr;
}

void EditSequence::AddContent(std::unique_ptr<BufferControl> buffer, uint64_t length, bool readOnly)
{
    m_buffers.push_back(std::move(buffer));
    // MakeRoom asks this buffer first and adds another when it cannot append. The number 1 relies
    // on Init having put buffer 0 in place.
    m_modifyBuffer = 1;
    m_length = length;
    if (length == 0)
        return;
    Span* span = NewSpan(0, length, 1);
    SpanChain::LinkAfter(m_chain.Head(), span);
    if (readOnly)
        m_main = span;
}

void EditSequence::CopyFromBuffer(uint32_t buffer, uint64_t offset, uint8_t* destination,
                                  uint64_t count)
{
    BufferControl* source = buffer < m_buffers.size() ? m_buffers[buffer].get() : nullptr;
    // A request is split so that none exceeds the buffer's capacity: with a capacity of 65536,
    // 150000 bytes go as 65536, 65536 and 18928. A missing buffer or a capacity of 0 makes one
    // piece of the whole count, so the loop still ends.
    const uint64_t piece = source && source->GetCapacity() > 0 ? source->GetCapacity() : count;
    while (count > 0)
    {
        const uint64_t n = std::min(count, piece);
        const uint8_t* data = source ? source->DataAt(offset, n) : nullptr;
        if (data)
            std::memcpy(destination, data, size_t(n));
        else
            std::memset(destination, 0, size_t(n));
        destination += n;
        offset += n;
        count -= n;
    }
}

uint64_t EditSequence::Read(uint64_t position, void* destination, uint64_t count)
{
    if (position >= m_length || count == 0)
        return 0;
    count = std::min(count, m_length - position);
    auto* out = static_cast<uint8_t*>(destination);
    if (m_main)
    {
        count = std::min(count, m_main->length - position);
        CopyFromBuffer(m_main->buffer, m_main->offset + position, out, count);
        return count;
    }
    uint64_t start = 0;
    Span* span = m_chain.Find(position, start);
    uint64_t done = 0;
    while (done < count && span && span != m_chain.Tail())
    {
        // Only the first span can be entered in its middle. With spans of 10 and 20 bytes, reading
        // 8 bytes at 7 takes 3 from the first; then start is 10, inside is 7 + 3 - 10 = 0, and the
        // other 5 come from the second.
        const uint64_t inside = position + done - start;
        const uint64_t n = std::min(span->length - inside, count - done);
        CopyFromBuffer(span->buffer, span->offset + inside, out + done, n);
        done += n;
        // Reads never change the chain: the next read or edit walks on from here.
        m_chain.SetHint(span, start);
        start += span->length;
        span = span->next;
    }
    return done;
}

bool EditSequence::MakeRoom(uint64_t count)
{
    if (m_modifyBuffer < m_buffers.size() && m_buffers[m_modifyBuffer]->CanAppend(count))
        return true;
    // Keeps count + kInsertBufferSize within kMaxCapacity, and from wrapping for a huge count.
    if (count > BufferControl::kMaxCapacity - kInsertBufferSize)
        return false;
    auto buffer =
        std::make_unique<BufferControl>(count + kInsertBufferSize, uint32_t(m_buffers.size()));
    if (buffer->GetCapacity() == 0)
        return false;
    // Id and index must agree, since spans find their buffer by index. The former modify buffer
    // stays, because spans in the chain and in events may still refer to it.
    m_modifyBuffer = buffer->GetId();
    m_buffers.push_back(std::move(buffer));
    // New bytes no longer follow the previous ones in one buffer.
    ResetLastEdit();
    return true;
}

bool EditSequence::Insert(uint64_t position, const void* bytes, uint64_t count)
{
    if (!InsertBytes(position, bytes, count, EDIT_INSERT))
        return false;
    if (count > 0)
    {
        m_lastEditPosition = position + count;
        m_lastEditKind = EDIT_INSERT;
    }
    return true;
}

bool EditSequence::InsertBytes(uint64_t position, const void* bytes, uint64_t count, uint32_t kind)
{
    if (position > m_length)
        return false;
    if (count == 0)
        return true;
    uint64_t start = 0;
    Span* span = m_chain.Find(position, start);
    // What can fail comes before the first change to the chain, so a refused insert leaves the
    // text and both stacks as they were.
    if (!span || !MakeRoom(count))
        return false;
    BufferControl& target = *m_buffers[m_modifyBuffer];
    // Taken before Append, this is the offset where the new bytes begin.
    const uint64_t at = target.GetLength();
    target.Append(bytes, count);
    m_history.EmptyRedo();
    m_main = nullptr;

    // This span stays linked in each case below, so it can serve as the hint even when the found
    // span leaves the chain. Its start is worked out before typing on changes its length.
    Span* before = span->prev;
    const uint64_t beforeStart = start - before->length;
    if (position > start)
    {
        // The found span is replaced by new ones, not shortened, because undo puts it back whole.
        // If it starts at 200 with offset 100 and length 50, an insert at 220 gives a left part
        // with offset 100 and length 20, and a right part with offset 120 and length 30.
        const uint64_t cut = position - start;
        Span* left = NewSpan(span->offset, cut, span->buffer);
        Span* added = NewSpan(at, count, m_modifyBuffer);
        Span* right = NewSpan(span->offset + cut, span->length - cut, span->buffer);
        const SpanRun run = SpanChain::Unlink(span, span);
        SpanChain::LinkAfter(before, left);
        SpanChain::LinkAfter(left, added);
        SpanChain::LinkAfter(added, right);
        // A remainder that moved into an event's run must not be trimmed in place by a later
        // erase, or undo would bring back too few bytes.
        if (span == m_leftRemainder)
            m_leftRemainder = nullptr;
        if (span == m_rightRemainder)
            m_rightRemainder = nullptr;
        m_history.Push(run, m_length, position, count, kind);
    }
    else
    {
        // Typing on: the bytes land right behind the previous insert's bytes
        // in the same buffer, so its span and its event just grow.
        UndoEvent* top = m_history.Top();
        // Typing one byte at 10 leaves an event with position 10 and length 1, and a last edit
        // position of 11. The next byte, at 11, matches 10 + 1, and the event grows to length 2.
        // The test on the buffer offset makes sure that one span can name both bytes.
        const bool follows = top && kind == m_lastEditKind && position == m_lastEditPosition &&
                             top->kind == kind && top->position + top->length == position &&
                             before != m_chain.Head() && before->buffer == m_modifyBuffer &&
                             before->offset + before->length == at;
        if (follows)
        {
            before->length += count;
            top->length += count;
        }
        else
        {
            // The run only marks the two neighbours, and undo takes out what stands between them.
            // The span can therefore grow later without a change to the run.
            m_history.Push(SpanRun::Boundary(before, span), m_length, position, count, kind);
            SpanChain::LinkAfter(before, NewSpan(at, count, m_modifyBuffer));
        }
    }
    m_length += count;
    m_chain.SetHint(before, beforeStart);
    return true;
}

bool EditSequence::Erase(uint64_t position, uint64_t count)
{
    if (!EraseBytes(position, count, EDIT_ERASE))
        return false;
    // The next erase may start here (Delete) or end here (Backspace) to join this event.
    m_lastEditPosition = position;
    m_lastEditKind = EDIT_ERASE;
    return true;
}

SpanRun EditSequence::CutOut(Span* first, uint64_t firstStart, uint64_t position, uint64_t count)
{
    // The run consists of whole spans, and new spans stand in for the parts that stay. With three
    // spans of 10 bytes from 0, cutting 20 bytes at 5 takes out all three, and links a left part
    // of 5 bytes from the first and a right part of 5 from the third.
    const uint64_t end = position + count;
    Span* last = first;
    uint64_t lastStart = firstStart;
    for (;;)
    {
        // Spans in the run go to an event, so a remainder among them loses its role before the new
        // ones are set.
        if (last == m_leftRemainder)
            m_leftRemainder = nullptr;
        if (last == m_rightRemainder)
            m_rightRemainder = nullptr;
        if (lastStart + last->length >= end)
            break;
        lastStart += last->length;
        last = last->next;
    }
    const uint64_t lastEnd = lastStart + last->length;
    Span* left = position > firstStart
                     ? NewSpan(first->offset, position - firstStart, first->buffer)
                     : nullptr;
    Span* right = end < lastEnd
                      ? NewSpan(last->offset + (end - lastStart), lastEnd - end, last->buffer)
                      : nullptr;
    Span* at = first->prev;
    const SpanRun run = SpanChain::Unlink(first, last);
    if (left)
    {
        SpanChain::LinkAfter(at, left);
        at = left;
        m_leftRemainder = left;
    }
    if (right)
    {
        SpanChain::LinkAfter(at, right);
        m_rightRemainder = right;
    }
    return run;
}

bool EditSequence::EraseBytes(uint64_t position, uint64_t count, uint32_t kind)
{
    // Comparing count with m_length - position avoids the sum position + count, which could wrap.
    if (count == 0 || position > m_length || count > m_length - position)
        return false;
    uint64_t start = 0;
    Span* span = m_chain.Find(position, start);
    if (!span || span == m_chain.Tail())
        return false;
    Span* before = span->prev;
    const uint64_t beforeStart = start - before->length;
    UndoEvent* top = m_history.Top();

    // Repeated Delete: the erase goes on where the last one was. Inside a
    // replace the erase event lies beneath the replace's insert event, whose
    // boundary run sits right before the erased bytes.
    UndoEvent* forward = nullptr;
    if (top && position == start && kind == m_lastEditKind && position == m_lastEditPosition)
    {
        if (kind == EDIT_REPLACE)
        {
            UndoEvent* beneath = m_history.BeneathTop();
            if (beneath && top->kind == EDIT_REPLACE && beneath->kind == EDIT_REPLACE &&
                top->group != 0 && top->group == beneath->group && top->run.boundary &&
                top->run.first->next == before && top->run.last == span &&
                top->position + top->length == position && !beneath->run.boundary)
                forward = beneath;
        }
        else if (top->kind == EDIT_ERASE && top->position == position && !top->run.boundary)
            forward = top;
        // The bytes now at the position must be the ones that followed the
        // event's run when it was cut, or joining them would tear the chain.
        const Span* joinAt = span == m_rightRemainder ? span->next : span;
        if (forward && forward->run.last->next != joinAt)
            forward = nullptr;
    }
    // Repeated Backspace: the erase ends where the last one began.
    UndoEvent* backward = nullptr;
    // Erasing byte 9 leaves an event at position 9; erasing byte 8 then ends at 8 + 1 = 9 and
    // joins it, giving position 8 and length 2. The erase must also end exactly at its span's end,
    // and that span must border on the event's run.
    if (!forward && top && m_lastEditKind == EDIT_ERASE &&
        position + count == start + span->length && position + count == m_lastEditPosition &&
        top->kind == EDIT_ERASE && top->position == position + count && !top->run.boundary &&
        (span == m_leftRemainder || top->run.first->prev == span))
        backward = top;

    // The runs on the redo stack belong between neighbours that this edit is about to change, so
    // they could not be swapped in afterwards.
    m_history.EmptyRedo();
    m_main = nullptr;
    if (forward)
    {
        forward->length += count;
        uint64_t rest = count;
        // The event already holds the original span whole, so bytes of the remainder just need to
        // vanish from the chain. Delete at 40 in a 100-byte span leaves a right remainder with
        // offset 41 and length 59; the next Delete makes it 42 and 58, and the event's run stays
        // as it is.
        if (span == m_rightRemainder)
        {
            if (count < span->length)
            {
                span->offset += count;
                span->length -= count;
                rest = 0;
            }
            else
            {
                // The remainder is used up. No event owns it, so it is freed here, and the erase
                // goes on in the next span with the bytes still to go.
                rest = count - span->length;
                Span* next = span->next;
                SpanChain::Unlink(span, span);
                delete span;
                m_rightRemainder = nullptr;
                span = next;
            }
        }
        if (rest > 0)
        {
            // These bytes are not in the event yet. Their spans are cut out and joined to the end
            // of its run, so that one swap brings everything back in order.
            const SpanRun run = CutOut(span, position, position, rest);
            forward->run.last->next = run.first;
            run.first->prev = forward->run.last;
            forward->run.last = run.last;
        }
        // The insert event's boundary ended at the span behind the inserted bytes, which may have
        // been freed or cut out above. It must name the span that follows now.
        if (kind == EDIT_REPLACE)
            top->run.last = before->next;
    }
    else if (backward)
    {
        backward->length += count;
        backward->position = position;
        // The mirror image of the forward case: a left remainder is shortened at its end, its
        // bytes being in the event already, while other spans are cut out and joined to the front
        // of the run.
        if (span == m_leftRemainder)
        {
            if (span->length > count)
                span->length -= count;
            else
            {
                SpanChain::Unlink(span, span);
                delete span;
                m_leftRemainder = nullptr;
            }
        }
        else
        {
            const SpanRun run = CutOut(span, start, position, count);
            run.last->next = backward->run.first;
            backward->run.first->prev = run.last;
            backward->run.first = run.first;
        }
    }
    else
    {
        // The old remainders belong to the previous erase. They are dropped before CutOut, which
        // sets those of the new event.
        DropRemainders();
        m_history.Push(CutOut(span, start, position, count), m_length, position, count, kind);
    }
    m_length -= count;
    m_chain.SetHint(before, beforeStart);
    return true;
}

bool EditSequence::Replace(uint64_t position, uint64_t eraseCount, const void* bytes,
                           uint64_t insertCount)
{
    if (position > m_length)
        return false;
    eraseCount = std::min(eraseCount, m_length - position);
    // Room for the new bytes is made first: once the erase is done, the
    // insert has nothing left that could fail.
    if (insertCount > 0 && !MakeRoom(insertCount))
        return false;
    // Has no effect inside a group the caller opened; the events then carry that group's number.
    m_history.BeginGroup();
    // EraseBytes may grow an older event instead of pushing one, and only an event pushed by this
    // call may be swapped back and popped.
    const size_t eventsBefore = m_history.GetUndoSize();
    const bool erase = eraseCount > 0;
    if (erase && !EraseBytes(position, eraseCount, EDIT_REPLACE))
    {
        m_history.EndGroup();
        return false;
    }
    if (!InsertBytes(position, bytes, insertCount, EDIT_REPLACE))
    {
        if (erase && m_history.GetUndoSize() > eventsBefore)
        {
            UndoEvent* event = m_history.Top();
            // After the swap the event owns the parts that CutOut had linked in, and PopUndo frees
            // them. The remainders and the hint could still point there, so both are dropped
            // below.
            event->run = SpanChain::Swap(event->run);
            std::swap(m_length, event->sequenceLength);
            m_history.PopUndo();
        }
        DropRemainders();
        m_chain.ResetHint();
        ResetLastEdit();
        m_history.EndGroup();
        return false;
    }
    // The position behind the new bytes is where the next overwritten character must start to
    // merge with this one.
    m_lastEditPosition = position + insertCount;
    m_lastEditKind = EDIT_REPLACE;
    m_history.EndGroup();
    return true;
}

void EditSequence::BreakMerge()
{
    // No edit is made with this kind, so the merge tests in InsertBytes and EraseBytes fail.
    m_lastEditKind = EDIT_NONE;
}

void EditSequence::BeginGroup()
{
    m_history.BeginGroup();
}

void EditSequence::EndGroup()
{
    m_history.EndGroup();
}

bool EditSequence::Undo()
{
    return SwapTop(m_history.GetUndo(), m_history.GetRedo(), true);
}

bool EditSequence::Redo()
{
    return SwapTop(m_history.GetRedo(), m_history.GetUndo(), false);
}

bool EditSequence::SwapTop(EditHistory::Stack& source, EditHistory::Stack& destination, bool)
{
    if (source.empty())
        return false;
    // Spans are about to move between chain and events. A remainder or hint kept from before could
    // name a span that has left the chain, and a later edit must not grow an event that was on top
    // before the swap.
    ResetLastEdit();
    DropRemainders();
    m_chain.ResetHint();
    const uint32_t group = source.back()->group;
    // A group's change is reported as one range covering what its events
    // put back into the text, in the text as it is once all of them are
    // swapped: each event moves what the earlier ones showed. An event
    // either puts bytes in or takes them out (a replace's two halves are
    // events of their own); one that only takes out shows its place and no
    // bytes, so a group that only takes out (the undo of a long paste,
    // inserted piece after piece) leaves nothing selected where it began.
    bool first = true;
    uint64_t from = 0;
    uint64_t to = 0;
    do
    {
        std::unique_ptr<UndoEvent> event = std::move(source.back());
        source.pop_back();
        event->run = SpanChain::Swap(event->run);
        std::swap(m_length, event->sequenceLength);
        const uint64_t at = event->position;
        // After the swap the event holds the length from before this step, so the comparison tells
        // whether bytes came back, for undo and redo alike.
        const bool grew = m_length > event->sequenceLength;
        if (grew)
        {
            const uint64_t put = event->length;
            if (first)
            {
                from = at;
                to = at + put;
            }
            else
            {
                // Bytes put in at or before an end of the range push it along. With a range of 10
                // to 15, 2 bytes put in at 3 shift it to 12 to 17, and joining 3 to 5 gives 3 to
                // 17. An empty range is only a place and gives way to the new bytes.
                if (from > at)
                    from += put;
                if (to > at)
                    to += put;
                const bool empty = from == to;
                from = empty ? at : std::min(from, at);
                to = empty ? at + put : std::max(to, at + put);
            }
        }
        else
        {
            // Maps a position across the removed bytes. When 3 bytes at 5 go, 3 stays 3, 6 falls
            // to 5 and 10 becomes 7.
            const uint64_t end = at + event->length;
            auto moved = [&](uint64_t x) {
                return x <= at ? x : x >= end ? x - event->length : at;
            };
            if (first)
                from = to = at;
            else if (from == to)
                from = to = std::min(moved(from), at);
            else
            {
                from = moved(from);
                to = moved(to);
            }
        }
        first = false;
        // The events arrive in reverse order, so the opposite call takes them back in the order it
        // needs. Group 0 ends the loop after one event, so neighbouring ungrouped edits are not
        // taken together.
        destination.push_back(std::move(event));
    } while (!source.empty() && group != 0 && source.back()->group == group);
    m_lastChangePosition = from;
    m_lastChangeLength = std::min(to, m_length) - std::min(from, m_length);
    return true;
}

void EditSequence::ResetLastEdit()
{
    m_lastEditPosition = 0;
    m_lastEditKind = EDIT_NONE;
}

void EditSequence::DropRemainders()
{
    m_leftRemainder = nullptr;
    m_rightRemainder = nullptr;
}

bool EditSequence::HasSourceChanged() const
{
    for (const auto& buffer : m_buffers)
        if (buffer && buffer->HasSourceChanged())
            return true;
    return false;
}

WString EditSequence::GetFileName() const
{
    // After Init alone only buffer 0 exists, and there is no content buffer to ask.
    return m_buffers.size() > 1 ? m_buffers[1]->GetFileName() : WString();
}

WIN32_FIND_DATAW EditSequence::GetFileFindData() const
{
    return m_buffers.size() > 1 ? m_buffers[1]->GetFileFindData() : WIN32_FIND_DATAW();
}
