// MoveDlgControl's flag bits, each alone and in combination, on a control
// nested one level inside the dialog (its rectangle is read in the
// dialog's coordinates).
#include "platform/ui/MoveDlgControl.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(MoveDlgControl, FlagBitsChangeTheRectangleInTheirOrder)
{
    const struct
    {
        uint32_t flags;
        int dx, dy;
        QRect want; // in the dialog's coordinates; starts at (30,40) 100x20
    } cases[] = {
        {kMoveRight, 7, 9, {37, 40, 100, 20}},
        {kMoveDown, 7, 9, {30, 49, 100, 20}},
        {kPlaceLeft, 5, 9, {5, 40, 100, 20}},
        {kPlaceTop, 5, 9, {30, 9, 100, 20}},
        {kWiden, -10, 9, {30, 40, 90, 20}},
        {kHeighten, 7, 6, {30, 40, 100, 26}},
        {kSetWidth, 50, 9, {30, 40, 50, 20}},
        {kSetHeight, 7, 12, {30, 40, 100, 12}},
        // Moved right and widened by the same change: the right edge moves twice.
        {kMoveRight | kWiden, 10, 0, {40, 40, 110, 20}},
        // Placing comes after moving: the move is undone by the place.
        {kMoveRight | kPlaceLeft, 10, 0, {10, 40, 100, 20}},
        // Setting comes after widening.
        {kWiden | kSetWidth, 60, 0, {30, 40, 60, 20}},
        {0, 10, 10, {30, 40, 100, 20}},
    };
    for (const auto& c : cases)
    {
        QWidget dialog;
        dialog.resize(400, 300);
        auto* group = new QWidget(&dialog);
        group->setGeometry(10, 10, 300, 200);
        auto* control = new QWidget(group);
        control->setGeometry(20, 30, 100, 20);
        MoveDlgControl(&dialog, control, c.dx, c.dy, c.flags, true);
        const QRect got(control->mapTo(&dialog, QPoint(0, 0)), control->size());
        EXPECT_EQ(got, c.want) << std::hex << c.flags;
    }

    // No dialog, no control, or a control of another window: nothing moves.
    QWidget dialog, other;
    auto* stranger = new QWidget(&other);
    stranger->setGeometry(1, 2, 3, 4);
    MoveDlgControl(nullptr, stranger, 5, 5, kMoveRight, false);
    MoveDlgControl(&dialog, nullptr, 5, 5, kMoveRight, false);
    MoveDlgControl(&dialog, stranger, 5, 5, kMoveRight, false);
    EXPECT_EQ(stranger->geometry(), QRect(1, 2, 3, 4));
}
