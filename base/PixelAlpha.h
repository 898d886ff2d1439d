// Premultiplied alpha for 32-bit pixels stored blue, green, red, alpha (the
// memory order of a little-endian ARGB32 picture), as blending with a
// per-pixel alpha expects them.
#pragma once

#include <cstdint>

// Multiplies each colour byte by alpha / 255 (truncating). Opaque pixels and
// pixels without colour stay as they are; a fully transparent pixel becomes
// all zero. Nothing is done for a width or height below 1.
void PremultiplyPixels(int width, int height, uint8_t* pixels);
