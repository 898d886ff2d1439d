#include "base/DateTimeParse.h"

namespace
{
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
    r.SkipBlanks();
    if (!r.Number(2, month, digits))
        return false;
    r.SkipBlanks();
    if (!r.Take(u'/'))
        return false;
    r.SkipBlanks();
    if (!r.Number(2, day, digits))
        return false;
    r.SkipBlanks();
    if (!r.Take(u'/'))
        return false;
    r.SkipBlanks();
    if (!r.Number(4, year, yearDigits))
        return false;
    if (yearDigits <= 2)
        year += year < 30 ? 2000 : 1900;

    unsigned hour = 0, minute = 0, second = 0;
    r.SkipBlanks();
    if (!r.AtEnd())
    {
        if (!r.Number(2, hour, digits))
            return false;
        if (!r.Take(u':') || !r.Number(2, minute, digits))
            return false;
        if (r.Take(u':') && !r.Number(2, second, digits))
            return false;
        r.SkipBlanks();
        const int meridiem = r.Meridiem();
        if (meridiem >= 0)
        {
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
    if (!SystemTimeToFileTime(out, check))
        return false;
    st = out;
    return true;
}

bool ParseDateTimeToFileTime(WStringView text, uint64_t& fileTime)
{
    SYSTEMTIME st;
    return ParseDateTime(text, st) && SystemTimeToFileTime(st, fileTime);
}
