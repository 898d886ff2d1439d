#include "viewers/PictureLayout.h"

#include <gtest/gtest.h>

TEST(PictureLayout, RectangleFitsWithoutEnlargingOrZooms)
{
    struct Case
    {
        int iw, ih, cw, ch;
        bool zoom;
        double factor;
        PictureRect want;
    };
    const Case cases[] = {
        {4000, 1000, 800, 600, false, 1.0, {0, 0, 800, 200}},  // too wide
        {1000, 4000, 800, 600, false, 1.0, {0, 0, 150, 600}},  // too tall
        {1600, 1000, 800, 600, false, 1.0, {0, 0, 800, 500}},  // both, width decides
        {1000, 1500, 800, 600, false, 1.0, {0, 0, 400, 600}},  // both, height decides
        {300, 200, 800, 600, false, 1.0, {0, 0, 300, 200}},    // small: own size, top left
        {800, 600, 800, 600, false, 1.0, {0, 0, 800, 600}},    // exact fit
        {3, 1000, 800, 600, false, 1.0, {0, 0, 1, 600}},       // truncated, not rounded
        {12000, 10, 800, 600, false, 1.0, {0, 0, 800, 1}},     // thin: a pixel high
        {2, 5000, 800, 600, false, 1.0, {0, 0, 1, 600}},       // and a pixel wide
        {4000, 1000, 0, 0, false, 1.0, {0, 0, 0, 0}},          // no client area
        {300, 200, 800, 600, true, 2.5, {0, 0, 750, 500}},     // zoom enlarges
        {4000, 1000, 800, 600, true, 0.1, {0, 0, 400, 100}},
        {0, 200, 800, 600, false, 1.0, {0, 0, 0, 0}},          // nothing to show
        {30000, 30000, 800, 600, false, 1.0, {0, 0, 600, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPictureRect(c.iw, c.ih, c.cw, c.ch, c.zoom, c.factor), c.want)
            << c.iw << "x" << c.ih << " in " << c.cw << "x" << c.ch << " zoom " << c.zoom;

    EXPECT_EQ(GetPictureScrollSize(300, 200, true, 1.5), (PictureRect{0, 0, 450, 300}));
    EXPECT_EQ(GetPictureScrollSize(300, 200, false, 1.5), PictureRect{});
    // A huge zoomed picture stays within what a scroll bar can hold.
    EXPECT_LE(GetPictureScrollSize(2000000000, 10, true, 100).width, 1000000000);
}

TEST(PictureLayout, ZoomFactorsOutsideTheRangeOrUnchangedAreIgnored)
{
    struct Case
    {
        double current, factor;
        bool taken;
    };
    const Case cases[] = {
        {1.0, 0.005, false}, {1.0, 150, false}, {1.0, 1.0, false}, {1.0, 0.01, true},
        {1.0, 100, true},    {1.0, 1.1, true},  {2.0, 100.0001, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPictureZoomChange(c.current, c.factor), c.taken) << c.factor;
}
