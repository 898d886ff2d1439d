#include "jobs/model/DataDisplay4Base.h"

#include "base/LogManager.h"
#include "base/MaskProcessor.h"
#include "base/OperationProgress.h"
#include "base/PerfTimer.h"
#include "base/StringResources.h"
#include "base/Strings.h"

#include "jobs/model/FilterJob.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace
{
const WChar kSource[] = u"DataDisplay4Base";
// At most one progress report per this many milliseconds.
constexpr uint64_t kFilterReportInterval = 500;

// Whether rows that passed the current text may be narrowed by the new one
// alone. A duplicates condition never narrows: its groups are runs of the
// rows that pass, so fewer rows passing can join runs that were apart.
bool NarrowsText(const WString& current, const WString& next)
{
    MaskProcessor was, now;
    was.SetMask(current);
    now.SetMask(next);
    return !was.IsCountGiven() && !now.IsCountGiven() && was.IsSubsetOf(now);
}

// Where each data row to be removed stands in the index order, so that a
// removal while filtered finds its slot without searching the whole order
// for every row. Rows are tracked only when asked for; a dense table serves
// when the positions are small enough, a hash table otherwise.
class SlotIndex
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    SlotIndex(const std::vector<uint32_t>& rows, const uint32_t* order, uint32_t count)
    {
        uint32_t top = 0;
        for (uint32_t i = 0; i < count; ++i)
            top = std::max(top, order[i]);
        for (uint32_t v : rows)
            top = std::max(top, v);
        m_bDense = uint64_t(top) < uint64_t(count) * 4 + (1u << 20);
        if (m_bDense)
        {
            m_dense.assign(size_t(top) + 1, kUntracked);
            for (uint32_t v : rows)
                m_dense[v] = kNone;
        }
        else
        {
            m_sparse.reserve(rows.size());
            for (uint32_t v : rows)
                m_sparse.emplace(v, kNone);
        }
        // The first slot of each tracked row, as a search from the start finds it.
        for (uint32_t i = 0; i < count; ++i)
            if (uint32_t* slot = Find(order[i]); slot && *slot == kNone)
                *slot = i;
    }

    // The slot of a tracked row (kNone when it is not in the order), or null
    // for a row that is not tracked.
    uint32_t* Find(uint32_t row)
    {
        if (m_bDense)
            return row < m_dense.size() && m_dense[row] != kUntracked ? &m_dense[row] : nullptr;
        const auto it = m_sparse.find(row);
        return it == m_sparse.end() ? nullptr : &it->second;
    }

private:
    static constexpr uint32_t kUntracked = 0xFFFFFFFE;

    bool m_bDense = true;
    std::vector<uint32_t> m_dense;
    std::unordered_map<uint32_t, uint32_t> m_sparse;
};
} // namespace

CDataDisplay4Base::CDataDisplay4Base(const ColumnMap& columns, const ColumnPositionMap& positions)
    : m_mapColumns(columns), m_mapPositions(positions)
{
}

CDataDisplay4Base::~CDataDisplay4Base()
{
    const auto hold = HoldRows(true);
    FreeArrays();
}

std::unique_lock<std::recursive_mutex> CDataDisplay4Base::HoldRows(bool stop)
{
    std::unique_lock hold(m_rowsLock, std::try_to_lock);
    if (hold.owns_lock())
        return hold;
    // The job may be waiting for the user-interface thread (its progress
    // goes to windows): the wait serves such calls.
    WaitServingGuiCalls(
        [&]
        {
            if (stop)
            {
                std::lock_guard lock(m_filterStopLock);
                if (m_pFilterStop)
                    m_pFilterStop->RequestStop();
            }
            return hold.try_lock();
        });
    return hold;
}

void CDataDisplay4Base::FreeArrays()
{
    delete[] m_pIndexOrder.exchange(nullptr, std::memory_order_acq_rel);
    delete[] m_pFilteredIndexes.exchange(nullptr, std::memory_order_acq_rel);
}

void CDataDisplay4Base::Reset()
{
    const auto hold = HoldRows(true);
    m_nCount = 0;
    m_nIndexesMax = 0;
    FreeArrays();
    SetFilteredCount(kNoFilter);
    m_mapFilter.clear();
    m_nSortColumn = kNoSortColumn;
    m_bSortAscending = 0;
}

void CDataDisplay4Base::InitIndexOrder(uint32_t& count)
{
    const auto hold = HoldRows(true);
    auto* order = new uint32_t[count];
    std::iota(order, order + count, 0u);
    auto* filtered = new uint32_t[count]();
    FreeArrays();
    m_nCount = count;
    m_nIndexesMax = count;
    m_pIndexOrder.store(order, std::memory_order_release);
    m_pFilteredIndexes.store(filtered, std::memory_order_release);
}

void CDataDisplay4Base::AppendIndexOrder(uint32_t& count)
{
    const auto hold = HoldRows(true);
    if (count > 0xFFFFFFFFu - m_nIndexesMax)
    {
        ReportAssertion(u"m_nIndexesMax + nCount <= UINT_MAX", kSource, __LINE__);
        return;
    }
    const uint32_t capacity = m_nIndexesMax + count;
    auto* order = new uint32_t[capacity];
    auto* filtered = new uint32_t[capacity]();
    const uint32_t* oldOrder = GetIndexOrder();
    const uint32_t kept = oldOrder ? std::min(m_nCount, m_nIndexesMax) : 0;
    if (kept)
        std::memcpy(order, oldOrder, kept * sizeof(uint32_t));
    std::iota(order + kept, order + capacity, kept);
    const uint32_t* oldFiltered = GetFilteredIndexes();
    const uint32_t filteredCount = GetFilteredCount();
    if (filteredCount != kNoFilter && oldFiltered)
        std::memcpy(filtered, oldFiltered,
                    std::min(filteredCount, m_nIndexesMax) * sizeof(uint32_t));
    FreeArrays();
    m_nIndexesMax = capacity;
    m_pIndexOrder.store(order, std::memory_order_release);
    m_pFilteredIndexes.store(filtered, std::memory_order_release);
}

bool CDataDisplay4Base::FilterColumn(uint8_t*, int32_t, WString, uint32_t*, uint32_t**, StopFlag*,
                                     IFilterJobOwner**, IOperationProgress*, uint32_t, uint32_t)
{
    return false;
}

bool CDataDisplay4Base::IsFilterChanged(const ColumnFilterMap& filters, bool& canRefine,
                                        int32_t& changedColumn) const
{
    canRefine = false;
    changedColumn = -1;
    if (!hasResults())
        return false;
    if (filters.empty())
        return !m_mapFilter.empty();
    if (filters == m_mapFilter)
        return false;
    canRefine = filters.size() == m_mapFilter.size() || filters.size() == m_mapFilter.size() + 1;
    // A column that lost its filter widens the rows, whatever else changed.
    for (const auto& [id, text] : m_mapFilter)
        if (filters.find(id) == filters.end())
            canRefine = false;
    for (auto it = filters.begin(); canRefine && it != filters.end(); ++it)
    {
        const auto current = m_mapFilter.find(it->first);
        if (current != m_mapFilter.end() && current->second == it->second)
            continue;
        const bool narrower = current == m_mapFilter.end() || NarrowsText(current->second, it->second);
        if (narrower && changedColumn == -1)
            changedColumn = it->first;
        else
        {
            canRefine = false;
            changedColumn = -1;
        }
    }
    return true;
}

bool CDataDisplay4Base::SetFilter(const ColumnFilterMap& filters)
{
    if (!hasResults())
    {
        m_mapFilter.clear();
        SetFilteredCount(kNoFilter);
        return false;
    }
    m_mapFilter = filters;
    if (filters.empty())
    {
        SetFilteredCount(kNoFilter);
        return false;
    }
    return true;
}

bool CDataDisplay4Base::ApplyFilter(bool refine, int32_t changedColumn, StopFlag* stopEvent,
                                    IFilterJobOwner** owner, IOperationProgress* progress,
                                    uint32_t spare)
{
    // The rows are the job's until it ends: an owner that frees or reorders
    // the arrays meanwhile waits for it (HoldRows).
    const std::lock_guard held(m_rowsLock);
    {
        std::lock_guard lock(m_filterStopLock);
        m_pFilterStop = stopEvent;
    }
    struct Leave
    {
        CDataDisplay4Base& model;
        ~Leave()
        {
            std::lock_guard lock(model.m_filterStopLock);
            model.m_pFilterStop = nullptr;
        }
    } leave{*this};

    uint32_t* const filtered = GetFilteredIndexes();
    uint32_t* const order = GetIndexOrder();
    if (!filtered || !order)
        return true;
    const uint32_t published = GetFilteredCount();
    const bool refining = published != kNoFilter && refine && changedColumn != -1;
    uint32_t count = refining ? published : m_nCount;
    uint32_t* rows = refining ? filtered : order;
    count = std::min(count, m_nIndexesMax);
    const uint32_t head = hasResults() ? std::min(m_nHeadRows, count) : 0;

    // The list reads only rows this pass has written: while the pass
    // rewrites the array it shows the head rows (and, from the first
    // report on, the rows found so far).
    if (published != kNoFilter)
        SetFilteredCount(std::min(published, head));
    for (uint32_t i = 0; i < head; ++i)
        StoreFilteredRow(i, order[i]);

    const ColumnFilterMap filters = m_mapFilter;
    uint8_t stop = 0;
    if (refining)
    {
        const auto it = filters.find(changedColumn);
        if (it != filters.end())
            FilterColumn(&stop, it->first, it->second, &count, &rows, stopEvent, owner, progress,
                         head, spare);
    }
    else
        for (auto it = filters.begin(); it != filters.end() && !stop; ++it)
            FilterColumn(&stop, it->first, it->second, &count, &rows, stopEvent, owner, progress,
                         head, spare);

    // A model whose column filter applies nothing leaves its input where it
    // was: all of it passes.
    if (count != kNoFilter && rows != filtered)
        for (uint32_t i = head; i < count; ++i)
            StoreFilteredRow(i, rows[i]);
    SetFilteredCount(count);
    return true;
}

uint64_t CDataDisplay4Base::GetFilterClock() const
{
    if (m_filterClock)
        return m_filterClock();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void CDataDisplay4Base::ReportFilterProgress(uint8_t* stop, uint32_t inputRow, uint32_t& outCount,
                                             StopFlag* stopEvent, IFilterJobOwner** owner,
                                             IOperationProgress* progress, uint64_t& lastReport,
                                             uint32_t step)
{
    if (owner && *owner && step && inputRow % step == 0)
    {
        const uint64_t now = GetFilterClock();
        if (now - lastReport > kFilterReportInterval)
        {
            lastReport = now;
            SetFilteredCount(outCount);
            (*owner)->OnFilterProgress(outCount);
        }
    }
    if (progress && inputRow % 1000 == 0)
        progress->SetDone(inputRow);
    if (stopEvent && stopEvent->IsStopRequested())
    {
        stopEvent->Reset();
        SetFilteredCount(kNoFilter);
        outCount = kNoFilter;
        if (stop)
            *stop = 1;
    }
}

void CDataDisplay4Base::AllocColumnCache()
{
    FreeColumnCache();
    m_ppColumnCache = std::make_unique<ColumnInfo*[]>(kColumnCacheSize);
    m_nColumnCacheCount = kColumnCacheSize;
}

void CDataDisplay4Base::FreeColumnCache()
{
    m_ppColumnCache.reset();
    m_nColumnCacheCount = 0;
}

uint32_t CDataDisplay4Base::GetItemCount() const
{
    if (!hasResults())
        return 0;
    const uint32_t filtered = GetFilteredCount();
    return filtered != kNoFilter ? filtered : m_nCount;
}

uint32_t CDataDisplay4Base::GetItemIndex(uint32_t row) const
{
    // A list may still ask for rows of an older, larger count: a row past
    // the arrays answers itself rather than a read past their end.
    const uint32_t capacity = m_nIndexesMax;
    const uint32_t filteredCount = GetFilteredCount();
    const uint32_t* order = GetIndexOrder();
    if (order && filteredCount == kNoFilter)
        return row < capacity ? order[row] : row;
    const uint32_t* filtered = GetFilteredIndexes();
    if (filtered && filteredCount != kNoFilter)
    {
        if (row < filteredCount && row < capacity)
            return std::atomic_ref<const uint32_t>(filtered[row]).load(std::memory_order_relaxed);
        if (row < m_nCount && row < capacity)
        {
            if (!order)
            {
                ReportAssertion(u"0 != m_pIndexOrder", kSource, 463);
                return row;
            }
            return order[row];
        }
    }
    return row;
}

ColumnInfo& CDataDisplay4Base::GetColumnInfo(int32_t id)
{
    return m_mapColumns[id];
}

ColumnInfo& CDataDisplay4Base::GetColumnAt(int32_t position)
{
    auto lookUp = [this, position]() -> ColumnInfo&
    { return m_mapColumns[m_mapPositions[position]]; };
    if (m_nColumnCacheCount && position >= 0 && uint32_t(position) < m_nColumnCacheCount)
    {
        ColumnInfo*& cached = m_ppColumnCache[position];
        if (!cached)
            cached = &lookUp();
        return *cached;
    }
    return lookUp();
}

void CDataDisplay4Base::LoadColumnTitles(const ColumnTitleSource& source)
{
    for (auto& [id, column] : m_mapColumns)
        ReportColumn::LoadName(column, source);
}

void CDataDisplay4Base::Sort(bool ascending, int32_t columnId)
{
    // The rows the job is choosing are the ones to sort.
    const auto hold = HoldRows(false);
    if (!GetIndexOrder() || m_bBusy ||
        (columnId == m_nSortColumn && ascending == (m_bSortAscending != 0)))
        return;
    if (!hasResults())
    {
        ReportAssertion(u"hasResults()", kSource, 242);
        return;
    }
    m_bBusy = true;
    PerfTimer timer;
    timer.Start();
    LogLine(u"Execute sorting...", LOG_INFO);

    uint32_t* order = m_pIndexOrder.exchange(nullptr, std::memory_order_acq_rel);
    uint32_t* filtered = m_pFilteredIndexes.exchange(nullptr, std::memory_order_acq_rel);
    // The arrays go back whatever happens, also when a sort runs out of memory.
    struct Reattach
    {
        CDataDisplay4Base& model;
        uint32_t* order;
        uint32_t* filtered;
        ~Reattach()
        {
            model.m_pIndexOrder.store(order, std::memory_order_release);
            model.m_pFilteredIndexes.store(filtered, std::memory_order_release);
            model.m_bBusy = false;
        }
    } reattach{*this, order, filtered};

    const uint32_t filteredCount = GetFilteredCount();
    uint32_t n = 0;
    uint32_t* range = nullptr;
    if (filteredCount == kNoFilter)
    {
        const uint32_t first = std::min(m_nHeadRows, m_nCount);
        n = m_nCount - first;
        n = n > m_nTailRows ? n - m_nTailRows : 0;
        range = order + first;
    }
    else if (filtered)
    {
        const uint32_t first = std::min(m_nHeadRows, filteredCount);
        n = filteredCount - first;
        range = filtered + first;
    }

    const bool flip = columnId == m_nSortColumn;
    m_bSortAscending = ascending ? 1 : 0;
    m_nSortColumn = columnId;
    if (flip)
        std::reverse(range, range + n);
    else
    {
        AllocColumnCache();
        SortRange(n, range);
        FreeColumnCache();
    }

    timer.Stop();
    LogLine(u"Sort Time: " + DoubleToStr(timer.GetSeconds()), LOG_INFO);
}

void CDataDisplay4Base::RemoveSelectedBlocks(std::vector<RowBlock>& vecSelectedBlocks)
{
    const auto hold = HoldRows(false);
    if (vecSelectedBlocks.empty())
    {
        ReportAssertion(u"vecSelectedBlocks.size() > 0", kSource, 516);
        return;
    }
    const bool filteredMode = IsFilterActive();
    uint32_t* rows = filteredMode ? GetFilteredIndexes() : GetIndexOrder();
    const uint32_t used =
        std::min(filteredMode ? GetFilteredCount() : m_nCount, rows ? m_nIndexesMax : 0u);

    // Blocks past the rows in use, or out of order, come from a stale
    // selection: they are cut to the rows in use so that nothing outside the
    // arrays is read or moved.
    uint32_t write = vecSelectedBlocks.front().first;
    AdjustRemovalStart(write);
    std::vector<RowBlock> blocks;
    blocks.reserve(vecSelectedBlocks.size());
    uint32_t read = std::min(write, used);
    for (size_t i = 0; i < vecSelectedBlocks.size(); ++i)
    {
        const uint32_t begin = i == 0 ? read : std::clamp(vecSelectedBlocks[i].first, read, used);
        const uint32_t end = std::clamp(vecSelectedBlocks[i].second, begin, used);
        blocks.emplace_back(begin, end);
        read = end;
    }

    if (rows)
    {
        if (filteredMode)
            RemoveFilteredRows(blocks);
        uint32_t to = blocks.front().first;
        uint32_t from = blocks.front().second;
        uint32_t removed = from - to;
        for (size_t i = 1; i < blocks.size(); ++i)
        {
            const uint32_t keep = blocks[i].first - from;
            std::memmove(rows + to, rows + from, keep * sizeof(uint32_t));
            to += keep;
            removed += blocks[i].second - blocks[i].first;
            from = blocks[i].second;
        }
        std::memmove(rows + to, rows + from, (used - from) * sizeof(uint32_t));
        if (filteredMode)
            SetFilteredCount(used - removed);
        else
            m_nCount -= removed;
    }
    vecSelectedBlocks.clear();
    m_strSource.clear();
}

void CDataDisplay4Base::RemoveFilteredRows(const std::vector<RowBlock>& blocks)
{
    // Each removed row also leaves the index order: its slot takes the last
    // entry in use, so the index order loses its order while the filtered
    // rows keep theirs.
    uint32_t* order = GetIndexOrder();
    const uint32_t* filtered = GetFilteredIndexes();
    if (!order)
        return;
    std::vector<uint32_t> dataRows;
    for (const auto& [begin, end] : blocks)
        for (uint32_t r = begin; r < end; ++r)
            dataRows.push_back(filtered[r]);
    const uint32_t inUse = std::min(m_nCount, m_nIndexesMax);
    SlotIndex slots(dataRows, order, inUse);
    uint32_t count = inUse;
    for (uint32_t row : dataRows)
    {
        uint32_t* slot = slots.Find(row);
        if (!slot || *slot == SlotIndex::kNone || count == 0)
            continue;
        const uint32_t at = *slot;
        const uint32_t last = order[count - 1];
        order[at] = last;
        if (uint32_t* moved = slots.Find(last); moved && *moved == count - 1)
            *moved = at;
        *slot = SlotIndex::kNone;
        --count;
    }
    m_nCount -= inUse - count;
}
