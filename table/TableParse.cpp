// The line readers of the table formats: fields split by a set of delimiter
// characters, and comma-separated fields with quotes (a quoted field may run
// on over line breaks). Both read any source of characters (TableUnits.h):
// a wide text, or a file's line decoded as it is read.
#include "base/Strings.h"
#include "table/TableStructure.h"
#include "table/TableUnits.h"

#include <algorithm>

namespace
{
// The white space a line and a field lose at both ends: "\n\t\r\f\v ".
// Membership in a delimiter set, answered by a bit table for the first 256
// characters: every character of a line is asked.
class DelimiterSet
{
public:
    explicit DelimiterSet(const WString& set) : m_set(set)
    {
        for (WChar c : set)
            if (c < 256)
                m_bits[c >> 6] |= uint64_t(1) << (c & 63);
            else
                m_bWide = true;
    }
    bool Has(WChar c) const
    {
        if (c < 256)
            return (m_bits[c >> 6] >> (c & 63)) & 1;
        return m_bWide && m_set.find(c) != WString::npos;
    }

private:
    const WString& m_set;
    uint64_t m_bits[4] = {};
    bool m_bWide = false;
};
} // namespace

template <class Units>
void ITableStructureBase::TrimUnits(const Units& units, size_t& begin, size_t& end) const
{
    auto trims = [this](WChar c) {
        return IsScanSpace(c) &&
               !(m_bKeepDelimiterInTrim && m_strDelimiters.find(c) != WString::npos);
    };
    while (begin < end && trims(units[begin]))
        ++begin;
    while (end > begin && trims(units[end - 1]))
        --end;
}

template <class Units>
const WChar* ITableStructureBase::PoolUnits(const Units& units, size_t from, size_t to)
{
    if (to <= from)
        return EmptyText();
    if (to - from == 1)
        return SingleText(units[from]);
    WChar* text = AllocateText(to - from);
    units.Decode(from, to, text);
    return text;
}

template <class Units>
bool ITableStructureBase::IsHeaderLine(const Units& units, size_t begin, size_t end) const
{
    static const char16_t word[] = u"table";
    // A line that begins with the word and one more character has that
    // character as its delimiter.
    bool startsWithWord = end - begin > 5;
    for (size_t i = 0; startsWithWord && i < 5; ++i)
        startsWithWord = units[begin + i] == word[i];
    const WString own = startsWithWord ? WString(1, units[begin + 5]) : WString();
    const DelimiterSet delimiters(startsWithWord ? own : m_strDelimiters);
    size_t fieldEnd = begin;
    while (fieldEnd < end && !delimiters.Has(units[fieldEnd]))
        ++fieldEnd;
    while (begin < fieldEnd && IsScanSpace(units[begin]))
        ++begin;
    while (fieldEnd > begin && IsScanSpace(units[fieldEnd - 1]))
        --fieldEnd;
    if (fieldEnd - begin != 5)
        return false;
    for (size_t i = 0; i < 5; ++i)
        if ((units[begin + i] | 0x20) != word[i])
            return false;
    return true;
}

uint64_t ITableStructureBase::ParseDelimitedLine(const WString& line, bool singleRow,
                                                 uint64_t maxFields)
{
    return ParseDelimitedLine(line.data(), line.size(), singleRow, maxFields);
}

uint64_t ITableStructureBase::ParseDelimitedLine(const WChar* text, size_t length, bool singleRow,
                                                 uint64_t maxFields)
{
    return ParseDelimitedUnits(WideUnits{text, length}, singleRow, maxFields);
}

template <class Units>
uint64_t ITableStructureBase::ParseDelimitedUnits(const Units& units, bool singleRow,
                                                  uint64_t maxFields, bool* cut)
{
    uint64_t n = maxFields == 0 || maxFields > m_nCols ? m_nCols : maxFields;
    const bool fixesColumns = m_nCols == 0;
    const DelimiterSet delimiters(m_strDelimiters);
    size_t p = 0;
    size_t end = units.size();
    TrimUnits(units, p, end);
    // Delimiters at the very end of the line add no empty fields.
    size_t lastField = end;
    while (lastField > p && delimiters.Has(units[lastField - 1]))
        --lastField;

    uint64_t appended = 0;
    uint64_t inRow = 0;
    auto fill = [&]
    {
        for (; inRow < m_nCols; ++inRow, ++appended)
            AppendCell(nullptr);
    };
    while (p < lastField)
    {
        size_t fieldEnd = p;
        while (fieldEnd < end && !delimiters.Has(units[fieldEnd]))
            ++fieldEnd;
        size_t fieldBegin = p;
        p = fieldEnd < end ? fieldEnd + 1 : end;
        while (fieldBegin < fieldEnd && IsScanSpace(units[fieldBegin]))
            ++fieldBegin;
        while (fieldEnd > fieldBegin && IsScanSpace(units[fieldEnd - 1]))
            --fieldEnd;
        AppendCell(PoolUnits(units, fieldBegin, fieldEnd));
        ++appended;
        ++inRow;
        if (fixesColumns)
            CheckColumns(appended);
        if (n != 0 && inRow == n)
        {
            if (singleRow)
            {
                if (cut && p < lastField)
                    *cut = true;
                break;
            }
            fill();
            inRow = 0;
        }
    }
    if (fixesColumns)
    {
        m_nCols = appended;
        inRow = appended;
    }
    // A row cut by the field count ends there; a line that ended exactly at
    // the end of a row in many-rows mode adds no row of fillers.
    if (singleRow || inRow > 0)
        fill();
    return appended;
}

// ---------------------------------------------------------------- CSV

void ITableStructureBase::BeginCsvRecord(CsvRecord& record, WChar separator)
{
    record = CsvRecord();
    record.separator = separator;
    record.quotesAtStartOnly = separator == u'\t';
    record.fixesColumns = m_nCols == 0;
    m_field.Clear();
}

void ITableStructureBase::StoreCsvCell(CsvRecord& record, const WChar* cell)
{
    AppendCell(cell);
    ++record.cells;
    if (record.fixesColumns)
        CheckColumns(record.cells);
}

template <class Units>
bool ITableStructureBase::ParseCsvPiece(const Units& units, CsvRecord& record)
{
    const WChar separator = record.separator;
    const size_t length = units.size();
    size_t p = 0;
    // A record that runs on starts inside its quoted field.
    bool quoted = record.inQuotes;
    while (p <= length)
    {
        size_t i = p;
        if (!quoted)
        {
            // Tab-separated values take a quote as a quote's start only at a
            // field's start; elsewhere it is a character of the field.
            size_t next = p;
            if (!record.quotesAtStartOnly)
                while (next < length && units[next] != separator && units[next] != u'"')
                    ++next;
            else if (p >= length || units[p] != u'"')
                while (next < length && units[next] != separator)
                    ++next;
            if (next == length || units[next] == separator)
            {
                if (!record.dropping)
                    StoreCsvCell(record, PoolUnits(units, p, next));
                p = next + 1;
            }
            else
            {
                // Quoted: what stands before the quote is left out.
                if (next > p && !record.dropping && m_bNoting)
                    ++m_notes.textBeforeQuote;
                m_field.Clear();
                record.inQuotes = true;
                record.quoteSeen = false;
                record.textAfterQuote = false;
                // A field with text before its quote is said as such.
                record.quoteNeeded = next > p;
                quoted = true;
                i = next + 1;
            }
        }
        if (quoted)
        {
            // "" is one quote, and a separator ends the field only after a
            // closing quote.
            while (i < length)
            {
                const WChar c = units[i];
                if (c == u'"')
                {
                    if (record.quoteSeen && !record.dropping)
                    {
                        m_field.Append(c);
                        record.quoteNeeded = true;
                    }
                    record.quoteSeen = !record.quoteSeen;
                    ++i;
                    continue;
                }
                if (c == separator && record.quoteSeen)
                    break;
                record.quoteNeeded = record.quoteNeeded || c == separator;
                if (record.quoteSeen)
                {
                    // What follows the closing quote joins the field up to
                    // the next separator, quotes and all, as Python's csv
                    // module reads it: the quotes are over.
                    size_t end = i;
                    while (end < length && units[end] != separator)
                        ++end;
                    if (!record.dropping)
                        units.Decode(i, end, m_field.Extend(end - i));
                    record.textAfterQuote = true;
                    i = end;
                    break;
                }
                // A run of ordinary characters goes over at once.
                size_t run = i + 1;
                while (run < length && units[run] != u'"' && units[run] != separator)
                    ++run;
                if (!record.dropping)
                    units.Decode(i, run, m_field.Extend(run - i));
                i = run;
            }
            if (i >= length && !record.quoteSeen)
                return true;
            // Ended by a separator after a closing quote, or by the line's
            // end right after one.
            quoted = false;
            record.inQuotes = false;
            if (!record.dropping)
            {
                if (record.textAfterQuote && m_bNoting && m_notes.textAfterQuote++ == 0)
                    m_notes.textAfterQuoteRow = record.row + 1;
                NoteUnneededQuotes(record);
                StoreCsvCell(record, m_field.size() == 0 ? EmptyText() : AdoptText(m_field));
            }
            p = i + 1;
        }
        if (!record.fixesColumns && !record.dropping && record.cells == m_nCols && p <= length)
        {
            // The cells past the width are dropped; a quote left open among
            // them still runs the record on.
            record.dropping = true;
            if (m_bNoting)
                ++m_notes.rowsCut;
        }
    }
    return false;
}

void ITableStructureBase::NoteUnneededQuotes(CsvRecord& record)
{
    if (record.quoteNeeded || record.textAfterQuote)
        return;
    ++record.quotesUnneeded;
    if (m_field.size() == 0)
        ++record.emptyQuotesUnneeded;
}

void ITableStructureBase::ContinueCsvRecord(CsvRecord& record, TableLineEnd lineEnd)
{
    record.quoteNeeded = true;
    if (record.dropping)
        return;
    // The line break stays in the field as it stood.
    if (lineEnd == TableLineEnd::CrLf || lineEnd == TableLineEnd::Cr)
        m_field.Append(u'\r');
    if (lineEnd == TableLineEnd::CrLf || lineEnd == TableLineEnd::Lf)
        m_field.Append(u'\n');
}

uint64_t ITableStructureBase::EndCsvRecord(CsvRecord& record)
{
    if (record.inQuotes)
    {
        record.inQuotes = false;
        if (!record.dropping)
        {
            NoteUnneededQuotes(record);
            StoreCsvCell(record, m_field.size() == 0 ? EmptyText() : AdoptText(m_field));
        }
    }
    uint64_t appended = record.cells;
    if (m_bNoting)
    {
        // A row of one empty cell is written as "" again.
        const bool loneEmpty = appended == 1 && (record.fixesColumns || m_nCols == 1);
        m_notes.quotesLeftOut +=
            record.quotesUnneeded - (loneEmpty ? record.emptyQuotesUnneeded : 0);
    }
    // A first line read after a header that left the width open fixes it,
    // as the delimiter reader's does: every later row is then cut or filled
    // to it.
    if (record.fixesColumns)
        m_nCols = appended;
    else if (appended > 0 && appended < m_nCols && m_bNoting)
        ++m_notes.rowsFilled;
    for (; appended < m_nCols; ++appended)
        AppendCell(nullptr);
    m_field.Clear();
    return appended;
}

void ITableStructureBase::DropCsvRecord(uint64_t firstElement)
{
    std::fill(m_pCells + firstElement, m_pCells + m_nElems, nullptr);
    m_nElems = firstElement;
    m_field.Clear();
}

uint64_t ITableStructureBase::ParseCsvLine(const WString& line)
{
    CsvRecord record;
    BeginCsvRecord(record, u',');
    ParseCsvPiece(WideUnits{line.data(), line.size()}, record);
    return EndCsvRecord(record);
}

template void ITableStructureBase::TrimUnits(const WideUnits&, size_t&, size_t&) const;
template void ITableStructureBase::TrimUnits(const ByteUnits&, size_t&, size_t&) const;
template void ITableStructureBase::TrimUnits(const Utf16Units&, size_t&, size_t&) const;
template bool ITableStructureBase::IsHeaderLine(const WideUnits&, size_t, size_t) const;
template bool ITableStructureBase::IsHeaderLine(const ByteUnits&, size_t, size_t) const;
template bool ITableStructureBase::IsHeaderLine(const Utf16Units&, size_t, size_t) const;
template uint64_t ITableStructureBase::ParseDelimitedUnits(const ByteUnits&, bool, uint64_t, bool*);
template uint64_t ITableStructureBase::ParseDelimitedUnits(const Utf16Units&, bool, uint64_t,
                                                           bool*);
template bool ITableStructureBase::ParseCsvPiece(const ByteUnits&, CsvRecord&);
template bool ITableStructureBase::ParseCsvPiece(const Utf16Units&, CsvRecord&);
