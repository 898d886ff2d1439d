/*
 * Tests the loading of PNG data into images and the widget that shows a picture with magenta as
 * its transparent colour. Pictures are made in memory and encoded by PngOf, so the loader gets
 * real PNG bytes and no picture files are needed. The widget is drawn on a coloured parent and
 * judged by single pixels of the grabbed result.
 */
#include "app/ui/PngImage.h"
#include "tests/harness/QtTestHarness.h"

#include <QBuffer>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{
QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

TEST(PngImage, AOneFramePngLoadsAsPremultiplied32Bit)
{
    QImage source(7, 5, QImage::Format_ARGB32);
    source.fill(QColor(10, 200, 30));
    source.setPixelColor(3, 2, QColor(250, 0, 0));
    const QImage loaded = LoadPngImage(PngOf(source));
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(loaded.size(), QSize(7, 5));
    // Fully opaque colours are unchanged by premultiplying, so exact comparison is allowed here.
    EXPECT_EQ(loaded.pixelColor(3, 2), QColor(250, 0, 0));
    EXPECT_EQ(loaded.pixelColor(0, 0), QColor(10, 200, 30));
}

TEST(PngImage, JunkAndOtherFormatsGiveNull)
{
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "BMP");
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, 33 bytes together, so a
    // cut at 30 ends inside the header.
    QByteArray truncated = PngOf(source);
    truncated.truncate(30);
    // The junk case has a valid signature and nothing usable after it. Its length 17 is 16
    // characters and the closing null.
    for (const QByteArray& data : {QByteArray(), QByteArray("not a picture at all"),
                                   QByteArray("\x89PNG\r\n\x1a\n garbage", 17), truncated, bmp})
        EXPECT_TRUE(LoadPngImage(data).isNull());
    EXPECT_TRUE(
        LoadPngImageFile(QString::fromStdString(::testing::TempDir()) + "/missing.png").isNull());
}

TEST(StaticTransparentBmp, MagentaShowsTheBackgroundAndTheRestThePixmap)
{
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette palette = back.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 255));
    back.setPalette(palette);
    auto* layout = new QVBoxLayout(&back);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* picture = new CStaticTransparentBmp(&back);
    layout->addWidget(picture);

    // Left half magenta, right half dark red.
    QPixmap pixmap(40, 20);
    pixmap.fill(QColor(255, 0, 255));
    {
        QPainter painter(&pixmap);
        painter.fillRect(20, 0, 20, 20, QColor(128, 0, 0));
    }
    picture->SetBitmap(pixmap);
    picture->setFixedSize(40, 20);
    back.resize(60, 40);
    back.show();

    const QImage shot = back.grab().toImage();
    SaveTestImage(shot, "static-transparent-bmp");
    // Points are taken relative to the picture: x = 5 lies in the magenta half and x = 30 in the
    // red one, which starts at 20. The last check at (2, 2) lies in the 10-pixel margin.
    const QPoint origin = picture->pos();
    EXPECT_EQ(shot.pixelColor(origin + QPoint(5, 10)), QColor(0, 128, 255));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(30, 10)), QColor(128, 0, 0));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0, 128, 255));
}
