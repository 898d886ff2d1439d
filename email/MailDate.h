// The Date field of a mail message read the way the reader always has: the
// weekday and the zone are ignored and the time is taken as local time.
#pragma once

#include <cstdint>
#include <string_view>

// Seconds since 1970 UTC of "[Wkd,] D Mon YY[YY] HH:MM:SS [zone]" read as
// local time (with the daylight-saving flag of the present moment); 0 when
// it cannot be read. Two-digit years below 70 are 20xx, 70 to 99 are 19xx.
int64_t ParseMailDate(std::string_view value);
