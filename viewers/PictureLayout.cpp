#include "viewers/PictureLayout.h"

#include <algorithm>
#include <cstdint>

namespace
{
int Scaled(int side, double factor)
{
    const double v = static_cast<double>(side) * factor;
    // A huge picture at a high zoom stays inside what a widget can scroll.
    return static_cast<int>(std::clamp(v, 0.0, 1.0e9));
}
} // namespace

bool IsPictureZoomChange(double current, double factor)
{
    return factor != current && factor >= kMinPictureZoom && factor <= kMaxPictureZoom;
}

PictureRect GetPictureRect(int imageWidth, int imageHeight, int clientWidth, int clientHeight,
                           bool zoomMode, double zoomFactor)
{
    PictureRect r;
    if (imageWidth <= 0 || imageHeight <= 0)
        return r;
    if (zoomMode)
    {
        r.width = Scaled(imageWidth, zoomFactor);
        r.height = Scaled(imageHeight, zoomFactor);
        return r;
    }
    const int64_t iw = imageWidth, ih = imageHeight;
    const int64_t cw = std::max(clientWidth, 0), ch = std::max(clientHeight, 0);
    const bool wide = iw > cw, tall = ih > ch;
    // Compare cw/iw with ch/ih without division: the smaller ratio wins.
    const bool byWidth = wide && (!tall || cw * ih < ch * iw);
    if (!wide && !tall)
    {
        r.width = imageWidth;
        r.height = imageHeight;
    }
    else if (byWidth)
    {
        r.width = static_cast<int>(cw);
        r.height = static_cast<int>(cw * ih / iw);
    }
    else
    {
        r.height = static_cast<int>(ch);
        r.width = static_cast<int>(ch * iw / ih);
    }
    // A thin picture keeps a pixel across in a window that has room for one.
    if (cw > 0 && ch > 0)
    {
        r.width = std::max(r.width, 1);
        r.height = std::max(r.height, 1);
    }
    return r;
}

PictureRect GetPictureScrollSize(int imageWidth, int imageHeight, bool zoomMode, double zoomFactor)
{
    if (!zoomMode || imageWidth <= 0 || imageHeight <= 0)
        return {};
    return {0, 0, Scaled(imageWidth, zoomFactor), Scaled(imageHeight, zoomFactor)};
}
