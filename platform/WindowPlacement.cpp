/*
 * Converts a window placement to and from eleven 32-bit fields stored low byte first, 44 bytes in
 * all. Put and Get move the caller's pointer on by four, so the order of calls alone places each
 * field, and both directions must keep the same order.
 */
#include "platform/WindowPlacement.h"

namespace
{
void Put(uint8_t*& p, uint32_t v)
{
    // 0x12345678 is stored as 78 56 34 12, whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        *p++ = uint8_t(v >> (8 * i));
}

uint32_t Get(const uint8_t*& p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(*p++) << (8 * i);
    return v;
}

LONG GetLong(const uint8_t*& p)
{
    return LONG(Get(p));
}
} // namespace

WindowPlacementBytes WindowPlacementToBytes(const WINDOWPLACEMENT& wp)
{
    WindowPlacementBytes bytes{};
    uint8_t* p = bytes.data();
    for (const uint32_t v :
         {wp.length, wp.flags, wp.showCmd, uint32_t(wp.ptMinPosition.x),
          uint32_t(wp.ptMinPosition.y), uint32_t(wp.ptMaxPosition.x), uint32_t(wp.ptMaxPosition.y),
          uint32_t(wp.rcNormalPosition.left), uint32_t(wp.rcNormalPosition.top),
          uint32_t(wp.rcNormalPosition.right), uint32_t(wp.rcNormalPosition.bottom)})
        Put(p, v);
    return bytes;
}

bool WindowPlacementFromBytes(const uint8_t* data, size_t size, WINDOWPLACEMENT& wp)
{
    // Get has no bounds check, so the exact length is settled before the first read.
    if (!data || size != kWindowPlacementSize)
        return false;
    const uint8_t* p = data;
    WINDOWPLACEMENT read;
    read.length = Get(p);
    read.flags = Get(p);
    read.showCmd = Get(p);
    read.ptMinPosition.x = GetLong(p);
    read.ptMinPosition.y = GetLong(p);
    read.ptMaxPosition.x = GetLong(p);
    read.ptMaxPosition.y = GetLong(p);
    read.rcNormalPosition.left = GetLong(p);
    read.rcNormalPosition.top = GetLong(p);
    read.rcNormalPosition.right = GetLong(p);
    read.rcNormalPosition.bottom = GetLong(p);
    wp = read;
    return true;
}
