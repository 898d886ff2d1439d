/*
 * Drives a twenty-row list with presses, moves and releases, and checks the resulting focus,
 * selection, capture and drag. Each click case builds its own MouseList, so no case inherits the
 * selection of the one before. RecordingList logs what the list announces in m_events, and the
 * drag test compares that log whole, so an extra announcement or a wrong order fails too. The
 * wheel sizes come from a static function and need no list.
 */
#include "ListFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct MouseList
{
    MouseList() : model(20u)
    {
        list.SetResultDisplayStructure(&model, true);
        list.SetFocusedItem(4);
        list.Blocks().SetSelectedBlocks({{10, 13}});
        // The tests compare the log as a whole, so anything the set-up above recorded is dropped
        // first.
        list.m_events.clear();
    }
    NamesModel model;
    RecordingList list;
};

TEST(ListMouse, Clicks)
{
    struct Case
    {
        const char* name;
        int32_t row;
        bool shift, ctrl;
        int32_t focus;
        SelectedBlocks after;
    };
    const Case cases[] = {
        {"plain click on an unselected row moves only the focus", 7, false, false, 7, {}},
        {"plain click on a selected row keeps the selection", 11, false, false, 11, {{10, 13}}},
        {"Ctrl toggles on", 7, false, true, 7, {{7, 8}, {10, 13}}},
        {"Ctrl toggles off", 11, false, true, 11, {{10, 11}, {12, 13}}},
        {"Shift selects from the previous focus down", 8, true, false, 8, {{4, 9}}},
        {"Shift selects from the previous focus up", 1, true, false, 1, {{1, 5}}},
        {"click below the rows", -1, false, false, 4, {}},
        {"click past the count", 25, false, false, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MouseList m;
        m.list.OnLButtonDown(c.row, 5, 5, c.shift, c.ctrl);
        EXPECT_EQ(m.list.GetFocusedItem(), c.focus);
        EXPECT_EQ(m.list.GetSelectedBlocks(), c.after);
        EXPECT_TRUE(m.list.m_bLockedDuringDefault);
        EXPECT_EQ(m.list.m_nSelectionChanged, 1);
    }
}

TEST(ListMouse, DragStartsBeyondTenPixels)
{
    MouseList m;
    m.list.OnLButtonDown(3, 100, 100, false, false);
    // Ten pixels on both axes is still a click; the next move is eleven down on one axis, which is
    // enough to start the drag.
    m.list.OnMouseMove(110, 90);
    EXPECT_FALSE(m.list.IsDragging());
    m.list.OnMouseMove(100, 111);
    EXPECT_EQ(m.list.m_events,
              (std::vector<std::string>{"focus 3", "capture", "begin drag", "release"}));
    // Once announced, further moves announce nothing.
    m.list.OnMouseMove(200, 200);
    m.list.OnLButtonUp();
    EXPECT_EQ(m.list.m_events.size(), 4u);

    // A press and a release without a move: captured once, released once.
    MouseList click;
    click.list.OnLButtonDown(3, 0, 0, false, false);
    click.list.OnLButtonDown(3, 0, 0, false, false);
    click.list.OnMouseMove(-11, 0);
    click.list.OnLButtonUp();
    click.list.OnLButtonUp();
    EXPECT_EQ(click.list.m_events,
              (std::vector<std::string>{"focus 3", "capture", "begin drag", "release"}));
    MouseList lost;
    lost.list.OnLButtonDown(3, 0, 0, false, false);
    // With the capture gone the press is forgotten, so a move of fifty pixels starts nothing.
    lost.list.OnCaptureLost();
    lost.list.OnMouseMove(50, 50);
    EXPECT_FALSE(lost.list.IsDragging());
    EXPECT_EQ(lost.list.m_events, (std::vector<std::string>{"focus 3", "capture"}));
}

TEST(ListMouse, CtrlWheelThumbSize)
{
    struct Case
    {
        int32_t notches, cx, cy, outCx, outCy;
    };
    // A notch adds or takes 10 from both sides together. If either result would leave the range,
    // neither side changes: 500x25 less one notch would be 490x15, so it stays 500x25, while
    // 989x100 may still grow to 999x110.
    const Case cases[] = {
        {1, 100, 100, 110, 110}, {-1, 100, 80, 90, 70},   {1, 995, 995, 995, 995},
        {-1, 20, 20, 20, 20},    {1, 989, 100, 999, 110}, {-1, 500, 25, 500, 25},
        {3, 50, 50, 80, 80},
    };
    for (const Case& c : cases)
    {
        int32_t cx = c.cx, cy = c.cy;
        CListCtrlCore::ThumbSizeForWheel(c.notches, cx, cy);
        EXPECT_EQ(cx, c.outCx) << c.notches << " " << c.cx;
        EXPECT_EQ(cy, c.outCy) << c.notches << " " << c.cy;
    }
}
} // namespace
