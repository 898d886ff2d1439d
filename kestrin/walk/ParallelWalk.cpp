#include "kestrin/walk/ParallelWalk.h"

#include "base/LockedBuffer.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/PromptStop.h"
#include "base/UnreadTally.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/ResourceEnumI.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace
{
const WChar* const kParallelWalkSource = u"ParallelWalk";

// How long, and for how many resources, a worker leaves its kept resources
// unrecorded while another thread holds the records' lock: a hit reaches
// whoever reads the results within this time of being found.
constexpr auto kMaxKeptWait = std::chrono::milliseconds(20);
constexpr size_t kMaxKept = 4096;
constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

std::atomic<bool> s_recordAtFolderEnds{false};
} // namespace

// A container of the walk: a start folder, a folder, an archive, a file's
// named streams. Its record is made only when something below it is kept.
struct ParallelWalk::Node
{
    // Null for a start folder.
    std::shared_ptr<Node> parent;
    // Its place among its parent's items; a start folder's among the start
    // folders.
    uint32_t ordinal = 0;
    WString name;
    // Under m_recordCs.
    uint32_t record = cUIMax;
};

struct ParallelWalk::Task
{
    ResourceEnumI* e = nullptr;
    std::shared_ptr<Node> node;
    // The place among the container's items of the first item the task
    // gives: no item before it is given more than one place, so a part of
    // a folder split off (ResourceEnumFolder::SplitRest) starts past every
    // place the items listed before it can take.
    uint32_t next = 0;
    // A part of a folder another task listed.
    bool part = false;
};

struct ParallelWalk::Item
{
    std::shared_ptr<Node> container;
    uint32_t ordinal = 0;
    // The item's own node when it is a container itself.
    std::shared_ptr<Node> self;
    const WString* name = nullptr;
    // An item that has content only is recorded by its path (as inside an
    // archive, where it may hold several names).
    bool byPath = false;
    // Kept as an item (its find data): its content, when kept too, is the
    // same record.
    bool keptAsItem = false;
    uint32_t record = cUIMax;
};

// A resource the worker kept whose record is yet to be made. Kept
// resources are recorded in batches: one taking of the records' lock for
// many of them, as soon as it is free (see FlushKept).
struct ParallelWalk::Kept
{
    Item item;
    WString name;
    // The content of the item kept just before it (kept as an item).
    bool sameAsPrevious = false;
};

// A record made, and where the walk on one thread would have made it: the
// ordinal-th item of the container (sub-th of the records its path made),
// or, without a container, the ordinal-th start folder.
struct ParallelWalk::Made
{
    std::shared_ptr<Node> container;
    uint32_t ordinal = 0;
    uint32_t sub = 0;
    uint32_t record = cUIMax;
};

struct ParallelWalk::Worker
{
    uint32_t index = 0;
    std::unique_ptr<IResourceProcessor> processor;
    // Each filter read through on this thread, as a clone of its own; the
    // last one asked for again at once (a folder's files mostly share one).
    std::unordered_map<FilterI*, std::unique_ptr<FilterI>> clones;
    FilterI* lastFilter = nullptr;
    FilterI* lastClone = nullptr;
    LockedBuffer buffer;
    // What the filters and the enumerator registry answered this thread
    // for each extension: they stay as they are while the walk runs.
    ResourceEnumFolder::ExtensionLookups lookups;
    DataStreamMem itemStream;
    WString name;
    // The processor's NeedsContentOfKept and KeepsListedItems.
    bool contentOfKept = true;
    bool listedItems = true;
    // Kept resources waiting for their records, in the order kept (the
    // order the worker's ResourceDone calls must come in); the slots are
    // reused.
    std::vector<Kept> kept;
    size_t nKept = 0;
    std::chrono::steady_clock::time_point firstKept;
};

struct ParallelWalk::Stack
{
    std::mutex cs;
    std::deque<Task> tasks;
};

void ParallelWalk::SetRecordAtFolderEndsForTesting(bool on)
{
    s_recordAtFolderEnds = on;
}

bool ParallelWalk::Serves(IResourceProcessor& processor)
{
    return processor.GetRecordNeed() == IResourceProcessor::RecordNeed::Kept;
}

ParallelWalk::ParallelWalk(const Setup& setup) : m_setup(setup)
{
    m_setup.threads = std::max<uint32_t>(1, setup.threads);
    // A search reads names and content only: a file's status is read when
    // something of the walk needs it.
    m_bDetailsWhenNeeded = m_setup.processor && !m_setup.processor->NeedsItemDetails() &&
                           (!m_setup.fileFilter || m_setup.fileFilter->IsAcceptAll());
}

ParallelWalk::~ParallelWalk()
{
    for (ResourceEnumI* e : m_rootEnums)
        delete e;
    for (const std::unique_ptr<Stack>& stack : m_stacks)
        for (Task& task : stack->tasks)
            delete task.e;
}

bool ParallelWalk::MakeWorkers()
{
    if (!m_setup.processor || !m_setup.tree)
        return false;
    m_workers.clear();
    for (uint32_t i = 0; i < m_setup.threads; ++i)
    {
        auto worker = std::make_unique<Worker>();
        worker->index = i;
        ReadBuffers::ReserveSmall(worker->buffer);
        worker->processor = m_setup.processor->CreateWorker();
        if (!worker->processor)
        {
            m_workers.clear();
            return false;
        }
        worker->contentOfKept = worker->processor->NeedsContentOfKept();
        worker->listedItems = worker->processor->KeepsListedItems();
        m_workers.push_back(std::move(worker));
        m_stacks.push_back(std::make_unique<Stack>());
    }
    return true;
}

void ParallelWalk::AddStart(ResourceEnumI* root, const WString& path)
{
    auto node = std::make_shared<Node>();
    node->ordinal = uint32_t(m_roots.size());
    node->name = path;
    {
        std::lock_guard lock(m_recordCs);
        std::unique_lock<std::recursive_mutex> results = m_setup.processor->HoldResults();
        if (m_roots.empty())
            m_nFirstRecord = m_setup.tree->GetSize();
        node->record = m_setup.tree->AddResource(path, cUIMax);
        if (node->record != cUIMax)
            m_made.push_back(Made{nullptr, node->ordinal, 0, node->record});
    }
    root->SetDirIndex(node->record);
    m_roots.push_back(std::move(node));
    m_rootEnums.push_back(root);
    m_rootWalked.push_back(0);
}

bool ParallelWalk::Run(std::vector<bool>& walked)
{
    walked.assign(m_roots.size(), false);
    if (m_workers.empty())
        return false;
    // The newest first: the first start folder is walked first.
    for (size_t i = m_roots.size(); i-- > 0;)
    {
        m_stacks[0]->tasks.push_back(Task{m_rootEnums[i], m_roots[i]});
        ++m_nQueued;
    }
    m_rootEnums.clear();
    // The threads ask what the calling thread would ask, on behalf of its
    // job, and count what they cannot read in its tally.
    m_pPrompt = &GetErrorPrompt();
    std::vector<std::thread> threads;
    for (uint32_t i = 1; i < m_setup.threads; ++i)
        threads.emplace_back(
            [this, i, stop = GetPromptStop(), tally = GetUnreadTally()]
            {
                ScopedPromptStop carried(stop);
                ScopedUnreadTally counted(tally);
                ThreadMain(i);
            });
    ThreadMain(0);
    for (std::thread& t : threads)
        t.join();
    for (const std::unique_ptr<Stack>& stack : m_stacks)
    {
        for (Task& task : stack->tasks)
            delete task.e;
        stack->tasks.clear();
    }
    Renumber();
    bool all = true;
    for (size_t i = 0; i < m_roots.size(); ++i)
    {
        walked[i] = m_rootWalked[i] != 0;
        all = all && walked[i];
    }
    return all && !Stopped();
}

bool ParallelWalk::Stopped() const
{
    return m_bStopped.load(std::memory_order_relaxed) || IsStopRequested(m_setup.stop);
}

void ParallelWalk::ThreadMain(uint32_t index)
{
    ScopedThreadErrorPrompt prompt(&m_heldPrompt);
    Worker& w = *m_workers[index];
    Task task;
    std::vector<Task> local;
    while (TakeTask(index, task))
    {
        local.push_back(std::move(task));
        while (!local.empty())
        {
            Task next = std::move(local.back());
            local.pop_back();
            WalkContainer(w, next, local);
        }
        FlushKept(w, s_recordAtFolderEnds.load(std::memory_order_relaxed));
        TaskDone();
    }
    FlushKept(w, true);
    w.buffer.Free();
}

void ParallelWalk::StepProgress()
{
    if (!m_setup.progress)
        return;
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    int64_t last = m_nLastStep.load(std::memory_order_relaxed);
    const int64_t period =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(kProgressPeriod).count();
    if (now - last < period || !m_nLastStep.compare_exchange_strong(last, now))
        return;
    m_setup.progress->Step();
}

bool ParallelWalk::TakeTask(uint32_t index, Task& task)
{
    const size_t count = m_stacks.size();
    for (;;)
    {
        if (Stopped())
        {
            m_bStopped = true;
            EndAll();
            return false;
        }
        for (size_t k = 0; k < count; ++k)
        {
            Stack& stack = *m_stacks[(index + k) % count];
            std::lock_guard lock(stack.cs);
            if (stack.tasks.empty())
                continue;
            // Its own newest, or another's oldest: the folders nearest the
            // start, with the most below them.
            if (k == 0)
            {
                task = std::move(stack.tasks.back());
                stack.tasks.pop_back();
            }
            else
            {
                task = std::move(stack.tasks.front());
                stack.tasks.pop_front();
            }
            // Busy before no longer queued: the count of both is never 0
            // while a task moves.
            ++m_nBusy;
            --m_nQueued;
            return true;
        }
        // What this thread kept is recorded before it waits: no hit waits
        // on a thread that has nothing to do.
        if (m_workers[index]->nKept != 0)
        {
            FlushKept(*m_workers[index], true);
            continue;
        }
        std::unique_lock lock(m_idleCs);
        if (m_bDone)
            return false;
        ++m_nSleeping;
        m_idle.wait(lock, [this] { return m_bDone || m_nQueued.load() > 0; });
        --m_nSleeping;
        if (m_bDone)
            return false;
    }
}

void ParallelWalk::PushTask(uint32_t index, Task task)
{
    {
        Stack& stack = *m_stacks[index];
        std::lock_guard lock(stack.cs);
        stack.tasks.push_back(std::move(task));
    }
    ++m_nQueued;
    // A sleeper counts itself before it looks at the queue, under the lock
    // this takes: either it sees the task or it is woken.
    if (m_nSleeping.load() > 0)
    {
        std::lock_guard lock(m_idleCs);
        m_idle.notify_one();
    }
}

bool ParallelWalk::HasIdleThreads() const
{
    return m_nBusy.load(std::memory_order_relaxed) + m_nQueued.load(std::memory_order_relaxed) <
           int64_t(m_setup.threads);
}

void ParallelWalk::TaskDone()
{
    if (--m_nBusy == 0 && m_nQueued.load() == 0)
        EndAll();
}

void ParallelWalk::EndAll()
{
    std::lock_guard lock(m_idleCs);
    m_bDone = true;
    m_idle.notify_all();
}

void ParallelWalk::WalkContainer(Worker& w, Task& task, std::vector<Task>& local)
{
    ResourceEnumI* cur = task.e;
    Node& node = *task.node;
    if (Stopped())
    {
        delete cur;
        return;
    }
    const bool root = !node.parent && !task.part;
    // The record of files opened ahead is this thread's: a folder taken from
    // another thread's stack would share its parent's.
    auto* folder = dynamic_cast<ResourceEnumFolder*>(cur);
    if (folder)
    {
        folder->SetOpenAhead(true);
        folder->SetDetailsWhenNeeded(m_bDetailsWhenNeeded);
        folder->SetExtensionLookups(&w.lookups);
    }
    if (cur->GetRemainingDepth() == 0 || !cur->First())
    {
        if (root)
            m_rootWalked[node.ordinal] = cur->GetRemainingDepth() != 0 && cur->WasListedEmpty();
        delete cur;
        return;
    }
    if (root)
        m_rootWalked[node.ordinal] = 1;
    uint32_t next = task.next;
    do
    {
        if (Stopped())
        {
            CloseAndDelete(cur);
            return;
        }
        // Between items only: an item's content kept after the item itself
        // finds it still waiting (Kept::sameAsPrevious).
        if (!s_recordAtFolderEnds.load(std::memory_order_relaxed))
            FlushKept(w, false);
        StepProgress();
        // Threads left with nothing to take share the folder's later files
        // (the last folders of a walk can hold many large ones).
        if (folder && HasIdleThreads())
        {
            uint32_t kept = 0;
            if (ResourceEnumFolder* part = folder->SplitRest(kept))
                PushTask(w.index, Task{part, task.node, next + 1 + kept, true});
        }
        ResourceEnumI* nested = nullptr;
        const bool isItem = cur->OpenCurrent(nested);
        Item item;
        item.container = task.node;
        if (isItem && !nested)
        {
            item.ordinal = next++;
            cur->getObjectName(w.name);
            item.name = &w.name;
            // A file whose content is read next is shown to a processor
            // that keeps nothing for its listing alone by its content only.
            if (w.listedItems || !cur->HasContent())
                DeliverItem(w, item, cur->GetFindData());
        }
        else if (isItem)
        {
            item.ordinal = next++;
            auto child = std::make_shared<Node>();
            child->parent = task.node;
            child->ordinal = item.ordinal;
            nested->getObjectName(child->name);
            item.self = child;
            item.name = &child->name;
            DeliverItem(w, item, nested->GetFindData());
            if (nested->GetRemainingDepth() == 0)
                CloseAndDelete(nested);
            else if (dynamic_cast<ResourceEnumFolder*>(nested))
                PushTask(w.index, Task{nested, std::move(child)});
            else
                local.push_back(Task{nested, std::move(child)});
        }
        else if (nested)
        {
            ReportAssertion(u"enumITmp == 0", kParallelWalkSource, __LINE__);
            delete nested;
        }
        // Content that can change nothing of what is kept (a listing) is
        // not read.
        if (cur->HasContent() && !(item.keptAsItem && !w.contentOfKept))
        {
            if (!isItem)
            {
                item.ordinal = next++;
                item.byPath = true;
                cur->getObjectName(w.name);
                item.name = &w.name;
            }
            ProcessContent(w, cur, item);
        }
    } while (cur->Next());
    CloseAndDelete(cur);
}

void ParallelWalk::DeliverItem(Worker& w, Item& item, const WIN32_FIND_DATAW* findData)
{
    IResourceProcessor& p = *w.processor;
    p.DetachDataStream();
    const bool accepted =
        !m_setup.fileFilter || !findData || m_setup.fileFilter->Match(*findData);
    if (!accepted)
    {
        p.ForgetResource();
        return;
    }
    p.BeginResource();
    if (findData)
        w.itemStream.SetFindData(*findData);
    else
    {
        ReportAssertion(u"!m_bHasDataFind", kParallelWalkSource, __LINE__);
        w.itemStream.ClearFindData();
    }
    p.SetDataStream(&w.itemStream);
    p.EndResource();
    if (!p.KeepsResource())
    {
        p.ForgetResource();
        return;
    }
    Keep(w, item, false);
    item.keptAsItem = true;
}

void ParallelWalk::ProcessContent(Worker& w, ResourceEnumI* e, Item& item)
{
    FilterI* filter = e->GetFilter();
    if (!filter)
        return;
    if (filter != w.lastFilter)
    {
        std::unique_ptr<FilterI>& made = w.clones[filter];
        if (!made)
            made.reset(filter->Clone());
        w.lastFilter = filter;
        w.lastClone = made.get();
    }
    FilterI* clone = w.lastClone;
    IResourceProcessor& p = *w.processor;
    DataStreamI* stream = e->GetDataStream();
    p.DetachDataStream();
    std::unique_ptr<LockedBuffer> large;
    auto* plain = dynamic_cast<DataStreamPlain*>(stream);
    if (stream)
    {
        stream->SetCopyData(nullptr);
        if (ReadBuffers::NeedsLarge(stream, w.buffer))
            large = m_buffers.TakeLarge();
        stream->SetBuffer(large ? large.get() : &w.buffer);
        // A file whose size is learnt as it is read takes a large buffer
        // only once it proves too large for its own.
        if (plain && !large)
            plain->SetLargerBuffer(
                [this, &large]
                {
                    if (!large)
                        large = m_buffers.TakeLarge();
                    return large.get();
                });
    }
    WaitForAnswer();
    clone->Process(&p, stream);
    if (plain)
        plain->SetLargerBuffer(nullptr);
    if (large)
        m_buffers.GiveLarge(std::move(large));
    // A read a stop may have cut short is not kept: what is kept is whole.
    if (Stopped() || !p.KeepsResource())
    {
        p.ForgetResource();
        return;
    }
    Keep(w, item, item.keptAsItem);
}

void ParallelWalk::Keep(Worker& w, const Item& item, bool sameAsPrevious)
{
    if (w.nKept == w.kept.size())
        w.kept.emplace_back();
    Kept& k = w.kept[w.nKept++];
    k.item = item;
    k.name = *item.name;
    k.item.name = nullptr;
    k.sameAsPrevious = sameAsPrevious;
    if (w.nKept == 1)
        w.firstKept = std::chrono::steady_clock::now();
}

void ParallelWalk::FlushKept(Worker& w, bool wait)
{
    if (w.nKept == 0)
        return;
    // Taking the lock for each kept resource makes the threads queue on it
    // when many are kept (a listing of every file): a worker that finds it
    // taken goes on and records its resources later, all at once.
    std::unique_lock lock(m_recordCs, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
    {
        if (w.nKept < kMaxKept && std::chrono::steady_clock::now() - w.firstKept < kMaxKeptWait)
            return;
        lock.lock();
    }
    std::unique_lock<std::recursive_mutex> results = m_setup.processor->HoldResults();
    IResourceProcessor& p = *w.processor;
    for (size_t i = 0; i < w.nKept; ++i)
    {
        Kept& k = w.kept[i];
        bool recordedBefore = false;
        if (k.sameAsPrevious && i > 0)
        {
            k.item.record = w.kept[i - 1].item.record;
            recordedBefore = k.item.record != cUIMax;
        }
        k.item.name = &k.name;
        const uint32_t record = RecordOf(k.item);
        p.ResourceDone(record, record, recordedBefore);
    }
    for (size_t i = 0; i < w.nKept; ++i)
    {
        w.kept[i].item.container.reset();
        w.kept[i].item.self.reset();
    }
    w.nKept = 0;
}

uint32_t ParallelWalk::RecordOf(Item& item)
{
    if (item.record != cUIMax)
        return item.record;
    if (item.self)
    {
        item.record = RecordOfNode(item.self);
        return item.record;
    }
    const uint32_t parent = RecordOfNode(item.container);
    Index2FileBase& tree = *m_setup.tree;
    const uint32_t before = tree.GetSize();
    item.record = item.byPath ? tree.AddPath(*item.name, parent) : tree.AddResource(*item.name, parent);
    // A path of several names makes a record for each.
    for (uint32_t r = before, sub = 0; r < tree.GetSize(); ++r, ++sub)
        m_made.push_back(Made{item.container, item.ordinal, sub, r});
    return item.record;
}

uint32_t ParallelWalk::RecordOfNode(const std::shared_ptr<Node>& node)
{
    if (node->record != cUIMax || !node->parent)
        return node->record;
    const uint32_t parent = RecordOfNode(node->parent);
    node->record = m_setup.tree->AddResource(node->name, parent);
    if (node->record != cUIMax)
        m_made.push_back(Made{node->parent, node->ordinal, 0, node->record});
    return node->record;
}

void ParallelWalk::WaitForAnswer()
{
    if (m_nAsking.load() == 0)
        return;
    std::unique_lock lock(m_answerCs);
    m_answered.wait(lock, [this] { return m_nAsking.load() == 0; });
}

int ParallelWalk::HeldPrompt::Ask(const ErrorPromptRequest& request)
{
    ParallelWalk& walk = m_walk;
    std::lock_guard ask(walk.m_askCs);
    ++walk.m_nAsking;
    const int answer = walk.m_pPrompt->Ask(request);
    {
        std::lock_guard lock(walk.m_answerCs);
        --walk.m_nAsking;
    }
    walk.m_answered.notify_all();
    return answer;
}

void ParallelWalk::Renumber()
{
    Index2FileBase& tree = *m_setup.tree;
    const uint32_t first = m_nFirstRecord;
    const uint32_t size = tree.GetSize();
    if (m_made.empty() || size <= first)
        return;
    if (m_made.size() != size - first || tree.HasRemap())
    {
        ReportAssertion(u"every record of the walk made by it", kParallelWalkSource, __LINE__);
        return;
    }
    // The walk on one thread takes a container's items in their order, then
    // the containers below it, newest first. The containers are put in that
    // order once, by a key each: its start folder's place, then the places
    // of the containers down to it, the later first (a container before
    // everything below it). A record then goes by its container's rank,
    // its place among the container's items and its name's place in its
    // path; a start folder's own record comes before everything in it.
    std::unordered_map<const Node*, uint32_t> indexOf;
    std::vector<std::vector<uint64_t>> keys;
    std::vector<const Node*> chain;
    const auto indexNode = [&](const Node* node)
    {
        chain.clear();
        const Node* n = node;
        for (; n && !indexOf.count(n); n = n->parent.get())
            chain.push_back(n);
        uint32_t at = n ? indexOf[n] : cUIMax;
        for (size_t i = chain.size(); i-- > 0;)
        {
            std::vector<uint64_t> key;
            if (at == cUIMax)
                key.push_back(chain[i]->ordinal);
            else
            {
                key.reserve(keys[at].size() + 1);
                key = keys[at];
                key.push_back(1 + (uint64_t(UINT32_MAX) - chain[i]->ordinal));
            }
            at = uint32_t(keys.size());
            keys.push_back(std::move(key));
            indexOf.emplace(chain[i], at);
        }
        return at;
    };
    struct Keyed
    {
        uint32_t node;
        // 0 for a start folder's own record, 1 for an item of the node.
        uint32_t item;
        uint32_t ordinal;
        uint32_t sub;
        uint32_t record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_made.size());
    // Records come mostly several to a container, one after another.
    const Node* last = nullptr;
    uint32_t lastIndex = 0;
    for (const Made& made : m_made)
    {
        const bool start = !made.container;
        const Node* node = start ? m_roots[made.ordinal].get() : made.container.get();
        if (node != last)
        {
            last = node;
            lastIndex = indexNode(node);
        }
        keyed.push_back(Keyed{lastIndex, start ? 0u : 1u, start ? 0 : made.ordinal,
                              start ? 0 : made.sub, made.record});
    }
    // The containers' ranks: equal keys, equal ranks.
    std::vector<uint32_t> byKey(keys.size());
    for (uint32_t i = 0; i < byKey.size(); ++i)
        byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(),
              [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<uint32_t> ranks(keys.size());
    for (uint32_t i = 0, r = 0; i < byKey.size(); ++i)
    {
        if (i > 0 && keys[byKey[i - 1]] < keys[byKey[i]])
            ++r;
        ranks[byKey[i]] = r;
    }
    for (Keyed& k : keyed)
        k.node = ranks[k.node];
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b)
              {
                  return std::tie(a.node, a.item, a.ordinal, a.sub) <
                         std::tie(b.node, b.item, b.ordinal, b.sub);
              });
    std::vector<uint32_t> newIds(size - first, cUIMax);
    bool moved = false;
    for (size_t rank = 0; rank < keyed.size(); ++rank)
    {
        const uint32_t id = first + uint32_t(rank);
        newIds[keyed[rank].record - first] = id;
        moved = moved || keyed[rank].record != id;
    }
    if (!moved)
        return;
    std::lock_guard lock(m_recordCs);
    std::unique_lock<std::recursive_mutex> results = m_setup.processor->HoldResults();
    tree.PrepareRemap();
    for (uint32_t i = 0; i < newIds.size(); ++i)
        tree.SetRemap(first + i, newIds[i]);
    tree.ApplyRemap(first);
    m_setup.processor->RenumberRecords(first, newIds);
}
