/*
 * Reads dates and times from text in two ways. One accepts fixed layouts, year/month/day or
 * month/day/year with an optional time, by moving a Reader through the text and leaving the range
 * check to SystemTimeToFileTime. The other follows a caller's format of % fields, collects the
 * numbers with ScanNumber and checks the ranges itself, so it can tell text it could not read from
 * a date that does not exist. The first changes the caller's SYSTEMTIME only on success; the
 * second also resets it for an invalid date.
 */
#include "base/DateTimeParse.h"
#include "base/Strings.h"

namespace
{
// A forward-only cursor over text it does not own. Take leaves the position alone when it fails,
// so it can test for optional characters; Number may have consumed digits before failing, so its
// callers give up at once.
class Reader
{
public:
    explicit Reader(WStringView s) : m_s(s) {}

    void SkipBlanks()
    {
        while (m_i < m_s.size() && (m_s[m_i] == u' ' || m_s[m_i] == u'\t'))
            ++m_i;
    }
    bool AtEnd() const { return m_i >= m_s.size(); }
    bool Take(WChar c)
    {
        if (AtEnd() || m_s[m_i] != c)
            return false;
        ++m_i;
        return true;
    }
    // 1 to maxDigits decimal digits.
    bool Number(unsigned maxDigits, unsigned& value, unsigned& digits)
    {
        value = 0;
        digits = 0;
        while (!AtEnd() && m_s[m_i] >= u'0' && m_s[m_i] <= u'9')
        {
            // A longer run of digits is an error and is not split: with a limit of 4, "12345"
            // fails at the fifth digit. This also keeps the value too small to overflow.
            if (++digits > maxDigits)
                return false;
            value = value * 10 + static_cast<unsigned>(m_s[m_i] - u'0');
            ++m_i;
        }
        return digits > 0;
    }
    // "AM"/"PM" (or just "A"/"P"), any case: 1 for PM, 0 for AM, -1 for none.
    int Meridiem()
    {
        if (AtEnd())
            return -1;
        // Setting bit 0x20 turns an ASCII capital into its small letter: 'P' (0x50) becomes 'p'
        // (0x70).
        const WChar c = m_s[m_i] | 0x20;
        if (c != u'a' && c != u'p')
            return -1;
        ++m_i;
        if (!AtEnd() && (m_s[m_i] | 0x20) == u'm')
            ++m_i;
        return c == u'p' ? 1 : 0;
    }

private:
    WStringView m_s;
    size_t m_i = 0;
};
} // namespace

bool ParseDateTime(WStringView text, SYSTEMTIME& st)
{
    Reader r(text);
    unsigned month = 0, day = 0, year = 0, digits = 0, yearDigits = 0;
    unsigned first = 0, firstDigits = 0;
    r.SkipBlanks();
    // The number of digits, not the value, picks the layout: "2020/10/31" starts with four and is
    // year first, "10/31/2020" starts with two and is month first.
    if (!r.Number(4, first, firstDigits))
        return false;
    r.SkipBlanks();
    if (!r.Take(u'/'))
        return false;
    r.SkipBlanks();
    if (firstDigits > 2)
    {
        // Year first, as the list columns write times ("2020/10/31").
        year = first;
        if (!r.Number(2, month, digits))
            return false;
        r.SkipBlanks();
        if (!r.Take(u'/'))
            return false;
        r.SkipBlanks();
        if (!r.Number(2, day, digits))
            return false;
    }
    else
    {
        month = first;
        if (!r.Number(2, day, digits))
            return false;
        r.SkipBlanks();
        if (!r.Take(u'/'))
            return false;
        r.SkipBlanks();
        if (!r.Number(4, year, yearDigits))
            return false;
        // Years of one or two digits fall between 1930 and 2029: "29" gives 2029 and "30" gives
        // 1930. A year written with more digits is taken as it stands.
        if (yearDigits <= 2)
            year += year < 30 ? 2000 : 1900;
    }

    unsigned hour = 0, minute = 0, second = 0;
    r.SkipBlanks();
    // A date alone means midnight.
    if (!r.AtEnd())
    {
        if (!r.Number(2, hour, digits))
            return false;
        if (!r.Take(u':') || !r.Number(2, minute, digits))
            return false;
        // Minutes are required and seconds are optional, but a second colon must be followed by
        // digits.
        if (r.Take(u':') && !r.Number(2, second, digits))
            return false;
        r.SkipBlanks();
        const int meridiem = r.Meridiem();
        if (meridiem >= 0)
        {
            // With AM or PM the hour has to be 1 to 12. The remainder makes 12 count as 0, so 12
            // AM gives 0, 12 PM gives 12 and 3 PM gives 15.
            if (hour < 1 || hour > 12)
                return false;
            hour = hour % 12 + (meridiem ? 12 : 0);
        }
        r.SkipBlanks();
        if (!r.AtEnd())
            return false;
    }
    SYSTEMTIME out;
    out.wYear = static_cast<WORD>(year);
    out.wMonth = static_cast<WORD>(month);
    out.wDay = static_cast<WORD>(day);
    out.wHour = static_cast<WORD>(hour);
    out.wMinute = static_cast<WORD>(minute);
    out.wSecond = static_cast<WORD>(second);
    uint64_t check = 0;
    // The conversion serves as the range check, since the fields so far are limited only by their
    // digit counts; its result is dropped.
    if (!SystemTimeToFileTime(out, check))
        return false;
    st = out;
    return true;
}

bool ParseDateTimeToFileTime(WStringView text, uint64_t& fileTime)
{
    SYSTEMTIME st;
    // When the text cannot be read, the conversion is skipped and fileTime keeps its value.
    return ParseDateTime(text, st) && SystemTimeToFileTime(st, fileTime);
}

namespace
{
// A decimal number as a formatted scan reads it: blanks, a sign, digits.
bool ScanNumber(WStringView text, size_t& pos, int64_t& value)
{
    while (pos < text.size() && IsScanSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    // Taken after the sign, so a sign without digits is no number, although pos has moved past it.
    const size_t first = pos;
    value = 0;
    // Digits beyond the bound are still consumed but no longer added. The value stays below about
    // 1.1e13, far from overflowing, and fails the range check later.
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        if (value < (int64_t(1) << 40)) // large enough to be no date field, small enough to stay exact
            value = value * 10 + (text[pos] - u'0');
    if (negative)
        value = -value;
    return pos > first;
}

bool IsLeapYear(int64_t y)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
} // namespace

DateTimeScan ParseDateTime(WStringView text, WStringView format, SYSTEMTIME& date)
{
    // Year, month, day, hour, minute, second.
    int64_t fields[6] = {};
    size_t fieldCount = 0;
    size_t pos = 0;
    bool matching = true; // the text still follows the format
    size_t read = 0;
    for (size_t f = 0; f < format.size(); ++f)
    {
        const WChar c = format[f];
        if (c == u'%')
        {
            // A lone '%' at the end is refused, and so is any letter not listed below, "%%"
            // included.
            if (f + 1 >= format.size())
                return DateTimeScan::Unread;
            int slot = -1;
            switch (format[++f])
            {
            case u'Y':
                slot = 0;
                break;
            case u'm':
                slot = 1;
                break;
            case u'd':
                slot = 2;
                break;
            case u'H':
                slot = 3;
                break;
            case u'M':
                slot = 4;
                break;
            case u'S':
                slot = 5;
                break;
            default:
                return DateTimeScan::Unread;
            }
            // Counts fields in the format, repeats included; a repeated field overwrites the
            // earlier value.
            if (++fieldCount > 6)
                return DateTimeScan::Unread;
            int64_t value = 0;
            // Numbers have no width limit: with "%Y%m%d", "20240102" goes entirely to the year and
            // the month finds nothing, so the result is Unread.
            if (matching && ScanNumber(text, pos, value))
            {
                fields[slot] = value;
                ++read;
            }
            else
                matching = false;
        }
        else if (IsScanSpace(c))
        {
            // A blank in the format matches any number of blanks in the text, even none.
            while (pos < text.size() && IsScanSpace(text[pos]))
                ++pos;
        }
        else if (matching && pos < text.size() && text[pos] == c)
            ++pos;
        else
            matching = false;
    }
    // Only the fields have to be read. A literal that fails after the last field, or text left
    // over, does not matter.
    if (read != fieldCount)
        return DateTimeScan::Unread;

    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const auto [year, month, day, hour, minute, second] = fields;
    // The month is checked before it indexes kMonthDays, so this order must stay. Fields absent
    // from the format are still 0: fine for a time, but a missing year, month or day makes the
    // date invalid. 29 February passes for 2024 and fails for 2023.
    const bool valid = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= kMonthDays[month - 1] + (month == 2 && IsLeapYear(year)) &&
                       hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
                       second <= 59;
    date = SYSTEMTIME();
    if (valid)
    {
        date.wYear = WORD(year);
        date.wMonth = WORD(month);
        date.wDay = WORD(day);
        date.wHour = WORD(hour);
        date.wMinute = WORD(minute);
        date.wSecond = WORD(second);
    }
    return valid ? DateTimeScan::Valid : DateTimeScan::Invalid;
}
