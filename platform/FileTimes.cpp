/*
 * Converts between 100 ns ticks counted from 1601, POSIX timespecs, local time and calendar
 * fields. Ticks are split into whole seconds and a remainder, and the seconds are moved between
 * the two epochs by kFileTimeEpochShift. Calendar work goes through day numbers counted from 1970,
 * with CivilFromDays and DaysFromCivil as inverses. Local conversions ask LocalOffsetAt for the
 * zone's offset, which is taken as 0 when localtime_r fails.
 */
#include "platform/FileTimes.h"

#include <climits>

namespace
{
constexpr uint64_t kTicksPerSecond = 10000000ULL;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, which puts the leap day last in
    // the counted year.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 makes the division round down for
    // negative years, so year -1 falls in era -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March as 0. For 1970-01-01 y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and so year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula above: doy 306 gives mp 10, then day 1 and month 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Offset of local time from UTC, in seconds, at the given UTC instant.
int64_t LocalOffsetAt(int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}
} // namespace

uint64_t TimespecToFileTime(const timespec& ts)
{
    // An earlier time would make the sum below negative, and the cast would turn it into a huge
    // value.
    if (ts.tv_sec < -kFileTimeEpochShift)
        return 0;
    const uint64_t secs = static_cast<uint64_t>(ts.tv_sec + kFileTimeEpochShift);
    // The bound leaves room for 9999999 ticks of fraction, so neither the product nor the sum can
    // wrap.
    if (secs > (UINT64_MAX - 9999999) / kTicksPerSecond)
        return UINT64_MAX;
    return secs * kTicksPerSecond + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

timespec FileTimeToTimespec(uint64_t ft)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ft / kTicksPerSecond) - kFileTimeEpochShift;
    ts.tv_nsec = static_cast<long>((ft % kTicksPerSecond) * 100);
    return ts;
}

uint64_t GetSystemTimeAsFileTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return TimespecToFileTime(ts);
}

uint64_t FileTimeToLocalFileTime(uint64_t utc)
{
    const int64_t unixSeconds = static_cast<int64_t>(utc / kTicksPerSecond) - kFileTimeEpochShift;
    const int64_t shift = LocalOffsetAt(unixSeconds) * static_cast<int64_t>(kTicksPerSecond);
    if (shift < 0 && utc < static_cast<uint64_t>(-shift))
        return 0;
    // A negative shift wraps when cast, and the unsigned addition then amounts to a subtraction.
    return utc + static_cast<uint64_t>(shift);
}

uint64_t LocalFileTimeToFileTime(uint64_t local)
{
    // The offset belongs to the UTC instant, which is unknown yet: take the
    // offset at the local time read as UTC, then correct once across a change.
    const int64_t approx = static_cast<int64_t>(local / kTicksPerSecond) - kFileTimeEpochShift;
    int64_t off = LocalOffsetAt(approx);
    off = LocalOffsetAt(approx - off);
    const int64_t shift = off * static_cast<int64_t>(kTicksPerSecond);
    if (shift > 0 && local < static_cast<uint64_t>(shift))
        return 0;
    return local - static_cast<uint64_t>(shift);
}

bool FileTimeToSystemTime(uint64_t ft, SYSTEMTIME& st)
{
    const uint64_t totalSeconds = ft / kTicksPerSecond;
    const int64_t days = static_cast<int64_t>(totalSeconds / 86400) -
                         kFileTimeEpochShift / 86400; // days since 1970
    const uint64_t secOfDay = totalSeconds % 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    // The u64 range reaches far beyond year 30827, the last one a Windows SYSTEMTIME allows. st is
    // untouched on refusal.
    if (y > 30827)
        return false;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(secOfDay / 3600);
    st.wMinute = static_cast<WORD>(secOfDay / 60 % 60);
    st.wSecond = static_cast<WORD>(secOfDay % 60);
    st.wMilliseconds = static_cast<WORD>(ft % kTicksPerSecond / 10000);
    // 1970-01-01 was a Thursday.
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
    return true;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, uint64_t& ft)
{
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The lower bound of 1601 also keeps days from going negative before the unsigned cast below.
    // wDayOfWeek is not looked at.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    unsigned maxDay = kDays[st.wMonth - 1] + (st.wMonth == 2 && IsLeap(st.wYear) ? 1 : 0);
    if (st.wDay > maxDay)
        return false;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kFileTimeEpochShift / 86400;
    const uint64_t secs = static_cast<uint64_t>(days) * 86400 + st.wHour * 3600u +
                          st.wMinute * 60u + st.wSecond;
    ft = secs * kTicksPerSecond + st.wMilliseconds * 10000ULL;
    return true;
}
