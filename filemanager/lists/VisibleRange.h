// The rows a list shows, as the item worker needs them: the first and last
// visible row, found from the rows the view reports at its corners by
// bounded walks over the rows' visibility, and cut so that no range (nor
// the picture cache built from it) grows beyond kValCheck rows.
#pragma once

#include <cstdint>
#include <functional>

namespace VisibleRange
{
// Capacity of the range and of the cache's trimming scratch arrays.
constexpr uint32_t kValCheck = 4096;
// Longest walk over rows when looking for an end of the range.
constexpr int32_t kMaxWalk = 1000;

using IsRowVisible = std::function<bool(int32_t row)>;

// The icon views' first row: from the row nearest to the client origin
// back over visible rows (at most kMaxWalk, not below 0), then forward over
// invisible ones (at most kMaxWalk, not beyond the last row).
int32_t FirstFromNearest(int32_t nearest, uint32_t count, const IsRowVisible& isVisible);

// The last row: from start (the first row plus a page, or the row nearest
// to the bottom-right corner) forward over visible rows (at most kMaxWalk),
// capped at count - 1, then kept within [first, first + kValCheck - 1].
int32_t LastFrom(int32_t first, int32_t start, uint32_t count, const IsRowVisible& isVisible);

// Reports a range whose last row lies before its first ("nFirst <= nLast");
// false for such a range.
bool CheckRange(int32_t first, int32_t last);
} // namespace VisibleRange
