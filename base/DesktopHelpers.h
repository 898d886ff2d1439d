// Small helpers the windows, views and editors share that need no window:
// fitting a picture into a rectangle with its proportions kept, telling the
// Unicode code pages apart, and converting text to and from a code page.
// (Their window-side companions, the clipboard and icon helpers, live in
// platform/ui.)
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <string_view>

// Scales the source's size by the smaller of target width / source width and
// target height / source height and centres it in the target. The scaled
// side is brought down to an even number of pixels around the centre (an odd
// size loses one pixel). Answers the scale; a source without area gives an
// empty rectangle at the target's centre and 0.
double FitRectKeepAspect(const RECT& target, const RECT& source, RECT& result);

// 1200, 1201 (UTF-16), 12000, 12001 (UTF-32) and 65001 (UTF-8).
bool IsUnicodeCodePage(uint32_t codePage);
// 1200 and 1201.
bool IsUtf16CodePage(uint32_t codePage);

// Text to the bytes of a code page, characters it lacks as '?'; and back,
// undefined bytes as U+FFFD. Empty for an empty input or a page no converter
// supports.
std::string WideToMultiByte(WStringView text, uint32_t codePage);
WString MultiByteToWide(std::string_view bytes, uint32_t codePage);
