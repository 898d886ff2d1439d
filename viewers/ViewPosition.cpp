/*
 * Makes view positions that start out unset and stamped, and tells whether one holds a place.
 */
#include "viewers/ViewPosition.h"

#include <chrono>
#include <limits>

ViewPosition::ViewPosition() : stamp(GetViewPositionStamp()) {}

bool ViewPosition::IsUnset() const
{
    // One offset other than -1 is enough, so a place known only in the hex editor still counts.
    return caretOffset == kNoOffset && firstVisibleOffset == kNoOffset &&
           hexCaretOffset == kNoOffset && hexFirstVisibleOffset == kNoOffset;
}

int32_t GetViewPositionStamp()
{
    // 2020-01-01 00:00:00 UTC in Unix time.
    constexpr int64_t kEpoch = 1577836800;
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const int64_t stamp = now - kEpoch;
    // Clamped while still 64 bits wide, since the cast could otherwise wrap a late stamp into an
    // early one.
    if (stamp > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (stamp < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(stamp);
}
