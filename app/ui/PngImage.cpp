/*
 * Decodes single-frame pictures into premultiplied images and paints a pixmap without its magenta
 * pixels. LoadPngImageFile reads the whole file and leaves the decoding to LoadPngImage, so a
 * failure in either gives a null image. The widget stands apart from both: SetBitmap prepares the
 * masked copy that paintEvent draws.
 */
#include "app/ui/PngImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

QImage LoadPngImage(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // An animated PNG counts its frames; a plain one answers 1 (or 0 when
    // the reader cannot tell, which still means a single picture).
    if (!reader.canRead() || reader.imageCount() > 1)
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return {};
    // Premultiplied means colour is scaled by alpha: red 255 at alpha 128 is stored as red 128.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LoadPngImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return LoadPngImage(file.readAll());
}

CStaticTransparentBmp::CStaticTransparentBmp(QWidget* parent) : QWidget(parent) {}

void CStaticTransparentBmp::SetBitmap(const QPixmap& bitmap)
{
    m_bitmap = bitmap;
    m_masked = bitmap;
    // The match is exact: (255, 0, 255) turns transparent, while (254, 0, 255) is still painted.
    if (!bitmap.isNull())
        m_masked.setMask(bitmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    updateGeometry();
    update();
}

QSize CStaticTransparentBmp::sizeHint() const
{
    return m_bitmap.isNull() ? QWidget::sizeHint() : m_bitmap.size();
}

void CStaticTransparentBmp::paintEvent(QPaintEvent*)
{
    if (m_masked.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_masked);
}
