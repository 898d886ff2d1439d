// The saved placement of a window: how it was shown (normal, minimised,
// maximised) and its rectangle when shown normally. The settings keep it as
// 44 little-endian bytes, the layout of the Windows record: MAINFRAME_PLACE
// for the main window and the "WindowPlacement" profile entry of each
// resizable dialog. A stored value of any other length is not a placement.
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Show commands.
constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;
constexpr UINT SW_MAXIMIZE = 3;
constexpr UINT SW_SHOW = 5;
constexpr UINT SW_MINIMIZE = 6;
constexpr UINT SW_RESTORE = 9;

constexpr size_t kWindowPlacementSize = 44;

struct WINDOWPLACEMENT
{
    UINT length = kWindowPlacementSize;
    UINT flags = 0;
    UINT showCmd = SW_SHOWNORMAL;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

using WindowPlacementBytes = std::array<uint8_t, kWindowPlacementSize>;

// The record's fields in order, each 32 bits little-endian.
WindowPlacementBytes WindowPlacementToBytes(const WINDOWPLACEMENT& placement);
// False (the record untouched) unless exactly 44 bytes are given.
bool WindowPlacementFromBytes(const uint8_t* data, size_t size, WINDOWPLACEMENT& placement);
