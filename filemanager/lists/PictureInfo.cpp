#include "filemanager/lists/PictureInfo.h"

#include "base/Strings.h"

#include <algorithm>

WString PictureInfoText(int32_t width, int32_t height, uint32_t colourBits)
{
    WString text = IntToStr(width) + u"x" + IntToStr(height);
    if (colourBits == 0)
        return text;
    // A bitmap header may claim any depth; beyond 63 bits the count would
    // not fit, so it is written as the largest count there is.
    const uint64_t colours = uint64_t{1} << std::min<uint32_t>(colourBits, 63);
    text += u"x";
    if (colours < 1024)
        text += UInt64ToStr(colours);
    else if (colours < (uint64_t{1} << 20))
        text += UInt64ToStr(colours / 1024) + u"K";
    else
        text += UInt64ToStr(colours >> 20) + u"M";
    return text;
}
