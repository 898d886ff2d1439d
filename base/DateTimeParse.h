// Reads the dates users type in the date ranges of filter lines:
// month/day/year, optionally followed by a time "h:mm" or "h:mm:ss" and an
// optional "AM"/"PM". A year of one or two digits reads as 2000-2029 for 0-29
// and as 1930-1999 for 30-99. Blanks around the parts are allowed; anything
// else makes the text unreadable.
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
