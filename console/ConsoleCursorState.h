// The animation of the console's text cursor, one cell large: which of the
// twelve kinds a number picks, how often each kind's timer fires, and the
// state its ticks step through (a phase that blinks, a position that moves
// back and forth, an alpha that fades).
#pragma once

#include <cstdint>

enum ConsoleCursorKind : int
{
    kCursorXTerm = 0,
    kCursorBlock = 1,
    kCursorNBBlock = 2,
    kCursorPulseBlock = 3,
    kCursorBar = 4,
    kCursorNBHLine = 5,
    kCursorHLine = 6,
    kCursorVLine = 7,
    kCursorRect = 8,
    kCursorNBRect = 9,
    kCursorPulseRect = 10,
    kCursorFadeBlock = 11,
};

// Numbers outside 0..11 pick the steady block.
ConsoleCursorKind NormalizeCursorKind(int kind);
// The blink time to use: 0 (the desktop does not blink) is 500 ms.
int EffectiveBlinkTime(int blinkTimeMs);
// The kind's timer interval in ms for a cell of that size; 0 for kinds that
// do not animate.
int CursorTimerInterval(ConsoleCursorKind kind, int blinkTimeMs, int cellWidth, int cellHeight);

class CursorAnimation
{
public:
    CursorAnimation(ConsoleCursorKind kind, int cellWidth, int cellHeight);

    void Tick();
    ConsoleCursorKind Kind() const { return m_kind; }
    // Blinking kinds: shown in this phase.
    bool Visible() const { return m_bVisible; }
    // Moving kinds: the inset, row or column now, between 0 and Limit().
    int Position() const { return m_nPosition; }
    int Limit() const { return m_nLimit; }
    // The fading kind's opacity.
    uint8_t Alpha() const { return m_byAlpha; }

private:
    ConsoleCursorKind m_kind;
    bool m_bVisible = true;
    int m_nPosition = 0;
    int m_nDirection = 0;
    int m_nLimit = 0;
    uint8_t m_byAlpha = 255;
    int m_nAlphaStep = -12;
};
