/*
 * Connects a platform-neutral hex view core to Qt: widget events become calls into the core, and
 * the core's hooks come back as repaints, scroll bar settings, clipboard transfers and messages to
 * the parent window. Most handlers change nothing on screen themselves; the core asks for a
 * redraw, and painting then reads rows, colours and positions back from it. The font comes first
 * in this, since the whole-pixel character width measured from it places the columns and the
 * selection. The scroll bars run both ways, so a flag marks the changes made by the control
 * itself.
 */
#include "viewers/hexview/ui/HexEditorVrk.h"

#include "base/LogManager.h"
#include "mainframe/commands/MenuResource.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/Ids.h"
#include "platform/VirtualKeys.h"
#include "viewers/textview/TextViewLine.h"
#include "viewers/textview/ui/LineLayout.h"
#include "viewers/textview/ui/MarginPainter.h"
#include "viewers/textview/ui/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <mutex>

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to its source file. SetClipboard and GetClipboard must use the same
// name, or copied bytes would come back as text.
const char* const kBinaryDataFormat = "BinaryData";

namespace
{
// NotifyChange sends this in the high word of WM_COMMAND's wParam, with the control's id in the
// low word.
constexpr WORD kChangeCode = 0x300;

// Takes the length from the string's size, so embedded zero characters survive, and returns a copy
// that does not depend on the source.
QString ToQString(const WString& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The keys the control moves and edits with.
WORD NavigationKeyOf(int key)
{
    if (key == Qt::Key_Insert)
        return VK_INSERT;
    if (key == Qt::Key_Delete)
        return VK_DELETE;
    return VirtualKeyOfQtKey(key);
}
} // namespace

void RegisterHexEditMenu()
{
    // Each control's constructor calls this function, so the flag limits the registration to one
    // per process, even if two threads arrive together.
    static std::once_flag once;
    std::call_once(
        once,
        []
        {
            // Popup 0 of the resource belongs to other windows; the
            // control shows popup 1.
            RegisterMenuResource(
                IDR_MENU_HEX_EDIT,
                {MenuPopup(u"", {}),
                 MenuPopup(u"RClickHexEdit",
                           {MenuCommand(kHexCmdUndo, u"&Undo"), MenuSeparator(),
                            MenuCommand(kHexCmdCut, u"Cu&t"), MenuCommand(kHexCmdCopy, u"&Copy"),
                            MenuCommand(kHexCmdPaste, u"&Paste"),
                            MenuCommand(kHexCmdClear, u"&Delete"), MenuSeparator(),
                            MenuCommand(kHexCmdSelectAll, u"Select &All")})});
        });
}

CHexEditorVrk::CHexEditorVrk(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt delivers no input method events, and inputMethodEvent would not
    // see composed text.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Tracking delivers moves with no button held, which mouseMoveEvent needs to switch between
    // the margin cursor and the text cursor.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt no longer clears the viewport before a paint, which avoids flicker but obliges paintEvent
    // to fill the whole area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_marginCursor = MakeMarginCursor();
    // actionTriggered is emitted after the slider position has been adjusted but before the bar's
    // value follows, so OnBarAction can carry out the move its own way.
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, viewport(),
                     [this](int action) { OnBarAction(true, action); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::actionTriggered, viewport(),
                     [this](int action) { OnBarAction(false, action); });
    // cursorFlashTime covers a full on and off cycle, so half of it is one phase: 1000 ms gives a
    // toggle every 500 ms. The floor of 100 keeps a flash time of 0 from making a timer that fires
    // on every pass of the event loop.
    m_blink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    QObject::connect(&m_blink, &QTimer::timeout, viewport(),
                     [this]
                     {
                         m_caretOn = !m_caretOn;
                         viewport()->update();
                     });
    RegisterHexEditMenu();
    ReadPalette();
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    SetFont(font);
    ApplyViewSettings();
}

CHexEditorVrk::~CHexEditorVrk()
{
    ReleaseHandle();
}

LRESULT CHexEditorVrk::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A command that the core does not take falls through to the base class, whereas WM_KEYDOWN
    // below ends here whatever KeyDown did with it.
    if (message == WM_COMMAND && Command(LOWORD(wParam)))
        return 0;
    if (message == WM_KEYDOWN)
    {
        // The message carries no modifier state, so the keyboard is asked for its state at this
        // moment. The state of the last Qt event could be stale when the key comes from code.
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        KeyDown(uint32_t(wParam), held & Qt::ControlModifier, held & Qt::ShiftModifier);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CHexEditorVrk::SetFont(const QFont& font)
{
    m_font = font;
    // The family is forced to a fixed-pitch one: the columns count
    // characters.
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    if (!QFontDatabase::families().contains(m_font.family(), Qt::CaseInsensitive) ||
        !QFontDatabase::isFixedPitch(m_font.family()))
        m_font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // Glyphs of a fixed-pitch font may advance by a fraction of a pixel; the
    // columns are counted in whole pixels, so each character gets exactly
    // the rounded width and a row of digits ends where the next column
    // starts.
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    // The spacing was set to 0 just above because an earlier correction, carried in by the
    // caller's font, would otherwise be counted in the advance. An advance of 7.6 gives a width of
    // 8 and a spacing of 0.4; 7.2 gives 7 and -0.2.
    const qreal advance = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('0'));
    const int width = std::max(1, qRound(advance));
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, width - advance);
    const QFontMetrics metrics(m_font);
    SetFontMetrics(width, metrics.height());
    Redraw();
}

// The list is borrowed, not copied: DrawMargins reads it through the stored pointer at each paint,
// so it must outlive its use here. Null sets the image width to 0.
void CHexEditorVrk::SetMarkImages(const MarginImageList* images)
{
    m_images = images;
    SetMarkImageWidth(images ? images->width : 0);
    Redraw();
}

// Copies the palette into the core's colour table, from which the painting code takes its colours.
// The Active group is named for the text and selection colours so that they do not depend on
// whether the window is active at the time. HXC_CARET_FRAME and HXC_ROW_NUMBER_TEXT are not set
// here and keep the value the core holds.
void CHexEditorVrk::ReadPalette()
{
    const QPalette p = palette();
    SetColor(HXC_BACK, QColorToColorRef(p.color(QPalette::Active, QPalette::Base)));
    SetColor(HXC_TEXT, QColorToColorRef(p.color(QPalette::Active, QPalette::Text)));
    SetColor(HXC_READONLY_BACK, QColorToColorRef(p.color(QPalette::Button)));
    SetColor(HXC_DISABLED_TEXT, QColorToColorRef(p.color(QPalette::Disabled, QPalette::Text)));
    SetColor(HXC_SEL_TEXT, QColorToColorRef(p.color(QPalette::Active, QPalette::HighlightedText)));
    SetColor(HXC_SEL_BACK, QColorToColorRef(p.color(QPalette::Active, QPalette::Highlight)));
    SetColor(HXC_DISABLED_SEL_TEXT,
             QColorToColorRef(p.color(QPalette::Active, QPalette::HighlightedText)));
    SetColor(HXC_DISABLED_SEL_BACK, QColorToColorRef(p.color(QPalette::Mid)));
    SetColor(HXC_MARGIN_BACK, QColorToColorRef(p.color(QPalette::Button)));
    SetColor(HXC_MARGIN_LIGHT, QColorToColorRef(p.color(QPalette::Light)));
    SetColor(HXC_ROW_NUMBER_BACK, QColorToColorRef(p.color(QPalette::Active, QPalette::Base)));
}

void CHexEditorVrk::changeEvent(QEvent* e)
{
    // Qt also sends this event when an ancestor is enabled or disabled, and isEnabled() gives the
    // resulting state, so the drawing colours follow the parent too.
    if (e->type() == QEvent::EnabledChange)
        SetEnabled(isEnabled());
    QAbstractScrollArea::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Hooks.

void CHexEditorVrk::Redraw()
{
    viewport()->update();
}

void CHexEditorVrk::UpdateScrollBars()
{
    // setRange and setValue can trigger scrollContentsBy at once. The flag makes that call return,
    // so that half-updated bars do not scroll the core again.
    m_updatingBars = true;
    const auto apply = [](QScrollBar* bar, const HexScrollBar& b)
    {
        // A bar's range here ends where its thumb can go: the last page
        // starts there.
        const int64_t page = std::max<int64_t>(b.page, 1);
        // With min 0, max 99 and a page of 20 the last position is 80, from which rows 80 to 99
        // fill the page. If the page is larger than the content, the end is raised to min and the
        // bar has nowhere to go.
        const int64_t last = b.enabled ? std::max<int64_t>(b.min, b.max - page + 1) : 0;
        bar->setRange(int(b.min), int(std::min<int64_t>(last, INT32_MAX)));
        bar->setPageStep(int(std::min<int64_t>(page, INT32_MAX)));
        bar->setSingleStep(1);
        bar->setValue(int(std::clamp<int64_t>(b.pos, b.min, last)));
        bar->setEnabled(b.enabled);
    };
    apply(verticalScrollBar(), GetVerticalBar());
    HexScrollBar horizontal = GetHorizontalBar();
    // An invisible horizontal bar is treated as disabled, which gives it an empty range; under the
    // as-needed policy Qt then hides it.
    if (!horizontal.visible)
        horizontal.enabled = false;
    apply(horizontalScrollBar(), horizontal);
    m_updatingBars = false;
}

// Turns a bar action into the core's scroll code. Actions without a case of their own, such as
// dragging the thumb, keep HXS_THUMBTRACK and the slider's position.
void CHexEditorVrk::OnBarAction(bool vertical, int action)
{
    if (m_updatingBars)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    uint32_t code = HXS_THUMBTRACK;
    int64_t track = bar->sliderPosition();
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        code = HXS_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = HXS_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = HXS_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = HXS_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        track = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        // The core's own maximum is passed rather than the bar's, which is a page shorter and cut
        // at INT32_MAX.
        track = vertical ? GetVerticalBar().max : GetHorizontalBar().max;
        break;
    default:
        break;
    }
    if (vertical)
        VScroll(code, track);
    else
        HScroll(code, track);
    // The bar shows where the rows went, not where the action would put it.
    bar->setSliderPosition(bar->value());
}

// Catches value changes that do not come from a bar action, such as setValue called on the bar,
// and passes them to the core as thumb positions.
void CHexEditorVrk::scrollContentsBy(int, int)
{
    if (m_updatingBars)
        return;
    const int vertical = verticalScrollBar()->value();
    // The core's position is cut to the bar's maximum before comparing, since the bar cannot show
    // more. With a position of 95 and a maximum of 80 the bar stands at 80, and this counts as no
    // change; a plain comparison would pull the core back to 80.
    if (vertical != int(std::min<int64_t>(GetVerticalBar().pos, verticalScrollBar()->maximum())))
        VScroll(HXS_THUMBTRACK, vertical);
    const int horizontal = horizontalScrollBar()->value();
    if (horizontal !=
        int(std::min<int64_t>(GetHorizontalBar().pos, horizontalScrollBar()->maximum())))
        HScroll(HXS_THUMBTRACK, horizontal);
}

// Restarting the timer keeps the caret lit for a full phase after each move, so it stays visible
// while a key repeats. Without focus the timer is left alone.
void CHexEditorVrk::PlaceCaret()
{
    if (hasFocus())
    {
        m_caretOn = true;
        m_blink.start();
    }
    viewport()->update();
}

// The caret is painted by paintEvent rather than owned by the system, so there is no caret object
// to rebuild and a fresh placement is enough.
void CHexEditorVrk::RecreateCaret()
{
    PlaceCaret();
}

bool CHexEditorVrk::HasFocus() const
{
    return hasFocus();
}

void CHexEditorVrk::GetClientSize(int& width, int& height) const
{
    // The viewport's size leaves out the scroll bars and the frame, and it has the same origin as
    // the mouse positions and the painting.
    width = viewport()->width();
    height = viewport()->height();
}

int CHexEditorVrk::MeasureText(const WString& text) const
{
    return MeasureTextWidth(m_font, text);
}

void CHexEditorVrk::Beep()
{
    QApplication::beep();
}

// Puts text and bytes into one clipboard entry, so a text editor can paste the former and this
// control the latter.
bool CHexEditorVrk::SetClipboard(const HexClipboardData& data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto mime = std::make_unique<QMimeData>();
    if (data.hasText)
        mime->setText(ToQString(data.text));
    if (data.hasBinary)
        mime->setData(QString::fromLatin1(kBinaryDataFormat),
                      QByteArray(reinterpret_cast<const char*>(data.binary.data()),
                                 qsizetype(data.binary.size())));
    // The clipboard takes ownership of the data, hence release(); keeping the pointer in the
    // unique_ptr would delete it twice.
    clipboard->setMimeData(mime.release());
    return true;
}

bool CHexEditorVrk::GetClipboard(HexClipboardData& data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime)
        return false;
    const QString format = QString::fromLatin1(kBinaryDataFormat);
    // Bytes win over text: data copied from a hex view has both, and the bytes need no parsing.
    // The text members of data are then left as the caller passed them.
    if (mime->hasFormat(format))
    {
        const QByteArray bytes = mime->data(format);
        data.hasBinary = true;
        data.binary.assign(bytes.begin(), bytes.end());
        return true;
    }
    if (!mime->hasText())
        return false;
    data.hasText = true;
    data.text = mime->text().toStdU16String();
    return true;
}

bool CHexEditorVrk::ClipboardHasData() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    return mime && (mime->hasText() || mime->hasFormat(QString::fromLatin1(kBinaryDataFormat)));
}

// Looks through the parent's children in their list order, not Qt's tab chain. Children that are
// windows of their own, such as dialogs, are left out.
bool CHexEditorVrk::FocusSibling(bool forward)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return false;
    std::vector<QWidget*> siblings;
    for (QObject* child : parent->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            siblings.push_back(w);
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    if (self == siblings.end())
        return false;
    const size_t count = siblings.size(), at = size_t(self - siblings.begin());
    // The next (previous) one that takes Tab, wrapping round.
    for (size_t step = 1; step < count; ++step)
    {
        // Adding count before subtracting keeps the unsigned index from going below zero: with 4
        // siblings, position 0 and one step back, (0 + 4 - 1) % 4 gives 3. Steps stop before
        // count, so the control does not choose itself.
        QWidget* w = siblings[(forward ? at + step : at + count - step) % count];
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
        {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// Reports a change in two forms, first WM_COMMAND and then a notification. For control id 100 the
// wParam is 0x03000064. SendMessage waits for the owner, so its handler has finished before the
// second form goes out.
void CHexEditorVrk::NotifyChange()
{
    if (CWnd* owner = CWnd::FromWidgetOrAncestor(parentWidget()))
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), kChangeCode),
                           LPARAM(m_hWnd));
    Notify(kHexNotifyChange);
}

void CHexEditorVrk::Notify(uint32_t code)
{
    // The receiver is the nearest ancestor that is a CWnd, which need not be the direct parent;
    // plain Qt containers in between are skipped. With no such ancestor nothing is sent.
    CWnd* parent = CWnd::FromWidgetOrAncestor(parentWidget());
    if (!parent)
        return;
    NMPAYLOAD notify = MakeNotify(m_hWnd, UINT_PTR(GetDlgCtrlID()), code);
    ::SendMessage(parent->m_hWnd, notify);
}

void CHexEditorVrk::PostRefresh()
{
    // The queued call runs after the current handler has returned to the event loop. The viewport
    // is its context, so Qt drops the call if the viewport is destroyed first.
    QMetaObject::invokeMethod(
        viewport(), [this] { VScroll(HXS_REFRESH, 0); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Painting.

void CHexEditorVrk::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // This comes before the drawing because its row count bounds the indexes used for GetRowEntry,
    // both below and in UpdateAccessibleText.
    const int rows = PreparePaint();
    painter.fillRect(area, ColorRefToQColor(BackgroundColor()));
    painter.setFont(m_font);
    const int ascent = QFontMetrics(m_font).ascent();
    for (int i = 0; i < rows; ++i)
        DrawRow(painter, i, ascent);
    // The margins are painted after the rows so that they cover text that reaches into their
    // strip.
    DrawMargins(painter, rows, ascent);
    const int lineHeight = GetLineHeight();
    const uint64_t row = GetCaret() / GetBytesPerRow();
    const uint64_t topRow = GetTop() / GetBytesPerRow();
    if ((GetDisplayFlags() & HXD_CARET_ROW_FRAME) && HasDocument() && row >= topRow &&
        row - topRow <= uint64_t(GetVisibleRows()))
    {
        const int y = int(row - topRow) * lineHeight;
        painter.setPen(ColorRefToQColor(GetColor(HXC_CARET_FRAME)));
        painter.setBrush(Qt::NoBrush);
        // Qt's outline of a rectangle falls one pixel beyond its right and bottom edges, so the
        // rectangle is reduced to keep the frame inside the row and the viewport.
        painter.drawRect(QRect(0, y, area.width(), lineHeight).adjusted(0, 0, -1, -1));
    }
    int x = 0, y = 0, width = 0, height = 0;
    if (m_caretOn && hasFocus() && HasDocument() && CaretRect(x, y, width, height))
    {
        // The caret inverts what it covers, as the system caret does.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(QRect(x, y, width, height), Qt::white);
    }
    painter.end();
    UpdateAccessibleText(rows);
}

void CHexEditorVrk::DrawRow(QPainter& painter, int index, int ascent)
{
    const HexRowEntry& entry = GetRowEntry(index);
    if (entry.row == HexRowEntry::kNoRow)
        return;
    const int lineHeight = GetLineHeight(), charWidth = GetCharWidth();
    const int y = index * lineHeight, baseline = y + ascent;
    const QColor text = ColorRefToQColor(TextColor());
    const bool enabled = IsEnabled();
    const QColor selText =
        ColorRefToQColor(GetColor(enabled ? HXC_SEL_TEXT : HXC_DISABLED_SEL_TEXT));
    const QColor selBack =
        ColorRefToQColor(GetColor(enabled ? HXC_SEL_BACK : HXC_DISABLED_SEL_BACK));
    uint32_t from = 0, to = 0;
    const bool selected = RowSelection(entry.row, from, to);
    const int column = SelectionColumn();
    // One column's text, its selected part over the selection colour.
    const auto draw = [&](int x, const WString& shown, int perByte, bool withSelection)
    {
        painter.setPen(text);
        painter.drawText(x, baseline, ToQString(shown));
        if (!withSelection || !selected)
            return;
        // The end of the range is exclusive. In the hex column, at 3 characters a byte, bytes 2 to
        // 4 (from 2, to 5) start at character 6 and take 9; min() shortens this where the text
        // ends earlier. The start must lie within the text, as the subtraction is unsigned.
        const size_t start = size_t(from) * size_t(perByte);
        const size_t count = std::min(size_t(to - from) * size_t(perByte), shown.size() - start);
        const QRect cells(x + int(start) * charWidth, y, int(count) * charWidth, lineHeight);
        painter.fillRect(cells, selBack);
        painter.setPen(selText);
        painter.drawText(cells.x(), baseline, ToQString(shown.substr(start, count)));
    };
    if (GetShowAddress())
    {
        painter.save();
        // The clip is 16 characters wide, so a longer address is cut off and does not run into the
        // next column. The restore below lifts it for the columns that follow.
        painter.setClipRect(QRect(GetAddressX(), y, 16 * charWidth, lineHeight));
        painter.setPen(text);
        painter.drawText(GetAddressX(), baseline, ToQString(entry.address));
        painter.restore();
    }
    if (GetShowHex())
        draw(GetHexX(), entry.hex, 3, column == 2);
    if (GetShowAscii())
        draw(GetAsciiX(), entry.ascii, 1, column == 1);
}

void CHexEditorVrk::DrawMargins(QPainter& painter, int rows, int ascent)
{
    const int lineHeight = GetLineHeight();
    const uint64_t topRow = GetTop() / GetBytesPerRow();
    // Rounded up so that the margin reaches the bottom edge: a height of 100 with lines of 15
    // gives 7, six whole lines and a part. This can exceed rows, and the lines after the data get
    // an empty number and mark -1.
    const int shown = (viewport()->height() + lineHeight - 1) / lineHeight;
    MarginRow margin;
    margin.width = GetMarginWidth();
    margin.height = lineHeight;
    margin.options = GetDisplayFlags() & (HXD_MARK_IMAGES | HXD_ROW_NUMBERS);
    margin.images = m_images;
    margin.numberWidth = GetRowNumberWidth();
    margin.font = &m_font;
    margin.baseline = ascent;
    margin.background = GetColor(HXC_MARGIN_BACK);
    margin.light = GetColor(HXC_MARGIN_LIGHT);
    margin.numberText = GetColor(HXC_ROW_NUMBER_TEXT);
    margin.numberBack = GetColor(HXC_ROW_NUMBER_BACK);
    for (int i = 0; i < shown; ++i)
    {
        const uint64_t row = topRow + uint64_t(i);
        const bool exists = i < rows;
        margin.number = exists ? LineNumberText(row + 1) : WString();
        // Parity goes by the row's place in the document, not on the screen, so a row keeps it
        // while scrolling.
        margin.oddRow = row % 2 == 1;
        margin.mark = exists ? FindRowMark(row) : -1;
        // Saving and restoring around each row keeps the translations from adding up.
        painter.save();
        painter.translate(0, i * lineHeight);
        DrawMarginRow(painter, margin, m_checker);
        painter.restore();
    }
}

void CHexEditorVrk::UpdateAccessibleText(int rows)
{
    // What the rows show, for screen readers and the program's widget map:
    // the first rows, and the caret's row where it lies further down.
    const auto rowText = [this](const HexRowEntry& entry)
    {
        QString text;
        if (GetShowAddress())
            text += ToQString(entry.address) + QLatin1Char(' ');
        if (GetShowHex())
            text += ToQString(entry.hex);
        if (GetShowAscii())
            text += ToQString(entry.ascii);
        return text;
    };
    QString shown;
    const uint64_t caretRow = GetBytesPerRow() ? GetCaret() / GetBytesPerRow() : 0;
    bool caretShown = false;
    for (int i = 0; i < rows; ++i)
    {
        const HexRowEntry& entry = GetRowEntry(i);
        if (entry.row == HexRowEntry::kNoRow)
            break;
        // From the ninth row on, just the caret's row gets in, and just once. With the caret in
        // row 20 and row 0 at the top, the text holds rows 0 to 7 and then 20.
        if (i >= 8 && (caretShown || entry.row != caretRow))
            continue;
        caretShown = caretShown || entry.row == caretRow;
        if (!shown.isEmpty())
            shown += QLatin1Char('\n');
        shown += rowText(entry);
    }
    // Each blink of the caret repaints and so comes through here. Comparing first keeps unchanged
    // text from being announced to screen readers again.
    if (shown != m_shownText)
    {
        m_shownText = shown;
        setAccessibleName(shown);
    }
}

// ---------------------------------------------------------------------------
// Size, keys and the mouse.

void CHexEditorVrk::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    OnSize();
}

void CHexEditorVrk::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    OnSize();
}

void CHexEditorVrk::wheelEvent(QWheelEvent* e)
{
    // One notch of a usual wheel gives 120. A purely horizontal turn gives 0 and does not scroll,
    // but the event is still accepted, so no parent scrolls in its place.
    const int delta = e->angleDelta().y();
    if (delta != 0)
        Wheel(delta);
    e->accept();
}

bool CHexEditorVrk::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride)
    {
        // Left and Right (Ctrl+Left and Ctrl+Right too) are the control's
        // before any window-wide key.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right)
        {
            // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary key press
            // instead of running a matching shortcut.
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress)
    {
        // Every key is the control's, Tab included.
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QAbstractScrollArea::event(e);
}

// Refuses Qt's own focus move. Tab goes to the core as VK_TAB, and FocusSibling is the hook for
// leaving the control.
bool CHexEditorVrk::focusNextPrevChild(bool)
{
    return false;
}

void CHexEditorVrk::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    e->accept();
    if (const WORD key = NavigationKeyOf(e->key()))
    {
        KeyDown(key, ctrl, shift);
        return;
    }
    switch (e->key())
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Key_Backtab, so that key counts as shift as well. Tab with Ctrl
        // or Alt is swallowed without effect.
        if (!ctrl && !alt)
            KeyDown(VK_TAB, false, shift || e->key() == Qt::Key_Backtab);
        return;
    case Qt::Key_Z:
    case Qt::Key_Y:
    case Qt::Key_F10:
    case Qt::Key_F11:
        if (ctrl)
        {
            // The function keys are consecutive in both numberings, so the distance from F1
            // carries over: F10 is 9 after Key_F1 and becomes VK_F1 + 9. Without Ctrl, Z and Y go
            // on to the text branch below and are typed.
            const WORD key = e->key() == Qt::Key_Z   ? 'Z'
                             : e->key() == Qt::Key_Y ? 'Y'
                                                     : WORD(VK_F1 + (e->key() - Qt::Key_F1));
            KeyDown(key, true, shift);
            return;
        }
        if (e->key() == Qt::Key_F10 && shift)
        {
            // The keyboard's context-menu request.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                   viewport()->mapToGlobal(QPoint(5, 5)));
            contextMenuEvent(&menu);
            return;
        }
        break;
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_V:
        if (ctrl)
        {
            // Ctrl with a letter is passed as its control character, the letter's place in the
            // alphabet: C is 3, V is 22 and X is 24.
            TypeChar(e->key() == Qt::Key_C ? 3 : e->key() == Qt::Key_X ? 24 : 22, true);
            return;
        }
        break;
    case Qt::Key_Backspace:
        TypeChar(8, false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TypeChar(u'\r', false);
        return;
    default:
        break;
    }
    if (!ctrl && !alt && !e->text().isEmpty())
    {
        // Text is sent one UTF-16 unit at a time, so a character outside the basic plane arrives
        // as two calls.
        for (const QChar c : e->text())
            TypeChar(WChar(c.unicode()), false);
        return;
    }
    // The event was accepted at the top; this takes that back, so a key nobody used can travel on
    // to the parent.
    e->ignore();
    QAbstractScrollArea::keyPressEvent(e);
}

void CHexEditorVrk::inputMethodEvent(QInputMethodEvent* e)
{
    // Just the committed text is typed; text still being composed is not shown or stored.
    for (const QChar c : e->commitString())
        TypeChar(WChar(c.unicode()), false);
    e->accept();
}

void CHexEditorVrk::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
    {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_leftDown = true;
    m_dragging = false;
    // Kept as the origin for the drag test in mouseMoveEvent, in viewport coordinates like those
    // given to the core.
    m_pressPos = e->position().toPoint();
    MouseDown(m_pressPos.x(), m_pressPos.y(), e->modifiers() & Qt::ShiftModifier,
              e->modifiers() & Qt::AltModifier);
    e->accept();
}

void CHexEditorVrk::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    viewport()->setCursor(p.x() < GetMarginWidth() ? m_marginCursor : QCursor(Qt::IBeamCursor));
    if (!m_leftDown || !(e->buttons() & Qt::LeftButton))
        return;
    // A press becomes a drag only when the pointer has really moved.
    if (!m_dragging && (p - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    MouseMove(p.x(), p.y(), true);
    e->accept();
}

void CHexEditorVrk::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
    {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    m_leftDown = false;
    m_dragging = false;
    MouseUp();
    e->accept();
}

void CHexEditorVrk::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    // Qt sends the second press of a double click as this event alone, so the press and release
    // are replayed to bring the core to this position before DoubleClick. m_leftDown stays false,
    // so moving before the real release does not drag.
    MouseDown(p.x(), p.y(), false, false);
    MouseUp();
    DoubleClick();
    e->accept();
}

void CHexEditorVrk::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    m_caretOn = true;
    m_blink.start();
    Redraw();
}

void CHexEditorVrk::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    m_leftDown = m_dragging = false;
    // Ends a selection in progress, since the release may go to another window. MouseUp must
    // therefore accept calls without a matching press; the release that follows a double click is
    // another such call.
    MouseUp();
    m_blink.stop();
    m_caretOn = false;
    Redraw();
}

// Builds a new menu and sets its items for the present moment, so it is meant to be shown at once.
// The result can be null; otherwise the caller owns it, as contextMenuEvent does with its
// unique_ptr.
QMenu* CHexEditorVrk::MakeContextMenu()
{
    const auto makeAction = [](UINT id, const WString& text, QMenu* menu)
    {
        QAction* action = menu->addAction(ToQString(text));
        // The command id travels in the action's data. The loop below reads it to set the states,
        // and contextMenuEvent reads it to run the choice.
        action->setData(id);
        return action;
    };
    QMenu* menu = CreatePopupMenu(IDR_MENU_HEX_EDIT, 1, this, makeAction);
    if (!menu)
    {
        ReportAssertion(u"pPopup", u"HexEditorVrk", __LINE__);
        return nullptr;
    }
    const bool selection = HasSelection();
    for (QAction* action : menu->actions())
    {
        // Separators carry no id here, and an empty value converts to 0, which falls to the
        // default case unless a command has that number.
        switch (action->data().toUInt())
        {
        case kHexCmdUndo:
            action->setEnabled(false);
            break;
        case kHexCmdCut:
        case kHexCmdCopy:
        case kHexCmdClear:
            action->setEnabled(selection);
            break;
        case kHexCmdPaste:
            action->setEnabled(ClipboardHasData());
            break;
        default:
            break;
        }
    }
    return menu;
}

void CHexEditorVrk::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();
    // A keyboard request has no useful pointer position, so the menu opens near the viewport's top
    // left corner.
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard
                          ? viewport()->mapToGlobal(QPoint(5, 5))
                          : e->globalPos();
    std::unique_ptr<QMenu> menu(MakeContextMenu());
    if (!menu)
        return;
    QAction* chosen = menu->exec(at);
    // exec returns null when the menu is dismissed. The action belongs to the menu, so its id is
    // read while the unique_ptr still holds it.
    if (chosen)
        Command(chosen->data().toUInt());
}
