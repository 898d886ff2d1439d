#include "platform/ui/Painting.h"

#include "base/PixelAlpha.h"

#include <QImage>

bool PremultiplyBitmapAlpha(QImage& image)
{
    if (image.isNull() || image.format() != QImage::Format_ARGB32)
        return false;
    // Rows of a 32-bit picture are whole pixels, but walk them one by one
    // so a picture sharing another's bits (a copy) is detached first.
    for (int y = 0; y < image.height(); ++y)
        PremultiplyPixels(image.width(), 1, image.scanLine(y));
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}
