/*
 * Moves text between UTF-16 strings and the clipboard, and paints an icon onto a coloured picture.
 */
#include "platform/ui/UiHelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

bool SetClipboardText(const WString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromStdU16String(text));
    return true;
}

WString GetClipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdU16String() : WString();
}

QImage IconToBitmap(const QIcon& icon, int width, int height, const QColor& background)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // The pixmap can come back smaller than asked: a 16x16 icon in a 32x32 picture is scaled up by
    // the draw below. A null one leaves just the background.
    const QPixmap pixmap = icon.pixmap(QSize(width, height));
    if (!pixmap.isNull())
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, width, height), pixmap);
    }
    return image;
}
