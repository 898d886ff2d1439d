// Pictures the shell shows: a PNG with exactly one frame turned into a
// 32-bit premultiplied image, and a static that draws its pixmap with
// magenta as the transparent colour.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Null unless the data is a PNG of exactly one frame.
QImage LoadPngImage(const QByteArray& data);
// The same from a file or a Qt resource path (":/...").
QImage LoadPngImageFile(const QString& path);

class CStaticTransparentBmp : public QWidget
{
public:
    explicit CStaticTransparentBmp(QWidget* parent = nullptr);

    void SetBitmap(const QPixmap& bitmap);
    const QPixmap& GetBitmap() const { return m_bitmap; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
    // The bitmap with its magenta pixels cleared, made once per bitmap.
    QPixmap m_masked;
};
