// The navigation bar's edge drag: which press grabs an edge, the height a
// drag gives, and how long a dragged height holds.
#include "filemanager/panes/NavigationBarDrag.h"

#include <gtest/gtest.h>

#include <climits>

using navbar::DragEdge;

TEST(NavigationBarDrag, PressesNearTheTopOrLeftEdgeGrabIt)
{
    struct Case
    {
        int x, y;
        DragEdge edge;
    };
    const Case cases[] = {
        {50, 0, DragEdge::Top},  {50, 2, DragEdge::Top},  {0, 0, DragEdge::Top},
        {0, 1, DragEdge::Top},   {50, 3, DragEdge::None}, {0, 3, DragEdge::Left},
        {2, 40, DragEdge::Left}, {3, 40, DragEdge::None}, {-1, 5, DragEdge::None},
        {5, -1, DragEdge::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(navbar::EdgeAt(c.x, c.y), c.edge) << c.x << "," << c.y;
}

TEST(NavigationBarDrag, UpOrLeftGrowsDownOrRightShrinksWithinTheLimits)
{
    struct Case
    {
        int height;
        DragEdge edge;
        int pressX, pressY, x, y;
        int want;
    };
    const Case cases[] = {
        {22, DragEdge::Top, 10, 1, 10, -40, 63},    // up over the top edge
        {22, DragEdge::Top, 10, 1, 400, 11, 12},    // down; x does not count
        {22, DragEdge::Top, 10, 1, 10, 500, 1},     // never below 1
        {22, DragEdge::Top, 10, 1, 10, -900, 300},  // never above 300
        {22, DragEdge::Left, 1, 30, -30, 30, 53},   // left over the left edge
        {22, DragEdge::Left, 1, 30, 11, -200, 12},  // right; y does not count
        {22, DragEdge::None, 1, 1, -100, -100, 22}, // no edge: unchanged
        {22, DragEdge::Top, 0, INT_MAX, 0, INT_MIN, 300},
        {22, DragEdge::Top, 0, INT_MIN, 0, INT_MAX, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(navbar::DraggedHeight(c.height, c.edge, c.pressX, c.pressY, c.x, c.y), c.want)
            << c.height << " from " << c.pressX << "," << c.pressY << " to " << c.x << "," << c.y;
}

TEST(NavigationBarDrag, ADraggedHeightHoldsUntilTheBarsOwnHeightChanges)
{
    navbar::HeightKeeper keeper;
    EXPECT_EQ(keeper.Height(22), 22);
    EXPECT_EQ(keeper.Height(0), 1);
    EXPECT_EQ(keeper.Height(1000), 300);

    keeper.Dragged(22, 80);
    EXPECT_EQ(keeper.Height(22), 80);
    EXPECT_EQ(keeper.Height(22), 80) << "a second layout keeps it";
    // The strip appears: the bar's own height wins and the drag is over,
    // also once the strip goes again.
    EXPECT_EQ(keeper.Height(48), 48);
    EXPECT_FALSE(keeper.HasDragged());
    EXPECT_EQ(keeper.Height(22), 22);

    // Heights out of range are held clamped.
    keeper.Dragged(22, 5000);
    EXPECT_EQ(keeper.Height(22), 300);
    keeper.Dragged(5000, 40);
    EXPECT_EQ(keeper.Height(300), 40);
}
