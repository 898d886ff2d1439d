/*
 * Paints a left-to-right colour ramp as a row of solid rectangles, the last one taking up whatever
 * width the even division leaves.
 */
#include "filemanager/panes/ui/PaneDrawing.h"

#include <QPainter>

#include <algorithm>

void DrawHorizontalGradient(QPainter& painter, const QRect& rect, const QColor& left,
                            const QColor& right, int bands)
{
    bands = std::min(bands, rect.width());
    if (bands < 1)
        return;
    // Fixed point with 8 fraction bits, as the colours step band by band.
    const int divisor = bands < 2 ? 1 : bands;
    // From 10 to 20 over 4 bands the step is 640, so the bands show 10, 12, 15 and 17: the ramp
    // stops one step short of the right colour.
    const int stepR = ((right.red() - left.red()) * 256) / divisor;
    const int stepG = ((right.green() - left.green()) * 256) / divisor;
    const int stepB = ((right.blue() - left.blue()) * 256) / divisor;
    int r = left.red() * 256, g = left.green() * 256, b = left.blue() * 256;
    const int bandWidth = rect.width() / bands;
    int x = rect.left();
    for (int i = 0; i < bands; ++i)
    {
        // For a width of 10 in 4 bands, the bands are 2, 2, 2 and 4 wide.
        const int w = i + 1 == bands ? rect.right() + 1 - x : bandWidth;
        painter.fillRect(QRect(x, rect.top(), w, rect.height()),
                         QColor(std::clamp(r >> 8, 0, 255), std::clamp(g >> 8, 0, 255),
                                std::clamp(b >> 8, 0, 255)));
        x += bandWidth;
        r += stepR;
        g += stepG;
        b += stepB;
    }
}
