// The text control on screen, headless: what it paints (margin, numbers,
// current line, terms, shading, control boxes, selections), its line
// layout's hit tests, scrolling by wheel, keys and scroll bar, and a large
// file shown while its index is built.
#include "viewers/textview/ui/TextView.h"

#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"
#include "tests/viewers/textview/TextFixtures.h"

#include "platform/ui/WidgetMap.h"

#include <QAccessible>

#include "mainframe/commands/MenuResource.h"
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace
{
// The tests compare pixels for exact colour and compute x as column times average width. Both need
// this font: without antialiasing a glyph pixel has the plain text colour, a monospaced face gives
// letters and digits one width, and a size in pixels does not change with the screen's DPI.
QFont TestFont()
{
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// A shown control over the bytes, in the test font.
struct Shown
{
    // Sets the font before showing the view and loading the bytes, then runs the event loop once
    // so that the first show and paint events are handled before a test measures anything. The
    // font message carries a pointer to a local, which is valid only until the constructor
    // returns.
    explicit Shown(const std::string& bytes, QSize size = QSize(640, 300))
    {
        const QFont font = TestFont();
        view.SendMessage(WM_SETFONT, WPARAM(&font));
        view.resize(size);
        view.show();
        // The length travels beside the pointer, so bytes with a NUL inside arrive whole. The
        // check is EXPECT because gtest's ASSERT macros return from the function and do not
        // compile in a constructor.
        EXPECT_EQ(view.SendMessage(WM_USER + 28, bytes.size(), LPARAM(bytes.data())), 1);
        QApplication::processEvents();
    }
    // Takes the viewport alone, so x 0 is the left edge of the margin and y 0 the top of the first
    // visible line. RGB32 drops the alpha channel, which leaves plain colours to compare. The
    // picture is also saved under the given name, so names should differ between grabs.
    QImage Grab(const char* name)
    {
        const QImage image =
            view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        SaveTestImage(image, QString("textview-") + name);
        return image;
    }
    int LineTop(uint64_t line) const
    {
        return int(line - view.GetFirstVisibleLine()) * view.GetLineHeight();
    }
    TextView view;
};

// Pixels in the rectangle that are not the colour.
int CountOther(const QImage& image, const QRect& rect, const QColor& color)
{
    int count = 0;
    // Clipping keeps pixelColor inside the image. QRect's bottom and right are inclusive, hence
    // the <= in the loops. A rectangle wholly outside the image becomes empty and counts as 0.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) != color)
                ++count;
    return count;
}

// Counts the matches as the clipped area less the pixels that differ. The rectangle has to be
// clipped here too, since its area is part of the result: of 21 by 10 pixels with 105 others, 210
// - 105 = 105 match.
int CountColor(const QImage& image, const QRect& rect, const QColor& color)
{
    const QRect r = rect.intersected(image.rect());
    return r.width() * r.height() - CountOther(image, r, color);
}

// Builds numbered lines of a fixed byte length, which lets the tests compute offsets by
// multiplication. The default form gives 8 characters and CR LF, so line n starts at 10 * n as
// long as n is below 1000. A form must take exactly one int, and its result is cut at 127
// characters by the buffer.
std::string Lines(int count, const char* form = "line %03d\r\n")
{
    std::string text;
    char line[128];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(line, sizeof line, form, i);
        text += line;
    }
    return text;
}

TEST(TextViewPaint, EmptyDocumentMarginNumbersAndCurrentLine)
{
    Shown empty("");
    const QImage blank = empty.Grab("empty");
    // The whole viewport is compared, so an empty document may show neither the margin strip nor a
    // caret line: each pixel must have the background, colour 1.
    EXPECT_EQ(CountOther(blank, blank.rect(), ColorRefToQColor(empty.view.GetColor(1))), 0);

    // Nine lines with a line end and one without make ten lines, numbered 0 to 9. The count with
    // two digits matters for the number column measured below.
    Shown shown(Lines(9) + "last");
    // Without icons and numbers: a 21-pixel checker strip.
    EXPECT_EQ(shown.view.GetMarginWidth(), 21);
    QImage image = shown.Grab("checker");
    const QColor a = ColorRefToQColor(shown.view.GetColor(6)),
                 b = ColorRefToQColor(shown.view.GetColor(7));
    EXPECT_EQ(CountColor(image, QRect(0, 0, 21, 10), a) + CountColor(image, QRect(0, 0, 21, 10), b),
              210);
    // The two colours together must fill the strip, and evenly. In a pattern that alternates pixel
    // by pixel, rows of 21 hold 11 and 10 pixels of a colour by turns, so ten rows hold 5 * 11 + 5
    // * 10 = 105.
    EXPECT_EQ(CountColor(image, QRect(0, 0, 21, 10), a), 105);
    EXPECT_NE(image.pixelColor(21, 5), a);

    static const MarginImageList& images = DefaultMarginImages();
    shown.view.SendMessage(WM_USER + 9, WPARAM(&images));
    shown.view.SendMessage(TVM_SETLINEMARK, 1, 0);
    shown.view.SendMessage(TVM_SETLINEMARK, 12, 0); // past the line count: not drawn
    // The first argument is the mask of the bits to change and the second their new values, so
    // this turns on 0x10, 0x02 and 0x01 and leaves the other options as they were.
    shown.view.SendMessage(TVM_SETOPTIONS, 0x13, 0x13);
    uint64_t caret = 10; // line 1
    shown.view.SendMessage(TVM_SETCARET, WPARAM(&caret));
    QApplication::processEvents();
    image = shown.Grab("numbers-current-line");
    const int margin = shown.view.GetMarginWidth();
    const int lineHeight = shown.view.GetLineHeight();
    // The margin is now made of the 20 pixel icon strip, the number column and one more pixel. The
    // number column is therefore searched from x 20, and its right bound below stays two pixels
    // short of the margin's end.
    EXPECT_EQ(margin, 20 + shown.view.GetLineNumberWidth() + 1);
    const QColor numberColor = ColorRefToQColor(shown.view.GetColor(8));
    const int numbersLeft = 20, numbersRight = margin - 2, avg = shown.view.GetFont().averageWidth;
    for (int line = 0; line < 13; ++line)
    {
        // The start values stand for no ink at all: a line without a pixel in the number colour
        // leaves rightmost at -1, which the lines past the count are checked for.
        int leftmost = 1 << 20, rightmost = -1;
        for (int y = shown.LineTop(line) + 1; y < shown.LineTop(line) + lineHeight - 1; ++y)
            for (int x = numbersLeft; x < numbersRight; ++x)
                if (image.pixelColor(x, y) == numberColor)
                {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
        if (line >= 10)
        {
            EXPECT_EQ(rightmost, -1) << "no number past the line count, line " << line;
            continue;
        }
        // " 1 " of a count with two digits (" 10 "): right-aligned, the
        // first digit's place is blank.
        if (line < 9)
        {
            EXPECT_GT(leftmost, numbersLeft + 2 * avg) << "line " << line;
        }
        // The column is four places wide here: blank, tens, units, blank. Two average widths back
        // from the right bound is just left of the units place, so ink beyond it shows that the
        // last digit stands there, for the tenth line as well.
        EXPECT_GT(rightmost, numbersRight - 2 * avg) << "line " << line;
    }
    // The mark image on line 1, none on line 9 or a line past the count.
    const QRect icons1(0, shown.LineTop(1), 20, lineHeight);
    EXPECT_GT(CountOther(image, icons1, ColorRefToQColor(shown.view.GetColor(6))), 20);
    for (int line : {0, 12})
    {
        const QRect icons(0, shown.LineTop(line), 20, lineHeight);
        EXPECT_EQ(CountOther(image, icons, ColorRefToQColor(shown.view.GetColor(6))), 0) << line;
    }
    // The caret line: colour 13 inside, frame in colour 14.
    const int top = shown.LineTop(1);
    // Three hundred pixels into the text area is far to the right of the eight characters on the
    // line, so the samples meet no glyphs. The middle row gives the fill, the first and last rows
    // of the line give the frame, and the next line must be back to colour 1.
    EXPECT_EQ(image.pixelColor(margin + 300, top + lineHeight / 2),
              ColorRefToQColor(shown.view.GetColor(13)));
    EXPECT_EQ(image.pixelColor(margin + 300, top), ColorRefToQColor(shown.view.GetColor(14)));
    EXPECT_EQ(image.pixelColor(margin + 300, top + lineHeight - 1),
              ColorRefToQColor(shown.view.GetColor(14)));
    EXPECT_EQ(image.pixelColor(margin + 300, shown.LineTop(2) + lineHeight / 2),
              ColorRefToQColor(shown.view.GetColor(1)));
}

TEST(TextViewPaint, ControlCharactersInEveryMode)
{
    // Each mode pairs the label expected for character 1 with whether the box shows ink. The blank
    // mode has a space for its label and still expects ink, so its box must be painted even
    // without a readable label. The hidden mode keeps the character as its own label and paints
    // nothing in the text colour.
    struct Case
    {
        uint32_t mode;
        const char16_t* label;
        bool ink;
    } const cases[] = {{TVD_DECIMAL, u"01", true},
                       {TVD_HEX, u"01", true},
                       {TVD_NAME, u"SOH", true},
                       {TVD_BLANK, u" ", true},
                       {TVD_HIDDEN, u"\x01", false}};
    for (const Case& c : cases)
    {
        // The z is not a hexadecimal digit, so the escape ends after 01 and the control character
        // stands at index 1 between two ordinary letters.
        Shown shown(std::string("a\x01z\r\n"));
        shown.view.SendMessage(TVM_SETDISPLAYMODE, c.mode);
        QApplication::processEvents();
        EXPECT_EQ(ControlCharLabel(c.mode, 1), WString(c.label));
        const LineLayout* layout = shown.view.GetLineLayout(0);
        ASSERT_NE(layout, nullptr);
        int left = 0, right = 0;
        // CellOf answers in the layout's own coordinates, with 0 at the start of the text. The
        // margin width has to be added before the cell can be looked up in the picture.
        layout->CellOf(1, left, right);
        const TextViewFont& font = shown.view.GetFont();
        EXPECT_EQ(right - left, LineLayout::BoxWidth(font, c.mode, 1)) << c.mode;
        const QImage image = shown.Grab(("control-" + std::to_string(c.mode)).c_str());
        const int margin = shown.view.GetMarginWidth();
        // The cell is narrowed by one pixel on each side, which keeps ink of the neighbouring
        // letters at its edges out of the count.
        const QRect cell(margin + left + 1, 0, right - left - 2, shown.view.GetLineHeight());
        const QColor text = ColorRefToQColor(shown.view.GetColor(0));
        if (c.ink)
            EXPECT_GT(CountColor(image, cell, text), 10) << c.mode;
        else
            EXPECT_EQ(CountOther(image, cell, ColorRefToQColor(shown.view.GetColor(1))), 0)
                << c.mode;
    }
}

// Covers the three kinds of line end in one document. CR LF counts as a single drawn character, an
// empty cell of average width, while a lone LF or CR gets the box of a control character, with the
// width BoxWidth gives for 10 or 13.
TEST(TextViewPaint, LineEndsShowAsBlankOrBox)
{
    Shown shown("a\r\nb\nc\r");
    const LineLayout* crlf = shown.view.GetLineLayout(0);
    ASSERT_NE(crlf, nullptr);
    EXPECT_EQ(crlf->CharacterCount(), 2); // the LF is not drawn
    int left = 0, right = 0;
    crlf->CellOf(1, left, right);
    EXPECT_EQ(right - left, shown.view.GetFont().averageWidth);
    const QImage image = shown.Grab("line-ends");
    const int margin = shown.view.GetMarginWidth();
    const QColor text = ColorRefToQColor(shown.view.GetColor(0));
    const int h = shown.view.GetLineHeight();
    EXPECT_EQ(CountColor(image, QRect(margin + left, 0, right - left, h), text), 0);
    for (uint64_t line : {1u, 2u})
    {
        const LineLayout* layout = shown.view.GetLineLayout(line);
        ASSERT_NE(layout, nullptr);
        layout->CellOf(1, left, right);
        EXPECT_EQ(right - left,
                  LineLayout::BoxWidth(shown.view.GetFont(), TVD_HIDDEN, line == 1 ? 10 : 13));
        // Mode 256 paints the box in the background: switch to names.
    }
    shown.view.SendMessage(TVM_SETDISPLAYMODE, TVD_NAME);
    QApplication::processEvents();
    const QImage named = shown.Grab("line-ends-named");
    for (uint64_t line : {1u, 2u})
    {
        // The layout is asked for again after the switch, because the width of a box depends on
        // the display mode and the cells measured before belong to the hidden mode.
        const LineLayout* layout = shown.view.GetLineLayout(line);
        layout->CellOf(1, left, right);
        EXPECT_GT(
            CountColor(named, QRect(margin + left, shown.LineTop(line), right - left, h), text),
            20);
    }
}

// Works on LineLayout directly, without a control: first the tab width and the mapping between x
// and character, then the painting of a selection that cuts through joined letters.
TEST(TextViewLayout, TabsHitTestsAndShapedSelection)
{
    const TextViewFont font = MakeTextViewFont(TestFont());
    LineLayout tab;
    ASSERT_TRUE(tab.Layout(u"\t", nullptr, font, 4 * font.averageWidth, TVD_HIDDEN));
    EXPECT_EQ(tab.Width(), 4 * font.averageWidth);

    // Past the end: the last position before the line end.
    WString text = u"abc\r\n";
    std::vector<CharAttr> attrs;
    LineAttributeInput in;
    BuildLineAttributes(in, text, attrs);
    LineLayout line;
    ASSERT_TRUE(line.Layout(text, &attrs, font, 4 * font.averageWidth, TVD_HIDDEN));
    int index = -1;
    ASSERT_TRUE(line.CharacterAtX(10000, index));
    // Indexes 0 to 2 are the letters and 3 is the CR, so an x far to the right lands before the
    // line end and never between CR and LF. An x left of the text is clamped to the first
    // character.
    EXPECT_EQ(index, 3);
    ASSERT_TRUE(line.CharacterAtX(-5, index));
    EXPECT_EQ(index, 0);
    bool trailing = false;
    // The x is one and three quarters of a cell. With a width of 8 that is 8 + 6 = 14, inside the
    // cell of character 1 (8 to 15) and in its right half, hence index 1 with trailing set.
    ASSERT_TRUE(line.CharacterAndTrailingAtX(font.averageWidth + font.averageWidth * 3 / 4, index,
                                             trailing));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(trailing);
    EXPECT_EQ(line.XOfCharacter(2, false), 2 * font.averageWidth);
    LineLayout onlyEnd;
    WString crlf = u"\r\n";
    BuildLineAttributes(in, crlf, attrs);
    ASSERT_TRUE(onlyEnd.Layout(crlf, &attrs, font, 8, TVD_HIDDEN));
    // A line made of nothing but its line end has no character to hit, so the call reports
    // failure; callers must look at the result before they use the index.
    EXPECT_FALSE(onlyEnd.CharacterAtX(3, index));

    // Half of a shaped Arabic word selected: the word's ink is where it
    // was, only the selected half takes the selection's colours.
    QFont sans("DejaVu Sans");
    sans.setPixelSize(20);
    sans.setStyleStrategy(QFont::NoAntialias);
    const TextViewFont arabicFont = MakeTextViewFont(sans);
    const WString word = u"\u0645\u0631\u062D\u0628\u0627\u0020\u0633\u0644\u0627\u0645";
    LineLayout arabic;
    ASSERT_TRUE(arabic.Layout(word, nullptr, arabicFont, 32, TVD_HIDDEN));
    // Paints the same layout into a new white picture with the given range selected. The selection
    // is state kept in the layout between calls, so it is set anew for each picture, and an equal
    // start and end mean none. The text starts at x 10 and its line covers rows 5 to 34, numbers
    // which the comparison below relies on.
    auto draw = [&](int64_t from, int64_t to)
    {
        QImage image(arabic.Width() + 20, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        arabic.SetSelection(from, to);
        arabic.Draw(painter, 10, 5, 30, image.rect(), TVD_HIDDEN, RGB(255, 255, 255),
                    RGB(0, 0, 200));
        return image;
    };
    const QImage plain = draw(0, 0);
    const QImage half = draw(0, 3);
    SaveTestImage(plain, "textview-arabic-plain");
    SaveTestImage(half, "textview-arabic-half-selected");
    int selectedLeft = 1 << 30, selectedRight = -1;
    // The text runs from right to left, so the cell of character 0 stands to the right of the cell
    // of character 2. Taking the smallest left and the largest right gives the selected span in
    // either direction; the 10 added is the x at which the layout was drawn.
    for (int i = 0; i < 3; ++i)
    {
        int left = 0, right = 0;
        arabic.CellOf(i, left, right);
        selectedLeft = std::min(selectedLeft, left + 10);
        selectedRight = std::max(selectedRight, right + 10);
    }
    ASSERT_LT(selectedLeft, selectedRight);
    int inkOutside = 0, differOutside = 0, selectedPixels = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
        {
            const bool inside = x >= selectedLeft && x < selectedRight && y >= 5 && y < 35;
            const QColor p = plain.pixelColor(x, y), h = half.pixelColor(x, y);
            if (inside)
            {
                // Ink of the plain picture shows as the selection's text.
                if (p == Qt::black)
                    EXPECT_EQ(h, QColor(255, 255, 255)) << x << "," << y;
                else
                    selectedPixels += h == QColor(0, 0, 200);
            }
            else
            {
                inkOutside += p == Qt::black;
                differOutside += p != h;
            }
        }
    // Enough ink outside the selection is required first, since finding no difference there would
    // say nothing if that part of the picture were blank.
    EXPECT_GT(inkOutside, 50);
    EXPECT_EQ(differOutside, 0);
    EXPECT_GT(selectedPixels, 50);
}

TEST(TextViewPaint, TermsAndLongLineShading)
{
    std::string line = "foo bar Foo ";
    line += std::string(100 - line.size(), 'x');
    // A hundred columns of this font do not fit the default width of 640 pixels. The wider control
    // keeps the cells of columns 80 and 99 inside the picture, where clipping would otherwise
    // leave nothing to count.
    Shown shown(line + "\r\n", QSize(1200, 200));
    std::vector<WString> terms = {u"foo", u"bar"};
    shown.view.SendMessage(TVM_SETTERMS, 0, LPARAM(&terms));
    shown.view.SendMessage(TVM_SETOPTIONS, TVO_LONG_LINES, TVO_LONG_LINES);
    QApplication::processEvents();
    const QImage image = shown.Grab("terms-long-lines");
    const LineLayout* layout = shown.view.GetLineLayout(0);
    ASSERT_NE(layout, nullptr);
    const int margin = shown.view.GetMarginWidth();
    const int h = shown.view.GetLineHeight();
    auto cell = [&](int i)
    {
        int left = 0, right = 0;
        layout->CellOf(i, left, right);
        return QRect(margin + left, 0, right - left, h);
    };
    const QColor red(255, 0, 0);
    // The cells are the first letters of the three words. The third is written with a capital
    // while the term is not, so the match must ignore case. Cell 12 is the first x of the filler
    // and must stay free of red.
    for (int i : {0, 4, 8}) // foo, bar, Foo
        EXPECT_GT(CountColor(image, cell(i), red), 3) << i;
    EXPECT_EQ(CountColor(image, cell(12), red), 0);
    const QColor shade = ColorRefToQColor(shown.view.GetColor(11));
    // The shading starts after 80 columns: index 79 is the last unshaded cell and index 80 the
    // first shaded one.
    EXPECT_EQ(CountColor(image, cell(79).adjusted(0, 0, 0, 0), shade), 0);
    EXPECT_GT(CountColor(image, cell(80), shade), 0);
    EXPECT_GT(CountColor(image, cell(99), shade), 0);
}

TEST(TextViewPaint, BlockSelectionSelectsTheSameColumnsOnEachLine)
{
    Shown shown(Lines(6));
    const int avg = shown.view.GetFont().averageWidth;
    shown.view.SetBlockSelection(3, 5 * avg + 1, 1, 2 * avg + 1);
    QApplication::processEvents();
    const QImage image = shown.Grab("block-selection");
    // A selection has a different background with and without the focus. Asking the view which
    // applies keeps the test independent of whether the platform gave it the focus.
    const QColor back = ColorRefToQColor(shown.view.GetColor(shown.view.hasFocus() ? 3 : 5));
    const int margin = shown.view.GetMarginWidth();
    for (int line = 0; line < 6; ++line)
    {
        const bool inBlock = line >= 1 && line <= 3;
        for (int column = 0; column < 8; ++column)
        {
            // The sample is centred in the column but only one pixel below the top of the line,
            // where the background shows and not the letters.
            const QPoint middle(margin + column * avg + avg / 2, shown.LineTop(line) + 1);
            const bool selected = inBlock && column >= 2 && column < 5;
            EXPECT_EQ(image.pixelColor(middle) == back, selected) << line << "," << column;
        }
    }
}

TEST(TextViewInput, ClicksKeysAndDrags)
{
    Shown shown(Lines(40, "word%03d alpha beta\r\n"));
    TextView& view = shown.view;
    view.setFocus();
    const int avg = view.GetFont().averageWidth;
    const int margin = view.GetMarginWidth();
    const int lineLength = 20; // "word000 alpha beta" + CR LF
    // Points just inside the left edge of a cell, so a click there puts the caret before that
    // character. It measures from the first visible line at the moment of the call, so the same
    // line gives another y after scrolling.
    auto at = [&](int column, int line)
    { return QPoint(margin + column * avg + 1, shown.LineTop(uint64_t(line)) + 2); };

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(8, 2));
    EXPECT_EQ(view.GetCaretOffset(), uint64_t(2 * lineLength + 8));
    QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
    // The caret was before "alpha", at column 8. Ctrl+Right stops right after the word at column
    // 13, not at the start of the next one. Shift+End then extends from there to column 18, in
    // front of the CR.
    EXPECT_EQ(view.GetCaretOffset(), uint64_t(2 * lineLength + 13));
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.GetSelectionAnchor(), uint64_t(2 * lineLength + 13));
    EXPECT_EQ(view.GetSelectionEnd(), uint64_t(2 * lineLength + 18));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.GetCaretLine(), 3u);
    // Moving without Shift drops the selection that the key before had made.
    EXPECT_EQ(view.SelectionLength(nullptr), 0u);

    // A double click selects the word under the pointer.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(10, 4));
    EXPECT_EQ(view.GetSelectionAnchor(), uint64_t(4 * lineLength + 8));
    EXPECT_EQ(view.GetSelectionEnd(), uint64_t(4 * lineLength + 13));

    // Alt-drag: a rectangle of columns 2..5 on lines 1..3, drawn as such,
    // while the linear range runs from the press to the pointer.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::AltModifier, at(2, 1));
    QTest::mouseMove(view.viewport(), at(5, 3));
    EXPECT_EQ(view.GetSelectionKind(), 3u);
    EXPECT_EQ(view.GetSelectionAnchor(), uint64_t(lineLength + 2));
    EXPECT_EQ(view.GetSelectionEnd(), uint64_t(3 * lineLength + 5));
    QApplication::processEvents();
    const QImage image = shown.Grab("alt-drag-block");
    const QColor back = ColorRefToQColor(view.GetColor(view.hasFocus() ? 3 : 5));
    for (int line = 0; line < 5; ++line)
        for (int column = 0; column < 8; ++column)
        {
            const QPoint middle(margin + column * avg + avg / 2, shown.LineTop(uint64_t(line)) + 1);
            const bool selected = line >= 1 && line <= 3 && column >= 2 && column < 5;
            EXPECT_EQ(image.pixelColor(middle) == back, selected) << line << "," << column;
        }

    // Dragging below the text starts the 30 ms timer; moving back stops it.
    QTest::mouseMove(view.viewport(), QPoint(at(3, 0).x(), view.viewport()->height() + 30));
    EXPECT_TRUE(view.IsAutoScrolling());
    // The test performs the timer's step itself, so the scrolling is checked without waiting for
    // real time to pass.
    EXPECT_TRUE(view.AutoScrollTick());
    EXPECT_GT(view.GetFirstVisibleLine(), 0u);
    // The button is still held from the Alt press above, so this move continues the same drag. The
    // view has scrolled by now, and the point is computed from the new first line.
    QTest::mouseMove(view.viewport(), at(3, 2));
    EXPECT_FALSE(view.IsAutoScrolling());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(3, 2));
    EXPECT_EQ(view.GetMouseMode(), 0u);
}

// Reads the whole document in pieces of 1024 characters until a read returns 0. The buffer is not
// terminated, so the count returned decides how much is appended.
WString DocumentText(TextView& view)
{
    TextReader reader = view.GetDocument().MakeReader(0);
    WString text;
    WChar buffer[1024];
    for (size_t n; (n = reader.Read(buffer, 1024)) > 0;)
        text.append(buffer, n);
    return text;
}

// One editing session in which each step starts from the caret, selection and text left by the one
// before, so the expected offsets hold only in this order. "first" and its CR LF take 7 bytes,
// which puts the click at column 6 of the second line at 13.
TEST(TextViewInput, TypingCopyPasteOverwriteAndUndo)
{
    Shown shown("first\r\nsecond line\r\nthird\r\n");
    TextView& view = shown.view;
    view.setFocus();
    const int avg = view.GetFont().averageWidth;
    const QPoint second(view.GetMarginWidth() + 6 * avg + 1, shown.LineTop(1) + 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(view.GetCaretOffset(), 13u);
    std::vector<UINT> notes;
    QTest::keyClicks(&view, "hello");
    EXPECT_EQ(DocumentText(view), u"first\r\nsecondhello line\r\nthird\r\n");
    EXPECT_EQ(view.GetCaretOffset(), 18u);
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectionLength(nullptr), 5u);
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), " line");
    // End without Shift first clears the copied selection and leaves the caret at 23. The paste
    // therefore inserts its five characters, ending at 28, instead of replacing the selected ones.
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(DocumentText(view), u"first\r\nsecondhello line line\r\nthird\r\n");
    EXPECT_EQ(view.GetCaretOffset(), 28u);
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClick(&view, Qt::Key_Insert);
    EXPECT_EQ(view.GetEditMode(), 2u);
    // In overwrite mode the three letters replace "sec" and the length stays the same; the caret
    // goes from 7 to 10. Insert is pressed again before Enter, so that the line breaks are added
    // in insert mode.
    QTest::keyClicks(&view, "SEC");
    EXPECT_EQ(DocumentText(view), u"first\r\nSECondhello line line\r\nthird\r\n");
    EXPECT_EQ(view.GetCaretOffset(), 10u);
    // Enter decided from the key: CR LF; with Ctrl: LF.
    QTest::keyClick(&view, Qt::Key_Insert);
    EXPECT_EQ(view.GetEditMode(), 1u);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(DocumentText(view), u"first\r\nSEC\r\n\nondhello line line\r\nthird\r\n");
    // Keys held with Ctrl or Alt do not type.
    QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Q, Qt::AltModifier);
    // A line break closes the undo step it ends: the LF alone, then the
    // overwrite typing with its CR LF, the paste, the typing.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DocumentText(view), u"first\r\nSEC\r\nondhello line line\r\nthird\r\n");
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DocumentText(view), u"first\r\nsecondhello line line\r\nthird\r\n");
    // Undoing the overwrite brings back "sec" and leaves it selected, from 7 to 10. Undoing the
    // paste after that puts the caret back at 23, where the paste began; the typed "hello" is
    // still in the text.
    EXPECT_EQ(view.GetSelectionAnchor(), 7u);
    EXPECT_EQ(view.GetCaretOffset(), 10u);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DocumentText(view), u"first\r\nsecondhello line\r\nthird\r\n");
    EXPECT_EQ(view.GetCaretOffset(), 23u);
    QApplication::processEvents();
    const QImage image = shown.Grab("typed-hello");
    // The typed text is drawn in its line: ink where "hello" stands.
    const QColor back = ColorRefToQColor(view.GetColor(1));
    const int margin = view.GetMarginWidth();
    EXPECT_GT(CountOther(image,
                         QRect(margin + 6 * avg, shown.LineTop(1), 5 * avg, view.GetLineHeight()),
                         back),
              20);
    EXPECT_EQ(CountOther(image,
                         QRect(margin + 6 * avg, shown.LineTop(4), 5 * avg, view.GetLineHeight()),
                         back),
              0);
}

// Closes the next popup menu as soon as it shows, keeping its items'
// texts and states; clicks the item of that text when one is named.
struct PopupWatch
{
    std::vector<std::pair<QString, bool>> items;
    bool shown = false;
    void Arm(const QString& click = QString())
    {
        // A menu holds up its caller in an event loop of its own, so the check has to be queued
        // before the menu is opened and then runs from inside that loop. The callback captures
        // this: the watch must stay alive until the timer has fired, also when no menu appears.
        QTimer::singleShot(0,
                           [this, click]
                           {
                               auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                               if (!menu)
                                   return;
                               shown = true;
                               QAction* chosen = nullptr;
                               for (QAction* action : menu->actions())
                               {
                                   // Separators are left out, so the indexes and counts the tests
                                   // use refer to real items only.
                                   if (action->isSeparator())
                                       continue;
                                   items.emplace_back(action->text(), action->isEnabled());
                                   if (action->text() == click)
                                       chosen = action;
                               }
                               // One of the two keys is sent in either case, because the menu's
                               // event loop ends only when the menu closes. The chosen item is
                               // made active first, and Return then triggers it as it would for a
                               // user.
                               if (chosen)
                               {
                                   menu->setActiveAction(chosen);
                                   QTest::keyClick(menu, Qt::Key_Return);
                               }
                               else
                                   QTest::keyClick(menu, Qt::Key_Escape);
                           });
    }
};

TEST(TextViewMenus, RightPressAndKeyboardMenu)
{
    Shown shown("alpha beta\r\n");
    TextView& view = shown.view;
    view.setFocus();
    const QPoint inside(view.GetMarginWidth() + 20, 5);
    // No menu named yet: a right press shows nothing.
    PopupWatch none;
    none.Arm();
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, inside);
    // With no menu to run an event loop, the queued check has not fired yet. This call lets it
    // run, so that the flag means a look was taken and no popup was found.
    QApplication::processEvents();
    EXPECT_FALSE(none.shown);

    RegisterMenuResource(
        9401, {MenuPopup(u"Popup0", {MenuCommand(57634, u"&Copy\tCtrl+C"), MenuSeparator(),
                                     MenuCommand(57642, u"Select &All")})});
    view.SendMessage(TVM_SETMENURESOURCE, 9401, 0);
    PopupWatch resource;
    resource.Arm();
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, inside);
    // Read straight after the click, with no processEvents between: the menu has opened, been
    // inspected and closed before the press returns.
    EXPECT_TRUE(resource.shown);
    ASSERT_EQ(resource.items.size(), 2u);
    EXPECT_EQ(resource.items[0].first, "&Copy\tCtrl+C");
    // A missing submenu shows nothing.
    view.SendMessage(TVM_SETMENURESOURCE, 9401, 3);
    PopupWatch missing;
    missing.Arm();
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, inside);
    QApplication::processEvents();
    EXPECT_FALSE(missing.shown);

    // Shift+F10: the built-in menu; in read-only mode cut, paste and delete
    // are disabled; copy only needs a selection.
    QGuiApplication::clipboard()->setText("x");
    view.SendMessage(WM_USER + 25, 0);
    view.SendMessage(WM_USER + 19); // select all
    PopupWatch builtin;
    builtin.Arm();
    // The menu resource still names a missing submenu at this point, for which a right press
    // showed nothing; the key brings up the built-in items all the same.
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(builtin.items.size(), 9u);
    const std::vector<std::pair<QString, bool>> readOnly = {
        {"&Undo", false},
        {"&Redo", false},
        {"Cu&t", false},
        {"&Copy", true},
        {"&Paste", false},
        {"&Delete", false},
        {"&Select All", true},
        {"&Right to left Reading order", true},
        {"&Show Unicode control characters", true}};
    EXPECT_EQ(builtin.items, readOnly);

    // Editable: a chosen item performs its message on the control.
    view.SendMessage(WM_USER + 25, 1);
    PopupWatch cut;
    cut.Arm("Cu&t");
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::processEvents();
    // Positions 2, 4 and 5 are Cut, Paste and Delete, as in the list above. The selection of the
    // whole text made in read-only mode is still there, so Cut empties the document and moves all
    // of it to the clipboard.
    EXPECT_TRUE(cut.items[2].second && cut.items[4].second && cut.items[5].second);
    EXPECT_EQ(DocumentText(view), u"");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha beta\r\n");
    PopupWatch names;
    names.Arm("&Show Unicode control characters");
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(view.GetDisplayMode(), uint32_t(TVD_NAME));
    EXPECT_TRUE(names.items[0].second); // something to undo now
}

// Counts the paint events of the widget it is installed on. Returning false passes the event on,
// so the widget still paints. It has to be installed on the viewport, because a scroll area paints
// its contents there and not on the outer widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(TextViewProtocol, OptionsRedrawOnceAndCaretStaysInView)
{
    Shown shown(Lines(500));
    PaintCounter counter;
    shown.view.viewport()->installEventFilter(&counter);
    // Paints left over from showing the window are handled before the counter is cleared, so the
    // counts that follow belong to the option messages alone. The second message changes no bit
    // and must cause no paint.
    QApplication::processEvents();
    counter.paints = 0;
    shown.view.SendMessage(TVM_SETOPTIONS, 0x10, 0x10);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    counter.paints = 0;
    shown.view.SendMessage(TVM_SETOPTIONS, 0x10, 0x10);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // As an event, sent and posted.
    TextViewMessageEvent get(TVM_GETOPTIONS, 0xFF);
    QApplication::sendEvent(&shown.view, &get);
    EXPECT_EQ(get.result, 0x10);
    // Posted events are deleted by Qt after delivery and must come from the heap, whereas the one
    // sent above may be a local and can be read for its result afterwards. The mask 0x10 with the
    // value 0 clears that option.
    QApplication::postEvent(&shown.view, new TextViewMessageEvent(TVM_SETOPTIONS, 0x10, 0));
    QApplication::processEvents();
    EXPECT_EQ(shown.view.SendMessage(TVM_GETOPTIONS, 0xFF), 0);

    const int visible = shown.view.GetVisibleLines();
    ASSERT_GT(visible, 3);
    auto inView = [&](uint64_t line)
    {
        return line >= shown.view.GetFirstVisibleLine() &&
               line < shown.view.GetFirstVisibleLine() + uint64_t(visible);
    };
    uint64_t offset = 10 * 300;
    shown.view.SendMessage(TVM_SETCARET, WPARAM(&offset));
    EXPECT_EQ(shown.view.SendMessage(TVM_GETCARETLINE), 300);
    EXPECT_TRUE(inView(300));
    offset = 10 * 20;
    shown.view.SendMessage(TVM_SETFIRSTVISIBLE, WPARAM(&offset));
    EXPECT_EQ(shown.view.GetFirstVisibleLine(), 20u);
    EXPECT_EQ(shown.view.SendMessage(TVM_FIRSTVISIBLEOFFSET), 200);
    shown.view.SendMessage(TVM_REFRESH);
    EXPECT_TRUE(inView(300));
    // A stored position past the end: the caret goes to the end.
    offset = 1u << 31;
    EXPECT_EQ(uint64_t(shown.view.SendMessage(TVM_SETCARET, WPARAM(&offset))), 5000u);
    EXPECT_TRUE(inView(500));
}

TEST(TextViewScroll, WheelKeysAndScrollBar)
{
    Shown shown(Lines(500));
    QApplication::setWheelScrollLines(1);
    const QPoint at = shown.view.viewport()->rect().center();
    auto wheel = [&](int delta)
    {
        QWheelEvent event(at, shown.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.view.viewport(), &event);
    };
    // An angle of 120 is one wheel notch. Half a notch up at the top does nothing and takes
    // nothing off the next turn: two notches down give six lines, three to a notch, although Qt's
    // own setting was put to one.
    wheel(60);
    EXPECT_EQ(shown.view.GetFirstVisibleLine(), 0u);
    wheel(-240);
    EXPECT_EQ(shown.view.GetFirstVisibleLine(), 6u);
    wheel(240);
    EXPECT_EQ(shown.view.GetFirstVisibleLine(), 0u);

    shown.view.setFocus();
    // Page Down moves the caret a page; the view follows it to the last row.
    QTest::keyClick(&shown.view, Qt::Key_PageDown);
    EXPECT_EQ(shown.view.GetCaretLine(), uint64_t(shown.view.GetVisibleLines()));
    EXPECT_EQ(shown.view.GetFirstVisibleLine(), 1u);

    QScrollBar* bar = shown.view.verticalScrollBar();
    // Rebuilds the bar's style option from its public values, since QScrollBar's own method for
    // this is protected. The style needs the range, position and steps to say where the lower
    // arrow lies. A style without arrows gives no valid rectangle, which the check below catches.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect down = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarAddLine, bar);
    ASSERT_TRUE(down.isValid());
    const uint64_t before = shown.view.GetFirstVisibleLine();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, down.center());
    EXPECT_EQ(shown.view.GetFirstVisibleLine(), before + 1);
    EXPECT_EQ(bar->value(), int(before + 1));

    // What the scrolls uncovered is painted: the page shows the lines from
    // the first visible one, as a fresh paint of them does.
    QApplication::processEvents();
    const QImage scrolled = shown.Grab("scrolled");
    shown.view.viewport()->repaint();
    const QImage fresh =
        shown.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Compares only the text area to the right of the margin, over the rows that are fully
    // visible. The content check at the end is needed because two blank pictures would be equal
    // too.
    const QRect text(shown.view.GetMarginWidth(), 0, 200,
                     shown.view.GetVisibleLines() * shown.view.GetLineHeight());
    EXPECT_EQ(scrolled.copy(text), fresh.copy(text));
    EXPECT_TRUE(ImageHasContent(scrolled.copy(text)));
}

// A screen reader (and the program's widget map) learns what the control
// shows from its accessible value: the lines on the screen, which follow
// the scrolling.
TEST(TextViewAccessible, ValueIsTheTextOnTheScreen)
{
    Shown shown(Lines(500), QSize(640, 200));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&shown.view);
    ASSERT_NE(iface, nullptr);
    const int rows = shown.view.GetVisibleLines();
    ASSERT_GT(rows, 2);
    QStringList lines = iface->text(QAccessible::Value).split(QLatin1Char('\n'));
    // The value may have more lines than there are fully visible rows, such as a row cut off at
    // the bottom, so only the rows counted are compared.
    ASSERT_GE(lines.size(), rows);
    EXPECT_EQ(lines.front(), QStringLiteral("line 000"));
    EXPECT_EQ(lines[rows - 1], QStringLiteral("line %1").arg(rows - 1, 3, 10, QLatin1Char('0')));

    ASSERT_TRUE(shown.view.ScrollTo(0, 250));
    lines = iface->text(QAccessible::Value).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.front(), QStringLiteral("line 250"));
    EXPECT_FALSE(iface->text(QAccessible::Value).contains(QStringLiteral("line 000")));
    // The value stays short for a screen of long lines.
    EXPECT_LE(shown.view.ShownText(100).text.size(), 100);

    // The selection on the screen is the text interface's, as offsets into
    // the value; one off the screen is none.
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->selectionCount(), 0);
    FindReplaceRequest request(u"line 252", u"", false, false, false, false, 0, true, 0);
    ASSERT_EQ(shown.view.Find(request), 1);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), QStringLiteral("line 252"));
    EXPECT_EQ(text->cursorPosition(), end);
    ASSERT_TRUE(shown.view.ScrollTo(0, 400));
    EXPECT_EQ(text->selectionCount(), 0);
}

// The program's widget map reads both, as the end-to-end tests do, for a
// control inside a window.
TEST(TextViewAccessible, TheWidgetMapShowsTheTextAndTheSelection)
{
    QWidget window;
    window.resize(640, 200);
    auto* view = new TextView(&window);
    view->setGeometry(window.rect());
    const QFont font = TestFont();
    view->SendMessage(WM_SETFONT, WPARAM(&font));
    window.show();
    const std::string bytes = Lines(50);
    ASSERT_EQ(view->SendMessage(WM_USER + 28, bytes.size(), LPARAM(bytes.data())), 1);
    QApplication::processEvents();
    FindReplaceRequest request(u"line 002", u"", false, false, false, false, 0, true, 0);
    ASSERT_EQ(view->Find(request), 1);
    const QString map = DescribeVisibleWidgets();
    // The map writes one line for a widget, so the line breaks inside the value appear as a
    // backslash and an n. The selection is listed as an entry of its own, with the found text at
    // the end.
    EXPECT_TRUE(map.contains(QStringLiteral("\tline 000\\nline 001\\nline 002\\n")))
        << map.toStdString();
    EXPECT_TRUE(map.contains(QStringLiteral("\tselection\t\t\t"))) << map.toStdString();
    EXPECT_TRUE(map.contains(QStringLiteral("\tline 002\n"))) << map.toStdString();
}

// Records the progress text the control passes on.
class ProgressText : public IOperationProgress
{
public:
    void SetText(const WString& value) override { text = value; }
    // Widens each byte to one character, which is right for ASCII text only. The paths in the
    // tests below are converted in the same way.
    void SetText(const std::string& value) override { text = WString(value.begin(), value.end()); }
    void SetPercent(BYTE) override {}
    bool Step() override { return true; }
    WString text;
};

TEST(TextViewFile, LargeFileShowsItsStartThenAllLinesAndSaveAsReopens)
{
    TempTree tree;
    const std::string path = tree.Path("big.log");
    // Eleven digits, a blank, "ok" and CR LF make 16 bytes, so 3 MiB hold 196608 lines. The index
    // has one more, 196609, for the empty line after the last line end.
    const std::string text = Lines(3 * 1024 * 1024 / 16, "%011d ok\r\n"); // 16 bytes a line
    ASSERT_TRUE(WriteFileBytes(path, text));
    const QFont font = TestFont();
    TextView view;
    view.SendMessage(WM_SETFONT, WPARAM(&font));
    view.resize(500, 300);
    view.show();
    ProgressText progress;
    view.SetProgressMonitor(&progress);
    const WString wide(path.begin(), path.end());
    ASSERT_EQ(view.SendMessage(TVM_OPEN, 0, LPARAM(wide.c_str())), 1);
    const uint64_t firstPart = view.LineCount();
    // Read before the event loop runs again, so the count covers just the part indexed while
    // opening, with the line begun after the last full one added.
    EXPECT_EQ(firstPart, TextDocument::kFirstIndexed / 16u + 1u);
    // Scrolling to the last line while the rest is still being read.
    view.ScrollBy(0, 1 << 30);
    SaveTestImage(view.viewport()->grab().toImage(), "textview-big-partial");
    // The wait keeps the event loop running, through which the rest of the index reaches the view;
    // a plain sleep would block that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.GetDocument().IsLineIndexPartial(); }, 120000));
    EXPECT_EQ(view.LineCount(), uint64_t(3 * 1024 * 1024 / 16 + 1));
    EXPECT_EQ(progress.text.substr(0, 5), u"Mbs: ");
    view.SendMessage(TVM_SETOPTIONS, TVO_LINE_NUMBERS, TVO_LINE_NUMBERS);
    // The number column is as wide as the largest line number with a blank on each side, so it has
    // to be measured from the final count and not from the partial one.
    EXPECT_EQ(view.GetLineNumberWidth(), MeasureTextWidth(view.GetFont().font, u" 196609 "));

    uint64_t caret = 16 * 1000 + 3;
    view.SendMessage(TVM_SETCARET, WPARAM(&caret));
    const std::string copy = tree.Path("copy.log");
    const WString wideCopy(copy.begin(), copy.end());
    ASSERT_EQ(view.SendMessage(TVM_SAVEAS, 0, LPARAM(wideCopy.c_str())), 1);
    EXPECT_EQ(view.GetDocument().GetFileName(), wideCopy);
    EXPECT_EQ(view.GetCaretOffset(), caret);
    EXPECT_EQ(view.GetCaretLine(), 1000u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.GetDocument().IsLineIndexPartial(); }, 120000));
}

TEST(TextViewFile, WordWrapFollowsTheWidthWithoutStoppingTheWindow)
{
    TempTree tree;
    const std::string path = tree.Path("wide.log");
    // The lines are 98 digits and CR LF, 100 bytes each. At this font size 98 columns are wider
    // than the 600 pixel control, so turning on the wrap must split them and raise the line count.
    ASSERT_TRUE(WriteFileBytes(path, Lines(3 * 1024 * 1024 / 100, "%098d\r\n")));
    const QFont font = TestFont();
    // Inside a window, so that a resize reaches the control at once.
    QWidget window;
    window.resize(700, 400);
    TextView view(&window);
    view.SendMessage(WM_SETFONT, WPARAM(&font));
    view.setGeometry(0, 0, 600, 300);
    window.show();
    const WString wide(path.begin(), path.end());
    ASSERT_EQ(view.SendMessage(TVM_OPEN, 1, LPARAM(wide.c_str())), 1);
    auto complete = [&] { return !view.GetDocument().IsLineIndexPartial(); };
    ASSERT_TRUE(QTest::qWaitFor(complete, 120000));
    const uint64_t unwrapped = view.LineCount();

    uint32_t on = 1;
    EXPECT_EQ(view.SendMessage(WM_USER + 32, 0, LPARAM(&on)), 1);
    EXPECT_EQ(view.SendMessage(WM_USER + 33), 1);
    ASSERT_TRUE(QTest::qWaitFor(complete, 120000));
    const uint64_t wrapped = view.LineCount();
    EXPECT_GT(wrapped, unwrapped);
    uint64_t caret = 100 * 20 + 7;
    view.SendMessage(TVM_SETCARET, WPARAM(&caret));

    // Narrower: the first MiB at once, the rest on the worker (whose
    // result is taken when its message is handled).
    view.setGeometry(0, 0, 400, 300);
    EXPECT_TRUE(view.GetDocument().IsLineIndexPartial());
    EXPECT_EQ(view.GetCaretOffset(), caret);
    ASSERT_TRUE(QTest::qWaitFor(complete, 120000));
    EXPECT_GT(view.LineCount(), wrapped);
    EXPECT_EQ(view.GetCaretOffset(), caret);
    // Wrapped lines fit the width, so there is no column to scroll to sideways.
    EXPECT_EQ(view.GetMaxFirstColumn(), 0u);
}

TEST(TextViewBadInput, OddTextLaysOutAndPaints)
{
    std::string text;
    // A long run of combining marks with no base letter before them, which gives the layout many
    // characters that have no width of their own to rely on.
    for (int i = 0; i < 1024; ++i)
        text += "\xCC\x81"; // U+0301
    text += "\r\n";
    // The length 8 is given because the literal has a NUL inside; without it the string would end
    // after "nul" and the rest would never reach the control.
    text += std::string("nul\0and\x01", 8) + "\xC2\x85\xC2\x9F c1\r\n";
    text += "abc \xE2\x80\xAE reversed\r\n";
    text += "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 fallback\r\n";
    Shown shown(text);
    shown.view.SendMessage(TVM_SETDISPLAYMODE, TVD_NAME);
    // Asks for the layout of each line the index reports, not of a fixed number, so the test does
    // not depend on which of these characters count as line ends.
    for (uint64_t line = 0; line < shown.view.LineCount(); ++line)
        EXPECT_NE(shown.view.GetLineLayout(line), nullptr) << line;
    const QImage image = shown.Grab("bad-input");
    EXPECT_TRUE(ImageHasContent(image));
}

} // namespace
