#include "kestrin/search/RPSearchEnum.h"

#include "base/LogManager.h"
#include "kestrin/counting/QueryNgramCounter.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/SEHelpExactStrCheckA.h"
#include "kestrin/search/ScoreKeys.h"

#include <algorithm>

namespace
{
const WChar* const kSearchEnumSource = u"RPSearchEnum";

void ReportSearchEnum(const WChar* expression, uint32_t line)
{
    ReportAssertion(expression, kSearchEnumSource, line);
}
} // namespace

RPSearchEnum::RPSearchEnum()
{
    m_pQueryCounter = CreateResourceIdxInfo(m_nKind);
    m_pResourceCounter = new QueryNgramCounter(m_nKind);
    AttachCounter();
}

RPSearchEnum::~RPSearchEnum()
{
    DetachCounter();
    delete m_pQueryCounter;
    delete m_pResourceCounter;
}

void RPSearchEnum::AttachCounter()
{
    // Set directly: the base reports a second attach, and re-attaching the
    // same counter after a walk is expected here.
    m_pResourceIdxInfoI = m_pResourceCounter;
}

void RPSearchEnum::DetachCounter()
{
    m_pResourceIdxInfoI = nullptr;
}

void RPSearchEnum::Clear()
{
    // The counters belong to this processor, not to the base.
    ReleaseDeferred();
    m_deferred.clear();
}

void RPSearchEnum::SetIndexKind(uint8_t kind)
{
    if (kind == m_nKind && m_pQueryCounter && m_pResourceCounter)
        return;
    if (kind < 1 || kind > kLargestKind)
    {
        ReportSearchEnum(u"1 <= nKind && nKind <= m_nMaxKind", __LINE__);
        return;
    }
    const bool attached = m_pResourceIdxInfoI == m_pResourceCounter;
    DetachCounter();
    delete m_pQueryCounter;
    delete m_pResourceCounter;
    m_nKind = kind;
    m_pQueryCounter = CreateResourceIdxInfo(kind);
    m_pResourceCounter = new QueryNgramCounter(kind);
    if (attached || m_pResourceIdxInfoI == nullptr)
        AttachCounter();
}

void RPSearchEnum::SetQuery(const std::string& text, bool matchCase, bool wholeWord, uint32_t mode)
{
    m_strQuery = text;
    m_bMatchCase = matchCase;
    m_bWholeWord = wholeWord;
    m_nMode = mode;
    // The composed mappers belong to the previous query.
    SetTargetMappers(nullptr, nullptr);
    GetMapperManager().Clear();

    bool refused = false;
    if (!text.empty())
    {
        m_pChecker = std::make_unique<SEHelpExactStrCheckA>();
        // An unknown mode leaves a checker without a pattern: it finds
        // nothing, so the search yields no rows.
        refused = !m_pChecker->SetPattern(text, matchCase, wholeWord, mode);
        if (refused)
            m_pChecker = std::make_unique<SEHelpExactStrCheckA>();
        SetIndexKind(uint8_t(std::min<size_t>(text.size(), kLargestKind)));
    }
    else
        m_pChecker.reset();

    // The query's alphabet: its symbols under the default table, numbered
    // from the most frequent.
    SymbolsMapperI* base = GetMapperFactory().Get(WString());
    base->Reset();
    std::vector<unsigned char> copy(text.begin(), text.end());
    uint32_t mappedLength = uint32_t(copy.size());
    if (mappedLength)
        base->Map(copy.data(), mappedLength);
    uint32_t counts[256] = {};
    for (uint32_t i = 0; i < mappedLength; ++i)
        ++counts[copy[i]];
    SymbolsMapperI* query = GetMapperManager().Find(WString());
    if (!query)
    {
        DynamicMapper* made = GetMapperManager().MakeDynamic();
        BuildQueryMapper(*made, counts, *base);
        GetMapperManager().Store(WString(), made);
        query = made;
    }
    SetTargetMappers(query, base);
    SetMapperContext(GetMapperContext());

    uint32_t distinct = 0;
    if (!text.empty())
    {
        query->Reset();
        std::vector<unsigned char> mapped(text.begin(), text.end());
        uint32_t n = uint32_t(mapped.size());
        query->Map(mapped.data(), n);
        if (n > mapped.size())
        {
            ReportSearchEnum(u"nMaxLength >= nBuffOut", __LINE__);
            n = uint32_t(mapped.size());
        }
        m_pQueryCounter->Init(
            uint32_t(std::min<uint64_t>(2 * uint64_t(text.size()), kCounterSize)));
        m_pQueryCounter->ProcessData(mapped.data(), n);
        m_pQueryCounter->Collect();
        m_pQueryCounter->GetCounter()->Sort();
        SetMapperContext(GetMapperContext());
        distinct = m_pQueryCounter->GetCounter()->GetCollected();
    }
    if (refused || (m_pChecker && m_pChecker->GetMode() != 0))
        distinct = 0;
    m_nSearchStatNonZeros = distinct;
    m_pResourceCounter->Init(distinct ? kCounterSize : 0);
    if (distinct)
        m_pResourceCounter->SetQuery(*m_pQueryCounter->GetCounter());
    if (m_pResultHolder)
        m_pResultHolder->SetUseProbs(distinct != 0, distinct != 0);
}

void RPSearchEnum::SetResultHolder(ResultStructure* holder)
{
    std::lock_guard lock(m_cs);
    if (!holder)
    {
        ReportSearchEnum(u"0 != pResultHolder", __LINE__);
        return;
    }
    const uint32_t trees = holder->GetIndex2FileSize();
    if (trees != uint8_t(trees))
        ReportSearchEnum(u"m_pResultHolder->GetIndex2FileSize() == "
                         u"(GUChar)m_pResultHolder->GetIndex2FileSize()",
                         __LINE__);
    m_pResultHolder = holder;
    if (trees == 0)
    {
        ReportSearchEnum(u"m_nIndex2File > 0", __LINE__);
        m_nIndexId = 255;
        return;
    }
    m_nIndexId = uint8_t(trees - 1);
    SetIndex2File(holder->GetIndex2File(m_nIndexId));
    holder->SetUseProbs(m_nSearchStatNonZeros != 0, m_nSearchStatNonZeros != 0);
}

void RPSearchEnum::SetFlushPosition(uint32_t position)
{
    std::lock_guard lock(m_cs);
    m_nFlushPos = position;
}

void RPSearchEnum::FlushResults()
{
    std::lock_guard lock(m_cs);
    if (m_pResultHolder)
        m_nFlushPos = m_pResultHolder->PackResults(m_nFlushPos);
}

bool RPSearchEnum::ModifiesData()
{
    return m_nSearchStatNonZeros != 0 || (m_pChecker && !m_pChecker->IsMatchCase());
}

bool RPSearchEnum::NeedsContent()
{
    return m_nSearchStatNonZeros != 0 || m_pChecker != nullptr;
}

bool RPSearchEnum::Counting() const
{
    if (m_nSearchStatNonZeros == 0 || m_nSearchStatNonZeros == cUIMax)
        return false;
    return !m_pChecker || m_pChecker->IsFound();
}

void RPSearchEnum::BeginResource()
{
    ResourceProcessorImpl::BeginResource();
    if (m_pChecker)
        m_pChecker->Reset();
    m_bLastBlock = false;
    m_pBlockBuffer = nullptr;
    ReleaseDeferred();
}

void RPSearchEnum::CountDeferred()
{
    // The resource's mapper is chosen at the first block counted, from the
    // charset the filter had set for that block.
    const WString current = m_strCharset;
    for (size_t k = 0; k < m_nDeferred; ++k)
    {
        DeferredBlock& block = m_deferred[k];
        m_strCharset = block.charset;
        CountBlock(block.data, block.length, block.fold);
    }
    m_strCharset = current;
    ReleaseDeferred();
}

bool RPSearchEnum::ProcessData(BYTE* bytes, uint32_t length)
{
    const bool last = m_bLastBlock;
    m_bLastBlock = false;
    LockedBuffer* own = m_pBlockBuffer && m_pBlockBuffer->GetData() == bytes ? m_pBlockBuffer : nullptr;
    m_pBlockBuffer = nullptr;
    const unsigned char* fold = nullptr;
    if (m_pChecker)
    {
        m_pChecker->Check(bytes, length, last);
        if (m_pChecker->LeftUnfolded())
            fold = m_pChecker->GetFoldTable();
    }
    if (m_nSearchStatNonZeros == 0 || m_nSearchStatNonZeros == cUIMax)
        return true;
    // Blocks are counted in order; those before the text turns up wait, and
    // a resource without the text is never counted (unless it is so large
    // that its blocks have to be counted on the way).
    if (m_pChecker && !m_pChecker->IsFound())
    {
        // Nothing follows the last block: a resource without the text is
        // never counted, so the block need not be kept.
        if (last)
            return true;
        if (m_nDeferredBytes + length > kMaxDeferredBytes)
            CountDeferred();
        if (!m_pool->Admit(length))
        {
            CountDeferred();
            CountBlock(bytes, length, fold);
            return true;
        }
        if (m_nDeferred == m_deferred.size())
            m_deferred.emplace_back();
        DeferredBlock& block = m_deferred[m_nDeferred++];
        if (!own || !TakeBlock(block, own, length))
        {
            block.bytes.assign(bytes, bytes + length);
            block.data = block.bytes.data();
            block.length = length;
        }
        block.charset = m_strCharset;
        block.fold = fold;
        m_nDeferredBytes += length;
        return true;
    }
    CountDeferred();
    CountBlock(bytes, length, fold);
    return true;
}

LockedBuffer RPSearchEnum::BlockPool::Get(uint32_t size)
{
    {
        std::lock_guard lock(m_cs);
        for (size_t k = m_free.size(); k-- > 0;)
            if (m_free[k].GetSize() == size)
            {
                LockedBuffer found = std::move(m_free[k]);
                m_free.erase(m_free.begin() + std::ptrdiff_t(k));
                return found;
            }
    }
    LockedBuffer made;
    made.Reserve(size);
    return made;
}

void RPSearchEnum::BlockPool::Put(LockedBuffer buffer)
{
    if (buffer.GetSize() == 0)
        return;
    std::lock_guard lock(m_cs);
    // What the budget lets the walk hold at once is kept for the next
    // blocks; more is given back.
    size_t kept = 0;
    for (const LockedBuffer& free : m_free)
        kept += free.GetSize();
    if (kept + buffer.GetSize() <= kMaxHeldBytes)
        m_free.push_back(std::move(buffer));
}

bool RPSearchEnum::BlockPool::Admit(size_t bytes)
{
    std::lock_guard lock(m_cs);
    if (m_nHeld + bytes > kMaxHeldBytes)
        return false;
    m_nHeld += bytes;
    return true;
}

void RPSearchEnum::BlockPool::Discharge(size_t bytes)
{
    std::lock_guard lock(m_cs);
    m_nHeld -= std::min(bytes, m_nHeld);
}

void RPSearchEnum::ReleaseDeferred()
{
    for (size_t k = 0; k < m_nDeferred; ++k)
    {
        DeferredBlock& block = m_deferred[k];
        if (block.taken.GetSize() != 0)
            m_pool->Put(std::move(block.taken));
        // A copy of a large block is not kept for the next resource.
        if (block.bytes.capacity() > (size_t(1) << 20))
            std::vector<BYTE>().swap(block.bytes);
    }
    // The pool is shared by every reading thread: a resource that held
    // nothing back (most are read in one block) does not take its lock.
    if (m_nDeferredBytes != 0)
        m_pool->Discharge(m_nDeferredBytes);
    m_nDeferred = 0;
    m_nDeferredBytes = 0;
}

bool RPSearchEnum::TakeBlock(DeferredBlock& block, LockedBuffer* buffer, uint32_t length)
{
    // The stream gets memory of its buffer's size in exchange: its block
    // size is that size.
    const uint32_t size = buffer->GetSize();
    if (length > size)
        return false;
    LockedBuffer spare = m_pool->Get(size);
    if (spare.GetSize() != size)
        return false;
    block.taken = std::move(*buffer);
    *buffer = std::move(spare);
    block.data = block.taken.GetData();
    block.length = length;
    return true;
}

void RPSearchEnum::CountBlock(const BYTE* bytes, uint32_t length, const unsigned char* fold)
{
    // Mapping and counting in one pass: the block is not rewritten (no
    // processor after this one sees it), and the mapper's shortening of
    // separator runs does not change the codes.
    if (!m_pCurrentMapper)
        m_pCurrentMapper = ChooseMapper();
    if (m_pResourceIdxInfoI != m_pResourceCounter)
        return;
    const unsigned char* table = m_pCurrentMapper->GetTable();
    if (fold)
    {
        // Read as lower-cased: the table lower-cases (twice gives once, so
        // the bytes the checker did lower-case read the same).
        for (unsigned b = 0; b < 256; ++b)
            m_foldedTable[b] = table[fold[b]];
        table = m_foldedTable;
    }
    m_pResourceCounter->ProcessUnmapped(table, bytes, length);
}

bool RPSearchEnum::ProcessName(BYTE* bytes, uint32_t length)
{
    if (!Counting())
        return true;
    return ResourceProcessorImpl::ProcessName(bytes, length);
}

void RPSearchEnum::EndResource()
{
    // A match the last block may have left undecided (a stream that does
    // not know its end says which block was last only now).
    if (m_pChecker)
        m_pChecker->Finish();
    if (Counting())
        ResourceProcessorImpl::EndResource();
    if (m_bWorker)
    {
        PendingRow row;
        Decide(row);
        std::lock_guard lock(m_cs);
        if (!m_pending.empty())
            m_pending.back() = row;
    }
}

void RPSearchEnum::DetachDataStream()
{
    ResourceProcessorImpl::DetachDataStream();
    // A worker is told this before each resource: the resource's decision
    // is "no row" until it ends (a file that does not open never does).
    if (m_bWorker)
    {
        std::lock_guard lock(m_cs);
        m_pending.emplace_back();
    }
}

void RPSearchEnum::Decide(PendingRow& row)
{
    if (m_nSearchStatNonZeros == cUIMax || (m_pChecker && !m_pChecker->IsFound()))
        return;
    if (m_nSearchStatNonZeros == 0)
    {
        row.row = true;
        return;
    }
    uint32_t matched = 0;
    Score(row.exponent, row.mantissa, matched);
    row.missing = m_nSearchStatNonZeros - matched;
    if (!m_pChecker && (row.missing > m_nMaxMissing || matched == 0))
        return;
    row.row = row.scored = true;
}

void RPSearchEnum::BeginWalk(uint32_t)
{
    // The counters were sized by the query; a walk only brings the
    // resource counter back if an earlier walk's end took it away.
    AttachCounter();
}

void RPSearchEnum::EndWalk()
{
    DetachCounter();
    Clear();
}

void RPSearchEnum::Score(uint32_t& exponent, double& mantissa, uint32_t& matched)
{
    SCounterI* query = m_pQueryCounter->GetCounter();
    SCounterI* resource = m_pResourceCounter->GetCounter();
    resource->Sort();
    const uint32_t nq = m_nSearchStatNonZeros;
    const uint32_t nr = resource->GetCollected();
    const uint32_t* qCounts = query->GetCounts();
    const uint32_t* rCounts = resource->GetCounts();
    const double total = resource->GetSymbols();
    double m = 1.0;
    uint64_t exp = 0;
    matched = 0;
    for (uint32_t i = 0, j = 0; i < nq && j < nr;)
    {
        const uint32_t a = query->GetSymbolAt(i);
        const uint32_t b = resource->GetSymbolAt(j);
        if (a < b)
        {
            ++i;
            continue;
        }
        if (b < a)
        {
            ++j;
            continue;
        }
        const ScoreStep step = MultiplyScore(m, exp, total / double(rCounts[j]) - 1.0, qCounts[i]);
        if (step.tinyFactor)
            ReportSearchEnum(u"cdNegLBound >= dTmp || dTmp >= cdLBound", __LINE__);
        if (step.tinyProduct)
            ReportSearchEnum(u"cdNegLBound >= dProb || dProb >= cdLBound", __LINE__);
        ++matched;
        ++i;
        ++j;
    }
    if (IsTinyScore(m))
        m = 0.0;
    exponent = uint32_t(std::min<uint64_t>(exp, cUIMax));
    mantissa = m;
}

std::unique_ptr<IResourceProcessor> RPSearchEnum::CreateWorker()
{
    std::lock_guard lock(m_cs);
    if (m_nSearchStatNonZeros == cUIMax)
        return nullptr;
    auto worker = std::make_unique<RPSearchEnum>();
    worker->SetMapperContext(GetMapperContext());
    worker->SetQuery(m_strQuery, m_bMatchCase, m_bWholeWord, m_nMode);
    // A kind set after the query would count other n-grams than the query's.
    if (worker->m_nKind != m_nKind || worker->m_nSearchStatNonZeros != m_nSearchStatNonZeros)
        return nullptr;
    worker->m_pResultHolder = m_pResultHolder;
    worker->m_nIndexId = m_nIndexId;
    worker->m_nMaxMissing = m_nMaxMissing;
    worker->m_pIndex2File = m_pIndex2File;
    worker->m_bWorker = true;
    worker->m_bNamesOnly = m_bNamesOnly;
    worker->m_pool = m_pool;
    worker->BeginWalk(0);
    return worker;
}

bool RPSearchEnum::ResourceDone(uint32_t first, uint32_t, bool recordedBefore)
{
    std::lock_guard lock(m_cs);
    if (m_bWorker)
    {
        if (m_pending.empty())
            return true;
        const PendingRow row = m_pending.front();
        m_pending.pop_front();
        if (!row.row || !m_pResultHolder || m_nIndexId == 255 || first == cUIMax)
            return true;
        const bool held = recordedBefore && m_pResultHolder->HasRow(m_nIndexId, first);
        if (!row.scored)
        {
            m_pResultHolder->Reserve(1, false, false);
            m_pResultHolder->Add(m_nIndexId, first, held);
            return true;
        }
        const bool extra = m_nMaxMissing != 0;
        m_pResultHolder->Reserve(1, true, extra);
        m_pResultHolder->AddScored(m_nIndexId, first, row.exponent, row.mantissa, row.missing,
                                   extra, held);
        return true;
    }
    if (m_nSearchStatNonZeros == cUIMax)
    {
        ReportSearchEnum(u"m_nSearchStatNonZeros < cUIMax", __LINE__);
        return true;
    }
    if (!m_pResultHolder || m_nIndexId == 255 || first == cUIMax)
        return true;
    if (m_pChecker && !m_pChecker->IsFound())
        return true;
    // Only a row of this start path's tree is the same resource.
    const bool hold = recordedBefore && m_pResultHolder->HasRow(m_nIndexId, first);
    if (m_nSearchStatNonZeros == 0)
    {
        m_pResultHolder->Reserve(1, false, false);
        m_pResultHolder->Add(m_nIndexId, first, hold);
        return true;
    }
    uint32_t exponent = 0;
    uint32_t matched = 0;
    double mantissa = 1.0;
    Score(exponent, mantissa, matched);
    const uint32_t missing = m_nSearchStatNonZeros - matched;
    // The exact check proves the text is there; the n-grams only rank it.
    // Runs at the query's edges may be longer in the resource (the query
    // "ab cd" in "xab cdx"), so a resource can lack some or all of them and
    // still hold the text. Without an exact check the statistics decide.
    if (!m_pChecker && (missing > m_nMaxMissing || matched == 0))
        return true;
    const bool useExtra = m_nMaxMissing != 0;
    m_pResultHolder->Reserve(1, true, useExtra);
    m_pResultHolder->AddScored(m_nIndexId, first, exponent, mantissa, missing, useExtra, hold);
    return true;
}

bool RPSearchEnum::KeepsResource()
{
    std::lock_guard lock(m_cs);
    return !m_bWorker || (!m_pending.empty() && m_pending.back().row);
}

void RPSearchEnum::ForgetResource()
{
    std::lock_guard lock(m_cs);
    if (m_bWorker && !m_pending.empty())
        m_pending.pop_back();
}

std::unique_lock<std::recursive_mutex> RPSearchEnum::HoldResults()
{
    std::lock_guard lock(m_cs);
    return m_pResultHolder ? m_pResultHolder->Hold() : std::unique_lock<std::recursive_mutex>();
}

void RPSearchEnum::RenumberRecords(uint32_t first, const std::vector<uint32_t>& newIds)
{
    // The walk calls this holding the results' lock, which everywhere else
    // is taken inside m_cs: taking m_cs here could deadlock. The holder and
    // its index are set before a walk starts and stay for all of it.
    if (m_pResultHolder && m_nIndexId != 255)
        m_pResultHolder->RenumberRecords(m_nIndexId, first, newIds);
}
