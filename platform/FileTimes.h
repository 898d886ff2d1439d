// Conversions between Windows file times (100 ns since 1601 UTC, as a u64 or
// a FILETIME) and POSIX time, plus the local-time shift the date criteria use.
#pragma once

#include "platform/WinTypes.h"

#include <ctime>

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochShift = 11644473600LL;

// Times before 1601 answer 0; times past the u64 range answer all ones.
uint64_t TimespecToFileTime(const timespec& ts);
timespec FileTimeToTimespec(uint64_t ft);

// The current time as a file time.
uint64_t GetSystemTimeAsFileTime();

// UTC file time to the local wall-clock time and back, with the offset of the
// local zone at that instant (daylight saving included).
uint64_t FileTimeToLocalFileTime(uint64_t utc);
uint64_t LocalFileTimeToFileTime(uint64_t local);

// The broken-down form of a file time (Windows SYSTEMTIME).
struct SYSTEMTIME
{
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

bool FileTimeToSystemTime(uint64_t ft, SYSTEMTIME& st);
// False for fields out of range (month 13, February 30, years before 1601).
bool SystemTimeToFileTime(const SYSTEMTIME& st, uint64_t& ft);
