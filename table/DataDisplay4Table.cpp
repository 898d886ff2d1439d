/*
 * Holds a delimited text table for a list view and keeps the order in which its rows are shown.
 * Loading has two stages: StartLoad reads the first rows at once, and when a limit cuts that read
 * short a thread reads the file into a second table, which TakeLoadedTable swaps in. Cells stay
 * where the table stores them: inserting, sorting and filtering work on arrays of 32-bit row
 * numbers, so a list position and a row number are different things. BuildColumns must follow each
 * change of table, since it rebuilds the columns and the order and drops the sort and filter. The
 * large scans are split over threads, each part writing only its own range or list.
 */
#include "table/DataDisplay4Table.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/FolderText.h"
#include "base/LogManager.h"
#include "base/MaskProcessor.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "base/TypedSorts.h"
#include "jobs/model/ReportColumn.h"
#include "platform/CommandIds.h"
#include "platform/ThreadPriority.h"
#include "table/TableCodePage.h"
#include "table/TableParts.h"
#include "table/TableSortKeys.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>

namespace
{
const WChar kSource[] = u"DataDisplay4Table";
// The string-table default titles: "A" ... "AX".
constexpr uint64_t kTitledColumns = 50;

// The text of a number cell as a sort reads it: trimmed, without its
// thousands separators and blanks.
std::string NumberText(const WChar* cell)
{
    // " 1,234 567 " gives "1234567". A comma counts as a thousands separator here, so "1,5" gives
    // "15". A character past ASCII becomes 0x7F instead of being cut to its low byte, which would
    // turn U+0131 into the digit '1' (0x31).
    std::string text;
    if (!cell)
        return text;
    WString trimmed(cell);
    Trim(trimmed);
    for (const WChar c : trimmed)
        if (c != u',' && c != u' ')
            text.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F');
    return text;
}

// A signed decimal number at the start of the text; 0 when none starts it,
// the nearest end of the range when it is too large.
int64_t SignedKey(const WChar* cell)
{
    // "+12 kg" gives 12, "-7" gives -7 and "kg" gives 0. The plus is skipped by hand because
    // from_chars takes a minus sign but no plus.
    const std::string text = NumberText(cell);
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin < end && *begin == '+')
        ++begin;
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars leaves the value untouched on overflow, so the sign at the start picks the end:
    // twenty nines give the largest int64_t, and a minus before them the smallest.
    if (error == std::errc::result_out_of_range)
        return begin < end && *begin == '-' ? std::numeric_limits<int64_t>::min()
                                            : std::numeric_limits<int64_t>::max();
    return error == std::errc() ? value : 0;
}

// The scan of a filter by plain masks over n rows: the rows whose cells
// match are written to kept[0..keptCount) in their order. After a sort the
// rows of the list lie scattered over the table, and a scan in the list's
// order mostly waits on memory. So when the list holds a good share of the
// table, the cells are first matched in the order they are stored (memory
// read straight through) into one flag per stored row, and the list's
// order then reads only those flags; a short list reads its cells itself,
// fetching them a few rows ahead. Both run in parts on a few threads. kept
// may be `in` itself; it is written once every part has ended. stopped
// tells that a stop was asked for (kept is then not written). False,
// nothing written, when memory ran out.
bool ScanColumnInParts(const CTableStructure& table, uint64_t column, uint32_t codePage,
                       const MaskProcessor& processor, const uint32_t* in, uint32_t n,
                       StopFlag* stopEvent, IOperationProgress* progress, uint32_t progressBase,
                       uint32_t* kept, uint32_t& keptCount, bool& stopped)
{
    // One result list per part, indexed by the part number RunInTableParts passes on, so the
    // threads append without a lock. Joining the lists by part number later restores the list's
    // order.
    const size_t parts = CountTableParts(n);
    std::vector<std::vector<uint32_t>> found(parts);
    std::atomic<bool> outOfMemory{false};
    std::atomic<bool> stopSeen{false};
    // Rows are reached through an array of cell pointers; a column past the last one must not be
    // added to that array's address.
    const bool columnInside = column < table.getCols();
    // A missing cell is matched as empty text. The text buffer belongs to the calling part and is
    // reused from row to row, because matching changes it in place.
    const auto matches = [&](uint64_t row, WString& text)
    {
        const WChar* cell = table.GetCell(row, column);
        RecodeText(cell ? WStringView(cell) : WStringView(), codePage, text);
        return processor.MatchMasksInPlace(text);
    };
    // Remembers the request in stopSeen, so the other parts and the second pass end too. The event
    // itself is left set; the caller resets it. Relaxed order is enough, as no other data is
    // published through this flag.
    const auto stopAsked = [&]
    {
        if (!stopEvent || !stopEvent->IsStopRequested())
            return false;
        stopSeen.store(true, std::memory_order_relaxed);
        return true;
    };
    const uint64_t stored = table.GetRows();
    std::unique_ptr<uint8_t[]> flags;
    // The flags pay off from a quarter of the table on: with 1,000,000 stored rows a list of
    // 250,000 uses them and one of 249,999 does not. The product is taken in 64 bits because n * 4
    // can pass 32 bits.
    if (stored > 0 && uint64_t(n) * 4 >= stored && stored <= 0xFFFFFFFFu)
    {
        try
        {
            // The bytes are left unset because the first pass writes one per stored row. When that
            // pass is stopped early some stay unset, and the second pass then must not read them.
            flags = std::make_unique_for_overwrite<uint8_t[]>(size_t(stored));
        }
        catch (const std::bad_alloc&)
        {
            // The scan in the list's order needs no flags.
        }
    }
    if (flags)
        RunInTableParts(size_t(stored),
                        [&](size_t, size_t first, size_t last)
                        {
                            // An exception must not leave a worker thread, which would end the
                            // program; the flag carries it to the calling thread instead. The same
                            // holds for the second pass.
                            try
                            {
                                WString text;
                                for (size_t row = first; row < last; ++row)
                                {
                                    flags[row] = matches(row, text) ? 1 : 0;
                                    if (stopAsked())
                                        return;
                                }
                            }
                            catch (const std::bad_alloc&)
                            {
                                outOfMemory.store(true);
                            }
                        });
    RunInTableParts(
        n,
        [&](size_t part, size_t first, size_t last)
        {
            // The fetching has two steps: the slot holding the cell pointer is fetched 16 rows
            // ahead, and 8 rows later, when that slot should be in the cache, its pointer is read
            // to fetch the text.
            constexpr size_t kSlotAhead = 16;
            constexpr size_t kTextAhead = 8;
            const auto slot = [&](size_t k) -> const WChar* const*
            {
                const WChar* const* cells = table.GetRowCells(in[k]);
                return cells && columnInside ? cells + column : nullptr;
            };
            try
            {
                std::vector<uint32_t>& mine = found[part];
                WString text;
                // stopSeen is tested before the first row as well: after a stop in the flag pass
                // this loop must not touch the flags.
                for (size_t k = first; k < last && !stopSeen.load(std::memory_order_relaxed); ++k)
                {
                    const uint32_t row = in[k];
                    bool keep = false;
                    // A row number past the stored rows has no flag, so it goes through the cell
                    // lookup like the rows of a short list.
                    if (flags && row < stored)
                        keep = flags[row] != 0;
                    else
                    {
                        if (k + kSlotAhead < last)
                            if (const WChar* const* ahead = slot(k + kSlotAhead))
                                __builtin_prefetch(ahead);
                        if (k + kTextAhead < last)
                            if (const WChar* const* ahead = slot(k + kTextAhead))
                                __builtin_prefetch(*ahead);
                        keep = matches(row, text);
                    }
                    if (keep)
                        mine.push_back(row);
                    // Only part 0 reports, and its own progress stands for the others: with 4
                    // parts and k at 50,000 it shows 200,000 rows done, never more than n.
                    if (part == 0 && progress && k % 1000 == 0)
                        progress->SetDone(uint32_t(std::min<uint64_t>(n, uint64_t(k) * parts)) +
                                          progressBase);
                    if (stopAsked())
                        return;
                }
            }
            catch (const std::bad_alloc&)
            {
                outOfMemory.store(true);
            }
        });
    // Tested before anything is written to kept. As kept may be the input itself, the caller can
    // then still scan the untouched list on its own.
    if (outOfMemory.load())
        return false;
    stopped = stopSeen.load();
    keptCount = 0;
    if (stopped)
        return true;
    // The parts cover the list in ascending ranges, so appending their lists in turn keeps the
    // order. Together they hold at most n rows, which is the room kept needs.
    for (const auto& mine : found)
    {
        std::copy(mine.begin(), mine.end(), kept + keptCount);
        keptCount += uint32_t(mine.size());
    }
    return true;
}

// cells[i] = the cell of rows[i] in the column, for n rows. After a sort by
// another column the rows lie scattered over the table and each read waits
// on memory: the reads run in parts on a few threads, each fetching the
// cells a few rows ahead of the one it reads.
void GatherCells(const CTableStructure& table, uint64_t column, const uint32_t* rows, size_t n,
                 const WChar** cells)
{
    // Each part writes only cells[first..last), so no lock is needed. The address of the slot
    // ahead is computed but not read, and only when the column lies inside the row.
    const bool columnInside = column < table.getCols();
    RunInTableParts(n,
                    [&](size_t, size_t first, size_t last)
                    {
                        constexpr size_t kAhead = 16;
                        for (size_t k = first; k < last; ++k)
                        {
                            if (k + kAhead < last && columnInside)
                                if (const WChar* const* ahead = table.GetRowCells(rows[k + kAhead]))
                                    __builtin_prefetch(ahead + column);
                            cells[k] = table.GetCell(rows[k], column);
                        }
                    });
}

// Column 0 has the key "IDS_COLUMN_1" and column 49 "IDS_COLUMN_50"; from column 50 on the key is
// empty.
WString KeyOfColumn(uint64_t column)
{
    return column < kTitledColumns ? u"IDS_COLUMN_" + UInt64ToStr(column + 1) : WString();
}
} // namespace

// What the owner and the reader thread share. It must live until the thread is joined, and the
// table and sink are only borrowed. success is a plain bool: it may be read only after done has
// been seen set or the thread joined.
struct CDataDisplay4Table::LoadInfo
{
    StopFlag terminate;
    std::atomic<bool> done{false};
    bool success = false;
    CTableStructure* table = nullptr;
    ITableLoadSink* sink = nullptr;
};

// The table starts empty with only its path set; no file is read before StartLoad.
CDataDisplay4Table::CDataDisplay4Table(ITableLoadSink* sink, const WString& path)
    : CDataDisplay4Base(ColumnMap(), ColumnPositionMap()),
      m_pResultHolder(std::make_unique<CTableStructure>()), m_pSink(sink)
{
    m_nTailRows = 1;
    m_pResultHolder->m_strPath = path;
}

CDataDisplay4Table::~CDataDisplay4Table()
{
    Clear();
}

// The order matters: the reader thread writes into the second table, so it has to be joined before
// that table goes. A std::thread destroyed while joinable would also end the program, which is why
// the destructor comes through here. Afterwards there is no table, and the other methods test for
// that.
void CDataDisplay4Table::Clear()
{
    StopLoad();
    m_pResultHolder.reset();
    DeleteTmpTable();
}

WString CDataDisplay4Table::GetCellText(uint32_t row, int32_t columnId)
{
    const WChar* cell = GetRawCellText(row, columnId);
    return cell ? WString(cell) : WString();
}

// row is a row number of the table, not a position in the list. The id is tested before the
// subtraction, because a negative difference would turn into a huge unsigned column. Null stands
// for no table, an id below the first column, or whatever GetCell finds no cell for.
const WChar* CDataDisplay4Table::GetRawCellText(uint32_t row, int32_t columnId) const
{
    if (!m_pResultHolder || columnId < kFirstColumnId)
        return nullptr;
    return m_pResultHolder->GetCell(row, uint64_t(columnId - kFirstColumnId));
}

// Takes a table row number like GetRawCellText. Without a table, or for an id below the first
// column, the text is dropped silently.
void CDataDisplay4Table::SetCellText(uint32_t row, int32_t columnId, const WString& text)
{
    if (m_pResultHolder && columnId >= kFirstColumnId)
        m_pResultHolder->SetCell(row, uint64_t(columnId - kFirstColumnId), text);
}

// kNoPosition relies on InsertRow limiting the position to the end of the list.
bool CDataDisplay4Table::AppendEmptyRow()
{
    InsertRow(WString(), kNoPosition);
    return true;
}

// Answers the table row number found in the last place of the list, not that place itself;
// kNoPosition when the list is empty or its order array does not reach that far.
uint32_t CDataDisplay4Table::GetFinalEmptyRow() const
{
    const uint32_t* order = GetIndexOrder();
    return order && m_nCount > 0 && m_nCount <= m_nIndexesMax ? order[m_nCount - 1] : kNoPosition;
}

// ---------------------------------------------------------------- loading

void CDataDisplay4Table::LoadThreadProc(LoadInfo* info)
{
    SetCurrentThreadLowestPriority();
    bool success = false;
    // An exception escaping a thread function ends the program, so a failure while reading, such
    // as lack of memory, becomes an unsuccessful load.
    try
    {
        success = info->table->Load(&info->terminate, ITableStructureBase::kOpenCount);
    }
    catch (const std::exception&)
    {
        success = false;
    }
    // success goes first and done second with release order, so whoever sees done with acquire
    // order also sees success. done also comes before the sink is told, so a receiver that answers
    // with TakeLoadedTable finds the load finished. info is still valid below, as its owner joins
    // this thread before freeing it. The sink is called on this thread, which must not itself call
    // TakeLoadedTable or StopLoad: both join it.
    info->success = success;
    info->done.store(true, std::memory_order_release);
    // A stopped read tells nobody: its table is dropped by whoever stopped it.
    if (info->sink && !info->terminate.IsStopRequested())
        info->sink->OnTableLoaded(success);
}

// The first stage runs on the calling thread and ends at a row or byte limit, so a large file
// shows its beginning quickly. True means that the file was read whole or that its first rows are
// there; m_bIncomplete tells whether the rest is known to be missing.
bool CDataDisplay4Table::StartLoad()
{
    // A reader still running would hand over its table after this load.
    StopLoad();
    DeleteTmpTable();
    if (!m_pResultHolder)
        m_pResultHolder = std::make_unique<CTableStructure>();
    m_bIncomplete = false;
    CTableStructure& table = *m_pResultHolder;
    bool read = table.Load(nullptr, ITableStructureBase::kFirstStageRows,
                           ITableStructureBase::kFirstStageBytes);
    // The outcome is copied into members, because the table it came from may be replaced when the
    // second stage is taken over.
    m_loadEnd = table.GetLoadEnd();
    m_nLoadError = table.GetLoadError();
    m_nLoadErrorOffset = table.GetLoadErrorOffset();
    m_loadNotes = table.GetLoadNotes();
    // A read that ended at a limit is no failure: the file merely has more than the first stage
    // takes.
    if (!read && (m_loadEnd == TableLoadEnd::RowLimit || m_loadEnd == TableLoadEnd::ByteLimit))
    {
        read = true;
        m_pResultHolderTmp = std::make_unique<CTableStructure>();
        m_pResultHolderTmp->m_strPath = table.m_strPath;
        // The second table takes over the first one's delimiters and row limit, so that both
        // stages split the same text alike and the columns do not change under the user.
        m_pResultHolderTmp->m_strDelimiters = GetDelimiters();
        m_pResultHolderTmp->SetRowLimit(table.GetRowLimit());
        m_pLoadInfo = std::make_unique<LoadInfo>();
        m_pLoadInfo->table = m_pResultHolderTmp.get();
        m_pLoadInfo->sink = m_pSink;
        // Starting a thread throws when the system has none to give. The first rows then stay on
        // show, the call still answers true, and the table is marked incomplete.
        try
        {
            m_loadThread = std::thread(LoadThreadProc, m_pLoadInfo.get());
        }
        catch (const std::system_error&)
        {
            LogLine(u"Table: the reader of " + table.m_strPath + u" could not start", LOG_ERROR);
            m_pLoadInfo.reset();
            DeleteTmpTable();
            m_bIncomplete = true;
        }
    }
    else if (!read)
    {
        // What could not be read must not be saved over: only a file that is
        // not there yet gives a table to fill.
        m_bIncomplete = !(m_loadEnd == TableLoadEnd::OpenFailed && m_nLoadError == ENOENT);
    }
    // Needed after a failed read too: it gives even an empty table its last empty row and a fresh
    // order.
    BuildColumns();
    return read;
}

// Asks the reader to stop and waits until it has ended, which may take as long as Load needs to
// notice. The answer tells whether there was a thread to join. The half-filled second table stays,
// and the callers drop it with DeleteTmpTable.
bool CDataDisplay4Table::StopLoad()
{
    if (!m_loadThread.joinable())
        return false;
    m_pLoadInfo->terminate.RequestStop();
    m_loadThread.join();
    m_pLoadInfo.reset();
    return true;
}

// The reader thread must have been joined or never started, because it writes into this table.
void CDataDisplay4Table::DeleteTmpTable()
{
    m_pResultHolderTmp.reset();
}

// Never waits for the reading itself: false while the reader is busy or when there is none. True
// means the reader has ended, even if it failed, so the caller learns the outcome from
// m_bIncomplete and the load members. On success the first table is destroyed, and cell pointers
// taken from it must no longer be used.
bool CDataDisplay4Table::TakeLoadedTable()
{
    if (!m_loadThread.joinable() || !m_pLoadInfo->done.load(std::memory_order_acquire))
        return false;
    // done is already set, so this waits at most for the thread's call to the sink. info may be
    // freed only after the join, because the thread reads it until then.
    m_loadThread.join();
    const bool success = m_pLoadInfo->success;
    m_pLoadInfo.reset();
    m_loadEnd = m_pResultHolderTmp->GetLoadEnd();
    m_nLoadError = m_pResultHolderTmp->GetLoadError();
    m_nLoadErrorOffset = m_pResultHolderTmp->GetLoadErrorOffset();
    // After a failure the first stage's rows stay on show, so their notes stay as well, while the
    // end and error above describe the failed read.
    if (success)
        m_loadNotes = m_pResultHolderTmp->GetLoadNotes();
    if (!success)
    {
        LogLine(u"Table: the rest of " + m_pResultHolderTmp->m_strPath + u" could not be read",
                LOG_ERROR);
        m_bIncomplete = true;
        DeleteTmpTable();
        return true;
    }
    // The page the user sees the table in stays with it.
    m_pResultHolderTmp->m_nCodePage = m_pResultHolder->m_nCodePage;
    m_pResultHolder = std::move(m_pResultHolderTmp);
    BuildColumns();
    return true;
}

// The delimiters of the present table win; the program setting and its built-in fallback count
// only while there is no table.
WString CDataDisplay4Table::GetDelimiters() const
{
    if (m_pResultHolder)
        return m_pResultHolder->m_strDelimiters;
    const WString& setting = CProgramOptions::GetInstance().m_strTableDelimiters;
    return setting.empty() ? WString(u";: ,") : setting;
}

// ---------------------------------------------------------------- columns

WString CDataDisplay4Table::GetDefaultColumnTitle(uint64_t column)
{
    // The string ids of these titles follow one another from kFirstColumnId, so the column number
    // is simply added.
    if (column < kTitledColumns)
        return CAppStringTable::GetInstance().GetString(uint32_t(kFirstColumnId + column),
                                                        KeyOfColumn(column));
    // Past the titles of the string table the letters go on as they began
    // (Z, AA, ..., AZ, BA): the ids that follow are other strings.
    WString title;
    // There is no letter for zero, hence the n - 1 in both places. Column 50 goes on after "AX": n
    // = 51 gives 50 % 26 = 24, 'Y', then n = 50 / 26 = 1 gives 'A' in front: "AY". Column 52 gives
    // "BA".
    for (uint64_t n = column + 1; n > 0; n = (n - 1) / 26)
        title.insert(title.begin(), WChar(u'A' + (n - 1) % 26));
    return title;
}

// The callers keep column below INT32_MAX - kFirstColumnId, so the id cannot overflow. Columns
// past kLastCommandColumn get command 0 instead of an id beyond the range. Value kind 0 makes
// SortRange compare the cells as text.
ColumnInfo CDataDisplay4Table::MakeColumnInfo(uint64_t column, const WString& title, int32_t width)
{
    ColumnInfo info;
    info.m_nPosition = int32_t(column);
    info.m_nDefaultPosition = int32_t(column);
    info.m_nId = kFirstColumnId + int32_t(column);
    info.m_strKey = KeyOfColumn(column);
    info.m_nCommand = column <= kLastCommandColumn ? ID_EXTERNAL_FIRST + int32_t(column) : 0;
    info.m_strTitle = title;
    info.m_bVisible = 1;
    info.m_nWidth = width;
    info.m_nValueKind = 0;
    return info;
}

// Call it once for each newly read table: it appends the last empty row, and a second call would
// append another.
void CDataDisplay4Table::BuildColumns()
{
    if (!m_pResultHolder)
        return;
    CTableStructure& table = *m_pResultHolder;
    table.AppendRow(WString());

    std::vector<int32_t> widths;
    const auto& stored = CProgramOptions::GetInstance().m_mapTableColumnsWidth;
    // The stored widths are a comma-separated list in column order. "120,80" gives the first two
    // columns their widths and leaves the others at the default. An empty piece is skipped without
    // holding a place, and a number too large for the field is cut to INT32_MAX.
    if (const auto it = stored.find(MakeDisplayPath(table.m_strPath)); it != stored.end())
    {
        size_t pos = 0;
        while (pos < it->second.size())
        {
            WString piece = GetNextField(it->second, pos, u",");
            if (!piece.empty())
                widths.push_back(int32_t(std::min<uint32_t>(StrToUInt(piece), INT32_MAX)));
        }
    }

    // Column ids are 32-bit and start at kFirstColumnId; columns whose id would not fit are
    // reported here and left out by the loop below.
    const uint64_t cols = table.getCols();
    if (cols > uint64_t(INT32_MAX - kFirstColumnId))
        ReportAssertion(u"nCols == m_pResultHolder->getCols()", kSource, __LINE__);
    ColumnMap columns;
    for (uint64_t n = 0; n < cols && n < uint64_t(INT32_MAX - kFirstColumnId); ++n)
    {
        // A column the table has no name for gets an empty title here, unlike those from
        // AddColumn, which get a letter title.
        const WString title =
            n < table.m_vecColumnNames.size() ? table.m_vecColumnNames[size_t(n)] : WString();
        const int32_t width = n < widths.size() ? widths[size_t(n)] : kDefaultColumnWidth;
        columns.emplace(kFirstColumnId + int32_t(n), MakeColumnInfo(n, title, width));
    }
    // Both maps are completed before they replace the members, so an exception on the way leaves
    // the former columns in place.
    ColumnPositionMap positions;
    ReportColumn::UpdateColId2StrIdMap(columns, positions);
    m_mapColumns = std::move(columns);
    m_mapPositions = std::move(positions);

    // The rows stand in file order again: a sort mark or the filtered rows
    // of the table before would describe rows that are no longer there.
    m_nSortColumn = kNoSortColumn;
    m_bSortAscending = 0;
    SetFilteredCount(kNoFilter);
    // The order array holds 32-bit row numbers, so rows past that range cannot be listed.
    uint32_t count = uint32_t(std::min<uint64_t>(table.GetRows(), 0xFFFFFFFFu));
    InitIndexOrder(count);
}

// Answers the zero-based number of the new column, not its id, or -1 without a table or when the
// ids are used up. The number is read before the table grows, since the old column count is the
// new column's index.
int32_t CDataDisplay4Table::AddColumn()
{
    if (!m_pResultHolder)
        return -1;
    const uint64_t n = m_pResultHolder->getCols();
    if (n >= uint64_t(INT32_MAX - kFirstColumnId))
        return -1;
    m_mapColumns[kFirstColumnId + int32_t(n)] =
        MakeColumnInfo(n, GetDefaultColumnTitle(n), kDefaultColumnWidth);
    ReportColumn::UpdateColId2StrIdMap(m_mapColumns, m_mapPositions);
    m_pResultHolder->AddColumn();
    return int32_t(n);
}

uint32_t CDataDisplay4Table::AddColumns(uint32_t n)
{
    if (!m_pResultHolder)
        return 0;
    const uint64_t first = m_pResultHolder->getCols();
    const uint64_t limit = uint64_t(INT32_MAX - kFirstColumnId);
    // Only as many columns as there are ids left: with room for 3, a request for 5 adds 3 and
    // answers 3.
    const uint32_t count = uint32_t(std::min<uint64_t>(n, first < limit ? limit - first : 0));
    if (count == 0)
        return 0;
    m_pResultHolder->AddColumns(count);
    for (uint64_t c = first; c < first + count; ++c)
        m_mapColumns[kFirstColumnId + int32_t(c)] =
            MakeColumnInfo(c, GetDefaultColumnTitle(c), kDefaultColumnWidth);
    // The positions are derived from the whole column map, so once after the loop is enough.
    ReportColumn::UpdateColId2StrIdMap(m_mapColumns, m_mapPositions);
    return count;
}

// ---------------------------------------------------------------- rows

uint32_t CDataDisplay4Table::InsertRow(const WString& text, uint32_t position)
{
    // The row is stored at the end of the table, and only its number is placed at the wanted
    // position. With the order 0, 1, 2 and position 1, the new row 3 gives 0, 3, 1, 2. The answer
    // is the position used, or kNoPosition when nothing was listed.
    if (!m_pResultHolder)
        return kNoPosition;
    CTableStructure& table = *m_pResultHolder;
    // One row past the limit is the final empty row; no more.
    if (table.GetRows() > table.GetRowLimit())
    {
        LogLine(u"Table: no row is added to a table of the most rows it may hold", LOG_ERROR);
        return kNoPosition;
    }
    const uint32_t row = uint32_t(table.AppendRow(text));
    // Room for 1024 entries is asked for at a time, so that single insertions in a row seldom have
    // to enlarge the array.
    if (m_nCount >= m_nIndexesMax)
    {
        uint32_t more = m_nCount - m_nIndexesMax + 1024;
        AppendIndexOrder(more);
    }
    // The array is fetched only after it may have grown, since growing can move it. The size is
    // tested again in case the growth failed.
    uint32_t* order = GetIndexOrder();
    if (!order || m_nCount >= m_nIndexesMax)
    {
        ReportAssertion(u"false", kSource, __LINE__);
        return kNoPosition;
    }
    position = std::min(position, m_nCount);
    // The ranges overlap, so memmove is required; 4 is the size of one row number.
    std::memmove(order + position + 1, order + position, size_t(m_nCount - position) * 4);
    order[position] = row;
    ++m_nCount;
    return position;
}

uint32_t CDataDisplay4Table::InsertParsedRows(uint32_t position, const WString& text,
                                              uint32_t fieldsPerRow,
                                              const std::vector<uint32_t>& columnOrder)
{
    if (!m_pResultHolder || m_pResultHolder->getCols() == 0)
        return 0;
    CTableStructure& table = *m_pResultHolder;
    // The rows are counted by the table's growth, whatever the parser makes of the text, and
    // before is also the number of the first new row.
    const uint64_t before = table.GetRows();
    table.AppendRowsReordered(text, fieldsPerRow, columnOrder.empty() ? nullptr : &columnOrder);
    const uint64_t added = table.GetRows() - before;
    if (added == 0)
        return 0;
    // List positions are 32-bit, so both the added rows and their sum with the present count have
    // to fit.
    if (added != uint32_t(added) || added > uint64_t(0xFFFFFFFFu) - m_nCount)
    {
        ReportAssertion(u"nAddedRows + (UINT64)m_nIndexes <= (UINT64)cUIMax", kSource, __LINE__);
        return 0;
    }
    const uint32_t count = uint32_t(added);
    if (uint64_t(m_nCount) + count > m_nIndexesMax)
    {
        // What is missing plus 1024 spare entries: a count of 1000, 200 new rows and room for 1100
        // ask for 1124. The cap keeps the total size within 32 bits.
        uint32_t more = uint32_t(std::min<uint64_t>(uint64_t(m_nCount) + count - m_nIndexesMax + 1024,
                                                     0xFFFFFFFFu - m_nIndexesMax));
        AppendIndexOrder(more);
    }
    uint32_t* order = GetIndexOrder();
    if (!order || uint64_t(m_nCount) + count > m_nIndexesMax)
    {
        ReportAssertion(u"k + 1 == n + nAddedRows", kSource, __LINE__);
        return 0;
    }
    position = std::min(position, m_nCount);
    std::memmove(order + position + count, order + position, size_t(m_nCount - position) * 4);
    // The new rows keep the order of the text: with before = 10, position = 2 and three rows,
    // places 2 to 4 get 10, 11 and 12.
    for (uint32_t k = 0; k < count; ++k)
        order[position + k] = uint32_t(before + k);
    m_nCount += count;
    return count;
}

// ---------------------------------------------------------------- sort

void CDataDisplay4Table::SortRange(uint32_t& count, uint32_t*& rows)
{
    // Reorders the row numbers in place by the cells of m_nSortColumn. Each case reads one key per
    // row first, with keys[i] belonging to rows[i], so no cell is parsed again during the
    // comparisons. Fewer than two rows, or a sort column that is not in the map, leave the order
    // as it is.
    if (!m_pResultHolder || count < 2 || !rows)
        return;
    const auto column = m_mapColumns.find(m_nSortColumn);
    if (column == m_mapColumns.end())
        return;
    const uint8_t kind = column->second.m_nValueKind;
    const bool ascending = m_bSortAscending != 0;
    // The prior positions only the comparison sorts need.
    std::vector<uint32_t> prior;
    // Filled only when a comparison sort really runs, so the key sorts that succeed do without
    // this memory.
    const auto priorPositions = [&]
    {
        prior.resize(count);
        std::iota(prior.begin(), prior.end(), 0u);
        return prior.data();
    };
    auto cell = [&](uint32_t i) { return GetRawCellText(rows[i], m_nSortColumn); };
    switch (kind)
    {
    case 0:
    {
        // Every element is written by the gathering: no pass of zeros first.
        const auto keys = std::make_unique_for_overwrite<const WChar*[]>(count);
        GatherCells(*m_pResultHolder, uint64_t(m_nSortColumn - kFirstColumnId), rows, count,
                    keys.get());
        // Collation keys once per row; the comparison sort below is what
        // remains when their memory could not be had.
        if (SortRowsByTextKeys(keys.get(), rows, count, ascending))
            break;
        (ascending ? CoSortStringsAsc : CoSortStringsDesc)(keys.get(), priorPositions(), rows,
                                                           count);
        break;
    }
    case 1:
    {
        std::vector<int64_t> keys(count);
        for (uint32_t i = 0; i < count; ++i)
            keys[i] = SignedKey(cell(i));
        (ascending ? CoSortInt64Asc : CoSortInt64Desc)(keys.data(), priorPositions(), rows, count);
        break;
    }
    case 2:
    {
        const auto cells = std::make_unique_for_overwrite<const WChar*[]>(count);
        GatherCells(*m_pResultHolder, uint64_t(m_nSortColumn - kFirstColumnId), rows, count,
                    cells.get());
        std::vector<uint64_t> keys(count);
        std::atomic<bool> outOfMemory{false};
        RunInTableParts(count,
                        [&](size_t, size_t first, size_t last)
                        {
                            try
                            {
                                for (size_t i = first; i < last; ++i)
                                {
                                    if (i + 8 < last && cells[i + 8])
                                        __builtin_prefetch(cells[i + 8]);
                                    // Plain digits are read straight from the cell. A cell this
                                    // refuses, such as one with separators, takes the slower way
                                    // through a cleaned copy.
                                    if (!ReadPlainUnsignedKey(cells[i], keys[i]))
                                        keys[i] = StrToUInt64(AsciiToWide(NumberText(cells[i])));
                                }
                            }
                            catch (const std::bad_alloc&)
                            {
                                outOfMemory.store(true);
                            }
                        });
        // As the keys read on one thread would: the sort gives up.
        if (outOfMemory.load())
            throw std::bad_alloc();
        // When this sort answers false the comparison sort takes over, with the same keys and the
        // rows still to be ordered.
        if (SortRowsByUnsignedKeys(keys.data(), rows, count, ascending))
            break;
        (ascending ? CoSortUInt64PtrAsc : CoSortUInt64PtrDesc)(keys.data(), priorPositions(), rows,
                                                               count);
        break;
    }
    case 3:
    {
        // "1,234.5" sorts as 1234.5, because NumberText drops the comma before the conversion.
        std::vector<double> keys(count);
        for (uint32_t i = 0; i < count; ++i)
            keys[i] = StrToDouble(AsciiToWide(NumberText(cell(i))));
        (ascending ? CoSortDoubleAsc : CoSortDoubleDesc)(keys.data(), priorPositions(), rows,
                                                         count);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- filter

bool CDataDisplay4Table::FilterColumn(uint8_t* stop, int32_t columnId, WString filterText,
                                      uint32_t* count, uint32_t** rows, StopFlag* stopEvent,
                                      IFilterJobOwner**, IOperationProgress* progress,
                                      uint32_t start, uint32_t codePage)
{
    // The job owner argument is not used: the filter runs within this call, and the result is
    // complete on return.
    return ApplyColumnFilter(stop, columnId, std::move(filterText), count, rows, stopEvent,
                             progress, start, codePage);
}

bool CDataDisplay4Table::ApplyColumnFilter(uint8_t* stop, int32_t columnId, WString filterText,
                                           uint32_t* count, uint32_t** rows, StopFlag* stopEvent,
                                           IOperationProgress* progress, uint32_t start,
                                           uint32_t codePage)
{
    // The reader's table will replace this one, and row numbers filtered now would then refer to a
    // table that is gone.
    if (IsLoading())
        return false;
    if (!m_pResultHolder)
    {
        ReportAssertion(u"m_pResultHolder != 0", kSource, __LINE__);
        return false;
    }
    // The result is written to this array, and *rows is pointed at it. It may be the input array
    // itself when a filter is refined. Entries before start are not examined and count as already
    // kept.
    uint32_t* filtered = GetFilteredIndexes();
    if (!filtered || !count || !rows || !*rows || !stop)
        return false;
    const uint32_t inCount = std::min(*count, m_nIndexesMax);
    const uint32_t* in = *rows;

    Trim(filterText);
    MaskProcessor processor;
    bool accepted = processor.SetMask(filterText);
    // What kind of filter it is shows only after SetMask has parsed it, which is why a plain text
    // is set a second time once its star is added.
    const bool plain = !processor.IsRegExpMode() && !processor.IsWildcardMode() &&
                       !processor.IsNumericRange() && !processor.IsTextRange() &&
                       !processor.IsCountGiven();
    // "abc" becomes "abc*" and "a;b" becomes "a;b*". A text that already ends in a star or a
    // semicolon is taken as typed.
    if (plain && !filterText.empty() && filterText.back() != u'*' && filterText.back() != u';')
    {
        // A plain text keeps the cells that begin with it.
        filterText += u'*';
        accepted = processor.SetMask(filterText);
    }
    if (!accepted)
    {
        // A filter that is not accepted hides nothing: the rows from start on are carried over
        // unchanged, and the caller's count stands. The two arrays may overlap, hence memmove.
        if (filtered != in && start < inCount)
            std::memmove(filtered + start, in + start, size_t(inCount - start) * 4);
        *rows = filtered;
        return true;
    }

    if (progress)
        progress->SetRange(0, inCount);
    // Duplicates: the rows kept form runs of equal cells, each at least as
    // long as the condition's count (the list is sorted by the column first).
    const bool duplicates = processor.IsCountGiven();
    const uint32_t minimum = processor.GetCount();
    // Plain masks match on the pass's own buffer, lower-cased in place: no
    // copy of a cell per row. Runs of equal cells compare the text as shown.
    const bool inPlace = !duplicates && !processor.IsRegExpMode() &&
                         !processor.IsWildcardMode() && !processor.IsNumericRange() &&
                         !processor.IsTextRange();
    uint32_t partsKept = 0;
    bool stopped = false;
    // The id is tested before it is turned into a column number. When the scan runs out of memory
    // it has written nothing, and the loop below does the same work on one thread.
    if (inPlace && start < inCount && *stop == 0 && columnId >= kFirstColumnId &&
        ScanColumnInParts(*m_pResultHolder, uint64_t(columnId - kFirstColumnId), codePage,
                          processor, in + start, inCount - start, stopEvent, progress, start,
                          filtered + start, partsKept, stopped))
    {
        // stopped can be set only through stopEvent, so the pointer is not null here. The request
        // is reset once it is answered, or the next filter would stop at once.
        if (stopped)
        {
            // A stop drops the filter: every row shows again.
            stopEvent->Reset();
            SetFilteredCount(kNoFilter);
            *stop = 1;
            *count = kNoFilter;
        }
        else
            *count = start + partsKept;
        *rows = filtered;
        return true;
    }
    // group counts the rows of the present run already written to filtered; they are taken back if
    // the run ends too short.
    uint32_t group = 0;
    WString previous;
    uint32_t out = start;
    WString text;
    // out never passes i, and in[i] is read before anything is written, so the loop also works
    // when filtered and in are the same array.
    for (uint32_t i = start; i < inCount && *stop == 0; ++i)
    {
        const uint32_t row = in[i];
        const WChar* cell = GetRawCellText(row, columnId);
        RecodeText(cell ? WStringView(cell) : WStringView(), codePage, text);
        if (inPlace ? processor.MatchMasksInPlace(text) : processor.Match(text))
        {
            if (duplicates)
            {
                // A new text ends the run before it. With a minimum of 2 and the cells a, a, b, c,
                // c, the b is written and then taken back when c comes, which leaves a, a, c, c.
                // At the first row group is 0, so nothing is taken back.
                if (CompareCollate(text, previous) != 0)
                {
                    if (group < minimum)
                        out -= group;
                    group = 1;
                    previous = text;
                }
                else
                    ++group;
            }
            filtered[out++] = row;
        }
        if (progress && i % 1000 == 0)
            progress->SetDone(i);
        if (stopEvent && stopEvent->IsStopRequested())
        {
            // A stop drops the filter: every row shows again.
            stopEvent->Reset();
            SetFilteredCount(kNoFilter);
            *stop = 1;
            *count = kNoFilter;
            *rows = filtered;
            return true;
        }
    }
    // The caller's stop mark ended the loop: the rows found so far are not offered as a result,
    // and kNoFilter goes back as the count.
    if (*stop != 0)
    {
        *count = kNoFilter;
        *rows = filtered;
        return true;
    }
    // No further text follows the last run to end it, so its length is tested here.
    if (duplicates && group < minimum)
        out -= group;
    *count = out;
    *rows = filtered;
    return true;
}

// Uses the same conversion the filter applies to a cell before matching, so for one code page both
// work on the same text.
WString CDataDisplay4Table::RecodeCellText(const WString& text, uint32_t codePage)
{
    return RecodeText(text, codePage);
}
