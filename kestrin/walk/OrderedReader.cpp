#include "kestrin/walk/OrderedReader.h"

#include <algorithm>

#include "base/LockedBuffer.h"
#include "base/OperationProgress.h"
#include "base/PromptStop.h"
#include "base/UnreadTally.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/streams/DataStreamI.h"

std::unique_ptr<OrderedReader> OrderedReader::Create(uint32_t threads,
                                                     IResourceProcessor& processor, IStopEnum* stop,
                                                     uint64_t byteBudget)
{
    if (threads < 2)
        return nullptr;
    std::unique_ptr<OrderedReader> reader(new OrderedReader(processor, stop, byteBudget));
    // Reading threads have no prompt of their own: they ask the one this
    // thread would ask (a job's thread may have its own).
    reader->m_pPrompt = &GetErrorPrompt();
    for (uint32_t i = 0; i < threads; ++i)
    {
        reader->m_workers.push_back(processor.CreateWorker());
        if (!reader->m_workers.back())
            return nullptr;
    }
    reader->m_nMaxReads = size_t(threads) * 64;
    // The readers ask the user (an archive's password) on behalf of the
    // creating thread's job, and count the files they cannot open in its
    // tally.
    for (uint32_t i = 0; i < threads; ++i)
        reader->m_threads.emplace_back(
            [r = reader.get(), i, stop = GetPromptStop(), tally = GetUnreadTally()]
            {
                ScopedPromptStop carried(stop);
                ScopedUnreadTally counted(tally);
                r->ThreadMain(i);
            });
    return reader;
}

OrderedReader::OrderedReader(IResourceProcessor& processor, IStopEnum* stop, uint64_t byteBudget)
    : m_processor(processor), m_pStop(stop), m_nByteBudget(byteBudget)
{
}

OrderedReader::~OrderedReader()
{
    Finish();
}

namespace
{
// Slots the walking thread gathers before it queues them, and the most reads
// a reading thread takes at once.
constexpr size_t kBatch = 64;
constexpr size_t kRun = 32;
// Emptied slots kept for reuse: more than a hand-over's worth is memory
// that a walk seldom needs again.
constexpr size_t kSpareSlots = 1024;
} // namespace

std::unique_ptr<OrderedReader::Slot> OrderedReader::NewSlot()
{
    if (m_spare.empty())
        return std::make_unique<Slot>();
    std::unique_ptr<Slot> slot = std::move(m_spare.back());
    m_spare.pop_back();
    return slot;
}

std::unique_ptr<DataStreamI> OrderedReader::TakeSpentStream()
{
    if (m_spent.empty())
        return nullptr;
    std::unique_ptr<DataStreamI> stream = std::move(m_spent.back());
    m_spent.pop_back();
    return stream;
}

void OrderedReader::Read(FilterI* filter, std::unique_ptr<DataStreamI> stream, uint32_t record,
                         bool recordedBefore)
{
    std::unique_ptr<Slot> slot = NewSlot();
    slot->filter = filter;
    slot->record = record;
    slot->recordedBefore = recordedBefore;
    const uint64_t size = stream->GetSize();
    slot->bytes = size == kUnknownStreamSize ? 0 : size;
    slot->stream = std::move(stream);
    m_nBatchBytes += slot->bytes;
    ++m_nBatchReads;
    m_batch.push_back(std::move(slot));
    if (m_batch.size() >= kBatch)
        Flush();
}

void OrderedReader::Flush()
{
    if (m_batch.empty())
        return;
    std::unique_lock lock(m_cs);
    Flush(lock);
}

void OrderedReader::Flush(std::unique_lock<std::mutex>& lock)
{
    if (m_batch.empty())
        return;
    WaitForAnswer(lock);
    for (const std::unique_ptr<Slot>& slot : m_batch)
    {
        if (slot->state != Slot::State::Queued)
            continue;
        auto& clones = m_clones[slot->filter];
        if (clones.empty())
            for (size_t i = 0; i < m_threads.size(); ++i)
                clones.emplace_back(slot->filter->Clone());
    }
    // Room for it: read slots and their bytes (more than the budget goes
    // when nothing else is in flight).
    for (;;)
    {
        HandOver(lock, false);
        const bool slotsFree = m_nReads == 0 || m_nReads + m_nBatchReads <= m_nMaxReads;
        const bool bytesFit = m_nReads == 0 || m_nBytes + m_nBatchBytes <= m_nByteBudget;
        if (slotsFree && bytesFit && m_nAsking == 0)
            break;
        WaitForRead(lock);
    }
    m_nReads += m_nBatchReads;
    m_nBytes += m_nBatchBytes;
    for (std::unique_ptr<Slot>& slot : m_batch)
    {
        if (slot->state == Slot::State::Queued)
            m_queued.push_back(slot.get());
        m_order.push_back(std::move(slot));
    }
    m_batch.clear();
    const size_t reads = m_nBatchReads;
    m_nBatchReads = 0;
    m_nBatchBytes = 0;
    // Waking a thread costs a system call: only idle ones, and no more than
    // there are runs of reads for.
    const size_t wake = std::min<size_t>(m_nIdle, (reads + kRun - 1) / kRun);
    for (size_t i = 0; i < wake; ++i)
        m_wake.notify_one();
}

void OrderedReader::Then(std::function<void()> step)
{
    if (m_batch.empty())
    {
        std::unique_lock lock(m_cs);
        WaitForAnswer(lock);
        HandOver(lock, false);
        if (m_order.empty() && !m_bHandingOver)
        {
            lock.unlock();
            if (!m_bCut)
                step();
            return;
        }
    }
    std::unique_ptr<Slot> slot = NewSlot();
    slot->state = Slot::State::Step;
    slot->step = std::move(step);
    m_batch.push_back(std::move(slot));
    if (m_batch.size() >= kBatch)
        Flush();
}

void OrderedReader::Drain()
{
    std::unique_lock lock(m_cs);
    Flush(lock);
    HandOver(lock, true);
}

void OrderedReader::HandOver(std::unique_lock<std::mutex>& lock, bool wait)
{
    // Steps may queue more work (a step that reads on the walking thread):
    // only the outermost call hands over.
    if (m_bHandingOver)
        return;
    m_bHandingOver = true;
    // The front slots that are ready go out together: the lock is let go
    // once for them all, not once per slot, since reading threads that
    // finish a run meanwhile wait for it (and each such wait costs a
    // wake-up).
    std::vector<std::unique_ptr<Slot>> ready;
    while (!m_order.empty())
    {
        while (!m_order.empty() && m_order.front()->state != Slot::State::Queued &&
               m_order.front()->state != Slot::State::Reading)
        {
            ready.push_back(std::move(m_order.front()));
            m_order.pop_front();
        }
        if (ready.empty())
        {
            if (!wait)
                break;
            WaitForRead(lock);
            continue;
        }
        lock.unlock();
        for (const std::unique_ptr<Slot>& slot : ready)
        {
            if (slot->state == Slot::State::Skipped)
                m_bCut = true;
            if (slot->state == Slot::State::Step)
            {
                if (!m_bCut)
                    slot->step();
                continue;
            }
            if (!m_bCut)
                slot->worker->ResourceDone(slot->record, slot->record, slot->recordedBefore);
            --m_nReads;
            m_nBytes -= slot->bytes;
        }
        for (std::unique_ptr<Slot>& slot : ready)
        {
            // The stream stays on the walking thread, which made it: kept
            // for a later file's, or freed here with its slot.
            if (slot->stream && m_spent.size() < kSpareSlots)
            {
                slot->stream->Spend();
                m_spent.push_back(std::move(slot->stream));
            }
            if (m_spare.size() >= kSpareSlots)
                continue;
            *slot = Slot();
            m_spare.push_back(std::move(slot));
        }
        ready.clear();
        lock.lock();
    }
    m_bHandingOver = false;
}

void OrderedReader::WaitForRead(std::unique_lock<std::mutex>& lock)
{
    m_bWalkerWaits = true;
    m_read.wait(lock);
    m_bWalkerWaits = false;
}

void OrderedReader::TellWalker()
{
    if (m_bWalkerWaits)
        m_read.notify_one();
}

void OrderedReader::WaitForAnswer(std::unique_lock<std::mutex>& lock)
{
    m_answered.wait(lock, [this] { return m_nAsking == 0; });
}

int OrderedReader::HeldPrompt::Ask(const ErrorPromptRequest& request)
{
    OrderedReader& r = m_reader;
    std::lock_guard ask(r.m_askCs);
    {
        std::lock_guard lock(r.m_cs);
        ++r.m_nAsking;
    }
    const int answer = r.m_pPrompt->Ask(request);
    {
        std::lock_guard lock(r.m_cs);
        --r.m_nAsking;
    }
    r.m_answered.notify_all();
    r.m_wake.notify_all();
    r.m_read.notify_all();
    return answer;
}

void OrderedReader::Finish()
{
    std::unique_lock lock(m_cs);
    Finish(lock);
}

void OrderedReader::Finish(std::unique_lock<std::mutex>& lock)
{
    Flush(lock);
    HandOver(lock, true);
    if (m_threads.empty())
        return;
    m_bEnd = true;
    m_wake.notify_all();
    lock.unlock();
    for (std::thread& t : m_threads)
        t.join();
    lock.lock();
    m_threads.clear();
    m_workers.clear();
    m_clones.clear();
}

void OrderedReader::ThreadMain(uint32_t index)
{
    LockedBuffer buffer;
    ReadBuffers::ReserveSmall(buffer);
    ScopedThreadErrorPrompt prompt(&m_heldPrompt);
    const size_t threads = m_workers.size();
    std::vector<Slot*> run;
    std::vector<Slot::State> states;
    std::unique_lock lock(m_cs);
    for (;;)
    {
        ++m_nIdle;
        m_wake.wait(lock, [&] { return m_bEnd || (!m_queued.empty() && m_nAsking == 0); });
        --m_nIdle;
        if (m_queued.empty())
            break;
        // A run of reads in walk order, its share of what waits: each
        // thread's reads are taken in walk order, so its worker keeps their
        // results in the order they are handed over.
        const size_t take =
            std::clamp<size_t>(m_queued.size() / std::max<size_t>(threads, 1), 1, kRun);
        run.clear();
        for (size_t i = 0; i < take; ++i)
        {
            Slot* slot = m_queued.front();
            m_queued.pop_front();
            slot->state = Slot::State::Reading;
            slot->worker = m_workers[index].get();
            run.push_back(slot);
        }
        // Another idle thread gets what is left.
        if (!m_queued.empty() && m_nIdle > 0)
            m_wake.notify_one();
        std::vector<FilterI*> filters;
        filters.reserve(run.size());
        for (Slot* slot : run)
            filters.push_back(m_clones[slot->filter][index].get());
        lock.unlock();
        states.assign(run.size(), Slot::State::Skipped);
        for (size_t i = 0; i < run.size(); ++i)
        {
            Slot* slot = run[i];
            // A question open on another thread holds every read not begun.
            if (m_nAsking != 0)
            {
                lock.lock();
                m_answered.wait(lock, [this] { return m_nAsking == 0; });
                lock.unlock();
            }
            if (IsStopRequested(m_pStop))
                continue;
            IResourceProcessor& worker = *slot->worker;
            std::unique_ptr<LockedBuffer> large;
            if (ReadBuffers::NeedsLarge(slot->stream.get(), buffer))
                large = m_buffers.TakeLarge();
            slot->stream->SetBuffer(large ? large.get() : &buffer);
            worker.DetachDataStream();
            // The stream (closed by now) goes with its slot on the walking
            // thread, which made it: a free here would wait for the lock of
            // the walking thread's memory arena.
            filters[i]->Process(&worker, slot->stream.get());
            if (large)
                m_buffers.GiveLarge(std::move(large));
            // A read that a stop may have cut short is not handed over: what
            // is handed over is whole.
            states[i] = IsStopRequested(m_pStop) ? Slot::State::Skipped : Slot::State::Read;
        }
        lock.lock();
        for (size_t i = 0; i < run.size(); ++i)
            run[i]->state = states[i];
        // The walking thread waits for the front of the queue, or for room.
        TellWalker();
    }
    buffer.Free();
}
