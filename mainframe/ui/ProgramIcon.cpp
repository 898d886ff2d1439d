/*
 * Paints the program's icon from shapes at each needed size, simplifying the small ones, and
 * collects the results in one QIcon.
 */
#include "mainframe/ui/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

QImage DrawProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Drawn on a 96-unit square, the About picture's layout.
    p.scale(size / 96.0, size / 96.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 160));
    p.drawRoundedRect(QRectF(4, 4, 88, 88), 14, 14);
    p.setBrush(QColor(245, 245, 240));
    p.drawRect(QRectF(18, 14, 40, 52));
    // The page's lines only where they can still be told apart.
    if (size >= 32)
    {
        p.setPen(QPen(QColor(120, 130, 150), 2));
        for (int y = 24; y <= 56; y += 8)
            p.drawLine(24, y, 52, y);
    }
    // A thicker pen keeps small icons readable: at 16 pixels, 9 units are 1.5 pixels where 6 would
    // be 1.
    p.setPen(QPen(QColor(250, 200, 40), size >= 32 ? 6 : 9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(40, 38, 28, 28));
    p.drawLine(64, 62, 80, 78);
    return image;
}

QIcon GetProgramIcon()
{
    QIcon icon;
    // Each size is drawn anew, so the small ones get their simpler form.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
    return icon;
}
