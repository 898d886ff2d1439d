/*
 * Turns the records of a workbook stream into cell texts. ParseWorkbook finds the first BOF and
 * hands each later record to ProcessRecord, which either updates workbook-wide state (code page,
 * date shift, cell formats, shared strings) or sets a cell of the sheet. A cell is formatted when
 * its record arrives, so the state it depends on must have been read before it. An EOF record
 * outputs and clears the sheet's rows. Number and date texts are views into the one buffer
 * m_numberText, so each must be used before the next number is formatted.
 */
#include "sources/filters/XlsParse.h"

#include "base/AnsiCodePage.h"

#include "base/ByteStream.h"
#include "sources/filters/CharConverter.h"
#include "sources/filters/DocDiagnostics.h"
#include "sources/filters/DocInput.h"
#include "sources/filters/SheetXls.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

static_assert(sizeof(time_t) == 8, "dates need a 64-bit time");

namespace
{
// All four can start the stream, but only the first equals kBof, the type that may follow an EOF
// record.
constexpr uint16_t kBofTypes[] = {0x0809, 0x0409, 0x0209, 0x0009};
// Number records of the BIFF versions, and the older XF record.
constexpr uint16_t kNumberTypes[] = {0x0003, 0x0103, 0x0203, 0x0303};
constexpr uint16_t kOldXf = 0x0043;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Indexed by date kind minus 1, so the order must match DateKind: entries 1-9 serve format indexes
// 14-22, entries 10-12 serve 45-47 and entry 13 serves 164.
const char* const kDatePatterns[XlsParse::kDateKinds] = {
    "%m-%d-%y", "%d-%b-%y",       "%d-%b", "%b-%d",    "%l:%M %p", "%l:%M:%S %p",         "%H:%M",
    "%H:%M:%S", "%m-%d-%y %H:%M", "%M:%S", "%H:%M:%S", "%M:%S",    "%m.%d.%Y %l:%M:%S %p"};

// Seconds beyond which a date has no broken-down time (and the conversion
// to time_t would overflow).
constexpr double kMaxSeconds = 9.0e18;

bool IsBof(uint16_t type)
{
    for (uint16_t t : kBofTypes)
        if (type == t)
            return true;
    return false;
}

bool IsNumber(uint16_t type)
{
    for (uint16_t t : kNumberTypes)
        if (type == t)
            return true;
    return false;
}

// The option bytes a string may have: 16-bit characters (1), extended
// data (4), rich text (8).
bool IsStringOption(BYTE b)
{
    // ReadString relies on this test to tell its two string layouts apart: 0x05 passes, a letter
    // such as 0x41 does not.
    return (b & ~0x0D) == 0;
}
} // namespace

size_t FormatDate(char* buffer, const char* pattern, const struct tm* time)
{
    buffer[0] = 0;
    if (!time)
        return 0;
    size_t n = 0;
    bool whole = true;
    auto put = [&](const char* text, size_t length)
    {
        if (!whole)
            return;
        if (n + length > kMaxDateText)
        {
            // Once a piece does not fit, nothing more is added and the result is 0. The buffer
            // still holds the pieces before it, so callers must go by the returned length.
            whole = false;
            return;
        }
        std::memcpy(buffer + n, text, length);
        n += length;
    };
    auto number = [&](const char* format, int value)
    {
        char digits[16];
        const int length = std::snprintf(digits, sizeof digits, format, value);
        if (length > 0)
            put(digits, size_t(length));
    };
    const int year = time->tm_year + 1900;
    for (const char* p = pattern; *p && whole; ++p)
    {
        if (*p != '%')
        {
            put(p, 1);
            continue;
        }
        // A lone % at the end of the pattern ends the text.
        if (!*++p)
            break;
        switch (*p)
        {
        case 'H':
            number("%02d", time->tm_hour);
            break;
        case 'M':
            number("%02d", time->tm_min);
            break;
        case 'S':
            number("%02d", time->tm_sec);
            break;
        case 'd':
            number("%02d", time->tm_mday);
            break;
        case 'm':
            number("%02d", time->tm_mon + 1);
            break;
        case 'y':
            // The second remainder keeps the value in 0-99 for negative years too: -5 gives 95.
            number("%02d", (year % 100 + 100) % 100);
            break;
        case 'Y':
            number("%d", year);
            break;
        case 'b':
            if (time->tm_mon >= 0 && time->tm_mon < 12)
                put(kMonths[time->tm_mon], 3);
            break;
        case 'l':
            // Hours 0 and 12 both show as 12; hour 13 shows as 1 with a space before it.
            number("%2d", time->tm_hour % 12 == 0 ? 12 : time->tm_hour % 12);
            break;
        case 'p':
            put(time->tm_hour < 12 ? "AM" : "PM", 2);
            break;
        case '%':
            put("%", 1);
            break;
        default:
            break;
        }
    }
    buffer[n] = 0;
    return whole ? n : 0;
}

XlsParse::XlsParse(CharConverter& converter, SheetXls& sheet)
    : m_converter(converter), m_sheet(sheet)
{
    // A workbook that names no code page is read as Windows-1252.
    SetCodePage(1252);
}

int XlsParse::DateKind(uint16_t formatIndex)
{
    // Maps 14-22 to kinds 1-9, 45-47 to 10-12 and 164 to 13; for example, 22 gives 9 and 45 gives
    // 10.
    if (formatIndex >= 14 && formatIndex <= 22)
        return formatIndex - 13;
    if (formatIndex >= 45 && formatIndex <= 47)
        return formatIndex - 35;
    return formatIndex == 164 ? 13 : 0;
}

const char* XlsParse::DatePattern(int kind)
{
    return kind >= 1 && kind <= kDateKinds ? kDatePatterns[kind - 1] : "";
}

bool XlsParse::SetCodePage(uint16_t codePage)
{
    if (codePage == 1200)
    {
        for (unsigned b = 0; b < 256; ++b)
            m_codePage[b] = uint16_t(b);
        return true;
    }
    // The page is loaded into a local table first, so a refused page leaves m_codePage as it was.
    std::array<WChar, 256> table{};
    if (!GetSingleBytePageTable(codePage, table))
        return false;
    for (unsigned b = 0; b < 256; ++b)
        m_codePage[b] = uint16_t(table[b]);
    return true;
}

bool XlsParse::ParseWorkbook(DocInputI& entry)
{
    SetCodePage(1252);
    m_dDateShift = kShift1900;
    m_redefined.fill(false);
    // The extra byte leaves room for the 0 put behind a body of the greatest length.
    m_record.assign(kMaxRecordBody + 1, 0);
    BYTE* const body = m_record.data();
    BYTE header[4];

    // The BOF is looked for in steps of 130 bytes.
    uint16_t type = 0;
    uint16_t length = 0;
    for (;;)
    {
        if (entry.Read(header, 1, sizeof header) != sizeof header)
            return false;
        type = LoadLE16(header);
        length = LoadLE16(header + 2);
        if (IsBof(type))
            break;
        // Only a read of nothing ends the search here; after a partial read, the next header read
        // decides.
        if (entry.Read(body, 1, 126) == 0)
            return false;
    }
    // The two accepted lengths also keep the subtractions below from wrapping around.
    if (length != 8 && length != 16)
        return false;
    if (type == kBof)
    {
        // The first four bytes are read alone because the substream type in them decides whether
        // the length is acceptable. The rest is then read so that the stream stands at the next
        // header.
        if (entry.Read(body, 1, 4) != 4)
            return false;
        // A sheet's BOF (substream type above 5) has 8 more bytes that
        // must lie in the record.
        if (LoadLE16(body + 2) > 5 && length < 12)
            return false;
        entry.Read(body, 1, length - 4u);
    }
    else
        entry.Read(body, 1, type == 0x0009 ? length : length - 2u);
    if (entry.IsEOF())
        return false;

    bool afterEof = false;
    while (!m_sheet.IsClosed())
    {
        if (entry.Read(header, 1, sizeof header) != sizeof header)
        {
            // The stream ended: the sheet read so far ends too.
            ProcessRecord(kEof, body, 0);
            break;
        }
        type = LoadLE16(header);
        length = LoadLE16(header + 2);
        uint32_t got = 0;
        if (length >= 1 && length <= kMaxRecordBody)
            got = uint32_t(entry.Read(body, 1, length));
        body[got] = 0;
        // Substreams follow one another as EOF then BOF. Any other record after an EOF, such as
        // zero padding, ends the parse.
        if (afterEof && type != kBof)
            break;
        ProcessRecord(type, body, got);
        afterEof = type == kEof;
    }
    return true;
}

void XlsParse::SetCell(const BYTE* body, std::string_view text)
{
    // Row and column are the first four bytes of the body, so callers check for at least that
    // length first.
    m_sheet.SetCell(LoadLE16(body), LoadLE16(body + 2), text);
}

void XlsParse::ProcessRecord(uint16_t type, const BYTE* body, uint32_t length)
{
    if (IsNumber(type))
    {
        m_bPending = false;
        // Row, column and XF index take 6 bytes and the double 8, hence 14.
        if (length >= 14)
            SetCell(body, FormatDouble(body + 6, LoadLE16(body + 4)));
        m_nPrevType = type;
        return;
    }
    switch (type)
    {
    case kFormula:
        m_bPending = false;
        if (length < 14)
            break;
        // The result takes bytes 6-13. With 0xFF in both top bytes it would be a NaN as a double,
        // so that pattern is free to mark a result that is no number; byte 6 then tells its kind.
        if (body[12] != 0xFF || body[13] != 0xFF)
        {
            SetCell(body, FormatDouble(body + 6, LoadLE16(body + 4)));
            break;
        }
        switch (body[6])
        {
        case 0:
            // The text comes in the STRING record that follows.
            m_bPending = true;
            m_nPendingRow = LoadLE16(body);
            m_nPendingColumn = LoadLE16(body + 2);
            m_sheet.MarkRows();
            break;
        case 1:
            SetCell(body, body[8] ? "1" : "0");
            break;
        case 2:
            SetCell(body, "ERROR");
            break;
        default:
            break;
        }
        break;
    case kEof:
        if (m_sheet.HasRows())
        {
            m_sheet.Output();
            m_sheet.Clear();
        }
        // A string formula's cell ends with its sheet.
        m_bPending = false;
        break;
    case kDate1904:
        if (length >= 2)
            m_dDateShift = LoadLE16(body) == 1 ? kShift1904 : kShift1900;
        break;
    case kFilePass:
        DocDiagnostic(DocStream::Error, "File is encrypted");
        return;
    case kContinue:
        // This case returns without changing m_nPrevType, so every record in a run of
        // continuations behind a shared-string record is gathered. The data is only collected
        // here; the split waits for the first cell that needs it.
        if (m_nPrevType == kSst)
        {
            m_sstData.insert(m_sstData.end(), body, body + length);
            m_bSstDirty = true;
        }
        return;
    case kOldXf:
    case kXf:
        // A record too short for its format index keeps the later ones in
        // place as a plain number.
        m_xf.push_back(length >= 4 ? LoadLE16(body + 2) : 0);
        break;
    case kWriteProt:
        DocDiagnostic(DocStream::Error, "File is write protected");
        break;
    case kMulRk:
    {
        m_bPending = false;
        if (length < 6)
            break;
        const uint16_t row = LoadLE16(body);
        // The last column is in the final two bytes, behind the pairs. A body of 18 bytes
        // therefore holds two pairs, at 4 and 10; the loop stops at 16, where a third would run
        // into that field.
        const uint32_t last = LoadLE16(body + length - 2);
        // Pairs of XF index and RK value, as many as the record holds.
        uint32_t at = 4;
        for (uint32_t column = LoadLE16(body + 2); column <= last && at + 6 <= length - 2;
             ++column, at += 6)
            m_sheet.SetCell(row, uint16_t(column), FormatRk(body + at + 2, LoadLE16(body + at)));
        break;
    }
    case kMulBlank:
        if (length >= 6)
            m_sheet.SetCell(LoadLE16(body), LoadLE16(body + length - 2), {});
        break;
    case kSst:
        // The old table goes at once, and the new data replaces the old rather than being added to
        // it.
        FreeSst();
        m_sstData.assign(body, body + length);
        m_bSstDirty = true;
        break;
    case kLabelSst:
        m_bPending = false;
        // The table is split once its continuations are all in.
        if (m_bSstDirty)
            ParseSst();
        if (m_bSst && length >= 10)
        {
            const uint32_t index = LoadLE32(body + 6);
            // An index past the count sets no cell, while one within the count but past the split
            // strings sets an empty text.
            if (index < m_nSstCount)
                SetCell(body, GetSstString(index));
        }
        break;
    case kBlank:
        if (length >= 4)
            SetCell(body, {});
        break;
    case kInteger:
        if (length >= 9)
        {
            const auto end = std::to_chars(m_numberText, m_numberText + sizeof m_numberText,
                                           unsigned(LoadLE16(body + 7)))
                                 .ptr;
            SetCell(body, std::string_view(m_numberText, size_t(end - m_numberText)));
        }
        break;
    case kLabel:
        m_bPending = false;
        if (length >= 4)
        {
            m_strText.clear();
            // The string follows row, column and XF index. A body that ends before byte 6 gives an
            // empty cell.
            ReadString(body, length, 6, m_strText);
            SetCell(body, m_strText);
        }
        break;
    case kString:
        if (!m_bPending)
        {
            DocDiagnostic(DocStream::Error, "String record without preceeding string formula");
            break;
        }
        m_strText.clear();
        ReadString(body, length, 0, m_strText);
        m_sheet.SetCell(m_nPendingRow, m_nPendingColumn, m_strText);
        break;
    case kRk:
        m_bPending = false;
        if (length >= 10)
            SetCell(body, FormatRk(body + 6, LoadLE16(body + 4)));
        break;
    case kFormat:
        // The workbook brings its own pattern for this index, so the built-in one no longer
        // applies and FormatNumber writes such cells as plain numbers. Index 14, for example, sets
        // m_redefined[0].
        if (length >= 2)
            if (const int kind = DateKind(LoadLE16(body)))
                m_redefined[size_t(kind - 1)] = true;
        break;
    case kCodePage:
        if (length >= 2)
            SetCodePage(LoadLE16(body));
        break;
    case kBof:
        // Rows left here belong to a sheet that had no EOF record; they are dropped so that they
        // do not mix with the next sheet's cells.
        if (m_sheet.HasRows())
        {
            DocDiagnostic(DocStream::Error, "BOF when current sheet is not flushed");
            m_sheet.Clear();
            m_bPending = false;
        }
        break;
    default:
        break;
    }
    m_nPrevType = type;
}

size_t XlsParse::ReadString(const BYTE* data, size_t size, size_t pos, std::string& out) const
{
    if (pos >= size)
        return pos;
    size_t length = 0;
    BYTE option = 0;
    size_t at = 0;
    // The layout with a 16-bit length is tried first, then the one with an 8-bit length. In 03 00
    // 00 41 42 43 the third byte is a valid option, so three characters start at offset 3. In 02
    // 00 41 42 it is not, but the second byte is, so two characters start at offset 2.
    if (pos + 2 < size && IsStringOption(data[pos + 2]))
    {
        length = LoadLE16(data + pos);
        option = data[pos + 2];
        at = pos + 3;
    }
    else if (pos + 1 < size && IsStringOption(data[pos + 1]))
    {
        length = data[pos];
        option = data[pos + 1];
        at = pos + 2;
    }
    else
        return pos;
    // 64 bits hold the sum of both sizes without overflow. The run count is stored before the
    // extended data's size, so the two fields must be read in this order.
    uint64_t skip = 0;
    if (option & 0x08)
    {
        if (at + 2 > size)
            return size;
        skip += uint64_t(LoadLE16(data + at)) * 4;
        at += 2;
    }
    if (option & 0x04)
    {
        if (at + 4 > size)
            return size;
        skip += LoadLE32(data + at);
        at += 4;
    }
    // A byte that could be the option byte of a continuation is taken as
    // one: it switches the width of the characters that follow.
    bool wide = option & 0x01;
    size_t chars = 0;
    // Counts characters, not bytes, because the width can change midway; the bytes that switch it
    // are not counted.
    while (chars < length)
    {
        if (!wide)
        {
            if (at >= size)
                return size;
            const BYTE b = data[at++];
            if (b <= 1)
            {
                wide = b == 1;
                continue;
            }
            const std::string_view text = m_converter.Convert(m_codePage[b]);
            if (text.size() == 1)
                out.push_back(text[0]);
            else
                out += text;
            ++chars;
            continue;
        }
        if (at + 2 > size)
            return size;
        const BYTE low = data[at];
        const BYTE high = data[at + 1];
        // A high byte of 4 marks a Cyrillic character such as U+0401, stored as 01 04, which must
        // not be taken for a switch. In 00 41 the 00 alone is consumed, and 41 is read next as an
        // 8-bit character.
        if (low <= 1 && high != 4)
        {
            ++at;
            wide = low == 1;
            continue;
        }
        at += 2;
        out += m_converter.Convert(uint32_t(low | high << 8));
        ++chars;
    }
    // Comparing with the room left, before adding, keeps a huge skip from overflowing the
    // position.
    return skip >= size - at ? size : at + size_t(skip);
}

// Leaves m_sstData alone, since ParseSst calls this first and then splits that data.
void XlsParse::FreeSst()
{
    m_bSst = false;
    m_nSstCount = 0;
    m_sstText.clear();
    m_sstEnds.clear();
}

void XlsParse::ParseSst()
{
    FreeSst();
    // Cleared before the checks below, so data that fails them is not examined again for each cell
    // that asks.
    m_bSstDirty = false;
    const BYTE* data = m_sstData.data();
    const size_t size = m_sstData.size();
    if (size < 8)
        return;
    // The count of strings is the second of two 32-bit fields, and the strings start behind it at
    // 8. No table can hold more strings than it has bytes, so a larger count drops the table and
    // its cells stay unset.
    const uint32_t count = LoadLE32(data + 4);
    if ((count & 0x80000000u) || count == 0 || count > size)
        return;
    m_bSst = true;
    size_t pos = 8;
    while (m_nSstCount < count && pos < size)
    {
        const size_t next = ReadString(data, size, pos, m_sstText);
        // The end is recorded even for an empty or cut-off string, which keeps the later indexes
        // right.
        m_sstEnds.push_back(m_sstText.size());
        ++m_nSstCount;
        if (next == pos)
        {
            // No string starts here, and so none after it either: the
            // rest of the table is empty strings, which take no room.
            m_nSstCount = count;
            break;
        }
        pos = next;
    }
}

std::string_view XlsParse::GetSstString(uint32_t index) const
{
    if (index >= m_sstEnds.size())
        return {};
    // Each string starts where the one before it ends: with ends 3, 3 and 8, string 1 is empty and
    // string 2 covers 3 to 8.
    const size_t start = index ? m_sstEnds[index - 1] : 0;
    return std::string_view(m_sstText).substr(start, m_sstEnds[index] - start);
}

// Bit 1 selects a signed 30-bit integer, otherwise the upper 30 bits are the top of a double whose
// other bits are 0; bit 0 asks for a hundredth of the value. 0xC0E7 is 12345 with both bits set,
// giving 123.45, and 0x3FF00000 gives 1.
double XlsParse::RkValue(uint32_t rk)
{
    double value = 0;
    if (rk & 0x02)
        value = double(int32_t(rk) >> 2);
    else
    {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 0x01 ? value * 0.01 : value;
}

std::string_view XlsParse::FormatRk(const BYTE* p, uint16_t xf)
{
    return FormatNumber(RkValue(LoadLE32(p)), xf);
}

std::string_view XlsParse::FormatDouble(const BYTE* p, uint16_t xf)
{
    const uint64_t bits = LoadLE64(p);
    double value = 0;
    // Copying the bits avoids reading a double through p, which need not be aligned for one.
    std::memcpy(&value, &bits, sizeof value);
    return FormatNumber(value, xf);
}

std::string_view XlsParse::FormatNumber(double value, uint16_t xf)
{
    // An XF index without a record gives a plain number.
    const int kind = xf < m_xf.size() ? DateKind(m_xf[xf]) : 0;
    if (kind && !m_redefined[size_t(kind - 1)])
    {
        // Days become seconds since 1970, rounded to the nearest second. In the 1900 system
        // 25569.5 gives 43200, noon on 1970-01-01.
        const double seconds = std::floor((value - m_dDateShift) * 86400.0 + 0.5);
        struct tm broken = {};
        const struct tm* time = nullptr;
        // Dates before 1970 break down like any other.
        if (seconds >= -kMaxSeconds && seconds <= kMaxSeconds)
        {
            const time_t t = time_t(seconds);
            time = gmtime_r(&t, &broken);
        }
        return std::string_view(m_numberText, FormatDate(m_numberText, DatePattern(kind), time));
    }
    // Fifteen significant digits hide binary rounding: 0.30000000000000004 is written as 0.3.
    const auto end = std::to_chars(m_numberText, m_numberText + sizeof m_numberText, value,
                                   std::chars_format::general, 15)
                         .ptr;
    return std::string_view(m_numberText, size_t(end - m_numberText));
}
