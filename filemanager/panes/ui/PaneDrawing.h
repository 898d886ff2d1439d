// Painting helpers of the panels' bars and panes.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// Fills the rectangle from left to right with vertical bands of solid
// colour (at most one per pixel column), each channel stepping evenly from
// the left colour to the right one; nothing for fewer than one band.
void DrawHorizontalGradient(QPainter& painter, const QRect& rect, const QColor& left,
                            const QColor& right, int bands);
