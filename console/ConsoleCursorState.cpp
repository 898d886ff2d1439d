/*
 * Turns a cursor kind and a cell size into a timer interval and a state that moves one step per
 * Tick. CursorTimerInterval spreads the blink time over the steps a kind takes, and
 * CursorAnimation bounds its movement by the same cell measures. No timer runs here: Tick has to
 * be called from outside at that interval.
 */
#include "console/ConsoleCursorState.h"

#include <algorithm>

ConsoleCursorKind NormalizeCursorKind(int kind)
{
    return kind >= 0 && kind <= 11 ? ConsoleCursorKind(kind) : kCursorNBBlock;
}

int EffectiveBlinkTime(int blinkTimeMs)
{
    return blinkTimeMs > 0 ? blinkTimeMs : 500;
}

namespace
{
// A cell one pixel wide or high would divide by 0 (or less): it counts as 1.
int Divided(int blink, int divisor)
{
    // The floor of 50 ms holds back fast timers: 500 ms over the 15 steps of a 16-pixel-high cell
    // gives 33, which becomes 50.
    return std::max(50, blink / std::max(1, divisor));
}

int Half(int cellWidth, int cellHeight)
{
    return std::min(cellWidth, cellHeight) / 2;
}
} // namespace

int CursorTimerInterval(ConsoleCursorKind kind, int blinkTimeMs, int cellWidth, int cellHeight)
{
    const int blink = EffectiveBlinkTime(blinkTimeMs);
    switch (kind)
    {
    case kCursorBlock:
    case kCursorBar:
    case kCursorRect:
        return blink;
    case kCursorPulseBlock:
    case kCursorPulseRect:
        // The inset goes in and out again: an 8x16 cell has a limit of 4, so 8 steps of 62 ms.
        return Divided(blink, 2 * Half(cellWidth, cellHeight));
    case kCursorHLine:
        return Divided(blink, cellHeight - 1);
    case kCursorVLine:
        return Divided(blink, cellWidth - 1);
    case kCursorFadeBlock:
        return Divided(blink, 14);
    default:
        return 0;
    }
}

CursorAnimation::CursorAnimation(ConsoleCursorKind kind, int cellWidth, int cellHeight)
    : m_kind(kind)
{
    switch (kind)
    {
    case kCursorPulseBlock:
    case kCursorPulseRect:
        m_nLimit = Half(cellWidth, cellHeight);
        break;
    case kCursorHLine:
        m_nLimit = std::max(0, cellHeight - 1);
        break;
    case kCursorVLine:
        m_nLimit = std::max(0, cellWidth - 1);
        break;
    default:
        break;
    }
}

void CursorAnimation::Tick()
{
    switch (m_kind)
    {
    case kCursorBlock:
    case kCursorBar:
    case kCursorRect:
        m_bVisible = !m_bVisible;
        break;
    case kCursorPulseBlock:
    case kCursorPulseRect:
    case kCursorHLine:
    case kCursorVLine:
        // A cell too small to move in keeps its one position.
        if (m_nLimit <= 0)
            break;
        if (m_nPosition == 0)
            m_nDirection = 1;
        if (m_nPosition == m_nLimit)
            m_nDirection = -1;
        m_nPosition += m_nDirection;
        break;
    case kCursorFadeBlock:
        // From 255 the alpha falls by 12 to 3, turns, and climbs back to 255, so the uint8_t does
        // not wrap.
        if (m_byAlpha < 12)
            m_nAlphaStep = 12;
        if (m_byAlpha > 243)
            m_nAlphaStep = -12;
        m_byAlpha = uint8_t(m_byAlpha + m_nAlphaStep);
        break;
    default:
        break;
    }
}
