#include "base/DesktopHelpers.h"

#include "base/CodePageConverter.h"

namespace
{
// The half of a scaled size on each side of a centre, as the integer
// truncations of +size/2 and -size/2 give it.
void SpreadAround(LONG centre, double size, LONG& low, LONG& high)
{
    low = centre - LONG(size * 0.5);
    high = centre - LONG(size * -0.5);
}
} // namespace

double FitRectKeepAspect(const RECT& target, const RECT& source, RECT& result)
{
    // A picture without area has no proportions to keep: an empty rectangle
    // at the centre rather than a division by zero.
    if (source.right <= source.left || source.bottom <= source.top)
    {
        const LONG cx = (target.left + target.right) / 2;
        const LONG cy = (target.top + target.bottom) / 2;
        result = RECT{cx, cy, cx, cy};
        return 0.0;
    }
    const double wr = double(target.right - target.left) / double(source.right - source.left);
    const double hr = double(target.bottom - target.top) / double(source.bottom - source.top);
    if (hr > wr)
    {
        result.left = target.left;
        result.right = target.right;
        const LONG cy = (target.top + target.bottom) / 2;
        SpreadAround(cy, double(source.bottom - source.top) * wr, result.top, result.bottom);
        return wr;
    }
    result.top = target.top;
    result.bottom = target.bottom;
    const LONG cx = (target.left + target.right) / 2;
    SpreadAround(cx, double(source.right - source.left) * hr, result.left, result.right);
    return hr;
}

bool IsUnicodeCodePage(uint32_t codePage)
{
    switch (codePage)
    {
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case 65001:
        return true;
    default:
        return false;
    }
}

bool IsUtf16CodePage(uint32_t codePage)
{
    return codePage == 1200 || codePage == 1201;
}

std::string WideToMultiByte(WStringView text, uint32_t codePage)
{
    std::string out;
    CodePageConverter converter;
    if (text.empty() || !converter.Open(codePage) || !converter.FromWide(text, out))
        out.clear();
    return out;
}

WString MultiByteToWide(std::string_view bytes, uint32_t codePage)
{
    WString out;
    CodePageConverter converter;
    if (bytes.empty() || !converter.Open(codePage) || !converter.ToWide(bytes, out))
        out.clear();
    return out;
}
