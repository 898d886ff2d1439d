// Reading a table file: CSV (the extension "csv" in any case), table text
// with its "table" header line, or plain delimited text.
#include "base/AnsiCodePage.h"
#include "base/PathNames.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "platform/Utf8.h"
#include "table/TableCodePage.h"
#include "table/TableLineReader.h"
#include "table/TableStructure.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// Every table holds at least this many cells before its file's size counts.
constexpr uint64_t kCellSlack = uint64_t(1) << 22;
// Cells per byte of the file: a file of short rows under a wide first line
// may fill a few cells per byte, never millions.
constexpr uint64_t kCellsPerByte = 4;
// A quoted CSV field runs on over line breaks, but no further than this.
constexpr uint64_t kMaxRecordBytes = 1 << 20;
constexpr uint64_t kMaxRecordLines = 10000;

bool IsTrimChar(WChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsCsvPath(const WString& path)
{
    WString extension = GetFileExtension(path);
    if (extension.size() != 3)
        return false;
    MakeLower(extension);
    return extension == u"csv";
}

// Whether text[first, last) is "table" in any case.
bool EqualsTableWord(const WString& text, size_t first, size_t last)
{
    static const char16_t word[] = u"table";
    if (last - first != 5)
        return false;
    for (size_t i = 0; i < 5; ++i)
        if ((text[first + i] | 0x20) != word[i])
            return false;
    return true;
}

// Whether a CSV record is still inside a quoted field after the text, given
// where the text before it left off; follows the CSV reader's own rules.
struct CsvQuoteState
{
    bool inQuotes = false;
    bool quoteSeen = false;

    void Scan(const WChar* p, const WChar* end)
    {
        for (; p < end; ++p)
        {
            const WChar c = *p;
            if (!inQuotes)
            {
                if (c == u'"')
                {
                    inQuotes = true;
                    quoteSeen = false;
                }
            }
            else if (c == u'"')
                quoteSeen = !quoteSeen;
            else if (c == u',' && quoteSeen)
                inQuotes = quoteSeen = false;
            else
                quoteSeen = false;
        }
    }
    // A quote right before the end closed the field.
    bool IsOpen() const { return inQuotes && !quoteSeen; }
};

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

bool ITableStructureBase::ReadFirstLine(WString& line, bool csv, uint64_t& declaredRows,
                                        uint64_t fileSize)
{
    declaredRows = 0;
    const WString delimiters = m_strDelimiters;
    bool delimiterFromHeader = false;
    if (line.size() > 5 && line.compare(0, 5, u"table") == 0)
    {
        m_strDelimiters.assign(1, line[5]);
        delimiterFromHeader = true;
    }
    // The first field, trimmed, must be the word: looked at in place, as a
    // data line may be megabytes long.
    const size_t firstEnd = std::min(line.find_first_of(m_strDelimiters), line.size());
    size_t first = 0;
    size_t last = firstEnd;
    while (first < last && IsTrimChar(line[first]))
        ++first;
    while (last > first && IsTrimChar(line[last - 1]))
        --last;
    if (!EqualsTableWord(line, first, last))
    {
        // Only a header gives the table its delimiter: a first data row that
        // happens to begin with "table" leaves the set as it was.
        m_strDelimiters = delimiters;
        Reset(kOpenCount, kOpenCount);
        if (csv)
            ParseCsvLine(line);
        else
            ParseDelimitedLine(line, true, 0);
        if (m_nCols == 0)
        {
            // A line of delimiters alone: one empty column.
            m_nCols = 1;
            AppendCell(nullptr);
        }
        return true;
    }

    m_bKeepDelimiterInTrim = delimiterFromHeader && IsTrimChar(m_strDelimiters[0]);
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
    return false;
}

bool ITableStructureBase::Load(StopFlag* stop, uint64_t maxRows, uint64_t maxBytes)
{
    m_loadEnd = TableLoadEnd::Complete;
    m_nLoadError = 0;
    m_bKeepDelimiterInTrim = false;
    m_bUtf8Mark = false;
    m_bCodePageFromHeader = false;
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
    m_nCodePage = mark == TableLineReader::Mark::Utf16  ? kCodePageUtf16
                  : mark == TableLineReader::Mark::Utf8 ? kCodePageUtf8
                                                        : GetAnsiCodePage();
    m_bUtf8Mark = mark == TableLineReader::Mark::Utf8;
    const uint32_t bytesPage = mark == TableLineReader::Mark::Utf16 ? kCodePageUtf16
                                                                    : GetAnsiCodePage();
    const bool csv = IsCsvPath(m_strPath);
    Utf8Probe probe;
    probe.active = mark == TableLineReader::Mark::None;

    WString record;
    std::string_view line;
    bool crlf = false;
    // The next line into `record` (the lines before the first row, and a
    // CSV record that runs on over line breaks).
    auto readLine = [&]() -> bool
    {
        if (!reader.Next(line, crlf))
            return false;
        probe.Look(line);
        record.clear();
        AppendDecoded(line, bytesPage, record);
        return true;
    };
    // The rows after the first are decoded into a buffer of their own, which
    // only grows and is never filled with zeros first.
    const LosslessPage* bytes8 = mark == TableLineReader::Mark::Utf16 ? nullptr
                                                                       : &GetAnsiLosslessPage();
    std::unique_ptr<WChar[]> text;
    size_t textCapacity = 0;
    size_t textLength = 0;
    auto readRow = [&]() -> bool
    {
        if (!reader.Next(line, crlf))
            return false;
        probe.Look(line);
        const size_t units = bytes8 ? line.size() : (line.size() + 1) / 2;
        if (units > textCapacity)
        {
            textCapacity = std::max(units, textCapacity * 2);
            text = std::make_unique_for_overwrite<WChar[]>(textCapacity);
        }
        WChar* to = text.get();
        if (bytes8)
        {
            const WChar* table = bytes8->toWide;
            for (const char b : line)
                *to++ = table[static_cast<unsigned char>(b)];
        }
        else
        {
            static_assert(std::endian::native == std::endian::little,
                          "UTF-16LE units are copied as they lie in memory");
            std::memcpy(to, line.data(), line.size() & ~size_t(1));
            if (line.size() & 1)
                to[units - 1] = WChar(static_cast<unsigned char>(line.back()));
        }
        textLength = units;
        return true;
    };
    // A CSV record that ends inside a quoted field takes the lines the field
    // runs over, with the line breaks as they stood.
    auto joinLines = [&]
    {
        CsvQuoteState quotes;
        quotes.Scan(record.data(), record.data() + record.size());
        uint64_t lines = 1;
        uint64_t bytes = line.size();
        while (quotes.IsOpen() && lines < kMaxRecordLines && bytes < kMaxRecordBytes)
        {
            const bool breakHadCr = crlf;
            if (!reader.Next(line, crlf))
                break;
            probe.Look(line);
            record += breakHadCr ? u"\r\n" : u"\n";
            const size_t from = record.size() - (breakHadCr ? 2 : 1);
            AppendDecoded(line, bytesPage, record);
            quotes.Scan(record.data() + from, record.data() + record.size());
            ++lines;
            bytes += line.size() + 1;
        }
    };
    // One row: the CSV reader tells whether its line ended inside quotes,
    // and only then are its cells taken back and the record read again with
    // the lines that follow.
    auto parseRow = [&]
    {
        if (!csv)
        {
            ParseDelimitedLine(text.get(), textLength, true, 0);
            return;
        }
        const uint64_t elems = m_nElems;
        const uint64_t cols = m_nCols;
        bool open = false;
        ParseCsvLine(text.get(), textLength, open);
        if (!open)
            return;
        std::fill(m_pCells + elems, m_pCells + m_nElems, nullptr);
        m_nElems = elems;
        m_nCols = cols;
        record.assign(text.get(), textLength);
        joinLines();
        ParseCsvLine(record.data(), record.size(), open);
    };
    auto endProbe = [&]
    {
        if (probe.active && probe.valid && probe.nonAscii && !m_bCodePageFromHeader)
            m_nCodePage = kCodePageUtf8;
        probe.active = false;
    };

    uint64_t rows = 0;
    m_nCellBudget = fileSize > (kOpenCount - kCellSlack) / kCellsPerByte
                        ? kOpenCount
                        : kCellSlack + fileSize * kCellsPerByte;
    try
    {
        bool found = false;
        while (readLine())
        {
            if (csv ? !record.empty()
                    : std::any_of(record.begin(), record.end(),
                                  [](WChar c) { return !IsTrimChar(c); }))
            {
                found = true;
                break;
            }
        }
        uint64_t declaredRows = 0;
        if (found)
        {
            if (csv)
                joinLines();
            else
                Trim(record);
            if (ReadFirstLine(record, csv, declaredRows, fileSize))
                rows = 1;
        }
        if (found && !(declaredRows > 0 && rows >= declaredRows))
        {
            for (;;)
            {
                if (probe.active &&
                    (rows >= kFirstStageRows || reader.GetConsumed() >= kFirstStageBytes))
                    endProbe();
                if (stop && stop->IsStopRequested())
                {
                    stop->Reset();
                    m_loadEnd = TableLoadEnd::Stopped;
                    break;
                }
                if (rows >= maxRows || reader.GetConsumed() >= maxBytes)
                {
                    if (!reader.AtEnd())
                        m_loadEnd =
                            rows >= maxRows ? TableLoadEnd::RowLimit : TableLoadEnd::ByteLimit;
                    break;
                }
                if (!readRow())
                    break;
                if (rows >= m_nRowLimit)
                    throw LimitBroken{TableLoadEnd::TooManyRows};
                parseRow();
                if (m_nCols == 0)
                {
                    // The first row after a header that left the width open
                    // had no fields: the table gets one column, so that every
                    // row holds its cells.
                    m_nCols = 1;
                    AppendCell(nullptr);
                }
                ++rows;
                if (declaredRows > 0 && rows == declaredRows)
                    break;
            }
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
    catch (const std::bad_alloc&)
    {
        m_loadEnd = TableLoadEnd::OutOfMemory;
    }
    m_nCellBudget = kOpenCount;
    endProbe();
    if (m_loadEnd == TableLoadEnd::OutOfMemory || m_loadEnd == TableLoadEnd::TooManyRows ||
        m_loadEnd == TableLoadEnd::TooManyColumns || m_loadEnd == TableLoadEnd::TooManyCells)
    {
        // A file the table cannot hold is refused whole: its memory goes back.
        Clear();
        LogLine(u"Table: " + m_strPath + u" cannot be read into a table", LOG_ERROR);
        return false;
    }
    m_nRows = rows;
    return m_loadEnd == TableLoadEnd::Complete;
}
