/*
 * Finds the edge a press grabs, turns pointer movement into a bar height, and keeps a dragged
 * height until the bar's natural height changes.
 */
#include "filemanager/panes/NavigationBarDrag.h"

#include <algorithm>

namespace navbar
{
DragEdge EdgeAt(int x, int y)
{
    if (x < 0 || y < 0)
        return DragEdge::None;
    // The corner belongs to the top edge: (1, 2) gives Top, (1, 3) gives Left.
    if (y <= EdgeGrip)
        return DragEdge::Top;
    if (x <= EdgeGrip)
        return DragEdge::Left;
    return DragEdge::None;
}

int DraggedHeight(int height, DragEdge edge, int pressX, int pressY, int x, int y)
{
    // 64-bit sums: far-away pointer positions must not wrap round.
    long long h = height;
    if (edge == DragEdge::Top)
        h += static_cast<long long>(pressY) - y;
    else if (edge == DragEdge::Left)
        h += static_cast<long long>(pressX) - x;
    return int(std::clamp<long long>(h, MinHeight, MaxHeight));
}

int HeightKeeper::Height(int natural)
{
    natural = std::clamp(natural, MinHeight, MaxHeight);
    // The dragged height is dropped for good, even if the old natural height returns. Both sides
    // are clamped, so 350 and 400 compare as equal.
    if (m_dragged && m_dragged->natural != natural)
        m_dragged.reset();
    return m_dragged ? m_dragged->height : natural;
}

void HeightKeeper::Dragged(int natural, int height)
{
    m_dragged = Drag{std::clamp(natural, MinHeight, MaxHeight),
                        std::clamp(height, MinHeight, MaxHeight)};
}
} // namespace navbar
