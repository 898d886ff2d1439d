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

#include "platform/LargeMemory.h"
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
    NulCharacter,   // a UTF-16 file holds the character 0 (GetLoadErrorOffset tells where)
};

// What a load read differently from the file's own text, so that a save
// would not give the file back: told to the user once the table is shown.
struct TableLoadNotes
{
    // Rows with more fields than the first row, cut to its width, and rows
    // with fewer, filled up with empty cells.
    uint64_t rowsCut = 0;
    uint64_t rowsFilled = 0;
    // CSV cells whose text before a quote was left out, and cells where
    // text followed a closing quote (kept up to the next separator), with
    // the row of the first (1 for the first row).
    uint64_t textBeforeQuote = 0;
    uint64_t textAfterQuote = 0;
    uint64_t textAfterQuoteRow = 0;
    // The last field's quote was never closed: the field holds the rest of
    // the file.
    bool openQuoteAtEnd = false;
    // A UTF-16 file of odd length: its last byte reads as a character.
    bool oddByteAtEnd = false;
    // Empty lines the file holds and no row keeps (a file of nothing else).
    bool emptyLinesLeftOut = false;
    // CSV cells in quotes they do not need: a save writes them without.
    uint64_t quotesLeftOut = 0;
    // The file has no mark and its zero bytes do not tell its encoding for
    // certain: a save may not give its bytes back.
    bool encodingUnsure = false;

    bool Any() const
    {
        return rowsCut || rowsFilled || textBeforeQuote || textAfterQuote || openQuoteAtEnd ||
               oddByteAtEnd || emptyLinesLeftOut || encodingUnsure || quotesLeftOut;
    }
    bool operator==(const TableLoadNotes&) const = default;
};

// What ends a line of a table file: a line feed, a carriage return and a
// line feed, or a carriage return alone (as Python's csv module and
// spreadsheets read it); None for a last line without one.
enum class TableLineEnd : uint8_t
{
    None,
    Lf,
    CrLf,
    Cr,
};

// How the file's bytes were read: 1200 or 1201 (UTF-16 in either byte
// order), 65001 (UTF-8), 0 (an 8-bit page), and whether a byte-order mark
// began it. A save in the same encoding writes the mark only when the file
// had one.
struct TableFileEncoding
{
    uint32_t page = 0;
    bool mark = false;
    // How the file's lines end (as its first line end does): a save writes
    // them so again where a row has no line end of its own. A new table's
    // lines end in CR LF.
    TableLineEnd lineEnd = TableLineEnd::CrLf;
    // The file's last line ended with a line end: a save of a file without
    // one writes none after its last row either.
    bool finalLineEnd = true;
};

// A text of any length being built (a quoted cell over many lines): system
// memory that grows in place, so a cell of a gigabyte is never copied while
// it grows and becomes a cell without a copy (AdoptText).
class TableTextBuffer
{
public:
    TableTextBuffer() = default;
    ~TableTextBuffer();
    TableTextBuffer(const TableTextBuffer&) = delete;
    TableTextBuffer& operator=(const TableTextBuffer&) = delete;

    // Room for n more characters at the end, which the caller writes; the
    // length grows by n. Throws std::bad_alloc.
    WChar* Extend(size_t n);
    void Append(const WChar* text, size_t n);
    void Append(WChar c) { *Extend(1) = c; }
    size_t size() const { return m_nLength; }
    const WChar* data() const { return m_pData; }
    // Empty again; a large allocation goes back to the system.
    void Clear();
    // The memory, ended by a 0 and cut to the text: the caller owns it
    // (FreeLargeMemory with `bytes`); the buffer is empty.
    WChar* Release(size_t& bytes);

private:
    WChar* m_pData = nullptr;
    size_t m_nLength = 0;
    size_t m_nCapacity = 0; // characters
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
    // Pooled room for length characters, which the caller fills, and the
    // terminating 0 (already written).
    virtual WChar* AllocateText(size_t length) = 0;
    // The buffer's text as a pooled text; the buffer is empty after it.
    virtual const WChar* AdoptText(TableTextBuffer& text) = 0;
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
    // size or shape leaves the table empty. maxBytes ends the reading
    // before a row that would pass that many bytes of the file, so that a
    // first stage never holds a huge row the whole read reads again.
    // A file is read as it stands: a quoted CSV cell keeps every line it
    // runs over, a NUL byte is kept (U+F700, TableCodePage.h), UTF-16 in
    // either byte order is told by its mark or by its bytes; what the
    // readers change from the file's text is noted (GetLoadNotes).
    bool Load(StopFlag* stop, uint64_t maxRows, uint64_t maxBytes = kOpenCount);
    // The delimiter reader: the cells appended.
    uint64_t ParseDelimitedLine(const WString& line, bool singleRow, uint64_t maxFields);
    uint64_t ParseDelimitedLine(const WChar* text, size_t length, bool singleRow,
                                uint64_t maxFields);
    // The CSV reader: the cells appended, filler cells included. A quote
    // left open keeps the rest of the line.
    uint64_t ParseCsvLine(const WString& line);

    TableLoadEnd GetLoadEnd() const { return m_loadEnd; }
    // The errno of an open or read that failed, else 0.
    int GetLoadError() const { return m_nLoadError; }
    // Where the file holds what refused it (NulCharacter): its byte offset.
    uint64_t GetLoadErrorOffset() const { return m_nLoadErrorOffset; }
    const TableLoadNotes& GetLoadNotes() const { return m_notes; }
    const TableFileEncoding& GetFileEncoding() const { return m_encoding; }
    // The line end that ended the row in the file; None for a row the file
    // did not have (an added one), and for every row when all of them ended
    // as the file's line end says.
    TableLineEnd GetRowLineEnd(uint64_t row) const
    {
        return row < m_vecRowLineEnds.size() ? m_vecRowLineEnds[size_t(row)] : TableLineEnd::None;
    }
    void SetFileEncoding(const TableFileEncoding& encoding) { m_encoding = encoding; }
    // Whether the file began with the UTF-8 byte-order mark.
    bool HasUtf8Mark() const { return m_encoding.page == 65001 && m_encoding.mark; }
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
    // A CSV record being read, over one line or several.
    struct CsvRecord
    {
        WChar separator = u',';
        // Cells the row holds so far.
        uint64_t cells = 0;
        bool fixesColumns = false;
        // Inside a quoted field, and whether a quote was just seen in it.
        bool inQuotes = false;
        bool quoteSeen = false;
        // Past the row's width: fields are still read (a quote among them
        // runs the record on), but not kept.
        bool dropping = false;
        // The row the record becomes (0 for the first), as the reader
        // counts it.
        uint64_t row = 0;
        // Text came after a closing quote in the field being read.
        bool textAfterQuote = false;
        // Python's reading of tab-separated values: a quote starts a quoted
        // field only at the field's start.
        bool quotesAtStartOnly = false;
        // The quoted field being read holds what needs its quotes (a quote,
        // the separator, a line break); the row's quoted fields that do not,
        // and how many of them are empty.
        bool quoteNeeded = false;
        uint64_t quotesUnneeded = 0;
        uint64_t emptyQuotesUnneeded = 0;
    };

    // The first line of a file when it is a header ("table" first):
    // delimiter, counts, code page and names taken.
    void ReadHeaderLine(const WString& line, uint64_t& declaredRows, uint64_t fileSize);
    // Whether units [begin, end) are a header line: its first field,
    // trimmed, is "table" in any case.
    template <class Units> bool IsHeaderLine(const Units& units, size_t begin, size_t end) const;
    // The readers over any source of characters (TableParse.cpp). `cut`
    // tells that a row lost fields past the table's width.
    template <class Units>
    uint64_t ParseDelimitedUnits(const Units& units, bool singleRow, uint64_t maxFields,
                                 bool* cut = nullptr);
    // A tab separator reads quotes as Python's tab-separated values do.
    void BeginCsvRecord(CsvRecord& record, WChar separator);
    // Reads one line's units into the record; true when a quoted field runs
    // on over the line break (ContinueCsvRecord, then the next line).
    template <class Units> bool ParseCsvPiece(const Units& units, CsvRecord& record);
    void ContinueCsvRecord(CsvRecord& record, TableLineEnd lineEnd);
    // Counts the quoted field just read when nothing in it needs its quotes.
    void NoteUnneededQuotes(CsvRecord& record);
    // Keeps a field left open as read and fills the row up; the cells the
    // record appended.
    uint64_t EndCsvRecord(CsvRecord& record);
    // Forgets a record's cells (a read that ends in its middle).
    void DropCsvRecord(uint64_t firstElement);
    void StoreCsvCell(CsvRecord& record, const WChar* cell);
    template <class Units> void TrimUnits(const Units& units, size_t& begin, size_t& end) const;
    template <class Units> const WChar* PoolUnits(const Units& units, size_t from, size_t to);
    friend class TableFileLoader;
    // The pooled empty text every empty field shares, and the pooled text of
    // one character every field of that character alone shares (a table of
    // flags and digits costs a pointer a cell).
    const WChar* EmptyText();
    const WChar* SingleText(WChar c);
    // Refuses a column count a line may not make.
    void CheckColumns(uint64_t columns) const;

    // Set while a load runs: the most cells the file may make.
    uint64_t m_nCellBudget = kOpenCount;
    uint64_t m_nRowLimit = kMaxRows;
    const WChar* m_pEmpty = nullptr;
    ZeroedArray<const WChar*> m_singles;
    // While a load runs: how many elements the whole file will likely take
    // (from the bytes read so far), which a grow of the grid goes to.
    uint64_t m_nGrowHint = 0;
    // The text of a quoted field being read.
    TableTextBuffer m_field;
    bool m_bKeepDelimiterInTrim = false;
    bool m_bCodePageFromHeader = false;
    TableFileEncoding m_encoding;
    // The line end of each row read, kept only once a row ended otherwise
    // than the file's line end: a file of one line end costs nothing.
    std::vector<TableLineEnd> m_vecRowLineEnds;
    TableLoadNotes m_notes;
    // Set while a load runs: the readers note what they change.
    bool m_bNoting = false;
    TableLoadEnd m_loadEnd = TableLoadEnd::Complete;
    int m_nLoadError = 0;
    uint64_t m_nLoadErrorOffset = 0;
};

// The one concrete table: cells in a pool of blocks of 102,400 characters;
// a longer text gets system memory of its own, freed with the pool. The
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
    WChar* AllocateText(size_t length) override;
    const WChar* AdoptText(TableTextBuffer& text) override;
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
    // Texts of a block or more, each in system memory of its own (bytes).
    struct LongText
    {
        WChar* data;
        size_t bytes;
    };
    std::vector<LongText> m_longTexts;
    uint64_t m_nLongTextBytes = 0;
};
