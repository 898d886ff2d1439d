// The model behind every owner-data list: which data row each shown row
// holds (the index order, and the filtered rows while a column filter is
// active), the columns, the column filter texts and the current sort.
//
// It holds no data of its own: CDataDisplay4Shell (result sets) and
// CDataDisplay4Table (table documents) derive from it and supply the rows,
// the cell texts and the key order of a sort. A list asks GetItemCount,
// maps every shown row through GetItemIndex and asks GetCellText with the
// column id stored in its header.
//
// Rows are 32-bit positions, never copies: a sort or a filter over millions
// of rows moves only positions. Everything runs on the UI thread except the
// column-filter job, which writes the filtered rows from its own thread and
// publishes each count only after the entries below it (release/acquire;
// the entries themselves are written and read as relaxed atomics, so a
// reader of an older count meets whole rows only),
// and the list's item worker, which may read GetItemIndex at any time: a
// sort detaches both arrays while it runs, so such a reader sees the
// identity order instead of a half-sorted one.
#pragma once

#include "base/Types.h"
#include "jobs/model/ColumnInfo.h"
#include "jobs/model/ReportColumn.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class IOperationProgress;
class StopFlag;
// The window that receives the column-filter job's messages (declared with
// the job, FilterJob.h).
class IFilterJobOwner;

// A block of shown rows [begin, end).
using RowBlock = std::pair<uint32_t, uint32_t>;
// Column filter texts by column id.
using ColumnFilterMap = std::map<int32_t, WString>;

class CDataDisplay4Base
{
public:
    // The filtered count while no filter is active.
    static constexpr uint32_t kNoFilter = 0xFFFFFFFF;
    // The sort column while the rows are in no known order.
    static constexpr int32_t kNoSortColumn = -1;
    // Column records looked up once per sort instead of once per row.
    static constexpr uint32_t kColumnCacheSize = 100;

    CDataDisplay4Base(const ColumnMap& columns, const ColumnPositionMap& positions);
    virtual ~CDataDisplay4Base();
    CDataDisplay4Base(const CDataDisplay4Base&) = delete;
    CDataDisplay4Base& operator=(const CDataDisplay4Base&) = delete;

    // No rows, no arrays, no filter, no sort.
    virtual void Reset();
    // The identity order over count rows; the filtered array is made anew
    // (contents unset), the filtered count is left alone.
    virtual void InitIndexOrder(uint32_t& count);
    // Room for count more rows: the new slots hold their own positions. The
    // row count stays: the caller raises it once the new rows are filled.
    virtual void AppendIndexOrder(uint32_t& count);
    // Whether a data source is attached.
    virtual bool hasResults() const { return false; }
    virtual WString GetCellText(uint32_t position, int32_t columnId) { return WString(); }
    virtual void SetCellText(uint32_t position, int32_t columnId, const WString& text) {}
    // Orders count entries at rows by the current sort column and direction.
    virtual void SortRange(uint32_t& count, uint32_t*& rows) {}
    // Applies one column condition (the column-filter job calls it): reads
    // *count rows from *rows, writes those that pass to the filtered array
    // from start on and leaves *count and *rows describing that output. The
    // base applies nothing and answers false.
    virtual bool FilterColumn(uint8_t* stop, int32_t columnId, WString filterText, uint32_t* count,
                              uint32_t** rows, StopFlag* stopEvent, IFilterJobOwner** owner,
                              IOperationProgress* progress, uint32_t start, uint32_t spare);
    virtual int GetCellAlignment(uint32_t row, int32_t columnPosition) { return 0; }
    virtual void AllocColumnCache();
    virtual void FreeColumnCache();
    // May move the first row of a removal (a results list keeps its row 0).
    virtual void AdjustRemovalStart(uint32_t& row) {}
    // Forgets the shown rows of the blocks (ascending, not overlapping); the
    // data source is not touched. Empties the vector and the source text.
    virtual void RemoveSelectedBlocks(std::vector<RowBlock>& vecSelectedBlocks);
    // Called after the last shown row was edited to a non-empty text.
    virtual bool AppendEmptyRow() { return false; }
    virtual bool IsEditable() { return false; }
    // The item at a data row was renamed or moved to path (a rename done in
    // place); the base has no paths.
    virtual void SetItemPath(uint32_t position, const WString& path) {}
    // What a shown row holds, as a text that names the same item in the
    // next listing of the same source (a file's path); empty when rows have
    // no such identity, as in the base.
    virtual WString GetRowKey(uint32_t row) { return WString(); }

    // Shown rows: 0 without data, the filtered count while a filter is
    // active, else the row count.
    uint32_t GetItemCount() const;
    // The data row shown at a shown row.
    uint32_t GetItemIndex(uint32_t row) const;
    // The record of a column id; an unknown id gets a default record.
    ColumnInfo& GetColumnInfo(int32_t id);
    // The record of the column at a position; an unknown position or id gets
    // a default entry.
    ColumnInfo& GetColumnAt(int32_t position);
    // Gives every column without a title the source's text of its id and
    // key (ReportColumn::LoadName): titles the user set, or that were loaded
    // before, stay.
    void LoadColumnTitles(const ColumnTitleSource& source);
    // Sorts the shown rows by a column; the head rows keep their place, and
    // without a filter the tail rows too. The same column in the other
    // direction reverses the rows.
    void Sort(bool ascending, int32_t columnId);

    // Column filters. IsFilterChanged tells whether new texts need a filter
    // job, and whether that job may narrow the rows shown now by one column
    // (canRefine, changedColumn) instead of filtering all rows.
    bool IsFilterChanged(const ColumnFilterMap& filters, bool& canRefine,
                         int32_t& changedColumn) const;
    // Stores the texts; true when a filter is now active. The filtered rows
    // shown so far stay until a job publishes new ones.
    bool SetFilter(const ColumnFilterMap& filters);
    // The column-filter job's body (its own thread): filters all rows, or
    // with refine the rows shown now by the changed column, and publishes
    // the count (kNoFilter after a stop).
    bool ApplyFilter(bool refine, int32_t changedColumn, StopFlag* stopEvent,
                     IFilterJobOwner** owner, IOperationProgress* progress, uint32_t spare);
    // Called by FilterColumn after every input row: every step rows at most
    // one progress report per 500 ms (the count published first), progress
    // every 1000 rows, and the stop request, which drops the filter and
    // sets *stop and outCount to kNoFilter. lastReport starts at the time
    // the column filter began (GetFilterClock).
    void ReportFilterProgress(uint8_t* stop, uint32_t inputRow, uint32_t& outCount,
                              StopFlag* stopEvent, IFilterJobOwner** owner,
                              IOperationProgress* progress, uint64_t& lastReport, uint32_t step);
    // Holds the rows against the filter job while an operation frees or
    // reorders the arrays: a running job is waited for (asked to stop first
    // when stop), and none starts until the hold ends. Operations that drop
    // the rows stop the job; a sort and a removal let it finish.
    std::unique_lock<std::recursive_mutex> HoldRows(bool stop);
    // Milliseconds of a steady clock for the progress reports (tests
    // inject one).
    using FilterClock = uint64_t (*)();
    void SetFilterClock(FilterClock clock) { m_filterClock = clock; }
    uint64_t GetFilterClock() const;

    uint32_t GetRowCount() const { return m_nCount; }
    void SetRowCount(uint32_t count) { m_nCount = count; }
    uint32_t GetCapacity() const { return m_nIndexesMax; }
    uint32_t GetFilteredCount() const { return m_nFilteredCount.load(std::memory_order_acquire); }
    // Published by the filter job after the entries below it are written.
    void SetFilteredCount(uint32_t count)
    {
        m_nFilteredCount.store(count, std::memory_order_release);
    }
    bool IsFilterActive() const { return GetFilteredCount() != kNoFilter; }
    uint32_t* GetIndexOrder() const { return m_pIndexOrder.load(std::memory_order_acquire); }
    uint32_t* GetFilteredIndexes() const
    {
        return m_pFilteredIndexes.load(std::memory_order_acquire);
    }
    int32_t GetSortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending != 0; }
    bool IsBusy() const { return m_bBusy; }
    const ColumnMap& GetColumns() const { return m_mapColumns; }
    const ColumnPositionMap& GetPositions() const { return m_mapPositions; }
    // The maps themselves, for the documents that answer for them.
    ColumnMap& GetColumnMap() { return m_mapColumns; }
    ColumnPositionMap& GetPositionMap() { return m_mapPositions; }
    std::map<int32_t, WString>& GetFilterMap() { return m_mapFilter; }
    const ColumnFilterMap& GetFilters() const { return m_mapFilter; }

    // Leading rows that keep their place in sorts and filters (a results
    // list's parent row "..").
    uint32_t m_nHeadRows = 0;
    // Whether the row is the parent row "..".
    bool IsParentRow(uint32_t row) const { return row == 0 && m_nHeadRows > 0; }
    // Trailing rows that keep their place in a sort without a filter (a
    // table's empty last row).
    uint32_t m_nTailRows = 0;
    // Where the rows came from: a folder, a results file, a search.
    WString m_strSource;

protected:
    void FreeArrays();
    // One entry of the filtered array, written while the list may read it
    // (GetItemIndex reads entries the same way).
    void StoreFilteredRow(uint32_t index, uint32_t row)
    {
        std::atomic_ref<uint32_t>(m_pFilteredIndexes.load(std::memory_order_relaxed)[index])
            .store(row, std::memory_order_relaxed);
    }

    uint32_t m_nCount = 0;
    uint32_t m_nIndexesMax = 0;
    std::atomic<uint32_t*> m_pIndexOrder{nullptr};
    std::atomic<uint32_t> m_nFilteredCount{kNoFilter};
    std::atomic<uint32_t*> m_pFilteredIndexes{nullptr};
    // Filter text by column id.
    std::map<int32_t, WString> m_mapFilter;
    ColumnMap m_mapColumns;
    ColumnPositionMap m_mapPositions;
    uint32_t m_nColumnCacheCount = 0;
    std::unique_ptr<ColumnInfo*[]> m_ppColumnCache;
    uint32_t m_bSortAscending = 0;
    int32_t m_nSortColumn = kNoSortColumn;
    bool m_bBusy = false;
    FilterClock m_filterClock = nullptr;
    // Held by a filter job (ApplyFilter) for its whole run, and by the
    // operations that change the arrays; the job's stop request.
    std::recursive_mutex m_rowsLock;
    std::mutex m_filterStopLock;
    StopFlag* m_pFilterStop = nullptr;

private:
    // Takes the data rows of the blocks (shown rows of the filtered array) out
    // of the index order.
    void RemoveFilteredRows(const std::vector<RowBlock>& blocks);
};
