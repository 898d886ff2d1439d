#include "table/TableWriters.h"

#include "app/core/AppStringTable.h"
#include "base/AnsiCodePage.h"
#include "base/ErrorTexts.h"
#include "base/Strings.h"
#include "mainframe/config/MirrorFileRedef.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"

#include <cerrno>
#include <cstring>

namespace
{
// One save: the rows and columns to write, the conversion of each cell and
// the bytes on their way to the file.
class TableSaver
{
public:
    TableSaver(CDataDisplay4Table& model, const std::vector<int32_t>& columnIds, uint32_t codePage,
               TableWriteError& error)
        : m_model(model), m_columns(columnIds), m_error(error)
    {
        m_nFilePage = codePage == kCodePageUtf16Be  ? kCodePageUtf16Be
                      : IsTableUtf16Family(codePage) ? kCodePageUtf16
                                                     : codePage;
    }

    // Whether the model may be written at all.
    bool Check()
    {
        CTableStructure* table = m_model.GetTable();
        if (!table)
            return Fail(TableWriteError::Kind::NoTable);
        if (!m_model.IsEditable())
            return Fail(TableWriteError::Kind::Incomplete);
        if (!IsTableCodePageSupported(m_nFilePage))
            return Fail(TableWriteError::Kind::CodePageNotSupported);
        m_nTablePage = table->m_nCodePage;
        // A file in the page the table was read in gets the very bytes it
        // was read from: the text's ANSI bytes, no conversion in between.
        m_bSameBytes = m_nFilePage == m_nTablePage &&
                       (m_nTablePage == GetAnsiCodePage() || m_nTablePage == kCodePageUtf8);
        m_pAnsi = &GetAnsiLosslessPage();
        for (WChar c = 0; c < 0x80; ++c)
            m_bAsciiSame = m_bAsciiSame && m_pAnsi->toWide[c] == c;
        // Each column id once as its place in a row; -1 for an id that names
        // no column of the table.
        for (const int32_t id : m_columns)
        {
            const int64_t col = int64_t(id) - CDataDisplay4Table::kFirstColumnId;
            m_columnIndexes.push_back(col >= 0 && uint64_t(col) < table->getCols() ? col : -1);
        }
        m_bytes.reserve(2 << 20);
        m_nFinalRow = m_model.GetFinalEmptyRow();
        const uint32_t shown = m_model.GetItemCount();
        for (uint32_t i = 0; i < shown; ++i)
            if (m_model.GetItemIndex(i) != m_nFinalRow)
                ++m_nRows;
        return true;
    }

    bool Open(const WString& path)
    {
        CFileException failure;
        if (!m_file.Open(path, CStdioFile::modeCreate | CStdioFile::modeWrite, &failure))
            return Fail(TableWriteError::Kind::CannotCreate,
                        failure.m_lOsError ? failure.m_lOsError : m_file.GetLastError());
        // The file read in the same encoding keeps its mark, or its lack of
        // one; a file in a new UTF-16 encoding gets its mark.
        const TableFileEncoding& read = m_model.GetTable()->GetFileEncoding();
        const bool sameEncoding = read.page == m_nFilePage;
        if (m_nFilePage == kCodePageUtf16 && (read.mark || !sameEncoding))
            m_bytes.append("\xFF\xFE");
        else if (m_nFilePage == kCodePageUtf16Be && (read.mark || !sameEncoding))
            m_bytes.append("\xFE\xFF");
        else if (m_nFilePage == kCodePageUtf8 && sameEncoding && read.mark)
            m_bytes.append("\xEF\xBB\xBF");
        return true;
    }

    // The cell as the list shows it, for the checks and the escapes.
    const WString& Shown(const WChar* cell)
    {
        m_shown.clear();
        if (cell)
            RecodeText(WStringView(cell), m_nTablePage, m_shown);
        return m_shown;
    }

    // The shown text of a cell as it goes into a line; null stays null.
    const WChar* LineText(const WChar* cell) { return cell ? Shown(cell).c_str() : nullptr; }
    // Appends a stored cell as the file's bytes when they are its ANSI bytes
    // (m_bSameBytes), in CSV quotes where it needs them (`separator` 0: no
    // quotes), then `after`.
    void AppendStoredBytes(const WChar* cell, WChar separator, std::string_view after)
    {
        size_t length = 0;
        bool quote = false;
        if (cell)
            for (const WChar* p = cell; *p; ++p, ++length)
                quote = quote || (separator != 0 && (*p == u'"' || *p == separator ||
                                                     *p == u'\r' || *p == u'\n'));
        const size_t start = m_bytes.size();
        m_bytes.resize(start + 2 * length + 2 + after.size());
        char* to = m_bytes.data() + start;
        if (quote)
            *to++ = '"';
        const LosslessPage& page = *m_pAnsi;
        for (size_t i = 0; i < length; ++i)
        {
            const WChar c = cell[i];
            if (quote && c == u'"')
                *to++ = '"';
            *to++ = static_cast<char>(c < 0x80 && m_bAsciiSame ? c : page.Encode(c, '?'));
        }
        if (quote)
            *to++ = '"';
        std::memcpy(to, after.data(), after.size());
        to += after.size();
        m_bytes.resize(size_t(to - m_bytes.data()));
    }

    // A line end as the file's bytes (in an 8-bit page) and as text.
    static std::string_view LineEndBytes(TableLineEnd end)
    {
        switch (end)
        {
        case TableLineEnd::None:
            return "";
        case TableLineEnd::Lf:
            return "\n";
        case TableLineEnd::Cr:
            return "\r";
        case TableLineEnd::CrLf:
            break;
        }
        return "\r\n";
    }
    static WStringView WideLineEnd(TableLineEnd end)
    {
        switch (end)
        {
        case TableLineEnd::None:
            return u"";
        case TableLineEnd::Lf:
            return u"\n";
        case TableLineEnd::Cr:
            return u"\r";
        case TableLineEnd::CrLf:
            break;
        }
        return u"\r\n";
    }
    // The line end the file read had ("\r\n" for a new table).
    WStringView WideLineEnd() const { return WideLineEnd(GetTable().GetFileEncoding().lineEnd); }
    const CTableStructure& GetTable() const { return *m_model.GetTable(); }
    // The line end of the `number`-th row written (from 1), data row `row`:
    // the one it had in the file; a row the file did not have ends as the
    // row before it. The last row of a file that ended without one gets
    // none.
    TableLineEnd RowLineEnd(uint64_t number, uint32_t row)
    {
        const CTableStructure& table = GetTable();
        if (number == m_nRows && !table.GetFileEncoding().finalLineEnd)
            return TableLineEnd::None;
        const TableLineEnd own = table.GetRowLineEnd(row);
        if (own != TableLineEnd::None)
            m_previousLineEnd = own;
        else if (m_previousLineEnd == TableLineEnd::None)
            m_previousLineEnd = table.GetFileEncoding().lineEnd;
        return m_previousLineEnd;
    }

    // Appends a finished line of shown texts as the file's bytes.
    void AppendLine(WStringView line) { AppendEncoded(line, m_nFilePage, m_bytes); }

    bool Flush(bool last)
    {
        if (m_bytes.size() < (1 << 20) && !last)
            return true;
        const bool written = m_bytes.empty() || m_file.Write(m_bytes.data(), uint32_t(m_bytes.size()));
        m_bytes.clear();
        if (!written)
            return Fail(TableWriteError::Kind::WriteFailed, m_file.GetLastError());
        return true;
    }

    bool Close()
    {
        if (!Flush(true))
            return false;
        errno = 0;
        if (!m_file.Close())
            return Fail(TableWriteError::Kind::WriteFailed,
                        m_file.GetLastError() ? m_file.GetLastError() : errno);
        return true;
    }

    bool Fail(TableWriteError::Kind kind, int error = 0)
    {
        m_error.kind = kind;
        m_error.error = error;
        m_file.Abort();
        return false;
    }

    // The stored cell of a data row in the k-th column written (null when
    // empty); rows are read whole from the grid, the next ones fetched ahead.
    const WChar* Cell(uint32_t row, size_t k)
    {
        if (row != m_nCachedRow)
        {
            m_nCachedRow = row;
            const CTableStructure* table = m_model.GetTable();
            m_pRow = table->GetRowCells(row);
            if (const WChar* const* ahead = table->GetRowCells(uint64_t(row) + 8))
                __builtin_prefetch(ahead);
        }
        const int64_t col = m_columnIndexes[k];
        return m_pRow && col >= 0 ? m_pRow[col] : nullptr;
    }

    // Calls visit(shown row number, data row) for every row written.
    template <class Visit> bool ForEachRow(Visit visit)
    {
        const uint32_t shown = m_model.GetItemCount();
        uint64_t number = 0;
        for (uint32_t i = 0; i < shown; ++i)
        {
            const uint32_t row = m_model.GetItemIndex(i);
            if (row == m_nFinalRow)
                continue;
            if (!visit(++number, row) || !Flush(false))
                return false;
        }
        return true;
    }

    CDataDisplay4Table& m_model;
    const std::vector<int32_t>& m_columns;
    TableWriteError& m_error;
    uint32_t m_nFilePage = 0;
    uint32_t m_nTablePage = 0;
    bool m_bSameBytes = false;
    // The ANSI page reads bytes below 0x80 as ASCII (every Windows page does).
    bool m_bAsciiSame = true;
    const LosslessPage* m_pAnsi = nullptr;
    std::vector<int64_t> m_columnIndexes;
    uint32_t m_nFinalRow = CDataDisplay4Table::kNoPosition;
    uint64_t m_nRows = 0;
    TableLineEnd m_previousLineEnd = TableLineEnd::None;
    uint32_t m_nCachedRow = CDataDisplay4Table::kNoPosition;
    const WChar* const* m_pRow = nullptr;
    CMirrorFileRedef m_file;
    std::string m_bytes;
    WString m_shown;
};

bool HoldsDelimiter(const WString& text, WChar delimiter)
{
    for (const WChar c : text)
        if (c == delimiter || c == u'\r' || c == u'\n')
            return true;
    return false;
}

bool NeedsQuotes(const WChar* text, WChar separator)
{
    for (const WChar* p = text; *p; ++p)
        if (*p == u'"' || *p == separator || *p == u'\r' || *p == u'\n')
            return true;
    return false;
}
} // namespace

WString TableWriteError::Describe(const WString& path) const
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    switch (kind)
    {
    case Kind::None:
        return WString();
    case Kind::NoTable:
    case Kind::Incomplete:
        return strings.GetStringDef(u"IDS_TABLE_SAVE_INCOMPLETE",
                                    u"The table is not read completely and cannot be saved: ") +
               path;
    case Kind::NoDelimiter:
        return strings.GetStringDef(u"IDS_TABLE_SAVE_NO_DELIMITER",
                                    u"No delimiter is set for the table: ") +
               path;
    case Kind::CellHoldsDelimiter:
    {
        const WString where =
            row == 0 ? strings.GetStringDef(u"IDS_TABLE_SAVE_TITLE_OF", u"the title of column ") +
                           column
                     : strings.GetStringDef(u"IDS_TABLE_SAVE_ROW", u"row ") + UInt64ToStr(row) +
                           strings.GetStringDef(u"IDS_TABLE_SAVE_COLUMN", u", column ") + column;
        return strings.GetStringDef(u"IDS_TABLE_SAVE_HOLDS_DELIMITER",
                                    u"The table text cannot hold a delimiter or a line break "
                                    u"inside a cell; save as CSV instead. It stands in ") +
               where;
    }
    case Kind::CodePageNotSupported:
        return strings.GetStringDef(u"IDS_TABLE_SAVE_CODE_PAGE",
                                    u"The code page is not supported: ") +
               path;
    case Kind::CannotCreate:
        return FormatApiErrorText(u"CreateFile", error, path);
    case Kind::WriteFailed:
        return FormatApiErrorText(u"WriteFile", error, path);
    }
    return WString();
}

void SaveInCSVFileUtil(WString& line, const WChar* text, WString& scratch, WChar separator)
{
    if (!text || !*text)
        return;
    if (!NeedsQuotes(text, separator))
    {
        line += text;
        return;
    }
    scratch.assign(1, u'"');
    for (const WChar* p = text; *p; ++p)
    {
        if (*p == u'"')
            scratch.push_back(u'"');
        scratch.push_back(*p);
    }
    scratch.push_back(u'"');
    line += scratch;
}

bool WriteTableText(CDataDisplay4Table& model, const std::vector<int32_t>& columnIds,
                    const WString& path, uint32_t codePage, const WString& delimiter,
                    TableWriteError& error)
{
    error = TableWriteError();
    TableSaver saver(model, columnIds, codePage, error);
    if (!saver.Check())
        return false;
    const WString delimiters = delimiter.empty() ? model.GetDelimiters() : delimiter;
    if (delimiters.empty())
        return saver.Fail(TableWriteError::Kind::NoDelimiter);
    const WChar d = delimiters[0];
    const WString dText(1, d);
    // The delimiter is shown text: written between stored bytes it must be
    // one that every page writes as the same byte.
    if (d >= 0x80)
        saver.m_bSameBytes = false;

    // Every title and cell is checked before the file is made.
    std::vector<WString> titles;
    for (const int32_t id : columnIds)
    {
        const auto it = model.GetColumns().find(id);
        WString title = it != model.GetColumns().end() ? it->second.m_strTitle : WString();
        if (title.empty() && id >= CDataDisplay4Table::kFirstColumnId)
            title = CDataDisplay4Table::GetDefaultColumnTitle(
                uint64_t(id - CDataDisplay4Table::kFirstColumnId));
        titles.push_back(saver.Shown(title.c_str()));
    }
    for (size_t k = 0; k < titles.size(); ++k)
        if (HoldsDelimiter(titles[k], d))
        {
            error.row = 0;
            error.column = titles[k];
            return saver.Fail(TableWriteError::Kind::CellHoldsDelimiter);
        }
    const bool rowsFit = saver.ForEachRow(
        [&](uint64_t number, uint32_t row)
        {
            for (size_t k = 0; k < columnIds.size(); ++k)
                if (const WChar* cell = saver.Cell(row, k))
                    if (HoldsDelimiter(saver.Shown(cell), d))
                    {
                        error.row = number;
                        error.column = titles[k];
                        return saver.Fail(TableWriteError::Kind::CellHoldsDelimiter);
                    }
            return true;
        });
    if (!rowsFit || !saver.Open(path))
        return false;

    // The header holds shown texts: they go out in the file's page.
    WString line = u"table" + dText + UInt64ToStr(columnIds.size()) + dText +
                   UInt64ToStr(saver.m_nRows) + dText + UIntToStr(saver.m_nFilePage) + dText;
    for (const WString& title : titles)
        line += title + dText;
    line += saver.WideLineEnd();
    AppendEncoded(line, saver.m_nFilePage, saver.m_bytes);
    const std::string dBytes(1, char(d));
    const bool written = saver.ForEachRow(
        [&](uint64_t number, uint32_t row)
        {
            const TableLineEnd lineEnd = saver.RowLineEnd(number, row);
            if (saver.m_bSameBytes)
            {
                for (size_t k = 0; k < columnIds.size(); ++k)
                    saver.AppendStoredBytes(saver.Cell(row, k), 0, dBytes);
                saver.AppendStoredBytes(nullptr, 0, TableSaver::LineEndBytes(lineEnd));
                return true;
            }
            line.clear();
            for (size_t k = 0; k < columnIds.size(); ++k)
            {
                if (const WChar* text = saver.LineText(saver.Cell(row, k)))
                    line += text;
                line += d;
            }
            line += TableSaver::WideLineEnd(lineEnd);
            saver.AppendLine(line);
            return true;
        });
    return written && saver.Close();
}

bool WriteCsv(CDataDisplay4Table& model, const std::vector<int32_t>& columnIds, const WString& path,
              uint32_t codePage, TableWriteError& error, WChar separator)
{
    error = TableWriteError();
    TableSaver saver(model, columnIds, codePage, error);
    if (!saver.Check() || !saver.Open(path))
        return false;
    // The separator is written between stored bytes: it must be one that
    // every page writes as the same byte.
    if (separator >= 0x80)
        saver.m_bSameBytes = false;
    const std::string separatorBytes(1, char(separator));
    WString line;
    WString scratch;
    TableLineEnd before = TableLineEnd::None;
    const bool written = saver.ForEachRow(
        [&](uint64_t number, uint32_t row)
        {
            TableLineEnd lineEnd = saver.RowLineEnd(number, row);
            // A row of no cells at all (an empty line of the file) is an
            // empty line again; a row of one empty cell is "", which reads
            // back as that cell.
            bool allNull = true;
            for (size_t k = 0; allNull && k < columnIds.size(); ++k)
                allNull = saver.Cell(row, k) == nullptr;
            const WChar* lone = columnIds.size() == 1 ? saver.Cell(row, 0) : nullptr;
            if (allNull || (lone && !*lone))
            {
                // An empty line is a row only by its line end: it needs one,
                // and after a CR a LF alone would join the CR's.
                if (allNull && lineEnd == TableLineEnd::None)
                    lineEnd = saver.GetTable().GetFileEncoding().lineEnd;
                if (allNull && lineEnd == TableLineEnd::Lf && before == TableLineEnd::Cr)
                    lineEnd = TableLineEnd::Cr;
                before = lineEnd;
                line.assign(allNull ? u"" : u"\"\"");
                line += TableSaver::WideLineEnd(lineEnd);
                saver.AppendLine(line);
                return true;
            }
            before = lineEnd;
            if (saver.m_bSameBytes)
            {
                for (size_t k = 0; k < columnIds.size(); ++k)
                    saver.AppendStoredBytes(saver.Cell(row, k), separator,
                                            k + 1 < columnIds.size()
                                                ? std::string_view(separatorBytes)
                                                : TableSaver::LineEndBytes(lineEnd));
                return true;
            }
            line.clear();
            for (size_t k = 0; k < columnIds.size(); ++k)
            {
                if (k > 0)
                    line += separator;
                SaveInCSVFileUtil(line, saver.LineText(saver.Cell(row, k)), scratch, separator);
            }
            line += TableSaver::WideLineEnd(lineEnd);
            saver.AppendLine(line);
            return true;
        });
    return written && saver.Close();
}
