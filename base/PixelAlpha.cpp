/*
 * Scales the colour bytes in place, pixel after pixel with no padding between rows, so a second
 * call would darken translucent pixels again.
 */
#include "base/PixelAlpha.h"

#include <cstddef>

void PremultiplyPixels(int width, int height, uint8_t* pixels)
{
    if (width < 1 || height < 1 || pixels == nullptr)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = pixels + i * 4;
        if ((p[0] | p[1] | p[2]) == 0)
            continue;
        const unsigned alpha = p[3];
        if (alpha == 255)
            continue;
        if (alpha == 0)
        {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        // 200 at alpha 128 gives 25600 / 255 = 100.
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(p[c] * alpha / 255);
    }
}
