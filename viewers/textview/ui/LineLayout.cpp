/*
 * Turns one line of text with per-character attributes into an unwrapped QTextLayout line, draws
 * it, and maps between pixels and character indexes. Layout must run first: it replaces the text,
 * attributes and font that the drawing and hit-test methods read, and it empties the cell tables.
 * ComputeCells refills those tables on the first draw or hit test after that, so a line that is
 * merely measured does not pay for them. SetSelection changes flag bits that Draw reads, so a
 * changed selection needs no new layout. The metrics that size the control-character boxes are
 * measured once in MakeTextViewFont and travel with the font.
 */
#include "viewers/textview/ui/LineLayout.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextOption>

#include <algorithm>
#include <map>

namespace
{
// The first row from the top where the character leaves ink; -1 for none.
int FirstInkRow(const QFont& font, int width, int height, int ascent, QChar c)
{
    // A QImage without width or height is null and cannot be painted on, hence at least one pixel
    // each way.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(0, ascent, QString(c));
    }
    for (int row = 0; row < image.height(); ++row)
    {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        // Format_RGB32 stores a pixel as one QRgb, so the row can be read directly. Faint
        // antialiased edges do not count as ink: a grey of 200 is passed over, one of 90 ends the
        // search.
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128)
                return row;
    }
    return -1;
}

bool IsBoxed(const CharAttr& attr, WChar c)
{
    // A tab stays out even when flagged, so that it keeps its own character in the layout and
    // still advances to the next tab stop.
    return (attr.flags & CA_CONTROL) && c != u'\t';
}

} // namespace

QColor ColorRefToQColor(uint32_t color)
{
    // Red sits in the lowest byte, the reverse of QRgb: 0x00FF8000 gives red 0, green 128 and blue
    // 255.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

uint32_t QColorToColorRef(const QColor& color)
{
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

TextViewFont MakeTextViewFont(const QFont& font)
{
    TextViewFont result;
    // Whole-pixel advances, as the control's columns and scrolling count
    // in whole average widths.
    result.font = font;
    result.font.setHintingPreference(QFont::PreferFullHinting);
    // Measured from the copy with the hinting set, since hinting can change the advances.
    const QFontMetrics metrics(result.font);
    result.ascent = metrics.ascent();
    result.height = metrics.height();
    result.externalLeading = std::max(0, metrics.leading());
    result.averageWidth = std::max(1, metrics.averageCharWidth());
    const int eRow =
        FirstInkRow(result.font, result.averageWidth, result.height, result.ascent, u'E');
    const int zeroRow =
        FirstInkRow(result.font, result.averageWidth, result.height, result.ascent, u'0');
    // Without ink for either character the font's own cap height serves, and the digit height of 0
    // leaves boxes sized by it no taller than their two insets.
    if (eRow < 0 || zeroRow < 0)
    {
        result.capHeight = metrics.capHeight();
        result.digitHeight = 0;
    }
    else
    {
        // Rows count down from the top and the baseline lies at the ascent: an ascent of 12 with
        // the first ink in row 3 gives a height of 9.
        result.capHeight = result.ascent - eRow;
        result.digitHeight = result.ascent - zeroRow;
    }
    // Integer arithmetic: a cap height of 20 gives 3 for both insets, while one of 9 gives 1,
    // which is raised to 2 horizontally.
    result.horizontalInset = std::max(2, result.capHeight * 15 / 100);
    result.verticalInset = std::max(1, result.capHeight * 15 / 100);
    return result;
}

int MeasureTextWidth(const QFont& font, const WString& text, int length)
{
    // Any negative length takes the whole text; one past the end is clipped by substr.
    const WString part = length < 0 ? text : text.substr(0, size_t(length));
    return QFontMetrics(font).horizontalAdvance(QString::fromStdU16String(part));
}

int LineLayout::BoxWidth(const TextViewFont& font, uint32_t displayMode, uint32_t code)
{
    // Room for the label, an inset on each side, and the vertical inset once more as the gap
    // around the box that Draw leaves. A label 18 pixels wide with both insets at 3 makes 18 + 6 +
    // 3 = 27.
    return MeasureTextWidth(font.font, ControlCharLabel(displayMode, code)) +
           2 * font.horizontalInset + font.verticalInset;
}

bool LineLayout::Layout(const WString& text, const std::vector<CharAttr>* attrs,
                        const TextViewFont& font, int tabStop, uint32_t displayMode)
{
    m_font = font;
    m_source = text;
    // ComputeCells takes tables as long as the attributes for filled ones. Without this, a new
    // text of the same length would keep the cells of the old one.
    m_cellLeft.clear();
    m_cellRight.clear();
    // Attributes that do not match the text in number are replaced like missing ones, so that each
    // index of the text has an entry; the loops here and in Draw rely on that.
    if (attrs && attrs->size() == text.size())
        m_attrs = *attrs;
    else
        m_attrs.assign(text.size(), CharAttr{0, 0xFFFFFF, 1});
    m_width = 0;

    QString shown = QString::fromStdU16String(text);
    const int blankWidth = QFontMetrics(font.font).horizontalAdvance(QChar(u' '));
    QList<QTextLayout::FormatRange> formats;
    for (int i = 0; i < shown.size(); ++i)
    {
        const CharAttr& attr = m_attrs[size_t(i)];
        const WChar c = text[size_t(i)];
        const bool boxed = IsBoxed(attr, c);
        // U+2028 forces a line break in QTextLayout even without wrapping, and only one line is
        // created below, so what follows it would not be laid out. Replacing one character by one
        // blank keeps the indexes those of the text.
        if (boxed || (attr.flags & CA_LINE_END) || c == 0x2028 || c == 0x2029 || c == 0x85)
            shown[i] = QChar(u' ');
        if (!boxed)
            continue;
        QTextLayout::FormatRange range;
        range.start = i;
        range.length = 1;
        range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Absolute spacing is added to the blank's own advance, so only the difference is set: a
        // box of 27 over a blank of 8 needs 19 more.
        range.format.setFontLetterSpacing(BoxWidth(font, displayMode, c) - blankWidth);
        formats.append(range);
    }

    m_layout.clearLayout();
    m_layout.setText(shown);
    m_layout.setFont(font.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(std::max(1, tabStop));
    m_layout.setTextOption(option);
    m_layout.setFormats(formats);
    // Keeps the glyph positions after endLayout, as Draw may draw the same layout several times
    // and the hit tests query it later.
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    // Getting no line is a success only for an empty text, whose width stays 0. endLayout has to
    // close beginLayout on this path too.
    if (!line.isValid())
    {
        m_layout.endLayout();
        return text.empty();
    }
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
    m_layout.endLayout();
    // The natural width is what the characters take up, not the 1e7 set above; rounding up keeps a
    // partly covered last pixel inside.
    m_width = int(std::ceil(line.naturalTextWidth()));
    return true;
}

void LineLayout::SetSelection(int64_t start, int64_t end)
{
    // The ends may come in either order and may lie outside the line: -10 and 5 select the indexes
    // 0 to 4. Flags outside the range are cleared, so a call replaces the earlier selection.
    const int64_t from = std::min(start, end), to = std::max(start, end);
    for (size_t i = 0; i < m_attrs.size(); ++i)
    {
        if (int64_t(i) >= from && int64_t(i) < to)
            m_attrs[i].flags |= CA_SELECTED;
        else
            m_attrs[i].flags &= ~CA_SELECTED;
    }
}

void LineLayout::ComputeCells() const
{
    if (m_cellLeft.size() == m_attrs.size())
        return;
    m_cellLeft.assign(m_attrs.size(), 0);
    m_cellRight.assign(m_attrs.size(), 0);
    // With nothing laid out the zeros stay, and a lookup gives an empty cell instead of reading
    // past the tables.
    if (m_layout.lineCount() == 0)
        return;
    const QTextLine line = m_layout.lineAt(0);
    for (size_t i = 0; i < m_attrs.size(); ++i)
    {
        // cursorToX may move the position it is given to a valid cursor position, so it is set
        // afresh before the second call.
        int position = int(i);
        const int leading = int(std::lround(line.cursorToX(&position, QTextLine::Leading)));
        position = int(i);
        const int trailing = int(std::lround(line.cursorToX(&position, QTextLine::Trailing)));
        // In right-to-left text the leading edge lies to the right: leading 40 and trailing 32
        // still give the cell 32 to 40.
        m_cellLeft[i] = std::min(leading, trailing);
        m_cellRight[i] = std::max(leading, trailing);
    }
}

void LineLayout::CellOf(int index, int& left, int& right) const
{
    ComputeCells();
    if (index < 0 || size_t(index) >= m_attrs.size())
    {
        left = right = 0;
        return;
    }
    left = m_cellLeft[size_t(index)];
    right = m_cellRight[size_t(index)];
}

int LineLayout::Draw(QPainter& painter, int x, int y, int lineHeight, const QRect& clip,
                     uint32_t displayMode, uint32_t selectionText, uint32_t selectionBack) const
{
    // The first character's attributes are read below, so an empty line leaves here with the
    // painter untouched.
    if (m_attrs.empty() || m_layout.lineCount() == 0)
        return x;
    ComputeCells();
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);

    // Backgrounds, stretch by stretch of equal colour and selection.
    QRegion selected;
    // One region for each colour means one more drawing of the line per colour, however many
    // separate stretches it has.
    std::map<uint32_t, QRegion> otherColors; // text colours other than the first character's
    const uint32_t mainColor = m_attrs[0].text;
    for (size_t i = 0; i < m_attrs.size(); ++i)
    {
        const CharAttr& attr = m_attrs[i];
        const QRect cell(x + m_cellLeft[i], y, m_cellRight[i] - m_cellLeft[i], lineHeight);
        if (cell.width() <= 0)
            continue;
        const bool isSelected = (attr.flags & CA_SELECTED) != 0;
        painter.fillRect(cell, ColorRefToQColor(isSelected ? selectionBack : attr.background));
        if (isSelected)
            selected += cell;
        else if (attr.text != mainColor)
            otherColors[attr.text] += cell;
    }

    const QPointF origin(x, y);
    const QRegion whole(clip);
    // First pass: everything but the selected cells, the main colour over
    // all of it, other colours each in their own cells.
    QRegion rest = whole.subtracted(selected);
    for (const auto& [color, cells] : otherColors)
        rest = rest.subtracted(cells);
    painter.setClipRegion(rest);
    painter.setPen(ColorRefToQColor(mainColor));
    m_layout.draw(&painter, origin);
    for (const auto& [color, cells] : otherColors)
    {
        // setClipRegion replaces the current clip instead of narrowing it, so the cells are cut to
        // the clip rectangle here.
        painter.setClipRegion(cells.intersected(whole));
        painter.setPen(ColorRefToQColor(color));
        m_layout.draw(&painter, origin);
    }
    // Second pass: the selected cells alone, in the selection's colour.
    if (!selected.isEmpty())
    {
        painter.setClipRegion(selected.intersected(whole));
        painter.setPen(ColorRefToQColor(selectionText));
        m_layout.draw(&painter, origin);
    }
    // The passes above left a narrower clip behind, while the boxes may lie in any cell.
    painter.setClipRect(clip);

    // Control-character boxes over their stand-ins.
    const bool tall = displayMode == TVD_HEX || displayMode == TVD_NAME;
    const int h = tall ? std::max(m_font.capHeight, m_font.digitHeight) : m_font.digitHeight;
    painter.setFont(m_font.font);
    for (size_t i = 0; i < m_attrs.size(); ++i)
    {
        const CharAttr& attr = m_attrs[i];
        const WChar c = m_source[i];
        if (!IsBoxed(attr, c))
            continue;
        const bool isSelected = (attr.flags & CA_SELECTED) != 0;
        const uint32_t textColor = isSelected ? selectionText : attr.text;
        const uint32_t backColor = isSelected ? selectionBack : attr.background;
        const WString label = ControlCharLabel(displayMode, c);
        const int labelWidth = MeasureTextWidth(m_font.font, label);
        const int x0 = x + m_cellLeft[i] + m_font.verticalInset / 2 + 1;
        // In the hidden mode the box and its label both take the background colour, so the
        // character keeps its width but shows nothing.
        const QColor fill = ColorRefToQColor(displayMode == TVD_HIDDEN ? backColor : textColor);
        // The two corner points both belong to the QRect, hence the -1 terms: h of 10 and a
        // vertical inset of 1 cover the 12 rows from ascent - 11 to ascent.
        const QRect box(QPoint(x0 + 1, y + m_font.ascent - m_font.verticalInset - h),
                        QPoint(x0 + labelWidth + 2 * m_font.horizontalInset - 2 - 1,
                               y + m_font.ascent + m_font.verticalInset - 1));
        painter.fillRect(box, fill);
        // One pixel wider at each side and one shorter at top and bottom, which together with the
        // first rectangle rounds the corners.
        painter.fillRect(box.adjusted(-1, 1, 1, -1), fill);
        painter.setPen(ColorRefToQColor(backColor));
        painter.drawText(QPoint(x0 + m_font.horizontalInset, y + m_font.ascent),
                         QString::fromStdU16String(label));
    }
    painter.restore();
    return x + m_width;
}

int LineLayout::HitLimit() const
{
    int limit = int(m_attrs.size());
    // For "ab" followed by a flagged CR and LF the limit is 2, so that no hit test lands on or
    // behind the line end.
    while (limit > 0 && (m_attrs[size_t(limit - 1)].flags & CA_LINE_END))
        --limit;
    return limit;
}

bool LineLayout::CharacterAndTrailingAtX(int x, int& index, bool& trailing) const
{
    const int limit = HitLimit();
    index = 0;
    trailing = false;
    if (limit == 0)
        return false;
    ComputeCells();
    x = std::max(0, x);
    int best = limit - 1;
    bool found = false;
    // Searched one by one, because in mixed-direction text the cells do not ascend with the index.
    for (int i = 0; i < limit && !found; ++i)
    {
        if (x >= m_cellLeft[size_t(i)] && x < m_cellRight[size_t(i)])
        {
            best = i;
            found = true;
        }
    }
    if (!found)
    {
        // Past every cell: the one furthest along the line.
        int farthest = 0;
        // For the same reason the rightmost cell need not be the last character's; of equal right
        // edges the later index wins.
        for (int i = 0; i < limit; ++i)
            if (m_cellRight[size_t(i)] >= m_cellRight[size_t(farthest)])
                farthest = i;
        // Beyond the cells the nearer edge of the chosen character decides, and a tie goes to the
        // trailing one.
        best = x <= 0 ? 0 : farthest;
        int lead = XOfCharacter(best, false), trail = XOfCharacter(best, true);
        trailing = x > 0 && std::abs(x - trail) <= std::abs(x - lead);
        index = best;
        return true;
    }
    const int left = m_cellLeft[size_t(best)], right = m_cellRight[size_t(best)];
    // A leading edge right of the trailing one marks right-to-left text, where the trailing half
    // is the left one. In a cell from 20 to 30, x = 25 is trailing from left to right but leading
    // from right to left.
    const bool rtl = XOfCharacter(best, false) > XOfCharacter(best, true);
    const int middle = (left + right) / 2;
    trailing = rtl ? x < middle : x >= middle;
    index = best;
    return true;
}

bool LineLayout::CharacterAtX(int x, int& index, int* characterX) const
{
    bool trailing = false;
    if (!CharacterAndTrailingAtX(x, index, trailing))
        return false;
    // The result can equal HitLimit: a click far right of "ab" gives 2, the place before the line
    // end.
    index += trailing ? 1 : 0;
    if (characterX)
        *characterX = XOfCharacter(index, false);
    return true;
}

int LineLayout::XOfCharacter(int index, bool trailing) const
{
    if (m_layout.lineCount() == 0)
        return 0;
    const QTextLine line = m_layout.lineAt(0);
    // The text's length itself is allowed and means the position after the last character.
    int position = std::clamp(index, 0, int(m_attrs.size()));
    return int(std::lround(
        line.cursorToX(&position, trailing ? QTextLine::Trailing : QTextLine::Leading)));
}
