/*
 * Turns a rough row from a view's hit test into the two ends of a visible range, asking visibility
 * through a callback so that no view is needed here.
 */
#include "filemanager/lists/VisibleRange.h"

#include "base/LogManager.h"

#include <algorithm>

namespace VisibleRange
{
int32_t FirstFromNearest(int32_t nearest, uint32_t count, const IsRowVisible& isVisible)
{
    if (count == 0)
        return 0;
    // An empty list has returned above, as count - 1 would wrap for it.
    const int32_t last = static_cast<int32_t>(std::min<uint32_t>(count - 1, INT32_MAX));
    int32_t row = std::clamp(nearest, 0, last);
    for (int32_t steps = 0; steps < kMaxWalk && row > 0 && isVisible(row - 1); ++steps)
        --row;
    for (int32_t steps = 0; steps < kMaxWalk && row < last && !isVisible(row); ++steps)
        ++row;
    return row;
}

int32_t LastFrom(int32_t first, int32_t start, uint32_t count, const IsRowVisible& isVisible)
{
    const int32_t last =
        count == 0 ? 0 : static_cast<int32_t>(std::min<uint32_t>(count - 1, INT32_MAX));
    int32_t row = std::clamp(start, 0, last);
    for (int32_t steps = 0; steps < kMaxWalk && row < last && isVisible(row + 1); ++steps)
        ++row;
    row = std::max(row, first);
    // Summed in 64 bits, since first + 4095 can pass INT32_MAX. With first = 10 the last row may
    // be 4105 at most.
    const int64_t cap = static_cast<int64_t>(first) + kValCheck - 1;
    return static_cast<int32_t>(std::min<int64_t>(row, cap));
}

bool CheckRange(int32_t first, int32_t last)
{
    if (first <= last)
        return true;
    ReportAssertion(u"nFirst <= nLast", u"ListCtrl4Base", __LINE__);
    return false;
}
} // namespace VisibleRange
