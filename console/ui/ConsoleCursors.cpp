/*
 * Draws the text cursor in two stages: Render paints a one-cell picture in the cursor's colour,
 * and DrawAt lays that picture on the view. Between them stands the animation state, which the
 * blinking, pulsing and moving kinds read in Render, and BlockCursor and FadeBlockCursor read in
 * DrawAt. After a tick, a picture that depends on the animation is stale until Render runs again.
 * CreateCursor picks the class, renders it once and hands it to the holder.
 */
#include "console/ui/ConsoleCursors.h"

#include "platform/ui/Wnd.h"

#include <QPainter>

// Only the cell's size is kept, at least 1 by 1, so the picture is never empty. The picture,
// animation and interval are computed from m_cell, which must stay declared before them. The view
// has to outlive the cursor, whose destructor stops the timer on it.
Cursor::Cursor(CWnd* view, ConsoleCursorKind kind, const QRect& cell, const QColor& colour,
               int blinkTimeMs)
    : m_pView(view), m_cell(0, 0, std::max(1, cell.width()), std::max(1, cell.height())),
      m_colour(colour), m_picture(m_cell.size(), QImage::Format_ARGB32_Premultiplied),
      m_animation(kind, m_cell.width(), m_cell.height()),
      m_nInterval(CursorTimerInterval(kind, blinkTimeMs, m_cell.width(), m_cell.height()))
{
    // A new QImage has undefined pixels until it is filled.
    Clear();
    if (m_pView && m_nInterval > 0)
        m_pView->SetTimer(kCursorTimerId, UINT(m_nInterval));
}

Cursor::~Cursor()
{
    if (m_pView && m_nInterval > 0)
        m_pView->KillTimer(kCursorTimerId);
}

void Cursor::Clear()
{
    m_picture.fill(Qt::transparent);
}

void Cursor::Fill(const QRect& rect)
{
    // Small cells can leave nothing to draw, such as BarCursor's line in a cell 1 pixel high.
    if (rect.isEmpty())
        return;
    QPainter painter(&m_picture);
    painter.fillRect(rect, m_colour);
}

void Cursor::Frame(const QRect& rect)
{
    if (rect.isEmpty())
        return;
    QPainter painter(&m_picture);
    // One pixel inside the rectangle, as a frame drawn with a brush.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), m_colour);
    // QRect's bottom and right are the last row and column inside it, 15 and 7 for a cell of 8 by
    // 16.
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), m_colour);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), m_colour);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), m_colour);
}

void Cursor::DrawAt(QPainter& painter, int x, int y)
{
    painter.drawImage(x, y, m_picture);
}

void XTermCursor::Render(bool active)
{
    // Black inverts nothing.
    m_picture.fill(Qt::black);
    if (active)
        Fill(m_cell);
    else
        Frame(m_cell);
}

void XTermCursor::DrawAt(QPainter& painter, int x, int y)
{
    painter.save();
    // A white cursor turns 0x102030 into 0xEFDFCF. Drawing it a second time at the same place
    // would bring the old pixels back.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(x, y, m_picture);
    painter.restore();
}

void BlockCursor::Render(bool active)
{
    Clear();
    if (active && m_animation.Visible())
        Fill(m_cell);
}

void BlockCursor::DrawAt(QPainter& painter, int x, int y)
{
    // Tested here as well as in Render, so the off phase hides the cursor even while the picture
    // is still filled.
    if (m_animation.Visible())
        Cursor::DrawAt(painter, x, y);
}

void NBBlockCursor::Render(bool /*active*/)
{
    Fill(m_cell);
}

void NBBlockCursor::DrawAt(QPainter& painter, int x, int y)
{
    painter.save();
    // Source mode replaces the pixels below, alpha included, where the default mode would blend.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, y, m_picture);
    painter.restore();
}

void PulseBlockCursor::Render(bool active)
{
    Clear();
    if (active)
    {
        // Each side moves in by the step: a cell of 8 by 16 shrinks to 4 by 12 at step 2 and to
        // nothing at step 4, which Fill skips.
        const int step = m_animation.Position();
        Fill(m_cell.adjusted(step, step, -step, -step));
    }
}

void BarCursor::Render(bool active)
{
    Clear();
    if (active && m_animation.Visible())
        Fill(QRect(0, 1, 1, m_cell.height() - 1));
}

void NBHLineCursor::Render(bool /*active*/)
{
    Clear();
    Fill(QRect(0, m_cell.height() - 1, m_cell.width(), 1));
}

void HLineCursor::Render(bool active)
{
    Clear();
    // Position is used as a row here and as a column in VLineCursor.
    if (active)
        Fill(QRect(0, m_animation.Position(), m_cell.width(), 1));
}

void VLineCursor::Render(bool active)
{
    Clear();
    // Two rows stay clear at the top and bottom: a cell 16 high gets rows 2 to 13, and one of 4 or
    // less gets no line.
    if (active)
        Fill(QRect(m_animation.Position(), 2, 1, m_cell.height() - 4));
}

void RectCursor::Render(bool active)
{
    Clear();
    if (active && m_animation.Visible())
        Frame(m_cell);
}

void NBRectCursor::Render(bool /*active*/)
{
    Clear();
    Frame(m_cell);
}

void PulseRectCursor::Render(bool active)
{
    Clear();
    if (active)
    {
        const int step = m_animation.Position();
        Frame(m_cell.adjusted(step, step, -step, -step));
    }
}

void FadeBlockCursor::Render(bool /*active*/)
{
    Fill(m_cell);
}

void FadeBlockCursor::DrawAt(QPainter& painter, int x, int y)
{
    painter.save();
    // The picture stays solid and only the opacity changes, so a tick shows at the next DrawAt
    // without a new Render. An alpha of 51 gives 0.2.
    painter.setOpacity(m_animation.Alpha() / 255.0);
    painter.drawImage(x, y, m_picture);
    painter.restore();
}

void CreateCursor(CWnd* view, bool active, int kind, const QRect& cell, const QColor& colour,
                  int blinkTimeMs, std::unique_ptr<Cursor>& holder)
{
    // The old cursor goes first: its timer is the same timer.
    holder.reset();
    const ConsoleCursorKind k = NormalizeCursorKind(kind);
    std::unique_ptr<Cursor> made;
    // Each kind that NormalizeCursorKind can return needs a case, because `made` is used after the
    // switch without a test.
    switch (k)
    {
    case kCursorXTerm:
        made = std::make_unique<XTermCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorBlock:
        made = std::make_unique<BlockCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorNBBlock:
        made = std::make_unique<NBBlockCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorPulseBlock:
        made = std::make_unique<PulseBlockCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorBar:
        made = std::make_unique<BarCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorNBHLine:
        made = std::make_unique<NBHLineCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorHLine:
        made = std::make_unique<HLineCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorVLine:
        made = std::make_unique<VLineCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorRect:
        made = std::make_unique<RectCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorNBRect:
        made = std::make_unique<NBRectCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorPulseRect:
        made = std::make_unique<PulseRectCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    case kCursorFadeBlock:
        made = std::make_unique<FadeBlockCursor>(view, k, cell, colour, blinkTimeMs);
        break;
    }
    // The first Render happens here because a call from the base constructor would not reach the
    // derived class.
    made->Render(active);
    holder = std::move(made);
}
