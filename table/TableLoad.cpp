// Reading a table file: CSV (the extension "csv" in any case; "tsv" is
// the same with the tab between fields), table text with its "table"
// header line, or plain delimited text. The file's lines are read as bytes
// and decoded as the readers take their characters (TableUnits.h), so a
// cell of any size costs its text once.
#include "base/AnsiCodePage.h"
#include "base/PathNames.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "platform/Utf8.h"
#include "table/TableCodePage.h"
#include "table/TableLineReader.h"
#include "table/TableStructure.h"
#include "table/TableUnits.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Every table holds at least this many cells before its file's size counts.
constexpr uint64_t kCellSlack = uint64_t(1) << 22;
// Cells per byte of the file: a file of short rows under a wide first line
// may fill a few cells per byte, never millions.
constexpr uint64_t kCellsPerByte = 4;
// How much of a file without a mark is looked at to tell UTF-16.
constexpr size_t kUtf16Sniff = 64 * 1024;

// How a file's name says its fields are separated.
enum class TableFileKind
{
    Csv,
    Tsv,
    Text,
};

TableFileKind KindOfPath(const WString& path)
{
    WString extension = GetFileExtension(path);
    if (extension.size() != 3)
        return TableFileKind::Text;
    MakeLower(extension);
    return extension == u"csv"   ? TableFileKind::Csv
           : extension == u"tsv" ? TableFileKind::Tsv
                                 : TableFileKind::Text;
}

// What the first bytes of a file without a mark say of UTF-16.
struct Utf16Guess
{
    bool utf16 = false;
    bool bigEndian = false;
    // The bytes fit more than one reading: the file holds zero bytes, yet
    // they do not show one byte order for certain.
    bool unsure = false;
};

// Reads the zero bytes of the whole sample. In UTF-16 text the zeros stand
// mostly on one side of their units (the high bytes of the Latin
// characters) and its line ends are units of that order; a character
// whose low byte is 0 (U+0100, U+3000, U+4E00) puts a few on the other
// side, which outweighs nothing. An 8-bit file with NUL bytes has units of
// two zeros, or line ends that no zero byte follows.
Utf16Guess GuessUtf16(std::string_view head, uint64_t fileSize)
{
    Utf16Guess guess;
    size_t zerosEven = 0;
    size_t zerosOdd = 0;
    size_t feedsLe = 0;
    size_t feedsBe = 0;
    size_t nulUnits = 0;
    for (size_t i = 0; i + 1 < head.size(); i += 2)
    {
        const char a = head[i];
        const char b = head[i + 1];
        nulUnits += a == 0 && b == 0;
        zerosEven += a == 0;
        zerosOdd += b == 0;
        feedsLe += (a == '\n' || a == '\r') && b == 0;
        feedsBe += a == 0 && (b == '\n' || b == '\r');
    }
    const bool oddZero = head.size() % 2 != 0 && head.back() == 0;
    if (zerosEven + zerosOdd == 0 && !oddZero)
        return guess;
    guess.unsure = true;
    if (fileSize % 2 != 0 || head.size() < 4 || nulUnits > 0)
        return guess;
    // The line end units choose the order: a character such as U+0D00
    // reads as one of the other order, so the order of most line ends wins
    // when the zeros agree with it, or when no unit of the other order
    // stands against it (a short text of ideographs). A close count, or
    // zeros that do not lean to the chosen side, is a doubt.
    if (feedsLe > feedsBe && (zerosOdd >= zerosEven || feedsBe == 0))
    {
        guess.utf16 = true;
        guess.unsure = zerosOdd <= zerosEven || feedsBe * 2 >= feedsLe;
    }
    else if (feedsBe > feedsLe && (zerosEven >= zerosOdd || feedsLe == 0))
    {
        guess.utf16 = true;
        guess.bigEndian = true;
        guess.unsure = zerosEven <= zerosOdd || feedsLe * 2 >= feedsBe;
    }
    return guess;
}

// The first stage of a load: what the first rows of a file shown at once
// read. A file without a mark whose first stage is valid UTF-8 with
// non-ASCII bytes is UTF-8.
struct Utf8Probe
{
    bool active = true;
    bool valid = true;
    bool nonAscii = false;

    void Look(std::string_view line)
    {
        if (!active || !valid)
            return;
        for (const char b : line)
            if (static_cast<unsigned char>(b) >= 0x80)
            {
                nonAscii = true;
                valid = IsValidUtf8(line);
                return;
            }
    }
};
} // namespace

void ITableStructureBase::ReadHeaderLine(const WString& line, uint64_t& declaredRows,
                                         uint64_t fileSize)
{
    declaredRows = 0;
    bool delimiterFromHeader = false;
    if (line.size() > 5 && line.compare(0, 5, u"table") == 0)
    {
        m_strDelimiters.assign(1, line[5]);
        delimiterFromHeader = true;
    }
    const size_t firstEnd = std::min(line.find_first_of(m_strDelimiters), line.size());
    m_bKeepDelimiterInTrim = delimiterFromHeader && IsScanSpace(m_strDelimiters[0]);
    size_t pos = firstEnd < line.size() ? firstEnd + 1 : line.size();
    auto count = [&](uint64_t most)
    {
        WString text = GetNextField(line, pos, m_strDelimiters);
        Trim(text);
        if (text.empty())
            return kOpenCount;
        // A count the file cannot back (more rows than it has bytes, more
        // columns than a table takes) is no more than a hint: it reads as open.
        const uint64_t value = StrToUInt64(text);
        return value > most ? kOpenCount : value;
    };
    const uint64_t cols = count(std::min(kMaxColumns, fileSize + 1));
    const uint64_t rows = count(fileSize + 1);
    WString codePage = GetNextField(line, pos, m_strDelimiters);
    Trim(codePage);
    if (!codePage.empty())
    {
        // A page no converter knows would show every cell empty and save
        // nothing: such a header keeps the page the file's bytes gave.
        const uint32_t page = StrToUInt(codePage);
        if (page != 0 && IsTableCodePageSupported(page))
        {
            m_nCodePage = page;
            m_bCodePageFromHeader = true;
        }
        else
            LogLine(u"Table: the code page " + codePage + u" of " + m_strPath +
                        u" is not supported; read in " + UIntToStr(m_nCodePage),
                    LOG_ERROR);
    }
    Reset(cols, rows);
    declaredRows = m_nRows;
    while (pos < line.size() && m_vecColumnNames.size() < kMaxColumns)
    {
        WString name = GetNextField(line, pos, m_strDelimiters);
        if (name.empty() && pos >= line.size())
            break;
        Trim(name);
        m_vecColumnNames.push_back(std::move(name));
    }
}

// One load's reading of the lines into the table: the first line (a header,
// or the first row), then a row for each line, or for each CSV record over
// the lines its quoted fields run over.
class TableFileLoader
{
public:
    TableFileLoader(ITableStructureBase& table, TableLineReader& reader, StopFlag* stop,
                    uint64_t maxRows, uint64_t maxBytes, uint64_t fileSize, TableFileKind kind,
                    Utf8Probe& probe)
        : m_table(table), m_reader(reader), m_stop(stop), m_nMaxRows(maxRows),
          m_nMaxBytes(maxBytes), m_nFileSize(fileSize), m_bCsv(kind != TableFileKind::Text),
          m_separator(kind == TableFileKind::Tsv ? u'\t' : u','), m_probe(probe)
    {
    }

    // Thrown when a UTF-16 line holds the character 0: its byte offset.
    struct NulFound
    {
        uint64_t offset;
    };

    template <class Units, class MakeUnits> void Run(MakeUnits make);
    uint64_t Rows() const { return m_nRows; }
    // The first stage's bytes decide: a file without a mark whose first
    // stage is valid UTF-8 with non-ASCII bytes is UTF-8.
    void EndProbe()
    {
        if (m_probe.active && m_probe.valid && m_probe.nonAscii && !m_table.m_bCodePageFromHeader)
        {
            m_table.m_nCodePage = kCodePageUtf8;
            m_table.m_encoding.page = kCodePageUtf8;
        }
        m_probe.active = false;
    }

private:
    // The next line; a UTF-16 line is looked over for the character 0.
    bool NextLine()
    {
        if (!m_reader.Next(m_line, m_lineEnd))
            return false;
        m_probe.Look(m_line);
        if (m_reader.GetUnitSize() == 2)
        {
            const char* bytes = m_line.data();
            for (size_t i = 0; i + 1 < m_line.size(); i += 2)
                if (bytes[i] == 0 && bytes[i + 1] == 0)
                    throw NulFound{m_reader.GetLineOffset() + i};
            if (m_line.size() % 2 != 0)
                m_table.m_notes.oddByteAtEnd = true;
        }
        return true;
    }
    // The file's line end is the one that ends its first row: a line break
    // inside a quoted cell is the cell's text.
    void NoteLineEnd()
    {
        if (!m_bLineEndSeen && m_lineEnd != TableLineEnd::None)
        {
            m_bLineEndSeen = true;
            m_table.m_encoding.lineEnd = m_lineEnd;
        }
    }
    // Keeps the line end of the row just read (the m_nRows-th), so that a
    // save gives each row its own again. Only the file's last line may have
    // none.
    void NoteRowLineEnd()
    {
        NoteLineEnd();
        if (m_lineEnd == TableLineEnd::None)
        {
            m_table.m_encoding.finalLineEnd = false;
            return;
        }
        std::vector<TableLineEnd>& ends = m_table.m_vecRowLineEnds;
        const TableLineEnd main = m_table.m_encoding.lineEnd;
        if (ends.empty() && m_lineEnd == main)
            return;
        ends.resize(size_t(m_nRows), main);
        ends.push_back(m_lineEnd);
    }
    // The line ends of the empty lines before the first row, now rows of
    // their own in front of it.
    void InsertLeadingLineEnds(const std::vector<TableLineEnd>& leading)
    {
        std::vector<TableLineEnd>& ends = m_table.m_vecRowLineEnds;
        const TableLineEnd main = m_table.m_encoding.lineEnd;
        if (ends.empty() &&
            std::all_of(leading.begin(), leading.end(), [&](TableLineEnd e) { return e == main; }))
            return;
        if (ends.empty())
            ends.push_back(main);
        ends.insert(ends.begin(), leading.begin(), leading.end());
    }
    // Whether the first stage has read all it may: a row that would pass
    // its bytes is left to the whole read.
    bool PastByteLimit() const
    {
        return m_nMaxBytes != ITableStructureBase::kOpenCount &&
               m_reader.GetConsumed() > m_nMaxBytes;
    }
    bool StopRequested() const { return m_stop && m_stop->IsStopRequested(); }
    // One row from the line just read (and, for a CSV record that runs on,
    // the lines after it); false when the read ended in its middle.
    template <class Units, class MakeUnits> bool ReadRow(const Units& first, MakeUnits& make);
    // Rows of empty cells before the first row: empty lines that stood
    // before it in a CSV file.
    void InsertEmptyRowsFirst(uint64_t count);

    ITableStructureBase& m_table;
    TableLineReader& m_reader;
    StopFlag* m_stop;
    uint64_t m_nMaxRows;
    uint64_t m_nMaxBytes;
    uint64_t m_nFileSize;
    bool m_bCsv;
    WChar m_separator;
    Utf8Probe& m_probe;
    std::string_view m_line;
    TableLineEnd m_lineEnd = TableLineEnd::None;
    bool m_bLineEndSeen = false;
    uint64_t m_nRows = 0;
};

template <class Units, class MakeUnits>
bool TableFileLoader::ReadRow(const Units& first, MakeUnits& make)
{
    ITableStructureBase& t = m_table;
    if (!m_bCsv)
    {
        bool cut = false;
        t.ParseDelimitedUnits(first, true, 0, &cut);
        if (cut)
            ++t.m_notes.rowsCut;
        NoteRowLineEnd();
        return true;
    }
    if (first.size() == 0 && t.m_nCols > 0)
    {
        // An empty line: a row of empty cells, written back as an empty line.
        for (uint64_t c = 0; c < t.m_nCols; ++c)
            t.AppendCell(nullptr);
        NoteRowLineEnd();
        return true;
    }
    const uint64_t firstElement = t.m_nElems;
    ITableStructureBase::CsvRecord record;
    t.BeginCsvRecord(record, m_separator);
    record.row = m_nRows;
    bool open = t.ParseCsvPiece(first, record);
    while (open)
    {
        if (StopRequested() || PastByteLimit())
        {
            t.DropCsvRecord(firstElement);
            if (StopRequested())
            {
                m_stop->Reset();
                t.m_loadEnd = TableLoadEnd::Stopped;
            }
            else
                t.m_loadEnd = TableLoadEnd::ByteLimit;
            return false;
        }
        const TableLineEnd lineEnd = m_lineEnd;
        if (!NextLine())
        {
            // The file ends inside the quoted field: it is kept as read, the
            // file's last line break with it (the row has none of its own).
            if (m_reader.GetError() == 0)
            {
                if (m_reader.LastLineHadFeed())
                    t.ContinueCsvRecord(record, lineEnd);
                t.m_notes.openQuoteAtEnd = true;
                m_lineEnd = TableLineEnd::None;
            }
            break;
        }
        if (PastByteLimit())
        {
            t.DropCsvRecord(firstElement);
            t.m_loadEnd = TableLoadEnd::ByteLimit;
            return false;
        }
        t.ContinueCsvRecord(record, lineEnd);
        open = t.ParseCsvPiece(make(m_line), record);
    }
    t.EndCsvRecord(record);
    NoteRowLineEnd();
    return true;
}

void TableFileLoader::InsertEmptyRowsFirst(uint64_t count)
{
    ITableStructureBase& t = m_table;
    const uint64_t cols = t.m_nCols;
    if (count == 0 || cols == 0)
        return;
    const uint64_t need = (count + 1) * cols;
    if (t.m_nElemsMax < need)
        t.Grow(need - t.m_nElemsMax);
    std::memmove(t.m_pCells + count * cols, t.m_pCells, size_t(cols) * sizeof(const WChar*));
    std::fill(t.m_pCells, t.m_pCells + count * cols, nullptr);
    t.m_nElems = need;
}

template <class Units, class MakeUnits> void TableFileLoader::Run(MakeUnits make)
{
    ITableStructureBase& t = m_table;
    // The first line that is not empty (for table text: after its white
    // space is trimmed).
    Units units;
    size_t begin = 0;
    size_t end = 0;
    uint64_t emptyLines = 0;
    std::vector<TableLineEnd> leading;
    bool found = false;
    while (NextLine())
    {
        if (PastByteLimit())
        {
            t.m_loadEnd = TableLoadEnd::ByteLimit;
            return;
        }
        units = make(m_line);
        begin = 0;
        end = units.size();
        if (!m_bCsv)
            t.TrimUnits(units, begin, end);
        if (begin < end)
        {
            found = true;
            break;
        }
        ++emptyLines;
        if (m_bCsv)
        {
            NoteLineEnd();
            leading.push_back(m_lineEnd);
        }
    }
    if (!found)
    {
        if (m_bCsv && emptyLines > 0)
            t.m_notes.emptyLinesLeftOut = true;
        return;
    }
    uint64_t declaredRows = 0;
    if (t.IsHeaderLine(units, begin, end))
    {
        WString header(end - begin, u'\0');
        units.Decode(begin, end, header.data());
        t.ReadHeaderLine(header, declaredRows, m_nFileSize);
        NoteLineEnd();
    }
    else
    {
        t.Reset(ITableStructureBase::kOpenCount, ITableStructureBase::kOpenCount);
        if (!ReadRow(units, make))
            return;
        if (t.m_nCols == 0)
        {
            // A line of delimiters alone: one empty column.
            t.m_nCols = 1;
            t.AppendCell(nullptr);
        }
        m_nRows = 1;
        // The empty lines before a CSV's first row are rows too: the file
        // keeps them when the table is saved.
        if (m_bCsv && emptyLines > 0)
        {
            InsertEmptyRowsFirst(emptyLines);
            InsertLeadingLineEnds(leading);
            m_nRows += emptyLines;
            if (t.m_notes.textAfterQuoteRow != 0)
                t.m_notes.textAfterQuoteRow += emptyLines;
        }
    }
    if (declaredRows > 0 && m_nRows >= declaredRows)
        return;
    for (;;)
    {
        if (m_probe.active && (m_nRows >= ITableStructureBase::kFirstStageRows ||
                               m_reader.GetConsumed() >= ITableStructureBase::kFirstStageBytes))
            EndProbe();
        if (StopRequested())
        {
            m_stop->Reset();
            t.m_loadEnd = TableLoadEnd::Stopped;
            return;
        }
        if (m_nRows >= m_nMaxRows)
        {
            if (!m_reader.AtEnd())
                t.m_loadEnd = TableLoadEnd::RowLimit;
            return;
        }
        if (!NextLine())
            return;
        if (PastByteLimit())
        {
            t.m_loadEnd = TableLoadEnd::ByteLimit;
            return;
        }
        if (m_nRows >= t.m_nRowLimit)
            throw ITableStructureBase::LimitBroken{TableLoadEnd::TooManyRows};
        if ((m_nRows & 4095) == 0 && m_reader.GetConsumed() > 0)
        {
            // The grid's elements so far, spread over the whole file.
            const double perByte = double(t.m_nElems) / double(m_reader.GetConsumed());
            const double expected = perByte * double(m_nFileSize) * 1.03;
            t.m_nGrowHint = expected < 1e18 ? uint64_t(expected) : 0;
        }
        units = make(m_line);
        if (!ReadRow(units, make))
            return;
        if (t.m_nCols == 0)
        {
            // The first row after a header that left the width open had no
            // fields: the table gets one column, so that every row holds its
            // cells.
            t.m_nCols = 1;
            t.AppendCell(nullptr);
        }
        ++m_nRows;
        if (declaredRows > 0 && m_nRows == declaredRows)
            return;
    }
}

bool ITableStructureBase::Load(StopFlag* stop, uint64_t maxRows, uint64_t maxBytes)
{
    m_loadEnd = TableLoadEnd::Complete;
    m_nLoadError = 0;
    m_nLoadErrorOffset = 0;
    m_notes = TableLoadNotes();
    m_bKeepDelimiterInTrim = false;
    m_bCodePageFromHeader = false;
    m_encoding = TableFileEncoding();
    Clear();
    InitPool();

    TableLineReader reader;
    if (const int error = reader.Open(m_strPath))
    {
        m_loadEnd = TableLoadEnd::OpenFailed;
        m_nLoadError = error;
        return false;
    }
    const uint64_t fileSize = reader.GetSize();
    const TableLineReader::Mark mark = reader.ReadMark();
    bool utf16 = mark == TableLineReader::Mark::Utf16 || mark == TableLineReader::Mark::Utf16Be;
    bool bigEndian = mark == TableLineReader::Mark::Utf16Be;
    bool unsure = false;
    if (mark == TableLineReader::Mark::None)
    {
        const Utf16Guess guess = GuessUtf16(reader.Peek(kUtf16Sniff), fileSize);
        unsure = guess.unsure;
        if (guess.utf16)
        {
            utf16 = true;
            bigEndian = guess.bigEndian;
            reader.SetUtf16(bigEndian);
        }
    }
    m_nCodePage = utf16 ? (bigEndian ? kCodePageUtf16Be : kCodePageUtf16)
                  : mark == TableLineReader::Mark::Utf8 ? kCodePageUtf8
                                                        : GetAnsiCodePage();
    m_encoding.page = utf16 ? m_nCodePage : mark == TableLineReader::Mark::Utf8 ? kCodePageUtf8 : 0;
    m_encoding.mark = mark != TableLineReader::Mark::None;
    const TableFileKind kind = KindOfPath(m_strPath);
    if (kind == TableFileKind::Tsv)
        m_strDelimiters = u"\t";
    Utf8Probe probe;
    probe.active = mark == TableLineReader::Mark::None && !utf16;

    TableFileLoader loader(*this, reader, stop, maxRows, maxBytes, fileSize, kind, probe);
    m_nCellBudget = fileSize > (kOpenCount - kCellSlack) / kCellsPerByte
                        ? kOpenCount
                        : kCellSlack + fileSize * kCellsPerByte;
    m_bNoting = true;
    m_notes.encodingUnsure = unsure;
    try
    {
        if (utf16)
            loader.Run<Utf16Units>([bigEndian](std::string_view line)
                                   { return Utf16Units(line, bigEndian); });
        else
        {
            const WChar* table = GetAnsiLosslessPage().toWide;
            loader.Run<ByteUnits>([table](std::string_view line) { return ByteUnits(line, table); });
        }
        if (reader.GetError() != 0 && m_loadEnd == TableLoadEnd::Complete)
        {
            m_loadEnd = TableLoadEnd::ReadFailed;
            m_nLoadError = reader.GetError();
        }
    }
    catch (const LimitBroken& broken)
    {
        m_loadEnd = broken.end;
    }
    catch (const TableFileLoader::NulFound& nul)
    {
        m_loadEnd = TableLoadEnd::NulCharacter;
        m_nLoadErrorOffset = nul.offset;
    }
    catch (const std::bad_alloc&)
    {
        m_loadEnd = TableLoadEnd::OutOfMemory;
    }
    m_bNoting = false;
    m_nGrowHint = 0;
    m_field.Clear();
    m_nCellBudget = kOpenCount;
    loader.EndProbe();
    if (m_loadEnd == TableLoadEnd::OutOfMemory || m_loadEnd == TableLoadEnd::TooManyRows ||
        m_loadEnd == TableLoadEnd::TooManyColumns || m_loadEnd == TableLoadEnd::TooManyCells ||
        m_loadEnd == TableLoadEnd::NulCharacter)
    {
        // A file the table cannot hold is refused whole: its memory goes back.
        Clear();
        LogLine(u"Table: " + m_strPath + u" cannot be read into a table", LOG_ERROR);
        return false;
    }
    m_nRows = loader.Rows();
    return m_loadEnd == TableLoadEnd::Complete;
}
