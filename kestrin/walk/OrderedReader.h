// OrderedReader: the content of a walk's resources read on a pool of
// threads, the results handed to the processor in walk order.
//
// The walking thread keeps doing everything that decides the order (listing,
// the file filter, the resource tree and its records). For each resource
// whose stream can be read apart from its enumerator it queues a read: a
// reading thread opens the stream and runs the filter into a worker of the
// processor (IResourceProcessor::CreateWorker), which does the per-resource
// work (exact check, counting) there. Everything else the processor is told
// (container items, resources read on the walking thread) is queued as a
// step. Reads and steps are handed over strictly in the order they were
// queued, on the walking thread: a read's worker gets its ResourceDone there,
// which puts its result into the processor's shared state. So rows, their
// order and every record are exactly those of a walk on one thread.
//
// Each reading thread has one worker, which may read several resources
// before their ResourceDone calls come (in the same order). Work moves in
// small batches: the walking thread queues its reads and steps a few at a
// time, and a reading thread takes a run of reads at once and tells the
// walking thread when the run is read, since every hand-over between
// threads costs a lock and often a wake-up. Memory stays
// bounded: no more reads are in flight than 64 per thread, and the sizes of
// the files in flight stay within a byte budget (a larger file goes alone). A stop skips the reads
// that have not begun and drops those it may have cut short; from the first of them on nothing more
// is handed over, so the result is what a walk on one thread would have given up to some resource,
// every resource in it read whole.
//
// The error prompt a reading thread asks (a read that fails) is the one the
// walking thread had when the reader was made, asked one question at a
// time; while a question is open the walk waits for its answer: the walking
// thread queues nothing more and no reading thread begins another read.
#pragma once

#include "base/ErrorPrompt.h"
#include "base/Types.h"
#include "kestrin/walk/ReadBuffers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DataStreamI;
class FilterI;
class IResourceProcessor;
class IStopEnum;

class OrderedReader
{
public:
    static constexpr uint64_t kDefaultByteBudget = uint64_t(24) << 20;

    // Null when the processor does not give workers or threads < 2.
    static std::unique_ptr<OrderedReader> Create(uint32_t threads, IResourceProcessor& processor,
                                                 IStopEnum* stop,
                                                 uint64_t byteBudget = kDefaultByteBudget);
    ~OrderedReader();
    OrderedReader(const OrderedReader&) = delete;
    OrderedReader& operator=(const OrderedReader&) = delete;

    // Queues the reading of a resource through filter (the run's own; each
    // thread reads through a clone of it). Waits while the budget is spent,
    // handing over what is ready meanwhile.
    void Read(FilterI* filter, std::unique_ptr<DataStreamI> stream, uint32_t record,
              bool recordedBefore);
    // Queues a step for the walking thread, done in its turn (at once when
    // nothing is waiting before it).
    void Then(std::function<void()> step);
    // A stream read and handed over, for the walking thread to fill again
    // (DataStreamI::CloneDetached); null when none is left.
    std::unique_ptr<DataStreamI> TakeSpentStream();
    // Hands over everything queued, waiting for the reads.
    void Drain();
    // Drain, then the threads end. Called by the destructor too.
    void Finish();

    uint32_t GetThreadCount() const { return uint32_t(m_threads.size()); }

private:
    struct Slot
    {
        enum class State
        {
            Queued,
            Reading,
            Read,
            Skipped,
            Step,
        };
        State state = State::Queued;
        std::function<void()> step;
        IResourceProcessor* worker = nullptr; // the reading thread's
        FilterI* filter = nullptr;
        std::unique_ptr<DataStreamI> stream;
        uint32_t record = 0;
        bool recordedBefore = false;
        uint64_t bytes = 0;
    };

    // The reading threads' prompt: one question at a time, the walk held
    // while it is open.
    class HeldPrompt : public IErrorPrompt
    {
    public:
        explicit HeldPrompt(OrderedReader& reader) : m_reader(reader) {}
        int Ask(const ErrorPromptRequest& request) override;

    private:
        OrderedReader& m_reader;
    };

    OrderedReader(IResourceProcessor& processor, IStopEnum* stop, uint64_t byteBudget);
    void ThreadMain(uint32_t index);
    // Waits while a reading thread's question is open.
    void WaitForAnswer(std::unique_lock<std::mutex>& lock);
    // The walking thread waits for a read to end; reading threads tell it
    // when it waits.
    void WaitForRead(std::unique_lock<std::mutex>& lock);
    void TellWalker();
    // Hands over the front slots that are ready; with wait, until none is
    // left. Called with the lock held (it is let go around the hand-over).
    void HandOver(std::unique_lock<std::mutex>& lock, bool wait);
    void Finish(std::unique_lock<std::mutex>& lock);
    // A slot for the walking thread: one handed over before, or a new one.
    std::unique_ptr<Slot> NewSlot();
    // Queues the walking thread's batch, waiting for room.
    void Flush();
    void Flush(std::unique_lock<std::mutex>& lock);

    IResourceProcessor& m_processor;
    IStopEnum* m_pStop;
    const uint64_t m_nByteBudget;
    size_t m_nMaxReads = 0;

    std::mutex m_cs;
    std::condition_variable m_wake; // reading threads: work, or the end
    std::condition_variable m_read; // walking thread: a read finished
    std::deque<std::unique_ptr<Slot>> m_order;
    std::deque<Slot*> m_queued;
    // The walking thread's slots not queued yet (its own, no lock), and the
    // bytes of their reads.
    std::vector<std::unique_ptr<Slot>> m_batch;
    // Slots handed over, emptied, for the next ones (the walking thread's):
    // a walk queues two for most files.
    std::vector<std::unique_ptr<Slot>> m_spare;
    // The streams of the reads handed over, spent (the walking thread's).
    std::vector<std::unique_ptr<DataStreamI>> m_spent;
    uint64_t m_nBatchBytes = 0;
    size_t m_nBatchReads = 0;
    // One worker per thread.
    std::vector<std::unique_ptr<IResourceProcessor>> m_workers;
    // Each filter's clones, one per thread (made on the walking thread).
    std::map<FilterI*, std::vector<std::unique_ptr<FilterI>>> m_clones;
    // The reads in flight and their bytes: the walking thread's own (it
    // queues them and hands them over), so kept without the lock.
    size_t m_nReads = 0;
    uint64_t m_nBytes = 0;
    bool m_bCut = false;
    bool m_bEnd = false;
    bool m_bHandingOver = false;
    bool m_bWalkerWaits = false;
    uint32_t m_nIdle = 0; // reading threads waiting for work
    // The walking thread's prompt, and the reading threads' way to it.
    IErrorPrompt* m_pPrompt = nullptr;
    HeldPrompt m_heldPrompt{*this};
    std::mutex m_askCs;     // one question at a time
    // Changed under m_cs; reading threads look between the reads of a run.
    std::atomic<uint32_t> m_nAsking{0};
    std::condition_variable m_answered;
    ReadBuffers m_buffers;
    std::vector<std::thread> m_threads;
};
