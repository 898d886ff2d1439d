// RPSearchEnum ("SearchEnum"): the search without an index. While the spider
// walks, it looks in every resource's filtered text for the query and makes a
// row of the ResultStructure for each resource that contains it.
//
// Two things happen per resource. The exact check (SEHelpExactStrCheckA)
// decides whether the resource is a hit. The score ranks the hits: the
// query's n-grams (single symbols, pairs, triples or packed 4-grams, by the
// query's length) are compared with the resource's, each shared n-gram
// contributing (F / c - 1)^q (q its count in the query, c in the resource,
// F the resource's total), and the number of query n-grams the resource
// lacks comes first. Smaller is better; the score is kept as a mantissa and
// a power of 8 so long products neither overflow nor underflow.
//
// Text is mapped into the query's own alphabet (the query's symbols plus one
// for every other letter), so the statistics stay small; only the query's
// n-grams and the total are counted (QueryNgramCounter). Blocks in which the
// text has not been found yet are held back (up to 32 MiB) and counted only
// once it turns up, so resources without the text cost the exact check
// alone; a resource's last block (SetLastBlock) is never held back, so a
// resource read in one block is not copied at all, and a block the stream
// lets go (SetBlockBuffer) is held back by trading memory with it, not by
// a copy.
//
// The job: SetQuery once; per start path AddIndex2File on the holder,
// SetResultHolder, SetFlushPosition(holder rows), the walk, FlushResults.
// ResourceDone and FlushResults hold the processor's lock and every holder
// call takes the holder's lock, so views may read rows during the walk.
#pragma once

#include "base/LockedBuffer.h"
#include "kestrin/core/ResourceProcessorImpl.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QueryNgramCounter;
class ResultStructure;
class SEHelpExactStrCheckA;

class RPSearchEnum : public ResourceProcessorImpl
{
public:
    static constexpr uint8_t kLargestKind = 4;
    static constexpr uint32_t kCounterSize = 1000619;
    // Text held back uncounted per resource before it is counted anyway.
    static constexpr size_t kMaxDeferredBytes = size_t(32) << 20;
    // Text held back uncounted by a search and all its workers at once.
    static constexpr size_t kMaxHeldBytes = size_t(8) << 20;

    RPSearchEnum();
    ~RPSearchEnum() override;

    void SetIndexKind(uint8_t kind);
    // text is in the ANSI code page; mode 0 plain, 1 regular expression,
    // 2 wildcards (the expression modes find hits but do not score them).
    void SetQuery(const std::string& text, bool matchCase, bool wholeWord, uint32_t mode);
    // A search without text that lists files for their names alone (their
    // content is read by whoever asked, as Replace in Files does): a file
    // kept for its name need not be read, nor counted unread when it does
    // not open.
    void SetNamesOnly(bool namesOnly) { m_bNamesOnly = namesOnly; }
    void SetResultHolder(ResultStructure* holder);
    void SetFlushPosition(uint32_t position);
    void FlushResults();

    uint8_t GetIndexKind() const { return m_nKind; }
    uint8_t GetIndexId() const { return m_nIndexId; }
    // Distinct n-grams of the query, 0 when nothing is scored, cUIMax before
    // SetQuery.
    uint32_t GetSearchStatNonZeros() const { return m_nSearchStatNonZeros; }

    void Clear() override;
    bool ModifiesData() override;
    bool NeedsContent() override;
    void BeginResource() override;
    bool ProcessData(BYTE* bytes, uint32_t length) override;
    bool ProcessName(BYTE* bytes, uint32_t length) override;
    void EndResource() override;
    void BeginWalk(uint32_t sizeHint) override;
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override;
    void EndWalk() override;
    void GetName(WString& name) override { name = u"SearchEnum"; }
    uint32_t GetBlockSize() override { return 0; }
    // A searcher of the same query, bound to the same result and tree: it
    // checks, counts and scores resources on a reading thread and adds
    // their rows in ResourceDone, one per resource in the order read.
    std::unique_ptr<IResourceProcessor> CreateWorker() override;
    void DetachDataStream() override;
    // Only the resources that become rows need records.
    RecordNeed GetRecordNeed() override { return RecordNeed::Kept; }
    // A row names its record only: the search reads names and content.
    bool NeedsItemDetails() override { return false; }
    bool NeedsContentOfKept() override { return !m_bNamesOnly || NeedsContent(); }
    // With text, a row needs the exact check to find it, which reads
    // content only.
    bool KeepsListedItems() override { return !m_pChecker; }
    // A worker's: whether the resource it just read becomes a row.
    bool KeepsResource() override;
    void ForgetResource() override;
    std::unique_lock<std::recursive_mutex> HoldResults() override;
    void RenumberRecords(uint32_t first, const std::vector<uint32_t>& newIds) override;

private:
    // Whether this resource may still become a row that needs its counts.
    bool Counting() const;
    // Counts the held-back blocks in order and forgets them.
    void CountDeferred();
    // fold: the lower-case table the block is read through when the
    // checker left it unfolded, or null.
    void CountBlock(const BYTE* bytes, uint32_t length, const unsigned char* fold);
    void AttachCounter();
    void DetachCounter();
    // Score of the collected resource statistics against the query's.
    void Score(uint32_t& exponent, double& mantissa, uint32_t& matched);

    std::unique_ptr<SEHelpExactStrCheckA> m_pChecker;
    mutable std::recursive_mutex m_cs;
    uint8_t m_nKind = kLargestKind;
    ResourceIdxInfoI* m_pQueryCounter = nullptr;
    QueryNgramCounter* m_pResourceCounter = nullptr;
    uint32_t m_nSearchStatNonZeros = cUIMax;
    ResultStructure* m_pResultHolder = nullptr;
    uint8_t m_nIndexId = 255;
    uint32_t m_nMaxMissing = 3;
    uint32_t m_nFlushPos = 0;
    // Blocks not yet counted, waiting to see whether the text turns up, each
    // with the charset the filter had set for it. Slots keep their memory
    // from resource to resource; m_nDeferred are in use.
    // A block is either copied into `bytes` or, when the stream let it be
    // taken (SetBlockBuffer), held in `taken`, whose memory the stream got
    // in exchange from the pool; `data` and `length` say where it is.
    struct DeferredBlock
    {
        std::vector<BYTE> bytes;
        LockedBuffer taken;
        const BYTE* data = nullptr;
        uint32_t length = 0;
        WString charset;
        const unsigned char* fold = nullptr;
    };
    // Keeps the block in slot `block` without copying it; false when it
    // cannot (then it is copied).
    bool TakeBlock(DeferredBlock& block, LockedBuffer* buffer, uint32_t length);
    // The taken blocks' memory goes back to the pool; the slots are free.
    void ReleaseDeferred();
    // Memory traded with streams, shared by a search and its workers: the
    // memory a walk touches for held-back blocks is what its reading
    // threads hold at once, not what each of them ever held (fresh memory
    // is slow to touch).
    class BlockPool
    {
    public:
        // Memory of exactly `size` bytes: from the pool, else new.
        LockedBuffer Get(uint32_t size);
        void Put(LockedBuffer buffer);
        // Blocks held back by the search and its workers together stay
        // within a budget: past it a block is counted at once (with those
        // held before it), which gives the same counts later than never.
        bool Admit(size_t bytes);
        void Discharge(size_t bytes);

    private:
        std::mutex m_cs;
        std::vector<LockedBuffer> m_free;
        size_t m_nHeld = 0;
    };
    std::shared_ptr<BlockPool> m_pool = std::make_shared<BlockPool>();
    std::vector<DeferredBlock> m_deferred;
    size_t m_nDeferred = 0;
    size_t m_nDeferredBytes = 0;
    // The mapper's table composed with a lower-case table, for blocks left
    // unfolded.
    unsigned char m_foldedTable[256] = {};
    // A worker's decisions, made when a resource ends, waiting for their
    // ResourceDone in the order the resources were read.
    struct PendingRow
    {
        bool row = false;
        bool scored = false;
        uint32_t exponent = 0;
        double mantissa = 1.0;
        uint32_t missing = 0;
    };
    void Decide(PendingRow& row);
    bool m_bWorker = false;
    bool m_bNamesOnly = false;
    std::deque<PendingRow> m_pending;
    // The query as set, for workers.
    std::string m_strQuery;
    bool m_bMatchCase = false;
    bool m_bWholeWord = false;
    uint32_t m_nMode = 0;
};
