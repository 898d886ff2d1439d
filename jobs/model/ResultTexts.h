// The texts of result values that the cells and the column conditions
// share: times in the process's time zone, sizes with thousands separators.
#pragma once

#include "base/Types.h"
#include "base/UnreadTally.h"

#include <cstdint>
#include <string>

// The form the column conditions compare times in, whatever the display
// format.
constexpr const char* kFixedDateFormat = "%Y/%m/%d %H:%M:%S";

// A UTC file time as local time in a strftime format; empty when the time
// cannot be shown.
WString FormatLocalTime(uint64_t fileTime, const std::string& format);
// A stored time as text; empty for a time that was never stored whole (a
// half of it 0).
WString StoredTimeText(uint64_t fileTime, const std::string& format);
// The wall-clock reading of a UTC file time in the process's time zone, as
// a file time (what a date typed by the user is compared with).
uint64_t LocalWallClockTime(uint64_t fileTime);

WString NumberWithSeparators(uint64_t value);
// Bytes, or from 1024 bytes on whole kilobytes and " KB" (inKilobytes).
WString SizeText(uint64_t size, bool inKilobytes);
// What a search left out as unreadable, e.g. "Unreadable, left out: 2
// files, 1 folder"; empty when it left nothing out.
WString UnreadText(const UnreadCount& unread);
