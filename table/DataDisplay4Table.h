// The list model of a table document: the rows, columns, sort and column
// filters of an owner-data list, answered from a CTableStructure.
//
// A file is read in two stages: StartLoad reads its first 1,000 rows (at
// most 8 MB) at once and, when more follows, starts a reader thread (at the
// lowest priority) that reads the whole file again into a second table. The
// thread tells its sink when it has ended; the owner then calls
// TakeLoadedTable on the UI thread, which puts the complete table in place
// of the partial one (or, when the read failed, keeps the partial one and
// marks it incomplete). While a read runs or after it failed the model is
// not editable and the writers refuse it: what is shown is not the file.
//
//   CDataDisplay4Table model(&sink, u"/data/big.csv");
//   model.StartLoad();               // first rows shown at once
//   ... sink.OnTableLoaded() on the reader thread, then on the UI thread:
//   model.TakeLoadedTable();         // all rows
//
// Every table ends with one empty row (for typing new rows), kept last by
// sorts. Column n of the file has the column id 658 + n; its description
// carries the sort kind (0 text, 1 signed, 2 unsigned, 3 floating point).
#pragma once

#include "jobs/model/DataDisplay4Base.h"
#include "table/TableStructure.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The owner's side of the background read: told once, on the reader
// thread, when a read that was not stopped has ended.
class ITableLoadSink
{
public:
    virtual ~ITableLoadSink() = default;
    virtual void OnTableLoaded(bool success) = 0;
};

class CDataDisplay4Table : public CDataDisplay4Base
{
public:
    // The column id of the file's first column (the string of its default
    // title, "A"); column n has kFirstColumnId + n.
    static constexpr int32_t kFirstColumnId = 658;
    // The show/hide command of column n is ID_EXTERNAL_FIRST + n (n up to
    // kLastCommandColumn): the ids above belong to the drive and hot-path
    // commands.
    static constexpr uint64_t kLastCommandColumn = 50;
    static constexpr int32_t kDefaultColumnWidth = 160;
    // What InsertRow answers when it added nothing.
    static constexpr uint32_t kNoPosition = 0xFFFFFFFF;

    // The sink may be null (nobody is told); it must outlive the model.
    CDataDisplay4Table(ITableLoadSink* sink, const WString& path);
    ~CDataDisplay4Table() override;

    bool hasResults() const override { return m_pResultHolder != nullptr; }
    // The cell of data row `row` and column id: empty for a null cell.
    WString GetCellText(uint32_t row, int32_t columnId) override;
    void SetCellText(uint32_t row, int32_t columnId, const WString& text) override;
    // Orders count entries of the row order by the sort column's kind and
    // the sort direction; equal keys keep their order ascending and are
    // exactly reversed descending.
    void SortRange(uint32_t& count, uint32_t*& rows) override;
    bool FilterColumn(uint8_t* stop, int32_t columnId, WString filterText, uint32_t* count,
                      uint32_t** rows, StopFlag* stopEvent, IFilterJobOwner** owner,
                      IOperationProgress* progress, uint32_t start, uint32_t codePage) override;
    // Adds an empty row after the last one shown.
    bool AppendEmptyRow() override;
    bool IsEditable() override { return !IsLoading() && !m_bIncomplete; }

    // The stored text of a cell: null for an empty cell or outside the table.
    const WChar* GetRawCellText(uint32_t row, int32_t columnId) const;
    // Stops a reader, drops both tables.
    void Clear();

    // Reads the file (first stage at once, the rest in the background) and
    // builds the columns. False when the file could not be read, or was
    // refused (GetLoadEnd, GetLoadError); the table is then empty but for its
    // final row.
    bool StartLoad();
    // Asks a running reader to stop (it sees the request at its next line)
    // and waits for it; true when there was one.
    bool StopLoad();
    void DeleteTmpTable();
    // The final empty row, the column descriptions from the table (names
    // the file gave, widths the settings keep for its path) and the identity
    // row order. The rows are then in file order: no sort, no filtered rows.
    void BuildColumns();
    // The delimiters of the table, else the setting.
    WString GetDelimiters() const;
    // Parses the text as one row, stores it after every stored row and shows
    // it at `position` (at most the end). Answers that position, or
    // kNoPosition when the table holds the most rows it may.
    uint32_t InsertRow(const WString& text, uint32_t position);
    // Parses the text into rows of fieldsPerRow fields, the k-th field going
    // to column columnOrder[k], stores them and shows them from `position`
    // on. Answers how many rows were added (0: nothing changed).
    uint32_t InsertParsedRows(uint32_t position, const WString& text, uint32_t fieldsPerRow,
                              const std::vector<uint32_t>& columnOrder);
    // A new empty last column; its column id, or -1 without a table.
    int32_t AddColumn();
    // n new empty last columns in one copy of the grid; how many were added
    // (fewer only at the most columns a table may have).
    uint32_t AddColumns(uint32_t n);
    // The rows keep their order but count as sorted by no column: the next
    // sort sorts anew (a column whose type changed is not merely reversed).
    void ForgetSortColumn() { m_nSortColumn = kNoSortColumn; }
    // The cell text as the list shows it in a code page (see RecodeText).
    static WString RecodeCellText(const WString& text, uint32_t codePage);
    // Applies one column's filter text to the rows (the column-filter job's
    // step); false, changing nothing, while the background read runs.
    bool ApplyColumnFilter(uint8_t* stop, int32_t columnId, WString filterText, uint32_t* count,
                           uint32_t** rows, StopFlag* stopEvent, IOperationProgress* progress,
                           uint32_t start, uint32_t codePage);

    // On the UI thread once the sink was told: the complete table takes the
    // place of the shown one (keeping its code page) and the columns are
    // built again; a failed read leaves the shown table, now incomplete
    // (IsIncomplete). False when no ended read was waiting (a late or
    // repeated call): nothing changed.
    bool TakeLoadedTable();

    // Whether a background read runs (or has ended and waits to be taken).
    bool IsLoading() const { return m_loadThread.joinable(); }
    // Whether the table shown is not the whole file: its read failed or was
    // refused after it began.
    bool IsIncomplete() const { return m_bIncomplete; }
    TableLoadEnd GetLoadEnd() const { return m_loadEnd; }
    int GetLoadError() const { return m_nLoadError; }
    uint64_t GetLoadErrorOffset() const { return m_nLoadErrorOffset; }
    // What the read of the table shown changed from the file's text.
    const TableLoadNotes& GetLoadNotes() const { return m_loadNotes; }
    CTableStructure* GetTable() const { return m_pResultHolder.get(); }
    // The data row of the final empty row (the last of the unfiltered order),
    // or kNoPosition.
    uint32_t GetFinalEmptyRow() const;

    // The title of column n when its file gave none: "A" ... "AX" from the
    // string table, then AY, AZ, BA ... by the same rule.
    static WString GetDefaultColumnTitle(uint64_t column);
    // The description of column n.
    static ColumnInfo MakeColumnInfo(uint64_t column, const WString& title, int32_t width);

private:
    struct LoadInfo;
    static void LoadThreadProc(LoadInfo* info);

    std::unique_ptr<CTableStructure> m_pResultHolder;
    std::unique_ptr<CTableStructure> m_pResultHolderTmp;
    std::unique_ptr<LoadInfo> m_pLoadInfo;
    std::thread m_loadThread;
    ITableLoadSink* m_pSink = nullptr;
    bool m_bIncomplete = false;
    TableLoadEnd m_loadEnd = TableLoadEnd::Complete;
    int m_nLoadError = 0;
    uint64_t m_nLoadErrorOffset = 0;
    TableLoadNotes m_loadNotes;
};
