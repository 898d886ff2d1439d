/*
 * Formats file times, sizes and counts as text, and shifts a file time to local wall-clock ticks.
 * Both time texts go through localtime_r and strftime in FormatLocalTime, while sizes and counts
 * get their separators from NumberWithSeparators. The functions share no state.
 */
#include "jobs/model/ResultTexts.h"

#include "base/Strings.h"
#include "platform/FileTimes.h"
#include "platform/Utf8.h"

#include <ctime>

namespace
{
constexpr uint64_t kTicksPerSecond = 10000000;
}

WString FormatLocalTime(uint64_t fileTime, const std::string& format)
{
    const timespec ts = FileTimeToTimespec(fileTime);
    const time_t seconds = ts.tv_sec;
    tm local{};
    if (!localtime_r(&seconds, &local))
        return WString();
    char text[256];
    // strftime returns 0 when the result does not fit in the 256 bytes, so an overlong format
    // gives an empty text rather than a cut one.
    const size_t n = std::strftime(text, sizeof text, format.c_str(), &local);
    return Utf8ToWide(std::string(text, n));
}

WString StoredTimeText(uint64_t fileTime, const std::string& format)
{
    if (uint32_t(fileTime) == 0 || uint32_t(fileTime >> 32) == 0)
        return WString();
    return FormatLocalTime(fileTime, format);
}

uint64_t LocalWallClockTime(uint64_t fileTime)
{
    const timespec ts = FileTimeToTimespec(fileTime);
    const time_t seconds = ts.tv_sec;
    tm local{};
    if (!localtime_r(&seconds, &local))
        return fileTime;
    // tm_gmtoff is in seconds east of UTC, daylight saving included: two hours ahead is 7200, a
    // shift of 72000000000 ticks. The two checks below clamp to 0 or to the maximum where the
    // unsigned sum would wrap.
    const int64_t shift = int64_t(local.tm_gmtoff) * int64_t(kTicksPerSecond);
    if (shift < 0 && fileTime < uint64_t(-shift))
        return 0;
    if (shift > 0 && fileTime > ~uint64_t(0) - uint64_t(shift))
        return ~uint64_t(0);
    return fileTime + uint64_t(shift);
}

WString NumberWithSeparators(uint64_t value)
{
    WString text = UInt64ToStr(value);
    InsertThousandsSeparators(text);
    return text;
}

WString SizeText(uint64_t size, bool inKilobytes)
{
    if (!inKilobytes || size < 1024)
        return NumberWithSeparators(size);
    // The shift rounds down, so 2047 bytes still show as "1 KB".
    return NumberWithSeparators(size >> 10) + u" KB";
}

WString UnreadText(const UnreadCount& unread)
{
    if (!unread.Any())
        return WString();
    const auto counted = [](uint64_t n, const char16_t* one, const char16_t* many)
    { return NumberWithSeparators(n) + u" " + (n == 1 ? one : many); };
    WString text = u"Unreadable, left out: ";
    if (unread.files != 0)
        text += counted(unread.files, u"file", u"files");
    if (unread.files != 0 && unread.folders != 0)
        text += u", ";
    if (unread.folders != 0)
        text += counted(unread.folders, u"folder", u"folders");
    return text;
}
