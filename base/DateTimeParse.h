// Two readers of date texts.
//
// The first reads the dates users type in the date ranges of filter lines:
// month/day/year, or year/month/day with a year of three or four digits (the
// form the list columns show), optionally followed by a time "h:mm" or
// "h:mm:ss" and an optional "AM"/"PM". A year of one or two digits after the
// month and day reads as 2000-2029 for 0-29 and as 1930-1999 for 30-99.
// Blanks around the parts are allowed; anything else makes the text
// unreadable.
//
// A pure function over the text, so it is safe on any input.
#pragma once

#include "platform/FileTimes.h"
#include "platform/WinTypes.h"

// False for text that is not such a date or names no real day (February 30,
// month 13, years before 1601).
bool ParseDateTime(WStringView text, SYSTEMTIME& st);

// The date as a file time of the same wall-clock reading, with no time-zone
// conversion.
bool ParseDateTimeToFileTime(WStringView text, uint64_t& fileTime);

// The second reads a date by a format, as the settings file stores dates
// ("%d/%m/%Y %H:%M:%S"): "%d" day, "%m" month, "%Y" year, "%H" hour, "%M"
// minute, "%S" second, at most six of them; each reads a decimal number
// (white space before it skipped, a sign allowed). White space in the format
// matches any white space, other characters themselves; text after the last
// field is not looked at. Fields the format lacks are 0.
enum class DateTimeScan
{
    Unread,  // a bad format, or fewer numbers read than it has fields
    Invalid, // read, but no date of years 100 to 9999 (date emptied)
    Valid,
};
DateTimeScan ParseDateTime(WStringView text, WStringView format, SYSTEMTIME& date);
