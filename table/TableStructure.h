// One table in memory: a grid of wide-text cells stored row after row, the
// table's size, the set of field delimiters, the code page its text came
// from, the column names its file gave and the file's path.
//
//   CTableStructure table;
//   table.m_strPath = u"/data/prices.csv";
//   if (table.Load(nullptr, 1000))            // the first 1,000 rows
//       ... table.GetCell(row, col) ...       // null: an empty cell
//
// Every stored row occupies exactly getCols() elements: the readers pad
// short rows with null cells and cut long ones. Cell texts live in a pool
// and are never freed one by one: an overwritten cell keeps its old text
// until the table is cleared. A table has no lock; it belongs to the thread
// that fills it (the UI thread, or a reader thread for a table being read
// in the background) until it is handed over.
//
// Reading (Load, ParseDelimitedLine, ParseCsvLine) is in TableLoad.cpp and
// TableParse.cpp; writing is TableWriters.h.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class StopFlag;

// Why the last Load ended.
enum class TableLoadEnd
{
    Complete,       // the end of the file, or the row count its header declares
    RowLimit,       // the caller's maximum row count was reached
    ByteLimit,      // the caller's maximum byte count was passed
    Stopped,        // the stop flag was seen
    OpenFailed,     // the file could not be opened (GetLoadError tells why)
    ReadFailed,     // a read failed midway
    OutOfMemory,    // the system refused memory
    TooManyRows,    // more rows than a list can number
    TooManyColumns, // a line of more fields than a table takes
    TooManyCells,   // more cells than the file's size can back
};

class ITableStructureBase
{
public:
    // A count given as all ones is open (not declared).
    static constexpr uint64_t kOpenCount = ~uint64_t(0);
    // The allocation when a header declares no size, and the step of SetCell.
    static constexpr uint64_t kDefaultElems = 1048576;
    // The step by which the readers grow the grid (65,636, as the format's
    // readers always did).
    static constexpr uint64_t kReaderStep = 65636;
    // Rows are numbered by 32-bit positions and one more row (the list's
    // final empty row) must still fit below the all-ones "no filter" mark.
    static constexpr uint64_t kMaxRows = 0xFFFFFFFEull;
    // Wider than any spreadsheet: every column costs a description and a
    // header section, so a line of millions of words is refused, not shown.
    static constexpr uint64_t kMaxColumns = 65536;
    // What a table shows at once before the rest is read in the background:
    // its first 1,000 rows, and never more than 8 MB of its file. The code
    // page a file without a mark is read in is judged by these bytes.
    static constexpr uint64_t kFirstStageRows = 1000;
    static constexpr uint64_t kFirstStageBytes = 8 << 20;

    ITableStructureBase();
    virtual ~ITableStructureBase();
    ITableStructureBase(const ITableStructureBase&) = delete;
    ITableStructureBase& operator=(const ITableStructureBase&) = delete;

    virtual void InitPool() = 0;
    virtual void ClearPool() = 0;
    // A pooled copy of length characters and a terminating 0, valid until
    // the pool is cleared. Never null (out of memory throws).
    virtual const WChar* AddString(const WChar* text, size_t length) = 0;
    // No cells, counts 0, no column names; path, delimiters and code page stay.
    virtual void Clear();

    uint64_t getCols() const { return m_nCols; }
    uint64_t GetRows() const { return m_nRows; }
    uint64_t GetElems() const { return m_nElems; }
    uint64_t GetElemsMax() const { return m_nElemsMax; }

    // Clear, then a grid for cols x rows cells (kOpenCount: not declared,
    // stored as 0), all null; both declared and the product within the cell
    // budget: exactly that many elements, else kDefaultElems (within the
    // budget). Then InitPool.
    void Reset(uint64_t cols, uint64_t rows);
    // Room for at least n more elements, and at least half the allocation
    // more, so that a table of any size is moved only a few times.
    void Grow(uint64_t n);
    void AppendCell(const WChar* cell)
    {
        if (m_nElems >= m_nElemsMax)
            Grow(kReaderStep);
        m_pCells[m_nElems++] = cell;
    }
    // Null for an empty cell and outside the table.
    const WChar* GetCell(uint64_t row, uint64_t col) const;
    // The getCols() cells of a row, or null outside the table: for readers
    // of whole rows.
    const WChar* const* GetRowCells(uint64_t row) const;
    // Ignored outside the table.
    void SetCell(uint64_t row, uint64_t col, const WString& text);
    // One more column, last, empty in every row.
    void AddColumn();
    // n more columns at once: the grid is copied once, not n times.
    void AddColumns(uint64_t n);
    // True (and stored) when the set differs from the current one.
    bool SetDelimiters(const WString& delimiters);
    // Parses the text as one row at the end of the table (single-row mode)
    // and counts it; answers its row number.
    uint64_t AppendRow(const WString& text);
    // Splits one text into rows of nColumns fields (0, or more than
    // getCols(): every column) and appends them; with an order, the k-th
    // field read goes to column order[k] (an order naming fewer columns is
    // completed with the others in increasing order). Answers the row number
    // of the first appended row.
    uint64_t AppendRowsReordered(const WString& text, uint64_t nColumns,
                                 const std::vector<uint32_t>* order);

    // Reads m_strPath: true when the file was read to its end or to the row
    // count its header declares; false when it could not be opened or read,
    // a limit ended it, or the stop flag was seen (GetLoadEnd tells which).
    // GetRows() is then the number of rows read; a file refused for its
    // size or shape leaves the table empty. maxBytes ends the reading after
    // the line that passes that many bytes of the file.
    bool Load(StopFlag* stop, uint64_t maxRows, uint64_t maxBytes = kOpenCount);
    // The delimiter reader: the cells appended.
    uint64_t ParseDelimitedLine(const WString& line, bool singleRow, uint64_t maxFields);
    uint64_t ParseDelimitedLine(const WChar* text, size_t length, bool singleRow,
                                uint64_t maxFields);
    // The CSV reader: the cells appended, filler cells included.
    uint64_t ParseCsvLine(const WString& line);
    // The same over a text; `open` tells whether it ended inside a quoted
    // field (the record goes on over a line break).
    uint64_t ParseCsvLine(const WChar* text, size_t length, bool& open);

    TableLoadEnd GetLoadEnd() const { return m_loadEnd; }
    // The errno of an open or read that failed, else 0.
    int GetLoadError() const { return m_nLoadError; }
    // Whether the file began with the UTF-8 byte-order mark.
    bool HasUtf8Mark() const { return m_bUtf8Mark; }
    void SetUtf8Mark(bool mark) { m_bUtf8Mark = mark; }
    // The most rows a load or a paste may make (kMaxRows unless a test
    // asks for fewer).
    void SetRowLimit(uint64_t rows) { m_nRowLimit = rows; }
    uint64_t GetRowLimit() const { return m_nRowLimit; }

    // Path of the file the table is read from; empty for a new table.
    WString m_strPath;
    // Every character of it separates fields.
    WString m_strDelimiters;
    // The code page of the table's text (1200 for a UTF-16 file).
    uint32_t m_nCodePage = 0;
    // The names a file's header line gave, in column order.
    std::vector<WString> m_vecColumnNames;

protected:
    // Thrown inside the readers when a file breaks a limit, caught by Load.
    struct LimitBroken
    {
        TableLoadEnd end;
    };

    uint64_t m_nRows = 0;
    uint64_t m_nCols = 0;
    const WChar** m_pCells = nullptr;
    uint64_t m_nElems = 0;
    uint64_t m_nElemsMax = 0;

private:
    void FreeCells();
    // Moves the grid into an allocation of `elements` elements.
    void Reallocate(uint64_t elements);
    // The line trim of the delimited reader: white space at both ends, but
    // never the delimiter of a table-text header that is itself white space.
    void TrimLine(const WChar*& begin, const WChar*& end) const;
    // The first line of a file: a header, or (true) the first data row.
    bool ReadFirstLine(WString& line, bool csv, uint64_t& declaredRows, uint64_t fileSize);
    // The pooled empty text every empty field shares.
    const WChar* EmptyText();
    // Refuses a column count a line may not make.
    void CheckColumns(uint64_t columns) const;

    // Set while a load runs: the most cells the file may make.
    uint64_t m_nCellBudget = kOpenCount;
    uint64_t m_nRowLimit = kMaxRows;
    const WChar* m_pEmpty = nullptr;
    // The text of a quoted field being read.
    WString m_scratch;
    bool m_bKeepDelimiterInTrim = false;
    bool m_bCodePageFromHeader = false;
    bool m_bUtf8Mark = false;
    TableLoadEnd m_loadEnd = TableLoadEnd::Complete;
    int m_nLoadError = 0;
};

// The one concrete table: cells in a pool of blocks of 102,400 characters;
// a longer text gets an allocation of its own, freed with the pool. The
// blocks are cut from large chunks of system memory (huge pages where the
// system gives them), so that a table of gigabytes is not filled one
// small page at a time.
class CTableStructure : public ITableStructureBase
{
public:
    static constexpr uint32_t kPoolBlockSize = 102400;

    // Delimiters from the settings (";: ," by default), the ANSI code page.
    CTableStructure();
    ~CTableStructure() override;

    void InitPool() override;
    void ClearPool() override;
    const WChar* AddString(const WChar* text, size_t length) override;
    void Clear() override;

    // Bytes held: the grid, the pool and the long texts.
    uint64_t GetMemoryUsage() const;

private:
    struct Chunk
    {
        WChar* data;
        size_t chars;
    };
    void AddChunk(size_t atLeast);

    std::vector<Chunk> m_chunks;
    WChar* m_pFree = nullptr;
    size_t m_nFree = 0;
    uint64_t m_nPoolChars = 0;
    std::vector<std::unique_ptr<WChar[]>> m_longTexts;
    uint64_t m_nLongTextChars = 0;
};
