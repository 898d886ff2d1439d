// The console's text cursor, drawn by the view over its text picture: one
// class per kind, each with a one-cell picture that Render redraws for the
// animation's state and DrawAt puts on the view's composed picture (some
// kinds invert, most draw with black as transparent, one fades). Animated
// kinds run the view's timer 42; the view ticks them on it.
#pragma once

#include "console/ConsoleCursorState.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <memory>

class CWnd;
class QPainter;

// The view's timer that animates the cursor.
constexpr unsigned kCursorTimerId = 42;

class Cursor
{
public:
    // view: the owner of timer 42 (null: no timer, as in tests of pictures).
    Cursor(CWnd* view, ConsoleCursorKind kind, const QRect& cell, const QColor& colour,
           int blinkTimeMs);
    virtual ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    virtual void Render(bool active) = 0;
    // By default: black is transparent.
    virtual void DrawAt(QPainter& painter, int x, int y);
    virtual void Tick() { m_animation.Tick(); }

    ConsoleCursorKind Kind() const { return m_animation.Kind(); }
    int TimerInterval() const { return m_nInterval; }
    const QImage& Picture() const { return m_picture; }
    const CursorAnimation& Animation() const { return m_animation; }

protected:
    // The picture cleared to the transparent black.
    void Clear();
    void Fill(const QRect& rect);
    void Frame(const QRect& rect);

    CWnd* m_pView;
    QRect m_cell;
    QColor m_colour;
    QImage m_picture;
    CursorAnimation m_animation;
    int m_nInterval = 0;
};

class XTermCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
    // Inverts what lies under it.
    void DrawAt(QPainter& painter, int x, int y) override;
};

class BlockCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
    void DrawAt(QPainter& painter, int x, int y) override;
};

class NBBlockCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
    // Covers the cell.
    void DrawAt(QPainter& painter, int x, int y) override;
};

class PulseBlockCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class BarCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class NBHLineCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class HLineCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class VLineCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class RectCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class NBRectCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class PulseRectCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
};

class FadeBlockCursor : public Cursor
{
public:
    using Cursor::Cursor;
    void Render(bool active) override;
    // Blends with the animation's alpha.
    void DrawAt(QPainter& painter, int x, int y) override;
};

// Makes the cursor of the kind (numbers outside 0..11: the steady block),
// replaces the holder's (whose timer goes with it) and renders it.
void CreateCursor(CWnd* view, bool active, int kind, const QRect& cell, const QColor& colour,
                  int blinkTimeMs, std::unique_ptr<Cursor>& holder);
