/*
 * Decides whether an item meets a set of search criteria, and converts between calendar fields and
 * the 100 ns counts in which the date windows are compared. An item's UTC times are turned into
 * local time, held against the three windows, then come the exclusion flags and last the name
 * mask. The mask is matched in compiled form, so PrepareMask has to run after m_strMask changes
 * and before matching. A mutex guards that compiled mask only; the plain fields must not change
 * while other threads match.
 */
#include "kestrin/walk/CFileFilterInfo.h"

namespace
{
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;

// Days from 1601-01-01 to the given proleptic Gregorian date.
int64_t DaysSince1601(int64_t y, int64_t m, int64_t d)
{
    // Howard Hinnant's days-from-civil, shifted from 1970 to 1601.
    y -= m <= 2;
    // The year is counted from March, so that a leap day comes last in it. 1601-01-01 becomes
    // month index 10 of year 1600: era 4, yoe 0, doy (153 * 10 + 2) / 5 = 306, then 4 * 146097 +
    // 306 - 719468 = -134774, and the final shift makes it day 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t daysSince1970 = era * 146097 + doe - 719468;
    return daysSince1970 + 134774; // 1601-01-01 is 134774 days before 1970
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

FilterDateWindow DefaultWindow()
{
    SYSTEMTIME from;
    from.wYear = 100;
    from.wMonth = 1;
    from.wDay = 1;
    SYSTEMTIME to;
    to.wYear = 9999;
    to.wMonth = 12;
    to.wDay = 31;
    to.wHour = 23;
    to.wMinute = 59;
    to.wSecond = 59;
    return {FilterDate::FromSystemTime(from), FilterDate::FromSystemTime(to)};
}
} // namespace

FilterDate FilterDate::FromSystemTime(const SYSTEMTIME& st)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    FilterDate date;
    // The month has to be checked before it indexes the table below. Rejected dates are returned
    // with time 0 and the invalid status, so they compare equal to one another.
    if (st.wYear < 100 || st.wYear > 9999 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        return date;
    // 29 February 1900 fails here, since 1900 is no leap year and the month has 28 days; in 2000
    // it has 29.
    const int monthDays = days[st.wMonth - 1] + (st.wMonth == 2 && IsLeap(st.wYear));
    if (st.wDay > monthDays)
        return date;
    date.m_nTime = DaysSince1601(st.wYear, st.wMonth, st.wDay) * kTicksPerDay +
                   (int64_t(st.wHour) * 3600 + st.wMinute * 60 + st.wSecond) * kTicksPerSecond +
                   int64_t(st.wMilliseconds) * 10000;
    date.m_bValid = true;
    return date;
}

FilterDate FilterDate::FromLocalFileTime(uint64_t local)
{
    FilterDate date;
    // A larger value would not fit the signed count. It becomes an invalid date, which Contains
    // lets through.
    if (local <= uint64_t(INT64_MAX))
    {
        date.m_nTime = int64_t(local);
        date.m_bValid = true;
    }
    return date;
}

bool FilterDate::ToSystemTime(SYSTEMTIME& st) const
{
    if (!m_bValid)
        return false;
    // Floor division, so that times before 1601 land on their own day.
    int64_t days = m_nTime / kTicksPerDay;
    int64_t rest = m_nTime % kTicksPerDay;
    // For a time of -1 the division gives day 0 and rest -1; the correction makes it day -1 and
    // rest 863,999,999,999, which is 1600-12-31 23:59:59.999.
    if (rest < 0)
    {
        rest += kTicksPerDay;
        --days;
    }
    // Howard Hinnant's civil-from-days, from 1601 shifted to 1970.
    const int64_t z = days - 134774 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    if (y < 100 || y > 9999)
        return false;
    // The caller's structure is written only once the date is known to be good, so a false return
    // leaves it untouched.
    st = SYSTEMTIME();
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    const int64_t seconds = rest / kTicksPerSecond;
    st.wHour = WORD(seconds / 3600);
    st.wMinute = WORD(seconds / 60 % 60);
    st.wSecond = WORD(seconds % 60);
    // What lies below a millisecond is cut off, so a date converted back by FromSystemTime can be
    // up to 9,999 units earlier.
    st.wMilliseconds = WORD(rest % kTicksPerSecond / 10000);
    return true;
}

bool FilterDateWindow::Contains(const FilterDate& time) const
{
    if (!time.m_bValid)
        return true;
    // Both bounds belong to the window: a time equal to one of them is inside.
    if (m_from.m_bValid && time.m_nTime < m_from.m_nTime)
        return false;
    if (m_to.m_bValid && time.m_nTime > m_to.m_nTime)
        return false;
    return true;
}

CFileFilterInfo::CFileFilterInfo()
{
    Reset();
}

void CFileFilterInfo::Reset()
{
    m_strName.clear();
    m_nInclude = 1;
    m_strMask.assign(1, u'*');
    m_nMinSize = 0;
    m_nMaxSize = ~0ull;
    for (int32_t& f : m_flags)
        f = 0;
    m_lastWrite = m_creation = m_lastAccess = DefaultWindow();
    // Runs after m_strMask is set, so that the compiled mask agrees with it.
    PrepareMask();
}

void CFileFilterInfo::CopyFrom(const CFileFilterInfo& other)
{
    // Copying onto itself would lock the same non-recursive mutex twice below.
    if (&other == this)
        return;
    m_strName = other.m_strName;
    m_nInclude = other.m_nInclude;
    m_strMask = other.m_strMask;
    m_nMinSize = other.m_nMinSize;
    m_nMaxSize = other.m_nMaxSize;
    m_lastWrite = other.m_lastWrite;
    m_creation = other.m_creation;
    m_lastAccess = other.m_lastAccess;
    for (int i = 0; i < FlagCount; ++i)
        m_flags[i] = other.m_flags[i];
    // Taking both locks in one step avoids a deadlock when two threads copy between the same two
    // objects in opposite directions. The compiled mask is copied as it stands, not built anew
    // from m_strMask.
    std::scoped_lock lock(m_maskLock, other.m_maskLock);
    m_mask.CopyFrom(other.m_mask);
}

bool CFileFilterInfo::IsEqual(const CFileFilterInfo& other) const
{
    if (m_strName != other.m_strName || m_nInclude != other.m_nInclude ||
        m_strMask != other.m_strMask || m_nMinSize != other.m_nMinSize ||
        m_nMaxSize != other.m_nMaxSize || !(m_lastWrite == other.m_lastWrite) ||
        !(m_creation == other.m_creation) || !(m_lastAccess == other.m_lastAccess))
        return false;
    // The compiled mask is left out because it derives from m_strMask, which was compared above.
    for (int i = 0; i < FlagCount; ++i)
        if (m_flags[i] != other.m_flags[i])
            return false;
    return true;
}

void CFileFilterInfo::PrepareMask()
{
    std::lock_guard lock(m_maskLock);
    m_mask.SetMask(m_strMask);
}

bool CFileFilterInfo::MatchName(const WString& name) const
{
    // Threads that share the filter match names one at a time.
    std::lock_guard lock(m_maskLock);
    return m_mask.Match(name);
}

bool CFileFilterInfo::MatchTimesAndRules(uint64_t creationUtc, uint64_t writeUtc,
                                         uint64_t accessUtc, DWORD attributes, bool isFolder,
                                         const WString& name) const
{
    auto local = [](uint64_t utc)
    { return FilterDate::FromLocalFileTime(FileTimeToLocalFileTime(utc)); };
    if (!m_lastWrite.Contains(local(writeUtc)) || !m_creation.Contains(local(creationUtc)) ||
        !m_lastAccess.Contains(local(accessUtc)))
        return false;
    // Covers only the flags that stand for an attribute bit; the file and folder flags follow on
    // their own because they depend on the kind of item.
    for (int i = 0; i < 7; ++i)
        if (m_flags[i] && (attributes & kFlagAttributes[i]))
            return false;
    if (!isFolder && m_flags[ExcludeFiles])
        return false;
    if (isFolder && m_flags[ExcludeFolders])
        return false;
    return MatchName(name);
}

bool CFileFilterInfo::Match(const WIN32_FIND_DATAW& item) const
{
    // The size window applies to folders here as well, unlike in CFileFilter::MatchNtfsFolder.
    bool ok = MatchSizeWindow(FindDataSize(item)) &&
              MatchTimesAndRules(
                  FileTimeToU64(item.ftCreationTime), FileTimeToU64(item.ftLastWriteTime),
                  FileTimeToU64(item.ftLastAccessTime), item.dwFileAttributes,
                  (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, WString(item.cFileName));
    return m_nInclude ? ok : !ok;
}
