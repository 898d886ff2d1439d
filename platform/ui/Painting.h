// Painting helpers over QImage shared by the lists, the picture view and
// the slide show.
#pragma once

class QImage;

// Premultiplies a picture of 32-bit pixels with a straight alpha channel
// (Format_ARGB32) in place and marks it premultiplied, so blending it does
// not multiply twice. Pictures of any other format are left as they are
// (false).
bool PremultiplyBitmapAlpha(QImage& image);
