// The two line readers of the table formats: fields split by a set of
// delimiter characters, and comma-separated fields with quotes.
#include "table/TableStructure.h"

#include <algorithm>

namespace
{
// The white space a line and a field lose at both ends: "\n\t\r\f\v ".
bool IsTrimChar(WChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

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

void ITableStructureBase::TrimLine(const WChar*& begin, const WChar*& end) const
{
    auto trims = [this](WChar c)
    {
        return IsTrimChar(c) &&
               !(m_bKeepDelimiterInTrim && m_strDelimiters.find(c) != WString::npos);
    };
    while (begin < end && trims(*begin))
        ++begin;
    while (end > begin && trims(end[-1]))
        --end;
}

uint64_t ITableStructureBase::ParseDelimitedLine(const WString& line, bool singleRow,
                                                 uint64_t maxFields)
{
    return ParseDelimitedLine(line.data(), line.size(), singleRow, maxFields);
}

uint64_t ITableStructureBase::ParseDelimitedLine(const WChar* text, size_t length, bool singleRow,
                                                 uint64_t maxFields)
{
    uint64_t n = maxFields == 0 || maxFields > m_nCols ? m_nCols : maxFields;
    const bool fixesColumns = m_nCols == 0;
    const DelimiterSet delimiters(m_strDelimiters);
    const WChar* p = text;
    const WChar* end = p + length;
    TrimLine(p, end);
    // Delimiters at the very end of the line add no empty fields.
    const WChar* lastField = end;
    while (lastField > p && delimiters.Has(lastField[-1]))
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
        const WChar* fieldEnd = p;
        while (fieldEnd < end && !delimiters.Has(*fieldEnd))
            ++fieldEnd;
        const WChar* fieldBegin = p;
        p = fieldEnd < end ? fieldEnd + 1 : end;
        while (fieldBegin < fieldEnd && IsTrimChar(*fieldBegin))
            ++fieldBegin;
        while (fieldEnd > fieldBegin && IsTrimChar(fieldEnd[-1]))
            --fieldEnd;
        AppendCell(fieldEnd > fieldBegin ? AddString(fieldBegin, size_t(fieldEnd - fieldBegin))
                                         : EmptyText());
        ++appended;
        ++inRow;
        if (fixesColumns)
            CheckColumns(appended);
        if (n != 0 && inRow == n)
        {
            if (singleRow)
                break;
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

uint64_t ITableStructureBase::ParseCsvLine(const WString& line)
{
    bool open = false;
    return ParseCsvLine(line.data(), line.size(), open);
}

uint64_t ITableStructureBase::ParseCsvLine(const WChar* text, size_t length, bool& open)
{
    const bool fixesColumns = m_nCols == 0;
    uint64_t appended = 0;
    open = false;
    size_t p = 0;
    while (p <= length)
    {
        size_t next = p;
        while (next < length && text[next] != u',' && text[next] != u'"')
            ++next;
        const WChar* cell = nullptr;
        if (next == length || text[next] == u',')
        {
            cell = next > p ? AddString(text + p, next - p) : EmptyText();
            p = next + 1;
        }
        else
        {
            // Quoted: what stands before the quote is dropped; "" is one
            // quote, and a comma ends the field only after a closing quote.
            m_scratch.clear();
            bool quoteSeen = false;
            size_t i = next + 1;
            while (i < length)
            {
                const WChar c = text[i];
                if (c == u'"')
                {
                    if (quoteSeen)
                        m_scratch.push_back(c);
                    quoteSeen = !quoteSeen;
                    ++i;
                    continue;
                }
                if (c == u',' && quoteSeen)
                    break;
                // A run of ordinary characters goes over at once.
                size_t run = i + 1;
                while (run < length && text[run] != u'"' && text[run] != u',')
                    ++run;
                m_scratch.append(text + i, run - i);
                quoteSeen = false;
                i = run;
            }
            // Ended by the end of the text with no closing quote before it.
            open = i >= length && !quoteSeen;
            cell = m_scratch.empty() ? EmptyText() : AddString(m_scratch.data(), m_scratch.size());
            p = i + 1;
        }
        AppendCell(cell);
        ++appended;
        if (fixesColumns)
            CheckColumns(appended);
        else if (appended == m_nCols)
        {
            // The cells past the width are dropped; a quote left open among
            // them still runs the record on.
            if (p <= length)
            {
                bool inQuotes = false;
                bool quoteSeen = false;
                for (size_t i = p; i < length; ++i)
                {
                    const WChar c = text[i];
                    if (!inQuotes)
                        inQuotes = c == u'"';
                    else if (c == u'"')
                        quoteSeen = !quoteSeen;
                    else if (c == u',' && quoteSeen)
                        inQuotes = quoteSeen = false;
                    else
                        quoteSeen = false;
                }
                open = inQuotes && !quoteSeen;
            }
            break;
        }
    }
    // A first line read after a header that left the width open fixes it,
    // as the delimiter reader's does: every later row is then cut or filled
    // to it.
    if (fixesColumns)
        m_nCols = appended;
    for (; appended < m_nCols; ++appended)
        AppendCell(nullptr);
    return appended;
}
