/*
 * Takes the control's rectangle into dialog coordinates, changes it by the flags and maps it back
 * to the parent's, so a control nested in a container is placed like a direct child.
 */
#include "platform/ui/MoveDlgControl.h"

#include <QWidget>

void MoveDlgControl(QWidget* dialog, QWidget* control, int dx, int dy, uint32_t flags,
                    bool redraw)
{
    if (!dialog || !control || control == dialog || !dialog->isAncestorOf(control))
        return;
    QWidget* parent = control->parentWidget();
    QRect r(parent->mapTo(dialog, control->pos()), control->size());
    if (flags & kMoveRight)
        r.translate(dx, 0);
    if (flags & kMoveDown)
        r.translate(0, dy);
    if (flags & kPlaceLeft)
        r.moveLeft(dx);
    if (flags & kPlaceTop)
        r.moveTop(dy);
    // The left edge stays put: left 10, width 80 with kMoveRight | kWiden and dx 5 ends as left
    // 15, width 85.
    if (flags & kWiden)
        r.setWidth(r.width() + dx);
    if (flags & kHeighten)
        r.setHeight(r.height() + dy);
    if (flags & kSetWidth)
        r.setWidth(dx);
    if (flags & kSetHeight)
        r.setHeight(dy);
    control->setGeometry(QRect(parent->mapFrom(dialog, r.topLeft()), r.size()));
    if (redraw)
        control->repaint();
}
