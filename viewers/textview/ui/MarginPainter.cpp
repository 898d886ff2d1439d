/*
 * Paints one margin row at the painter's origin, choosing by the option bits between a checker
 * fill and a mark column with an optional number column. Backgrounds come first and the mark's
 * image last, so that it lies on top. The caller keeps the checker image between rows, so it is
 * allocated once.
 */
#include "viewers/textview/ui/MarginPainter.h"

#include "viewers/textview/TextViewLine.h"
#include "viewers/textview/ui/LineLayout.h"
#include "viewers/textview/ui/TextView.h"

#include <QPainter>

void DrawMarginRow(QPainter& painter, const MarginRow& row, QImage& checker)
{
    painter.save();
    painter.setClipping(false);
    if (!(row.options & (TVO_ICONS | TVO_LINE_NUMBERS)))
    {
        if (checker.isNull())
            checker = QImage(8, 8, QImage::Format_RGB32);
        const QRgb a = ColorRefToQColor(row.background).rgb(),
                   b = ColorRefToQColor(row.light).rgb();
        // Filled anew on each call, so changed colours show although the image is kept.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                checker.setPixel(x, y, (x + y) % 2 ? b : a);
        painter.fillRect(QRect(0, 0, row.width, row.height), QBrush(checker));
    }
    else
    {
        const int iconWidth = row.images ? row.images->width : 0;
        const int iconColumn = (row.options & TVO_ICONS) && iconWidth > 0 ? iconWidth + 4 : 20;
        painter.fillRect(QRect(0, 0, iconColumn, row.height), ColorRefToQColor(row.background));
        if (row.options & TVO_LINE_NUMBERS)
        {
            const QRect numbers(iconColumn, 0, row.numberWidth, row.height);
            painter.fillRect(numbers, ColorRefToQColor(row.numberBack));
            if (!row.number.empty() && row.font)
            {
                painter.setFont(*row.font);
                painter.setPen(ColorRefToQColor(row.numberText));
                const int width = MeasureTextWidth(*row.font, row.number);
                painter.setClipRect(numbers);
                // QRect::right() is the last pixel inside, hence the + 1: a column of 30 starting
                // at 20 puts a text 24 wide at 26.
                painter.drawText(numbers.right() + 1 - width, row.baseline,
                                 QString::fromStdU16String(row.number));
                painter.setClipping(false);
            }
            const int dotsX = iconColumn + row.numberWidth;
            // With a height of 15 an even row has its last dot at 14, so the next row starts at
            // its pixel 1, 16 overall.
            const int startY = (row.height % 2 == 1 && row.oddRow) ? 1 : 0;
            const QColor dots = ColorRefToQColor(row.numberText);
            for (int y = startY; y < row.height; y += 2)
                painter.fillRect(dotsX, y, 1, 1, dots);
        }
    }
    if (row.images && row.mark >= 0 && size_t(row.mark) < row.images->images.size())
    {
        const QImage& image = row.images->images[size_t(row.mark)];
        const int y = (row.options & TVO_ICONS) ? (row.height - image.height()) / 2 : 0;
        painter.drawImage(0, y, image);
    }
    painter.restore();
}
