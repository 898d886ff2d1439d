/*
 * Checks the helpers that pass text through the clipboard and paint an icon over a background
 * colour.
 */
#include "platform/ui/UiHelpers.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

TEST(UiHelpers, TextGoesOverTheClipboardAndBack)
{
    // Cyrillic and accented letters show a conversion that loses non-ASCII text.
    const WString text = u"/data/\u041f\u0440\u0438\u0432\u0435\u0442;/tmp/caf\u00e9";
    ASSERT_TRUE(SetClipboardText(text));
    EXPECT_EQ(GetClipboardText(), text);
    ASSERT_TRUE(SetClipboardText(u""));
    EXPECT_EQ(GetClipboardText(), u"");
}

TEST(UiHelpers, AnIconIsDrawnStretchedOverTheColour)
{
    // The icon's left half is red, its right half transparent.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QImage half(8, 16, QImage::Format_ARGB32);
        half.fill(Qt::red);
        QPixmap left = QPixmap::fromImage(half);
        QPainter painter(&pixmap);
        painter.drawPixmap(0, 0, left);
    }
    // Going from 16 to 64 pixels, x = 28 comes from column 7, still red, and x = 60 from column
    // 15, transparent, so blue shows.
    const QImage image = IconToBitmap(QIcon(pixmap), 64, 48, QColor(Qt::blue));
    ASSERT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(QColor(image.pixel(4, 24)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(28, 4)), QColor(Qt::red)); // stretched, not centred
    EXPECT_EQ(QColor(image.pixel(60, 24)), QColor(Qt::blue));
    EXPECT_TRUE(IconToBitmap(QIcon(pixmap), 0, 10, Qt::blue).isNull());
}
