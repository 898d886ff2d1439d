/*
 * Maps a unit caption to its byte count and to the caption that follows it, then places a number
 * of such units within a file or drive. The caption itself is the only record of the chosen unit.
 */
#include "viewers/hexview/GoToOffset.h"

#include "base/Strings.h"

#include <algorithm>

const WChar* const kGoToUnitBytes = u"Byte&s";
const WChar* const kGoToUnitWords = u"Word&s";
const WChar* const kGoToUnitDWords = u"DWord&s";
const WChar* const kGoToUnitSectors = u"Sector&s";

namespace
{
// The ampersand is part of the compared text, so a caption has to carry it in the same place.
bool Is(const WString& caption, const WChar* name)
{
    return CompareNoCase(caption, WString(name)) == 0;
}
} // namespace

WString NextGoToUnitCaption(const WString& caption, bool drive)
{
    if (Is(caption, kGoToUnitBytes))
        return kGoToUnitWords;
    if (Is(caption, kGoToUnitWords))
        return kGoToUnitDWords;
    if (Is(caption, kGoToUnitDWords))
        return drive ? kGoToUnitSectors : kGoToUnitBytes;
    return kGoToUnitBytes;
}

uint64_t GoToUnitBytes(const WString& caption, uint64_t sectorSize)
{
    if (Is(caption, kGoToUnitWords))
        return 2;
    if (Is(caption, kGoToUnitDWords))
        return 4;
    if (Is(caption, kGoToUnitSectors))
        return sectorSize > 0 ? sectorSize : 1;
    return 1;
}

uint64_t ComputeGoToOffset(uint64_t value, uint64_t unitBytes, int origin, uint64_t current,
                           uint64_t size)
{
    constexpr uint64_t kMax = ~uint64_t(0);
    const uint64_t unit = std::max<uint64_t>(unitBytes, 1);
    // Testing against the quotient catches an overflow before the multiplication happens.
    const uint64_t bytes = value >= kMax / unit ? kMax : value * unit;
    current = std::min(current, size);
    switch (origin)
    {
    case kGoToFromCurrent:
        // Comparing with the distance left avoids a sum that could wrap. With size 100 and current
        // 90, 20 bytes are not below 10, so the answer is 100.
        return bytes < size - current ? current + bytes : size;
    case kGoToBackFromCurrent:
        return bytes < current ? current - bytes : 0;
    case kGoToBackFromEnd:
        return bytes < size ? size - bytes : 0;
    default:
        return std::min(bytes, size);
    }
}
