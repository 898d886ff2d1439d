// The press-and-drag on the navigation bar's edge without a window: where a
// press starts a drag, the height a drag gives, and how long that height
// holds. A dragged height is kept while what the bar shows keeps the height
// it had when the drag was made; once the bar's own height changes (the tab
// strip comes or goes, the breadcrumb's font changes) that height wins again.
//
//   navbar::DragEdge edge = navbar::EdgeAt(x, y);
//   height = navbar::DraggedHeight(height, edge, pressX, pressY, x, y);
#pragma once

#include <optional>

namespace navbar
{
constexpr int MinHeight = 1;
constexpr int MaxHeight = 300;
// How near an edge (in pixels) a press must land to grab it.
constexpr int EdgeGrip = 2;

enum class DragEdge
{
    None = 0,
    Top = 1,
    Left = 2,
};

// The edge a left press at (x, y), in the bar's coordinates, grabs: the top
// edge first, then, below it, the left edge.
DragEdge EdgeAt(int x, int y);

// The height after the pointer moved from the press point to (x, y):
// upwards over the top edge, or leftwards over the left edge, adds to it;
// clamped to [MinHeight, MaxHeight].
int DraggedHeight(int height, DragEdge edge, int pressX, int pressY, int x, int y);

// The height the bar is laid out with.
class HeightKeeper
{
public:
    // The height from what the bar shows (`natural`, clamped), or the
    // dragged one while `natural` is still the one it was dragged from.
    int Height(int natural);
    // A drag left the bar `height` high while it would be `natural` high.
    void Dragged(int natural, int height);
    bool HasDragged() const { return m_dragged.has_value(); }

private:
    struct Drag
    {
        int natural = 0;
        int height = 0;
    };
    std::optional<Drag> m_dragged;
};
} // namespace navbar
