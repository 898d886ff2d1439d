/*
 * Turns a mail date into a time_t by rewriting the text into six numbers and handing them to
 * mktime as local time; 0 stands for a date that cannot be read.
 */
#include "email/MailDate.h"

#include <cstdio>
#include <ctime>
#include <string>

int64_t ParseMailDate(std::string_view value)
{
    std::string text(value);
    const size_t comma = text.find(',');
    if (comma != std::string::npos)
        text.erase(0, comma + 1);
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos)
    {
        const size_t space = text.find(' ', colon);
        if (space != std::string::npos)
            text.erase(space);
    }
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Month names become zero-based numbers, as tm_mon expects: "Mon, 5 Mar 2001 10:20:30 +0100"
    // has by now lost its weekday and zone and ends as " 5 2 2001 10:20:30".
    for (int m = 0; m < 12; ++m)
        for (size_t at = text.find(kMonths[m]); at != std::string::npos;
             at = text.find(kMonths[m], at))
            text.replace(at, 3, std::to_string(m));
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.c_str(), "%d %d %d %d:%d:%d", &day, &month, &year, &hour, &minute,
                    &second) != 6)
        return 0;
    // Two-digit years split at 70: 69 gives 2069 and 70 gives 1970, while 100 to 1899 are refused
    // below.
    if (year >= 0 && year < 70)
        year += 2000;
    else if (year >= 70 && year < 100)
        year += 1900;
    if (year < 1900 || year > 9999)
        return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::tm tm{};
    tm.tm_mday = day;
    tm.tm_mon = month;
    tm.tm_year = year - 1900;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = local.tm_isdst;
    const std::time_t t = std::mktime(&tm);
    return t == std::time_t(-1) ? 0 : int64_t(t);
}
