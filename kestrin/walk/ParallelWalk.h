// ParallelWalk: the walk of local folders for a processor that keeps only
// some resources (a search), on several threads that each list a folder and
// read its files themselves.
//
// Each thread (the calling one among them) takes a folder from a shared
// work-stealing stack: its own stack first, newest first, so that it goes
// deep and its folders' listings stay few; when that is empty, the oldest
// folder of another thread's. It lists the folder through the folder's
// enumerator, pushes the folders below on its stack, walks any other
// container it meets (an archive, a file's named streams) itself, and reads
// every file through a clone of its filter into a worker of the processor
// (IResourceProcessor::CreateWorker), with one read buffer of its own.
// While some threads have nothing to take (more threads than tasks), a
// thread that lists a folder gives the later half of the entries it has
// still to list to a task of their own on its stack
// (ResourceEnumFolder::SplitRest), which an idle thread takes and may split
// again: the last folders of a walk, which may hold many large files, are
// not read by one thread while the others wait. Nothing is kept of a
// resource that the processor does not keep: only then is its record made
// (with those of its folders that have none yet) and its ResourceDone
// called, under the processor's results lock (HoldResults), so that
// whoever reads the results meanwhile sees each row as soon as it is
// found. A thread that finds that lock taken by another goes on walking
// and records what it kept later, in one batch (within a few milliseconds,
// and before it waits for work): when most files are kept, threads would
// otherwise queue on the lock one file at a time.
//
// The filters and the enumerator registry stay as they are while the walk
// runs: each thread keeps what they answered for each extension
// (ResourceEnumFolder::SetExtensionLookups) instead of taking their shared
// locks again for every file.
//
// A processor that reads no file details (NeedsItemDetails), with no file
// filter that does, lets the folders open their files without reading
// their status (ResourceEnumFolder::SetDetailsWhenNeeded): each file is read
// to its end in this thread's buffer, and takes a large one only once it
// proves too large for that. A file kept for its listing alone is not read
// at all when the processor needs no content of what it keeps
// (NeedsContentOfKept: a search without text that lists files).
//
// Records are thus made in the order resources are found. At the end the
// records made are put into the order the walk on one thread gives (depth
// first, a folder's items as listed, then the folders below it newest
// first), and the processor is told how they moved (RenumberRecords):
// every row, record and order after the walk is what a walk on one thread
// makes of the kept resources and their folders.
//
// The error prompt the threads ask (a read that fails) is the one the
// calling thread had, asked one question at a time; while a question is
// open no thread begins another read. A stop ends the walk between items;
// what was kept until then stays, in walk order.
#pragma once

#include "base/ErrorPrompt.h"
#include "base/Types.h"
#include "kestrin/walk/ReadBuffers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AskLoginPasswordI;
class FiltersManager;
class IOperationProgress;
class IResourceProcessor;
class IStopEnum;
class Index2FileBase;
class ResourceEnumAbstractFactory;
class ResourceEnumI;
class ResourceFilterI;

class ParallelWalk
{
public:
    struct Setup
    {
        IResourceProcessor* processor = nullptr;
        Index2FileBase* tree = nullptr;
        ResourceFilterI* fileFilter = nullptr;
        FiltersManager* filters = nullptr;
        ResourceEnumAbstractFactory* registry = nullptr;
        IOperationProgress* progress = nullptr;
        IStopEnum* stop = nullptr;
        AskLoginPasswordI* login = nullptr;
        uint32_t threads = 1;
    };

    // Whether the processor can be walked so: it keeps only some resources
    // and gives workers.
    static bool Serves(IResourceProcessor& processor);

    // Tests: what a thread keeps is recorded only once it has walked the
    // folder (or archive) it took, as when another thread always holds
    // the records' lock.
    static void SetRecordAtFolderEndsForTesting(bool on);

    explicit ParallelWalk(const Setup& setup);
    ~ParallelWalk();
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    // One worker of the processor per thread; false when it gives none
    // (then nothing may be walked so).
    bool MakeWorkers();

    // Adds a start folder: its enumerator (ready to be listed, given to the
    // walk) and the path its record is named by. Records are made for the
    // start folders in the order added.
    void AddStart(ResourceEnumI* root, const WString& path);
    // Walks every start folder; per start folder, whether it was walked
    // whole (listed, or found empty). False when the processor gave no
    // workers (nothing was walked) or a stop came.
    bool Run(std::vector<bool>& walked);

private:
    struct Node;
    struct Task;
    struct Worker;
    struct Stack;
    // An item of a container: its record once made.
    struct Item;
    struct Kept;
    struct Made;

    class HeldPrompt : public IErrorPrompt
    {
    public:
        explicit HeldPrompt(ParallelWalk& walk) : m_walk(walk) {}
        int Ask(const ErrorPromptRequest& request) override;

    private:
        ParallelWalk& m_walk;
    };

    void ThreadMain(uint32_t index);
    bool TakeTask(uint32_t index, Task& task);
    void PushTask(uint32_t index, Task task);
    void TaskDone();
    // More threads than tasks to take: some have nothing to do.
    bool HasIdleThreads() const;
    void EndAll();
    // Walks one container; containers other than folders go to `local`.
    void WalkContainer(Worker& w, Task& task, std::vector<Task>& local);
    // A container item (find data only) told to the worker.
    void DeliverItem(Worker& w, Item& item, const WIN32_FIND_DATAW* findData);
    void ProcessContent(Worker& w, ResourceEnumI* e, Item& item);
    // The item is kept: its record is made and the worker told so by
    // FlushKept, in the order kept. sameAsPrevious: its content, kept
    // after the item itself.
    void Keep(Worker& w, const Item& item, bool sameAsPrevious);
    // Records what the worker kept; without wait only when the records'
    // lock is free, or what is kept has waited too long.
    void FlushKept(Worker& w, bool wait);
    // A step of the progress (its total is not known) as items are walked,
    // at most once per kProgressPeriod, from whichever thread is between
    // two: the window's bar moves while the walk goes on.
    void StepProgress();
    // The item's record, made when it has none yet (and those of its
    // containers); under the locks.
    uint32_t RecordOf(Item& item);
    uint32_t RecordOfNode(const std::shared_ptr<Node>& node);
    void WaitForAnswer();
    bool Stopped() const;
    // Puts the records made into walk order.
    void Renumber();

    Setup m_setup;
    std::vector<std::shared_ptr<Node>> m_roots;
    std::vector<ResourceEnumI*> m_rootEnums;
    std::vector<uint8_t> m_rootWalked;
    uint32_t m_nFirstRecord = 0;

    ReadBuffers m_buffers;
    // The folders' SetDetailsWhenNeeded.
    bool m_bDetailsWhenNeeded = false;

    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::unique_ptr<Stack>> m_stacks;
    // Written by every thread as it takes and gives tasks: kept off the
    // cache line of m_bStopped, which every thread reads for every file.
    alignas(64) std::atomic<int64_t> m_nQueued{0};
    std::atomic<int32_t> m_nBusy{0};
    std::atomic<int32_t> m_nSleeping{0};
    std::mutex m_idleCs;
    std::condition_variable m_idle;
    bool m_bDone = false;
    alignas(64) std::atomic<bool> m_bStopped{false};
    // When the progress last stepped (steady clock ticks).
    std::atomic<int64_t> m_nLastStep{0};

    // Records and ResourceDone calls, one thread at a time; taken before
    // the processor's results lock.
    std::mutex m_recordCs;
    std::vector<Made> m_made;

    IErrorPrompt* m_pPrompt = nullptr;
    HeldPrompt m_heldPrompt{*this};
    std::mutex m_askCs; // one question at a time
    std::mutex m_answerCs;
    std::condition_variable m_answered;
    std::atomic<uint32_t> m_nAsking{0};
};
