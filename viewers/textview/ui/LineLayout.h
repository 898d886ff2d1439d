// One line of the text control laid out for drawing and hit tests, on one
// QTextLayout (which does the bidirectional ordering and the shaping).
//
// Characters the control flags as control characters or line ends are laid
// out as stand-in blanks widened to their box (the CR of CR LF to one
// blank), so that offsets and hit tests stay in step with the text; the
// boxes are painted over them. Selected text and text of other colours are
// drawn by clipping the same glyph runs to their cells, so a shaped cluster
// keeps its glyphs whatever part of it is selected.
//
//   TextViewFont font = MakeTextViewFont(QFont("DejaVu Sans Mono", 11));
//   LineLayout layout;
//   layout.Layout(text, &attrs, font, 4 * font.averageWidth, TVD_HIDDEN);
//   layout.SetSelection(2, 5);
//   layout.Draw(painter, margin, 0, lineHeight, clip, TVD_HIDDEN, selText, selBack);
#pragma once

#include "viewers/textview/TextViewLine.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QTextLayout>

#include <vector>

class QPainter;

// A font of the control with its line metrics and the box metrics of its
// control-character labels.
struct TextViewFont
{
    QFont font;
    int ascent = 0;
    int height = 0;
    int externalLeading = 0;
    int averageWidth = 1;
    int capHeight = 0;
    int digitHeight = 0;
    int horizontalInset = 2;
    int verticalInset = 1;
};

// A colour value 0x00BBGGRR.
QColor ColorRefToQColor(uint32_t color);
// A colour as 0x00BBGGRR.
uint32_t QColorToColorRef(const QColor& color);

// Reads the metrics of a font; the cap and digit heights from where "E" and
// "0" leave their first ink.
TextViewFont MakeTextViewFont(const QFont& font);
// The horizontal advance of the text in the font (length -1: all of it).
int MeasureTextWidth(const QFont& font, const WString& text, int length = -1);

class LineLayout
{
public:
    // Lays out the characters; attrs may be null (every character in the
    // text colour on the background, no flags). False when nothing could be
    // laid out.
    bool Layout(const WString& text, const std::vector<CharAttr>* attrs, const TextViewFont& font,
                int tabStop, uint32_t displayMode);
    // Selects the characters in [min, max) of the two indexes.
    void SetSelection(int64_t start, int64_t end);
    // Draws at (x, y); answers the x after the line.
    int Draw(QPainter& painter, int x, int y, int lineHeight, const QRect& clip,
             uint32_t displayMode, uint32_t selectionText, uint32_t selectionBack) const;

    // The character at x (trailing half: the one after it); false for a
    // line with nothing but its line end.
    bool CharacterAtX(int x, int& index, int* characterX = nullptr) const;
    bool CharacterAndTrailingAtX(int x, int& index, bool& trailing) const;
    int XOfCharacter(int index, bool trailing) const;

    int CharacterCount() const { return int(m_attrs.size()); }
    int Width() const { return m_width; }
    // A control character's box width (for the tests and the hex editor).
    static int BoxWidth(const TextViewFont& font, uint32_t displayMode, uint32_t code);
    // The cell of a character: left and right x.
    void CellOf(int index, int& left, int& right) const;
    const std::vector<CharAttr>& Attributes() const { return m_attrs; }

private:
    void ComputeCells() const;
    // The last character a hit test may answer (line ends left out).
    int HitLimit() const;

    QTextLayout m_layout;
    std::vector<CharAttr> m_attrs;
    WString m_source; // the characters, before stand-ins
    TextViewFont m_font;
    int m_width = 0;
    mutable std::vector<int> m_cellLeft, m_cellRight; // filled on first need
};
