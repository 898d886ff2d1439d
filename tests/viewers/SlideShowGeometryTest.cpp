#include "viewers/SlideShowGeometry.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

TEST(SlideShowGeometry, FitNaturalSizeAndDragClamps)
{
    struct Case
    {
        const char* what;
        ShowGeometryInput in;
        ShowQuad want;
    };
    // Window 800x600 throughout.
    const Case cases[] = {
        {"small picture enlarged to two edges", {800, 600, 200, 100, 0, 0, 0, 0, false, false}, {0, 100, 800, 400}},
        {"tall picture centred", {800, 600, 300, 600, 0, 0, 0, 0, false, false}, {250, 0, 300, 600}},
        // Natural size of a 1600x1200 picture pressed at the centre: the
        // picture's centre stays under the press point.
        {"natural around the press", {800, 600, 1600, 1200, 400, 300, 400, 300, true, false}, {-400, -300, 1600, 1200}},
        // Dragged far to the left: the right edge stops at the window's.
        {"dragged far left", {800, 600, 1600, 1200, 400, 300, -5000, 300, true, false}, {-800, -300, 1600, 1200}},
        {"dragged far right", {800, 600, 1600, 1200, 400, 300, 5000, 300, true, false}, {0, -300, 1600, 1200}},
        // Dragging down (y grows downwards on screen) moves the picture down,
        // the bottom-up y falls until its top edge meets the window's.
        {"dragged far down", {800, 600, 1600, 1200, 400, 300, 400, 5000, true, false}, {-400, -600, 1600, 1200}},
        {"dragged far up", {800, 600, 1600, 1200, 400, 300, 400, -5000, true, false}, {-400, 0, 1600, 1200}},
        {"no picture", {800, 600, 0, 0, 0, 0, 0, 0, false, false}, {0, 0, 0, 0}},
        // Thin pictures keep a pixel across, centred.
        {"thin and tall", {800, 600, 1, 20000, 0, 0, 0, 0, false, false}, {399.5, 0, 1, 600}},
        {"thin and wide", {800, 600, 30000, 1, 0, 0, 0, 0, false, false}, {0, 299.5, 800, 1}},
    };
    for (const Case& c : cases)
    {
        const ShowQuad q = GetShowQuad(c.in);
        EXPECT_DOUBLE_EQ(q.x, c.want.x) << c.what;
        EXPECT_DOUBLE_EQ(q.y, c.want.y) << c.what;
        EXPECT_DOUBLE_EQ(q.width, c.want.width) << c.what;
        EXPECT_DOUBLE_EQ(q.height, c.want.height) << c.what;
    }
    // Smaller than the window at natural size: drawn at its own size, and a
    // drag changes nothing because nothing is hidden.
    ShowGeometryInput in{800, 600, 200, 100, 300, 300, 300, 300, true, true};
    const ShowQuad still = GetShowQuad(in);
    in.mouseX = 700;
    in.mouseY = 10;
    const ShowQuad moved = GetShowQuad(in);
    EXPECT_DOUBLE_EQ(still.width, 200);
    EXPECT_DOUBLE_EQ(still.x, moved.x);
    EXPECT_DOUBLE_EQ(still.y, moved.y);
}

TEST(SlideShowGeometry, OrientationsMapTheCorners)
{
    using C = std::array<std::array<float, 2>, 4>;
    EXPECT_EQ(GetShowTexCoords(0), (C{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}));
    EXPECT_EQ(GetShowTexCoords(1), (C{{{1, 0}, {0, 0}, {0, 1}, {1, 1}}}));
    EXPECT_EQ(GetShowTexCoords(2), (C{{{1, 1}, {0, 1}, {0, 0}, {1, 0}}}));
    EXPECT_EQ(GetShowTexCoords(3), (C{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}}));
    // Mirroring twice, or turning twice, gives the picture back.
    EXPECT_EQ(GetShowTexCoords(4), GetShowTexCoords(0));
}

TEST(SlideShowGeometry, GreyFormulas)
{
    struct Case
    {
        int mode;
        float r, g, b, grey;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 1.0f / 3}, {2, 1, 0, 0, 0.3f},    {3, 0, 1, 0, 0.7152f}, {4, 0, 0, 1, 0.114f},
        {5, 1, 0.5f, 0, 0.5f},  {6, 1, 0, 0, 1.0f},    {7, 1, 0.5f, 0.25f, 0.25f},
        {2, 1, 1, 1, 1.0f},     {3, 1, 1, 1, 1.0f},    {4, 1, 1, 1, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GreyValue(c.mode, c.r, c.g, c.b), c.grey, 1e-5) << c.mode;
}

TEST(SlideShowGeometry, EachLabelHasItsOwnKey)
{
    struct Case
    {
        bool show;
        int item;
        uint32_t modifiers;
        bool latchedCtrl;
        uint32_t id;
        const char* key;
    };
    const Case cases[] = {
        {false, 0, 0, false, 499, "IDS_FM_VE_LABEL_BASE_F1"},
        {false, 11, 0x1, false, 522, "IDS_FM_VE_ALT_LABEL_BASE_F12"},
        {false, 4, 0x10 | 0x4, false, 575, "IDS_FM_VE_SHIFT_CTRL_LABEL_BASE_F5"},
        {false, 2, 0, true, 501, "IDS_FM_VE_LABEL_BASE_F3"}, // the picture view ignores latches
        {false, 12, 0, false, 0, ""},
        {true, 4, 0, false, 915, "IDS_VIEWPICTURES_LABEL_BASE_F5"},
        {true, 9, 0, true, 956, "IDS_VIEWPICTURES_CTRL_LABEL_BASE_F10"},
        {true, 0, 0x2 | 0x10 | 0x8, false, 995, "IDS_VIEWPICTURES_ALT_SHIFT_CTRL_LABEL_BASE_F1"},
        {true, 1, 0x1 | 0x10, false, 960, "IDS_VIEWPICTURES_ALT_SHIFT_LABEL_BASE_F2"},
        {true, -1, 0, false, 0, ""},
    };
    for (const Case& c : cases)
    {
        const ViewerLabelChoice got = c.show
                                          ? ChooseSlideShowFKeyLabel(c.item, c.modifiers, false, c.latchedCtrl, false)
                                          : ChoosePictureFKeyLabel(c.item, c.modifiers);
        EXPECT_EQ(got.id, c.id) << c.key;
        EXPECT_EQ(WideToUtf8(got.key), c.key);
    }
}
