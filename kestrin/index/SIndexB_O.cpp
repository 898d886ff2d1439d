/*
 * Turns counted resources into an index: postings go to the store, each accepted resource's total
 * goes to m_pIndex2File, and EndWalk writes both as one file or as separate ones. Init makes the
 * store, so it comes before SetIndexPath, which opens the output ahead of the walk. Without
 * workers ResourceDone adds postings directly; the first CreateWorker starts a PostingAdder, and
 * from then on postings pass through its queue and the totals are entered once its thread is
 * joined. The first error found here is kept in m_error, and GetError falls back on the store's.
 */
#include "kestrin/index/SIndexB_O.h"

#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "kestrin/counting/TermDictionary.h"
#include "kestrin/tree/Index2FileBase.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
constexpr uint32_t kLevel2Size = 1000000;
constexpr uint32_t kCounterHint = 1000619;
// Where the three positions stand in the header, and the value they hold
// until the file is complete.
constexpr uint32_t kPositionsAt = 19;
// Three single bytes and four 32-bit fields make 19, and the three 32-bit positions bring it to
// 31. WriteIndexFile must keep to this layout, or its patch would land on other fields.
constexpr uint32_t kHeaderSize = 31;
} // namespace

// Adds counted resources to the posting store on a thread of its own, one
// at a time in the order they came. The queue is bounded by its symbols, so
// a walk that counts faster than the store takes waits.
class PostingAdder
{
public:
    PostingAdder(SymbolsFilesInfoQ_O2& store, IStopEnum* stop)
        : m_store(store), m_pStop(stop), m_thread([this] { Main(); })
    {
    }
    // Joining here keeps the thread from outliving the store it refers to.
    ~PostingAdder() { Finish(); }

    // Takes the contents of symbols and counts by swap; the caller gets both lists back empty.
    void Add(uint32_t resource, uint32_t postingResource, std::vector<uint32_t>& symbols,
             std::vector<uint32_t>& counts, uint32_t total, bool binary)
    {
        std::unique_lock lock(m_cs);
        // The limit is tested before the new symbols are added, so one resource may overshoot it:
        // at 2000000 symbols another 300000 still enter, and the next call waits. An empty queue
        // admits a resource of any size, even while a large one is being added.
        m_room.wait(lock, [&] { return m_nSymbols < kMostSymbols || m_items.empty(); });
        m_nSymbols += symbols.size();
        m_items.push_back(Item{resource, postingResource, total, binary, {}, {}});
        m_items.back().symbols.swap(symbols);
        m_items.back().counts.swap(counts);
        if (!m_spare.empty())
        {
            // The caller's lists get the memory of lists already added.
            symbols.swap(m_spare.back().first);
            counts.swap(m_spare.back().second);
            m_spare.pop_back();
        }
        // A busy thread needs no signal, because it tests the queue again before it sleeps. The
        // flag changes only under the lock, so no wake-up is lost.
        if (m_bIdle)
            m_more.notify_one();
    }

    // Waits until every posting is added; the totals of the resources whose
    // postings the store took, in order.
    std::vector<std::pair<uint32_t, uint32_t>> Finish()
    {
        {
            std::lock_guard lock(m_cs);
            m_bEnd = true;
        }
        m_more.notify_one();
        // The destructor calls Finish again after an explicit call; the thread is then no longer
        // joinable and the list handed back is empty.
        if (m_thread.joinable())
            m_thread.join();
        return std::move(m_totals);
    }

private:
    // Counted in symbols, not bytes: 2097152 of them, at two 32-bit values each, hold about 16
    // MiB.
    static constexpr size_t kMostSymbols = size_t(2) << 20;

    struct Item
    {
        uint32_t resource;
        uint32_t postingResource;
        uint32_t total;
        bool binary;
        std::vector<uint32_t> symbols;
        std::vector<uint32_t> counts;
    };

    void Main()
    {
        std::unique_lock lock(m_cs);
        for (;;)
        {
            m_bIdle = true;
            m_more.wait(lock, [&] { return m_bEnd || !m_items.empty(); });
            m_bIdle = false;
            // The end flag alone does not stop the loop; whatever is still queued is added first.
            if (m_items.empty())
                break;
            Item item = std::move(m_items.front());
            m_items.pop_front();
            // The store works without the lock, so the walk can queue more resources meanwhile.
            lock.unlock();
            const uint32_t count = uint32_t(item.symbols.size());
            // Any other result means the store did not take the whole resource, which then gets no
            // total.
            if (m_store.AddPostings(item.symbols.data(), item.counts.data(), count,
                                    item.postingResource, item.binary) == count)
                m_totals.emplace_back(item.resource, item.total);
            // A failed store stops the walk, but this loop goes on emptying the queue, so an Add
            // that waits for room is still released.
            if (m_store.Failed() && m_pStop && !m_pStop->IsStopRequested())
                m_pStop->RequestStop();
            item.symbols.clear();
            item.counts.clear();
            lock.lock();
            // Symbols count against the limit until the store is done with them, not just until
            // they leave the queue.
            m_nSymbols -= count;
            if (m_spare.size() < 4)
                m_spare.emplace_back(std::move(item.symbols), std::move(item.counts));
            m_room.notify_one();
        }
    }

    SymbolsFilesInfoQ_O2& m_store;
    IStopEnum* m_pStop;
    std::mutex m_cs;
    std::condition_variable m_more; // the posting thread: work, or the end
    std::condition_variable m_room; // the walking thread: room in the queue
    std::deque<Item> m_items;
    size_t m_nSymbols = 0;
    bool m_bEnd = false;
    bool m_bIdle = false;
    std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> m_spare;
    // The posting thread's until it is joined.
    std::vector<std::pair<uint32_t, uint32_t>> m_totals;
    // Declared last: members are constructed in this order, and Main uses the ones above as soon
    // as the thread starts.
    std::thread m_thread;
};

SIndexB_O::SIndexB_O() = default;

SIndexB_O::~SIndexB_O()
{
    // The adder goes first, because its destructor joins a thread that still uses the store.
    // Dropping the output last removes an unfinished file.
    m_pAdder.reset();
    m_pStore.reset();
    m_pOut.reset();
}

void SIndexB_O::Init(const IndexBuildOptions& options)
{
    const uint8_t kind = options.kind;
    m_strIndex2FileName = u"Index2File.txt";
    m_strTempFolder = options.tempFolder;
    m_strTermDictionaryName.clear();
    m_pStore = std::make_unique<SymbolsFilesInfoQ_O2>();
    // The limit, the stop interface and the mode may have been set before Init, so they are handed
    // on to the new store and counter here.
    m_pStore->SetPositionLimit(m_nLimit);
    ResourceIdxInfoI* counter = CreateResourceIdxInfo(kind);
    if (!counter)
        ReportAssertion(u"pInfoSearch != 0", u"SIndexB_O", __LINE__);
    else
    {
        counter->SetStopRequest(m_pStop);
        counter->SetSegmentMode(m_nMapperContext);
        SetResourceIdxInfo(counter);
    }
    SetBinaryCap(m_nBinaryCodes);
    if (kind == 5)
        m_strTermDictionaryName = u"TermDictionary.txt";
    m_nKind = kind;
    m_nReserved1 = m_nReserved2 = 0;
    m_nTableSize = options.tableSize;
    m_nLevel1Size = options.level1Size;
    m_nBits = options.nBits;
    m_nLevel2Size = kLevel2Size;
    m_pStore->Init(options.tableSize, 0, options.level1Size, options.nBits, kLevel2Size, 0,
                   options.runFile, options.postingsFile, options.blockFile, options.directoryFile);
    m_nSizeHint = kCounterHint;
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->Init(kCounterHint);
}

void SIndexB_O::SetPositionLimit(uint64_t limit)
{
    m_nLimit = limit;
    if (m_pStore)
        m_pStore->SetPositionLimit(limit);
}

void SIndexB_O::SetBinaryLimits(uint32_t codes, uint32_t symbols)
{
    // The code cap is kept for Init and for workers made later, while the symbol limit goes only
    // to an existing store, so this has to be called after Init for both to apply.
    m_nBinaryCodes = codes;
    SetBinaryCap(codes);
    if (m_pStore)
        m_pStore->SetBinarySymbolLimit(symbols);
}

void SIndexB_O::NoteBinaryCut(ResourceIdxInfoI& counter, bool binary)
{
    // Runs on the reading threads too, through SIndexWorker's EndResource, so the count must bear
    // increments from several threads.
    if (binary && counter.CapReached())
        ++m_nBinaryCut;
}

void SIndexB_O::SetStopRequest(IStopEnum* stop)
{
    // Workers and the adder keep the pointer they were made with, so this must be set before the
    // first CreateWorker.
    m_pStop = stop;
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->SetStopRequest(stop);
}

void SIndexB_O::SetMapperContext(const uint32_t& context)
{
    ResourceProcessorImpl::SetMapperContext(context);
    // The index records the mode its text was counted in, and the search
    // counts its queries the same way.
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->SetSegmentMode(context);
}

void SIndexB_O::BeginWalk(uint32_t sizeHint)
{
    // Kept for the counters of workers made during the walk; until this call they would get the
    // hint Init chose.
    m_nSizeHint = sizeHint;
    ResourceProcessorImpl::BeginWalk(sizeHint);
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->SetSegmentMode(m_nMapperContext);
}

bool SIndexB_O::Fail(const WString& operation, int code, const WString& path)
{
    m_error.Set(operation, code, path);
    return false;
}

const IndexBuildError& SIndexB_O::GetError() const
{
    if (!m_error.IsSet() && m_pStore && m_pStore->Failed())
        return m_pStore->GetError();
    return m_error;
}

// With an index file name this is the single index, otherwise the Index2File.txt that
// WriteSeparateFiles fills. SetIndexPath opens the output under this path and EndWalk picks the
// format by the same name, so the name must not change between the two.
WString SIndexB_O::FirstOutputPath() const
{
    return m_strIndexFolder +
           (m_strIndexFileName.empty() ? m_strIndex2FileName : m_strIndexFileName);
}

bool SIndexB_O::SetIndexPath(const WString& folder)
{
    m_error = IndexBuildError();
    m_strIndexFolder = folder;
    AddTrailingSeparator(m_strIndexFolder);
    // Cleared so that a failure that sets no errno is seen as 0 and reported as ENOTDIR, not with
    // a stale code.
    errno = 0;
    if (!CreateFolderPath(m_strIndexFolder))
    {
        // A false answer is no fault as long as the folder is there.
        const int code = errno;
        if (!PathExists(m_strIndexFolder))
            return Fail(kIndexOpSaveDir, code != 0 ? code : ENOTDIR, m_strIndexFolder);
    }
    // A temporary folder that exists or starts with a slash is used as given. Any other name
    // becomes a subfolder of the index folder: a missing "tmp" under "/data/ix/" gives
    // "/data/ix/tmp/".
    WString work;
    if (m_strTempFolder.empty())
        work = m_strIndexFolder;
    else if (PathExists(m_strTempFolder) || m_strTempFolder[0] == u'/')
        work = m_strTempFolder;
    else
        work = m_strIndexFolder + m_strTempFolder + u"/";
    if (!m_pStore)
        return Fail(kIndexOpSaveDir, EINVAL, m_strIndexFolder);
    if (!m_pStore->SetWorkFolder(work))
        return Fail(m_pStore->GetError().m_strOperation, m_pStore->GetError().m_nCode,
                    m_pStore->GetError().m_strPath);
    // Starting the output now refuses a folder that takes no new file
    // before the walk rather than after it.
    m_pOut = std::make_unique<IndexOutFile>();
    if (!m_pOut->Create(FirstOutputPath()))
    {
        Fail(kIndexOpSaveDir, m_pOut->GetError(), m_strIndexFolder);
        // Without an output EndWalk refuses to write, so the store's temporary files have no
        // further use and go at once.
        m_pOut.reset();
        m_pStore->DeleteTempFiles();
        return false;
    }
    return true;
}

bool SIndexB_O::ResourceDone(uint32_t resource, uint32_t postingResource, bool)
{
    if (!m_pResourceIdxInfoI || !m_pStore)
        return false;
    SCounterI* counter = m_pResourceIdxInfoI->GetCounter();
    // AddCounted may swap these lists away to the adder, so they are not to be read after that
    // call.
    m_vecSymbols.clear();
    m_vecCounts.clear();
    for (SCounterIteratorI* it = counter->GetIterator(); it->IsValid(); it->Next())
    {
        m_vecSymbols.push_back(it->GetSymbol());
        m_vecCounts.push_back(it->GetCount());
    }
    NoteBinaryCut(*m_pResourceIdxInfoI, IsBinaryResource());
    return AddCounted(resource, postingResource, m_vecSymbols, m_vecCounts, counter->GetSymbols(),
                      IsBinaryResource());
}

bool SIndexB_O::AddCounted(uint32_t resource, uint32_t postingResource,
                           std::vector<uint32_t>& symbols, std::vector<uint32_t>& counts,
                           uint32_t total, bool binary)
{
    if (!m_pStore)
        return false;
    if (m_pAdder)
    {
        // True means queued, not accepted: whether the store took the postings is known only in
        // FinishAdder, which then enters the total.
        m_pAdder->Add(resource, postingResource, symbols, counts, total, binary);
        return true;
    }
    const uint32_t count = uint32_t(symbols.size());
    const bool accepted = m_pStore->AddPostings(symbols.data(), counts.data(), count,
                                                postingResource, binary) == count;
    // The store cannot recover the build by itself, so the walk is asked to stop rather than count
    // resources for nothing.
    if (m_pStore->Failed() && m_pStop && !m_pStop->IsStopRequested())
        m_pStop->RequestStop();
    // Only a resource whose postings were all accepted gets its total, and the answer is then
    // whether SetWord took it.
    if (m_pIndex2File && accepted)
        return m_pIndex2File->SetWord(resource, total, uint8_t(m_nBlockStart));
    return false;
}

// Counts resources on a reading thread. Each resource read is told by a
// DetachDataStream first and, when it opened, ends with EndResource, where
// its counts are taken out of the counter; ResourceDone hands the oldest of
// them to the writer.
class SIndexWorker : public ResourceProcessorImpl
{
public:
    SIndexWorker(SIndexB_O& owner, ResourceIdxInfoI* counter) : m_owner(owner)
    {
        SetResourceIdxInfo(counter);
    }

    void DetachDataStream() override
    {
        // An entry is queued even for a resource that does not open, and stays empty. If the
        // second of three fails to open, the third still finds its own counts when ResourceDone
        // takes the entries in order.
        ResourceProcessorImpl::DetachDataStream();
        std::lock_guard lock(m_cs);
        if (!m_spare.empty())
        {
            m_pending.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        }
        else
            m_pending.emplace_back();
        // A reused entry still carries its last total and binary flag; left in place, they would
        // be reported for a resource that does not open.
        m_pending.back().symbols.clear();
        m_pending.back().counts.clear();
        m_pending.back().total = 0;
        m_pending.back().binary = false;
    }

    void EndResource() override
    {
        ResourceProcessorImpl::EndResource();
        SCounterI* counter = m_pResourceIdxInfoI->GetCounter();
        // The lists are filled without the lock, which only this thread needs for the short swap
        // below.
        m_symbols.clear();
        m_counts.clear();
        for (SCounterIteratorI* it = counter->GetIterator(); it->IsValid(); it->Next())
        {
            m_symbols.push_back(it->GetSymbol());
            m_counts.push_back(it->GetCount());
        }
        m_owner.NoteBinaryCut(*m_pResourceIdxInfoI, IsBinaryResource());
        std::lock_guard lock(m_cs);
        if (m_pending.empty())
            return;
        // The newest entry is the resource just read, while ResourceDone takes the oldest. A
        // resource's ResourceDone must therefore follow its EndResource, or its entry would leave
        // empty.
        Counted& c = m_pending.back();
        c.symbols.swap(m_symbols);
        c.counts.swap(m_counts);
        c.total = counter->GetSymbols();
        c.binary = IsBinaryResource();
    }

    bool ResourceDone(uint32_t resource, uint32_t postingResource, bool) override
    {
        Counted c;
        {
            std::lock_guard lock(m_cs);
            if (m_pending.empty())
                return false;
            c = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // Called without the lock, since the adder may wait for room and the reading thread would
        // be held up with it.
        const bool ok =
            m_owner.AddCounted(resource, postingResource, c.symbols, c.counts, c.total, c.binary);
        std::lock_guard lock(m_cs);
        // A few emptied lists keep their memory for the resources to come.
        if (m_spare.size() < 4)
            m_spare.push_back(std::move(c));
        return ok;
    }

    // The owner's EndWalk writes the index once for all workers, so nothing is left to do here.
    void EndWalk() override {}
    void GetName(WString& name) override { name = kBlockIndexTotals; }
    uint32_t GetBlockSize() override { return 0; }

private:
    struct Counted
    {
        std::vector<uint32_t> symbols;
        std::vector<uint32_t> counts;
        uint32_t total = 0;
        bool binary = false;
    };

    SIndexB_O& m_owner;
    std::mutex m_cs;
    std::deque<Counted> m_pending;
    std::vector<Counted> m_spare;
    // The reading thread's lists, filled before they are handed over.
    std::vector<uint32_t> m_symbols;
    std::vector<uint32_t> m_counts;
};

std::unique_ptr<IResourceProcessor> SIndexB_O::CreateWorker()
{
    // Kind 5, the one that carries the term dictionary, gets no workers and is counted by the
    // writer alone.
    if (m_nKind == 5 || !m_pResourceIdxInfoI || !m_pStore || m_pStore->Failed())
        return nullptr;
    ResourceIdxInfoI* counter = CreateResourceIdxInfo(m_nKind);
    if (!counter)
        return nullptr;
    // Made as the writer's own counter is at the walk's start.
    counter->SetStopRequest(m_pStop);
    counter->Init(m_nSizeHint);
    // The adder is shared by all workers, and its presence also sends the writer's own resources
    // through the queue, so the store never gets postings from two threads at once.
    if (!m_pAdder)
        m_pAdder = std::make_unique<PostingAdder>(*m_pStore, m_pStop);
    // The worker keeps a reference to this object and must not outlive it. It takes the mode and
    // the cap as they are now; later changes here do not reach it.
    auto worker = std::make_unique<SIndexWorker>(*this, counter);
    worker->SetMapperContext(m_nMapperContext);
    worker->SetBinaryCap(m_nBinaryCodes);
    counter->SetSegmentMode(m_nMapperContext);
    return worker;
}

bool SIndexB_O::WriteTermDictionary(ByteOutStream& out)
{
    return TermDictionary::GetInstance().Save(out);
}

void SIndexB_O::FinishAdder()
{
    if (!m_pAdder)
        return;
    // Totals are entered after the join, so m_pIndex2File is touched by the calling thread only
    // and not by the posting thread.
    const auto totals = m_pAdder->Finish();
    m_pAdder.reset();
    if (m_pIndex2File)
        for (const auto& [resource, total] : totals)
            m_pIndex2File->SetWord(resource, total, uint8_t(m_nBlockStart));
}

void SIndexB_O::EndWalk()
{
    // Comes before everything else: the store may be finished only when the last queued posting is
    // in it.
    FinishAdder();
    m_bWritten = false;
    CreateFolderPath(m_strIndexFolder);
    if (!m_pStore)
    {
        Fail(kIndexOpWrite, EINVAL, FirstOutputPath());
        return;
    }
    const uint32_t total = m_pIndex2File ? m_pIndex2File->GetSize() : 0;
    if (!m_pOut)
    {
        // SetIndexPath did not run or failed: nothing can be written.
        Fail(kIndexOpSaveDir, EINVAL, m_strIndexFolder);
        m_pStore->DeleteTempFiles();
        return;
    }
    // What binary content was left out is said, not silently dropped.
    if (m_nBinaryCut > 0 || m_pStore->GetBinaryPostingsLeftOut() > 0)
        LogLine(u"Index: binary content counted in part: " + UIntToStr(m_nBinaryCut) +
                    u" binary files cut at " + UIntToStr(m_nBinaryCodes) +
                    u" codes; once binary files had added " +
                    UIntToStr(m_pStore->GetBinarySymbols()) + u" new symbols, " +
                    UInt64ToStr(m_pStore->GetBinaryPostingsLeftOut()) +
                    u" more of their postings were left out",
                LOG_INFO);
    m_bWritten = m_strIndexFileName.empty() ? WriteSeparateFiles(total) : WriteIndexFile(total);
    // After a Commit this does nothing more; after a failure it deletes the unfinished file and
    // leaves the old index in place.
    m_pOut.reset();
    if (!m_bWritten)
        LogLine(u"Index not written: " + GetError().m_strPath, LOG_ERROR);
}

bool SIndexB_O::WriteIndexFile(uint32_t resourceTotal)
{
    IndexOutFile& out = *m_pOut;
    out.WriteUInt8(m_nKind);
    out.WriteUInt8(m_nReserved1);
    out.WriteUInt8(m_nReserved2);
    out.WriteUInt32(m_nTableSize);
    out.WriteUInt32(m_nLevel1Size);
    // The bit count the lists were really written with.
    out.WriteUInt32(m_pStore->GetBits());
    out.WriteUInt32(m_nLevel2Size);
    for (int i = 0; i < 3; ++i)
        out.WriteUInt32(kPositionsAt);
    if (out.Failed())
        return Fail(kIndexOpWrite, out.GetError(), out.GetPath());

    uint32_t positions[3] = {cUIMax, cUIMax, cUIMax};
    if (!m_pStore->FinishToStream(out, resourceTotal, positions[0]))
        return Fail(m_pStore->GetError().m_strOperation, m_pStore->GetError().m_nCode,
                    m_pStore->GetError().m_strPath);
    auto position = [&](uint32_t& at)
    {
        // Tested before the value is narrowed to 32 bits, where 4294967306 would turn into 10.
        // Only the start of a section has to fit, not its end.
        if (out.GetPosition() > m_nLimit)
        {
            LogIndexTooLarge(out.GetPath());
            return Fail(kIndexOpWrite, EFBIG, out.GetPath());
        }
        at = uint32_t(out.GetPosition());
        return true;
    };
    if (!position(positions[1]))
        return false;
    out.WriteUInt32(m_pIndex2File ? m_pIndex2File->GetSymbolsUsed() : 0);
    if (m_pIndex2File)
        m_pIndex2File->Save(out);
    // Recorded even when there is no term dictionary; the position then points straight at the
    // mode written last.
    if (!position(positions[2]))
        return false;
    if (!m_strTermDictionaryName.empty())
        WriteTermDictionary(out);
    uint32_t fullCollect = m_nMapperContext;
    // A mode above 2 is reported but still written as it is.
    if (fullCollect > 2)
        ReportAssertion(u"0 <= nFullCollect && nFullCollect <= 2", u"SIndexB_O", __LINE__);
    out.WriteUInt32(fullCollect);

    unsigned char patch[12];
    // Lowest byte first: position 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            patch[i * 4 + b] = uint8_t(positions[i] >> (8 * b));
    // Writes since the header were not tested one by one. The output keeps their first error, and
    // PatchAt refuses after it, so a damaged file is not committed.
    if (!out.PatchAt(kPositionsAt, patch, sizeof(patch)) || !out.Commit())
        return Fail(kIndexOpWrite, out.GetError(), out.GetPath());
    static_assert(kPositionsAt + sizeof(patch) == kHeaderSize);
    return true;
}

bool SIndexB_O::WriteSeparateFiles(uint32_t resourceTotal)
{
    // The files are put in place one after another, so a fault at the dictionary finds the
    // Index2File.txt already replaced.
    if (!m_pStore->FinishToFiles(resourceTotal))
        return Fail(m_pStore->GetError().m_strOperation, m_pStore->GetError().m_nCode,
                    m_pStore->GetError().m_strPath);
    IndexOutFile& tree = *m_pOut;
    // Without m_pIndex2File the output is committed empty.
    if (m_pIndex2File)
        m_pIndex2File->Save(tree);
    if (!tree.Commit())
        return Fail(kIndexOpWrite, tree.GetError(), tree.GetPath());
    if (!m_strTermDictionaryName.empty())
    {
        // If a step fails, the destructor deletes the unfinished dictionary. A failure that left
        // no code in the file is recorded as EIO.
        IndexOutFile terms;
        if (!terms.Create(m_strIndexFolder + m_strTermDictionaryName) ||
            !WriteTermDictionary(terms) || !terms.Commit())
            return Fail(kIndexOpWrite, terms.GetError(), terms.GetPath());
    }
    return true;
}
