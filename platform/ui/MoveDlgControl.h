// Moves and sizes one control of a dialog by the change of the dialog's
// size, for dialogs laid out by hand rather than by a Qt layout.
#pragma once

#include <cstdint>

class QWidget;

// The flag bits, applied to the control's rectangle (in the dialog's
// coordinates) in this order.
enum MoveDlgControlFlags : uint32_t
{
    kMoveRight = 0x01,      // left edge += dx
    kMoveDown = 0x02,       // top edge += dy
    kPlaceLeft = 0x40,      // left edge = dx, width kept
    kPlaceTop = 0x80,       // top edge = dy, height kept
    kWiden = 0x04,          // width += dx
    kHeighten = 0x08,       // height += dy
    kSetWidth = 0x10,       // width = dx
    kSetHeight = 0x20,      // height = dy
};

// Nothing happens without a dialog or a control inside it. With redraw
// the control is repainted at once.
void MoveDlgControl(QWidget* dialog, QWidget* control, int dx, int dy, uint32_t flags,
                    bool redraw);
