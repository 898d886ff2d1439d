// The console's 16 colours, indexed as cell attributes index them (bit 0
// blue, bit 1 green, bit 2 red, bit 3 intensity), as COLORREF values
// 0x00BBGGRR.
#pragma once

#include <cstdint>

constexpr uint32_t ConsoleRgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

constexpr uint32_t kConsolePalette[16] = {
    ConsoleRgb(0, 0, 0),       ConsoleRgb(0, 0, 128),     ConsoleRgb(0, 128, 0),
    ConsoleRgb(0, 128, 128),   ConsoleRgb(128, 0, 0),     ConsoleRgb(128, 0, 128),
    ConsoleRgb(128, 128, 0),   ConsoleRgb(192, 192, 192), ConsoleRgb(128, 128, 128),
    ConsoleRgb(0, 0, 255),     ConsoleRgb(0, 255, 0),     ConsoleRgb(0, 255, 255),
    ConsoleRgb(255, 0, 0),     ConsoleRgb(255, 0, 255),   ConsoleRgb(255, 255, 0),
    ConsoleRgb(255, 255, 255),
};
