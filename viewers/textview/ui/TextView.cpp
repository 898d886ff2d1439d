/*
 * Connects the text control to Qt: events and window messages arrive here and become calls such as
 * KeyDown, MouseDown or ScrollTo, and lines are painted from LineLayout objects. Drawing, caret
 * positions and hit tests share GetLineLayout, which lays a line out again when its cache slot is
 * new or the line's start has moved. Painting goes line by line through the image m_strip, the
 * text first and the margin after it. Fonts must be set before Relayout, as the constructor does,
 * because rows and columns are counted in their metrics. Commands chosen in menus are posted or
 * queued, so they run after the menu has closed.
 */
#include "viewers/textview/ui/TextView.h"

#include "base/LogManager.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/VirtualKeys.h"
#include "viewers/textview/ui/MarginPainter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

// Has nothing to register, so it cannot fail.
bool registerTextViewClass()
{
    return true;
}

const MarginImageList& DefaultMarginImages()
{
    // Drawn on the first call and kept until the program ends, so the reference can be held. That
    // first call needs a running QGuiApplication, which the font lookup depends on.
    static const MarginImageList list = []
    {
        MarginImageList images;
        images.width = 16;
        static const QColor colors[] = {QColor(30, 110, 220), QColor(220, 60, 40),
                                        QColor(40, 160, 70), QColor(230, 160, 20)};
        for (int i = 0; i < 10; ++i)
        {
            QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // Four colours for ten images: 0, 4 and 8 share the first.
            painter.setBrush(colors[i % 4]);
            // A bookmark flag: a strip with a notch at its foot.
            const QPointF flag[] = {{3, 1}, {13, 1}, {13, 15}, {8, 11}, {3, 15}};
            painter.drawPolygon(flag, 5);
            // Image 0 stays blank; 1 to 9 carry their digit.
            if (i > 0)
            {
                QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                font.setPixelSize(9);
                painter.setFont(font);
                painter.setPen(Qt::white);
                painter.drawText(QRect(3, 1, 10, 10), Qt::AlignCenter, QString::number(i));
            }
            images.images.push_back(image);
        }
        return images;
    }();
    return list;
}

QCursor MakeMarginCursor()
{
    // The standard arrow, mirrored left to right, on a 32 x 32 plane.
    static const char* const rows[] = {
        "           X           ", "          XX           ", "         X.X           ",
        "        X..X           ", "       X...X           ", "      X....X           ",
        "     X.....X           ", "    X......X           ", "   X.......X           ",
        "  X........X           ", " X.........X           ", "X......XXXXX           ",
        "   X..X                ", "   X..X                ", "  X..X                 ",
        "  X..X                 ", " X..X                  ", " XX                    ",
    };
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < int(std::size(rows)); ++y)
        for (int x = 0; rows[y][x]; ++x)
        {
            // Shifted so that the tip lands on the hot spot (21, 5).
            const int px = x + 10, py = y + 5;
            // The top row has its X in column 11, which goes to 11 + 10 = 21 across and 0 + 5 = 5
            // down. Blanks write nothing and stay transparent.
            if (rows[y][x] == 'X')
                image.setPixel(px, py, qRgba(0, 0, 0, 255));
            else if (rows[y][x] == '.')
                image.setPixel(px, py, qRgba(255, 255, 255, 255));
        }
    return QCursor(QPixmap::fromImage(image), 21, 5);
}

namespace
{
// The control draws its text itself: screen readers (and the program's
// widget map) learn what it shows through its accessible value and text,
// which hold the lines on the screen.
class TextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TextViewAccessible(TextView* view) : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds optional interfaces through this method; without it the text methods below
        // would go unnoticed. The cast matters, since the second base lies at another address than
        // the object's start.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return Shown().text;
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface, over the text on the screen.
    void selection(int index, int* start, int* end) const override
    {
        // One snapshot serves both ends, because each call of Shown builds the text again from the
        // document.
        const TextView::Shown shown = Shown();
        const bool any = index == 0 && shown.selectionStart >= 0;
        *start = any ? shown.selectionStart : 0;
        *end = any ? shown.selectionEnd : 0;
    }
    int selectionCount() const override { return Shown().selectionStart >= 0 ? 1 : 0; }
    // The calls that would change the selection, the caret or the scrolling do nothing: through
    // this interface the text can only be read.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return Shown().caret; }
    void setCursorPosition(int) override {}
    // Offsets count from the first character on the screen, not from the start of the document.
    QString text(int start, int end) const override { return Shown().text.mid(start, end - start); }
    int characterCount() const override { return int(Shown().text.size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = *end = 0;
        return QString();
    }

private:
    // The cast holds because MakeTextViewAccessible creates this object for a TextView only.
    TextView::Shown Shown() const { return static_cast<TextView*>(widget())->ShownText(); }
};

QAccessibleInterface* MakeTextViewAccessible(const QString&, QObject* object)
{
    // Qt offers objects of other classes to the factory too; null leaves them to the other
    // factories or to Qt's own interfaces.
    auto* view = dynamic_cast<TextView*>(object);
    return view ? new TextViewAccessible(view) : nullptr;
}
} // namespace

TextView::Shown TextView::ShownText(int maxChars)
{
    Shown shown;
    const uint64_t first = GetFirstVisibleLine();
    // At least one line is taken even when none fits the window, but none past the end of the
    // document.
    const uint64_t last =
        std::min<uint64_t>(first + uint64_t(std::max(1, m_visibleLines)), LineCount());
    // Only selection kind 1 runs between two document offsets; a block selection is not reported.
    const bool selected = m_selectionKind == 1 && m_selAnchor != m_selEnd;
    const uint64_t selFrom = std::min(m_selAnchor, m_selEnd);
    const uint64_t selTo = std::max(m_selAnchor, m_selEnd);
    uint64_t shownFrom = 0;
    uint64_t shownTo = 0;
    // Where a document offset falls in the shown text; -1 before it.
    std::vector<std::pair<uint64_t, int>> lineStarts; // (document offset, shown offset)
    // The limit is tested between lines, so a long line can overshoot it; the truncation after the
    // loop cuts the rest.
    for (uint64_t line = first; line < last && shown.text.size() < maxChars; ++line)
    {
        LineSpan span;
        WString text;
        if (!m_pTextDoc->LineFromNumber(line, span))
            break;
        ReadLineText(line, span, text);
        // The line end is dropped whatever its length, and a single line feed is put between lines
        // instead.
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
            text.pop_back();
        if (line != first)
            shown.text += QLatin1Char('\n');
        if (line == first)
            shownFrom = span.charStart;
        // Because of that the two offsets drift apart: after "ab" with CR LF the next line starts
        // at document offset 4 but at 3 in the shown text.
        lineStarts.emplace_back(span.charStart, int(shown.text.size()));
        shown.text += QString::fromStdU16String(text);
        shownTo = span.charStart + text.size();
    }
    shown.text.truncate(maxChars);
    const auto place = [&](uint64_t offset)
    {
        int at = -1;
        // The last line starting at or before the offset wins. In the example above, offset 5
        // gives 3 + (5 - 4) = 4. The result is capped, as the text may have been truncated.
        for (const auto& [start, where] : lineStarts)
            if (offset >= start)
                at = where + int(offset - start);
        return std::min(at, int(shown.text.size()));
    };
    // A selection that merely touches the shown range is left out; one that overlaps it is cut to
    // it.
    if (selected && selTo > shownFrom && selFrom < shownTo)
    {
        shown.selectionStart = place(std::max(selFrom, shownFrom));
        shown.selectionEnd = place(std::min(selTo, shownTo));
    }
    // The end is included, so that a caret behind the last shown character is still reported.
    if (m_nCursorOffset >= shownFrom && m_nCursorOffset <= shownTo)
        shown.caret = place(m_nCursorOffset);
    return shown;
}

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // A static, so that the factory is installed once however many controls are created.
    static const bool factoryInstalled = []
    {
        QAccessible::installFactory(&MakeTextViewAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Moves are wanted without a button held as well, since mouseMoveEvent switches the cursor
    // over the margin.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Promises Qt that paintEvent fills what it is asked to repaint, so nothing is cleared
    // beforehand. A path through paintEvent that left pixels unpainted would show garbage.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_marginCursor = MakeMarginCursor();
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    // The flash time covers one phase on and one off, hence the half: 1000 ms gives 500 ms each.
    m_blink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    QObject::connect(&m_blink, &QTimer::timeout, viewport(),
                     [this]
                     {
                         m_caretOn = !m_caretOn;
                         viewport()->update(CaretRect());
                     });
    m_autoScroll.setInterval(30);
    QObject::connect(&m_autoScroll, &QTimer::timeout, viewport(), [this] { AutoScrollTick(); });
    ReadPalette();
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The font is passed as an address but copied during the call, so the local variable suffices.
    SetFontHandle(0, WPARAM(&fixed));
    // Twice, as the original did: the second pass sees the first's sizes.
    Relayout();
    Relayout();
}

TextView::~TextView()
{
    // The document's worker posts to this window: it stops first, and no
    // message reaches the window while it is half destroyed.
    m_pTextDoc->StopLineIndexWorker();
    ReleaseHandle();
}

LRESULT TextView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A separate flag tells whether Dispatch took the message, since a result of 0 can be a real
    // answer.
    bool handled = false;
    const LRESULT result = Dispatch(message, wParam, lParam, handled);
    return handled ? result : CWnd::WindowProc(message, wParam, lParam);
}

bool TextView::event(QEvent* e)
{
    const int type = int(e->type());
    // Messages arrive as Qt events whose type is the message number. The cast relies on events in
    // this range being TextViewMessageEvent objects, and the answer goes back inside the event for
    // the sender to read.
    if (type >= int(WM_USER) && type < int(WM_USER) + 0x100)
    {
        auto* message = static_cast<TextViewMessageEvent*>(e);
        message->result = WindowProc(UINT(type), message->wParam, message->lParam);
        return true;
    }
    if (e->type() == QEvent::KeyPress)
    {
        // Every key is the control's, Tab included.
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QAbstractScrollArea::event(e);
}

bool TextView::focusNextPrevChild(bool)
{
    // Reports that the focus did not move, which keeps Qt's default handling of Tab from leaving
    // the control.
    return false;
}

void TextView::ReadPalette()
{
    const QPalette p = palette();
    auto& system = m_palette.system;
    // Filled first with one colour, so that indexes not set below have a defined value.
    system.fill(QColorToColorRef(p.color(QPalette::Button)));
    // The colour groups are named outright, so these entries do not depend on whether the window
    // is active while they are read.
    system[COLOR_WINDOW] = QColorToColorRef(p.color(QPalette::Active, QPalette::Base));
    system[COLOR_WINDOWTEXT] = QColorToColorRef(p.color(QPalette::Active, QPalette::Text));
    system[COLOR_HIGHLIGHT] = QColorToColorRef(p.color(QPalette::Active, QPalette::Highlight));
    system[COLOR_HIGHLIGHTTEXT] =
        QColorToColorRef(p.color(QPalette::Active, QPalette::HighlightedText));
    system[COLOR_INACTIVECAPTION] =
        QColorToColorRef(p.color(QPalette::Inactive, QPalette::Highlight));
    system[COLOR_INACTIVECAPTIONTEXT] =
        QColorToColorRef(p.color(QPalette::Inactive, QPalette::HighlightedText));
    system[COLOR_3DFACE] = QColorToColorRef(p.color(QPalette::Button));
    system[COLOR_3DHIGHLIGHT] = QColorToColorRef(p.color(QPalette::Light));
    system[COLOR_3DSHADOW] = QColorToColorRef(p.color(QPalette::Mid));
}

void TextView::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange)
    {
        ReadPalette();
        // Cached layouts hold their characters' colours by value and would go on showing the old
        // ones.
        DropLayouts();
        Redraw();
    }
    QAbstractScrollArea::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Hooks.

void TextView::PostToSelf(UINT message, WPARAM wParam)
{
    ::PostMessage(m_hWnd, message, wParam, 0);
}

void TextView::Redraw()
{
    viewport()->update();
}

void TextView::ScrollWindow(int64_t columns, int64_t lines)
{
    const QRect area = viewport()->rect();
    // Scrolling forward moves the picture back, hence the minus: 3 lines of 16 pixels give a dy of
    // -48.
    const int64_t dx = -columns * m_avgCharWidth, dy = -lines * m_lineHeight;
    // A shift as large as the view leaves no pixels to reuse. Leaving here also keeps the casts to
    // int below within range.
    if (std::abs(dx) >= area.width() || std::abs(dy) >= area.height())
    {
        Redraw();
        return;
    }
    // The caret line's frame and the caret move with the text; the margin
    // moves with the lines but not with the columns.
    if (dy != 0)
        viewport()->scroll(0, int(dy));
    if (dx != 0)
    {
        const int margin = GetMarginWidth();
        viewport()->scroll(int(dx), 0, QRect(margin, 0, area.width() - margin, area.height()));
    }
}

void TextView::UpdateScrollBars()
{
    // Setting a range or value can make Qt call scrollContentsBy, which would scroll again from
    // half-updated bars; the flag stops that.
    m_updatingBars = true;
    QScrollBar* vertical = verticalScrollBar();
    // The bars count in int while lines and columns are 64 bits wide, so larger values are held at
    // the greatest int.
    vertical->setRange(0, int(std::min<int64_t>(m_maxFirstLine, INT32_MAX)));
    vertical->setPageStep(std::max(1, m_visibleLines));
    vertical->setValue(int(std::min<int64_t>(m_firstLine, INT32_MAX)));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, int(std::min<int64_t>(m_maxFirstColumn, INT32_MAX)));
    horizontal->setPageStep(std::max(1, m_visibleColumns));
    horizontal->setValue(int(std::min<int64_t>(m_firstColumn, INT32_MAX)));
    m_updatingBars = false;
}

void TextView::scrollContentsBy(int, int)
{
    if (m_updatingBars)
        return;
    // Both bars are read, whichever moved, because ScrollTo takes the column and the line
    // together.
    ScrollTo(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect TextView::CaretRect() const
{
    // The caret's x counts from the start of the text: with a margin of 40, a caret at 80 and 2
    // columns of 8 scrolled away it lands at 104.
    const int x = GetMarginWidth() + m_caretX - int(m_firstColumn) * m_avgCharWidth;
    // Signed, since the caret may be above the first visible line; paintEvent then finds a
    // negative top and leaves it out.
    const int64_t row = int64_t(m_caretLine) - m_firstLine;
    return QRect(x, int(row) * m_lineHeight, std::max(1, m_caretWidth), m_lineHeight);
}

void TextView::PlaceCaret()
{
    if (hasFocus())
    {
        // Each placing starts a full visible phase, so the caret does not blink out while it is
        // being moved.
        m_caretOn = true;
        m_blink.start();
    }
    // Everything is repainted, because the caret's former place and the frame of its former line
    // have to be cleared as well.
    viewport()->update();
}

void TextView::RecreateCaret()
{
    PlaceCaret();
}

bool TextView::HasFocus() const
{
    return hasFocus();
}

bool TextView::IsShown() const
{
    return isVisible();
}

void TextView::GetClientSize(int& width, int& height) const
{
    width = viewport()->width();
    height = viewport()->height();
}

int TextView::MeasureText(const WString& text) const
{
    return MeasureTextWidth(m_fonts[0].font, text);
}

const LineLayout* TextView::GetLineLayout(uint64_t line)
{
    LineSpan span;
    if (!m_pTextDoc->LineFromNumber(line, span))
        return nullptr;
    bool fresh = true;
    // The layout returned stays the control's own and holds only until a later call, which may
    // refill the same slot, or m_scratch when the cache is off.
    LineLayout* layout = &m_scratch;
    if (m_cacheEnabled)
    {
        // The line number picks the slot, and fresh comes back to say whether it has to be filled.
        const size_t slot = m_cache.Find(line, fresh);
        layout = &m_layouts[slot];
        // A cached line whose start moved (an edit before it) is stale.
        fresh = fresh || m_layoutStart[slot] != span.charStart;
        m_layoutStart[slot] = span.charStart;
    }
    if (fresh)
    {
        WString text;
        std::vector<CharAttr> attrs;
        MakeLineAttributes(line, span, text, attrs);
        // Four characters are assumed without line information; with an average width of 8 the tab
        // stops then lie 32 pixels apart.
        const uint32_t tabWidth =
            m_pTextDoc->GetLinesInfo() ? m_pTextDoc->GetLinesInfo()->GetTabWidth() : 4;
        if (!layout->Layout(text, &attrs, m_fonts[0], int(tabWidth) * m_fonts[0].averageWidth,
                            m_displayMode))
            return nullptr;
    }
    return layout;
}

int TextView::XOfLineCharacter(uint64_t line, uint64_t index, bool trailing)
{
    const LineLayout* layout = GetLineLayout(line);
    // A line that cannot be laid out answers 0, the same as the start of the text.
    return layout ? layout->XOfCharacter(int(index), trailing) : 0;
}

int TextView::LineWidth(uint64_t line)
{
    const LineLayout* layout = GetLineLayout(line);
    return layout ? layout->Width() : 0;
}

int TextView::IconWidth() const
{
    // The handle is the address of the image list itself; 0 means no list, and so no icon width.
    const auto* list = reinterpret_cast<const MarginImageList*>(m_imageList);
    return list ? list->width : 0;
}

void TextView::SetFontHandle(uint32_t index, WPARAM font)
{
    // The handle is the address of a QFont, read only during this call; null picks the system's
    // fixed font.
    const auto* qfont = reinterpret_cast<const QFont*>(font);
    if (index >= kMaxFonts)
        return;
    m_fonts[index] =
        MakeTextViewFont(qfont ? *qfont : QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The count covers all slots up to the highest one set. Setting font 3 after font 0 makes it
    // 4, and slots 1 and 2 join the maxima below with whatever they hold.
    if (index >= m_fontCount)
        m_fontCount = index + 1;
    int ascent = 0, height = 0;
    for (uint32_t i = 0; i < m_fontCount; ++i)
    {
        ascent = std::max(ascent, m_fonts[i].ascent);
        height = std::max(height, m_fonts[i].height + m_fonts[i].externalLeading);
    }
    // Rows are made high enough for the tallest font, but columns are counted in the width of font
    // 0 alone.
    SetFontMetrics(m_fonts[0].averageWidth, ascent, height);
}

void TextView::Notify(UINT code)
{
    CWnd* parent = CWnd::FromWidgetOrAncestor(parentWidget());
    // Without a CWnd among the ancestors there is nobody to tell, and the notification is dropped.
    if (!parent)
        return;
    NMPAYLOAD notify = MakeNotify(m_hWnd, UINT_PTR(GetDlgCtrlID()), code);
    ::SendMessage(parent->m_hWnd, notify);
}

// ---------------------------------------------------------------------------
// Painting.

void TextView::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // An empty document shows plain background, with neither margin nor caret. The whole area is
    // filled because Qt clears nothing beforehand.
    if (m_pTextDoc->size() == 0)
    {
        painter.fillRect(area, ColorRefToQColor(GetColor(1)));
        return;
    }
    const QRect update = e->rect();
    // One image, a single line high, is reused from line to line and made again only when its size
    // no longer fits.
    if (m_strip.width() != area.width() || m_strip.height() != m_lineHeight)
        m_strip = QImage(std::max(1, area.width()), std::max(1, m_lineHeight),
                         QImage::Format_ARGB32_Premultiplied);
    const int64_t first = m_firstLine + update.top() / m_lineHeight;
    const int64_t last = m_firstLine + update.bottom() / m_lineHeight;
    // Lines past the last are not skipped: they too need the background and a margin, though
    // without a number.
    for (int64_t line = first; line <= last; ++line)
    {
        QPainter strip(&m_strip);
        const bool caretLine = uint64_t(line) == m_caretLine && (m_options & TVO_CURRENT_LINE);
        strip.fillRect(m_strip.rect(), ColorRefToQColor(GetColor(caretLine ? 13 : 1)));
        const int y = int(line - m_firstLine) * m_lineHeight;
        // The strip has its own origin, so the update rectangle is moved up by the line's place in
        // the window.
        DrawLine(strip, uint64_t(line), update.translated(0, -y));
        if (caretLine)
        {
            strip.setPen(ColorRefToQColor(GetColor(14)));
            strip.setBrush(Qt::NoBrush);
            // An outline drawn with a pen reaches one pixel beyond the rectangle's size, so the
            // frame is made one smaller to stay inside the strip.
            strip.drawRect(m_strip.rect().adjusted(0, 0, -1, -1));
        }
        // The strip's painter has to finish before the image is drawn, and before the next round
        // opens another on it.
        strip.end();
        painter.drawImage(0, y, m_strip);
    }
    if (m_caretOn && hasFocus())
    {
        const QRect caret = CaretRect();
        // A caret scrolled under the margin or above the first row is not painted.
        if (caret.left() >= GetMarginWidth() && caret.top() >= 0)
            painter.fillRect(caret, ColorRefToQColor(GetColor(0)));
    }
}

void TextView::DrawLine(QPainter& painter, uint64_t line, const QRect& update)
{
    const int margin = GetMarginWidth();
    // Starting at the margin keeps text that is scrolled to the left from running into it.
    const QRect clip = QRect(margin, 0, m_strip.width() - margin, m_lineHeight).intersected(update);
    if (const LineLayout* found = GetLineLayout(line); found && !clip.isEmpty())
    {
        // The selection is set anew at each drawing, so a cached layout may carry an outdated one
        // in between, and a changed selection does not force a new layout.
        auto* layout = const_cast<LineLayout*>(found);
        const uint64_t start = m_pTextDoc->OffsetOfLine(line);
        if (m_selectionKind == 1)
        {
            // Document offsets become indexes of this line: with a line start of 100, a selection
            // from 90 to 105 turns into -10 to 5.
            layout->SetSelection(int64_t(m_selAnchor) - int64_t(start),
                                 int64_t(m_selEnd) - int64_t(start));
        }
        else if (line >= std::min(m_blockAnchorLine, m_dragLine) &&
                 line <= std::max(m_blockAnchorLine, m_dragLine))
        {
            // The block's two x positions as characters of this line.
            int from = 0, to = 0;
            // The same two x positions are looked up in each line, so the block keeps its edges
            // while the indexes differ. A line with nothing but its line end selects nothing.
            if (layout->CharacterAtX(m_blockAnchorX, from) && layout->CharacterAtX(m_dragX, to))
                layout->SetSelection(from, to);
            else
                layout->SetSelection(0, 0);
        }
        else
        {
            // Clears what an earlier drawing may have left in the cached layout.
            layout->SetSelection(0, 0);
        }
        const bool focused = hasFocus();
        // Text scrolled by whole columns starts left of the margin; the clip hides that part.
        // Colours 2 and 3 are the selection's text and background with the focus, 4 and 5 without
        // it.
        layout->Draw(painter, margin - int(m_firstColumn) * m_avgCharWidth, m_spaceAbove,
                     m_lineHeight, clip, m_displayMode, GetColor(focused ? 2 : 4),
                     GetColor(focused ? 3 : 5));
    }
    // Drawn last and without regard to the layout, so a line that has none still gets its margin.
    DrawMargin(painter, line);
}

void TextView::DrawMargin(QPainter& painter, uint64_t line)
{
    MarginRow row;
    row.width = GetMarginWidth();
    row.height = m_lineHeight;
    row.options = m_options;
    row.images = reinterpret_cast<const MarginImageList*>(m_imageList);
    row.numberWidth = m_lineNumberWidth;
    row.font = &m_fonts[0].font;
    row.baseline = m_spaceAbove + m_maxAscent;
    row.background = GetColor(6);
    row.light = GetColor(7);
    row.numberText = GetColor(8);
    row.numberBack = GetColor(9);
    const bool exists = line < LineCount();
    // Lines count from 0 inside the control but from 1 on the screen.
    if (exists)
        row.number = LineNumberText(line + 1);
    // Taken from the line in the document, not from the row on the screen, so that rows moved by
    // ScrollWindow keep matching dots.
    row.oddRow = line % 2 == 1;
    const uint32_t mark = exists ? GetLineMark(line) : kNoMark;
    row.mark = mark == kNoMark ? -1 : int(mark);
    DrawMarginRow(painter, row, m_checker);
}

// ---------------------------------------------------------------------------
// Input this control answers itself: the size, the wheel, the scroll keys.

void TextView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    Relayout();
}

void TextView::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    Relayout();
}

void TextView::wheelEvent(QWheelEvent* e)
{
    // Qt measures the wheel in eighths of a degree, so an ordinary notch comes as 120; the lines
    // to scroll per notch are passed along.
    Wheel(e->angleDelta().y(), e->modifiers() & Qt::ShiftModifier,
          QApplication::wheelScrollLines());
    e->accept();
}

// Covers the keys that move or scroll; 0 tells keyPressEvent to try its other steps.
WORD VirtualKeyOfQtKey(int key)
{
    switch (key)
    {
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    default:
        return 0;
    }
}

namespace
{

// Letters are returned whatever modifiers are held, so the caller has to check for Ctrl. The
// function keys follow each other in number, which makes F10 VK_F1 + 9.
WORD EditKeyOf(int key)
{
    switch (key)
    {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Y:
        return 'Y';
    case Qt::Key_Z:
        return 'Z';
    case Qt::Key_F10:
        return VK_F1 + 9;
    case Qt::Key_F11:
        return VK_F1 + 10;
    default:
        return 0;
    }
}

} // namespace

void TextView::keyPressEvent(QKeyEvent* e)
{
    const WORD key = VirtualKeyOfQtKey(e->key());
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // A key that KeyDown declines is not lost: it goes on through the later steps and may end in
    // the base class.
    if (key != 0 && KeyDown(key, ctrl, shift))
    {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F10 && shift && !ctrl)
    {
        // The keyboard's context-menu request, at the caret.
        const QPoint at = viewport()->mapToGlobal(CaretRect().topLeft());
        ShowContextMenu(at.x(), at.y());
        e->accept();
        return;
    }
    // Y, Z, F10 and F11 only act with Ctrl.
    const WORD editKey = EditKeyOf(e->key());
    const bool needsCtrl =
        editKey == 'Y' || editKey == 'Z' || editKey == VK_F1 + 9 || editKey == VK_F1 + 10;
    // A plain Y or Z falls through here and is typed as text further down, while Backspace, Delete
    // and Insert act with or without Ctrl.
    if (editKey != 0 && (ctrl || !needsCtrl))
    {
        EditKeyDown(editKey, ctrl, shift);
        e->accept();
        return;
    }
    // Enter and Tab are decided from the key, not from the text Qt reports.
    switch (e->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TypeChar(ctrl ? u'\n' : u'\r', shift);
        e->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Key_Backtab, so that key counts as shifted. With Ctrl or Alt the
        // key is used up without typing.
        if (!ctrl && !(e->modifiers() & Qt::AltModifier))
            TypeChar(u'\t', shift || e->key() == Qt::Key_Backtab);
        e->accept();
        return;
    default:
        break;
    }
    // Keys held with Ctrl or Alt do not type.
    if (!ctrl && !(e->modifiers() & Qt::AltModifier) && !e->text().isEmpty())
    {
        // The text goes in by UTF-16 units, so a character outside the basic plane takes two
        // calls.
        for (const QChar c : e->text())
            TypeChar(WChar(c.unicode()), shift);
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TextView::inputMethodEvent(QInputMethodEvent* e)
{
    // Only committed text is typed; what is still being composed is not passed on.
    for (const QChar c : e->commitString())
        TypeChar(WChar(c.unicode()), false);
    e->accept();
}

bool TextView::DeleteKeyShift() const
{
    // Asks for the state of the keyboard at this moment, not the one stored with the last event Qt
    // delivered.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool TextView::SetClipboardText(const WString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The length is given, so a null character within the text does not end it.
    clipboard->setText(QString::fromUtf16(text.data(), qsizetype(text.size())));
    return true;
}

bool TextView::GetClipboardText(WString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // On failure the caller's text is left as it was.
    if (!data || !data->hasText())
        return false;
    const QString value = data->text();
    text.assign(reinterpret_cast<const WChar*>(value.utf16()), size_t(value.size()));
    return true;
}

void TextView::HitLineX(uint64_t line, int x, uint64_t& index, bool& trailing)
{
    // These values stand when the line has no layout or nothing but its line end.
    index = 0;
    trailing = false;
    const LineLayout* layout = GetLineLayout(line);
    int character = 0;
    if (layout && layout->CharacterAndTrailingAtX(x, character, trailing))
        index = uint64_t(character);
}

void TextView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
    {
        // A right press does not go through MouseDown, so the caret and the selection stay. It is
        // accepted even when no menu is set.
        ShowResourceMenu(e->globalPosition().toPoint());
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton)
    {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    MouseDown(p.x(), p.y(), e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::AltModifier);
    e->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // In mode 0 the cursor follows the pointer across the margin's edge. In mode 2 it only changes
    // back to the I-beam once the pointer is over the text; in other modes it is left alone.
    if (GetMouseMode() == 0)
    {
        const bool overMargin = p.x() < GetMarginWidth();
        viewport()->setCursor(overMargin ? m_marginCursor : QCursor(Qt::IBeamCursor));
    }
    else if (GetMouseMode() == 2 && p.x() >= GetMarginWidth())
        viewport()->setCursor(Qt::IBeamCursor);
    MouseMove(p.x(), p.y());
    e->accept();
}

void TextView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
    {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    MouseUp();
    e->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The second press comes as this event alone: it places the caret as a
    // press would, then the word around it is selected.
    const QPoint p = e->position().toPoint();
    // MouseUp closes the press before the word is selected. The real release still follows and
    // calls it again, so MouseUp has to bear a call with no press open.
    MouseDown(p.x(), p.y(), e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::AltModifier);
    MouseUp();
    DoubleClick(p.x());
    e->accept();
}

void TextView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    m_caretOn = true;
    m_blink.start();
    Redraw(); // the selection takes the focused colours
}

void TextView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // A drag ends with the focus.
    MouseUp();
    m_blink.stop();
    m_caretOn = false;
    Redraw();
}

namespace
{

// Runs the menu at the point; the chosen action's command id, 0 for none.
UINT ChooseFromMenu(QMenu& menu, const QPoint& globalPos)
{
    // exec runs its own event loop and returns once the menu is closed, with null if nothing was
    // chosen. Code after it must allow for events handled in the meantime.
    QAction* chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toUInt() : 0;
}

} // namespace

bool TextView::ShowResourceMenu(const QPoint& globalPos)
{
    if (GetMenuResource() == 0 || !FindMenuResource(GetMenuResource()))
        return false;
    const auto makeAction = [](UINT id, const WString& text, QMenu* menu)
    {
        QAction* action = menu->addAction(QString::fromStdU16String(text));
        // ChooseFromMenu reads the command id back from here.
        action->setData(id);
        return action;
    };
    // The owning pointer deletes the menu on return, so repeated calls do not pile menus up under
    // the control.
    std::unique_ptr<QMenu> popup(
        CreatePopupMenu(GetMenuResource(), size_t(GetMenuSubIndex()), this, makeAction));
    if (!popup)
    {
        ReportAssertion(u"pPopup", u"TextView", __LINE__);
        return false;
    }
    const UINT id = ChooseFromMenu(*popup, globalPos);
    CWnd* parent = CWnd::FromWidgetOrAncestor(parentWidget());
    // Posted so that the command runs after this method has returned and the menu is gone.
    if (id != 0 && parent)
        parent->PostMessage(WM_COMMAND, id, LPARAM(parent->m_hWnd));
    return true;
}

void TextView::ShowContextMenu(int x, int y)
{
    const QPoint at(x, y);
    if (m_contextMenu != 0)
    {
        // The parent's menu: its actions carry their command ids.
        QMenu* menu = reinterpret_cast<QMenu*>(m_contextMenu);
        const UINT id = ChooseFromMenu(*menu, at);
        CWnd* parent = CWnd::FromWidgetOrAncestor(parentWidget());
        if (id != 0 && parent)
            parent->PostMessage(WM_COMMAND, id, LPARAM(parent->m_hWnd));
        return;
    }
    QMenu menu(this);
    for (const TextViewMenuItem& item : BuiltinMenuItems())
    {
        // An id of 0 marks a separator, which fits ChooseFromMenu's use of 0 for no choice.
        if (item.id == 0)
        {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf16(item.text));
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    const UINT id = ChooseFromMenu(menu, at);
    // Queued, so that the command runs after the menu on this stack frame is destroyed. With the
    // viewport as the context, the call is dropped if the viewport goes first.
    if (id != 0)
        QMetaObject::invokeMethod(
            viewport(), [this, id] { RunBuiltinMenuItem(id); }, Qt::QueuedConnection);
}

void TextView::contextMenuEvent(QContextMenuEvent* e)
{
    // A right press already showed the resource menu; only the keyboard's
    // request (Menu key, Shift+F10) shows the built-in one.
    e->accept();
    // The event is already accepted, so the parent is not asked for a menu of its own.
    if (e->reason() == QContextMenuEvent::Mouse)
        return;
    const QPoint at = e->globalPos();
    ShowContextMenu(at.x(), at.y());
}

bool TextView::ClipboardHasText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard may have no data object at all, which counts as having no text.
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}
