// The information line under a thumbnail: the picture's size and, for a
// bitmap, its colour count ("640x480x16M"); an icon shows its size alone.
#pragma once

#include "base/Types.h"

#include <cstdint>

// colourBits is bits per pixel times planes; 0 leaves the colour part out
// (an icon).
WString PictureInfoText(int32_t width, int32_t height, uint32_t colourBits);
