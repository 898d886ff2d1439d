/*
 * Turns one line's text, options and colours into the data needed to draw it, without touching a
 * window. Colour values stay symbolic until ResolveTextViewColor looks them up in a palette, while
 * BuildLineAttributes takes colours as given and layers shading, terms, selection and flags over
 * them. The remaining functions answer small separate questions about control characters, the
 * margin and words. They share no mutable state, so results depend only on the arguments.
 */
#include "viewers/textview/TextViewLine.h"

#include "base/CharClasses.h"
#include "base/Strings.h"

#include <algorithm>
#include <cstdio>

// Order matters, because colours are addressed by position: index 11 is the long-line colour and
// 13 the current-line one. Entries with kSystemColorBit follow whatever palette is passed later.
TextViewColors DefaultTextViewColors()
{
    return {kSystemColorBit | COLOR_WINDOWTEXT,
            kSystemColorBit | COLOR_WINDOW,
            kSystemColorBit | COLOR_HIGHLIGHTTEXT,
            kSystemColorBit | COLOR_HIGHLIGHT,
            kSystemColorBit | COLOR_INACTIVECAPTIONTEXT,
            kSystemColorBit | COLOR_INACTIVECAPTION,
            kSystemColorBit | COLOR_3DFACE,
            kSystemColorBit | COLOR_3DHIGHLIGHT,
            RGB(43, 145, 175),
            kSystemColorBit | COLOR_WINDOW,
            kSystemColorBit | COLOR_3DSHADOW,
            kSystemColorBit | COLOR_3DFACE,
            kSystemColorBit | COLOR_WINDOWTEXT,
            RGB(230, 240, 255),
            0};
}

namespace
{
// An index outside the palette gives black, so any byte taken from a colour value can be looked
// up.
uint32_t SystemColor(const TextViewPalette& palette, uint32_t index)
{
    return index < kSystemColorCount ? palette.system[index] & 0xFFFFFF : 0;
}

// Works on each channel separately and rounds down, so no carry reaches the next one: 0xFF with
// 0x00 gives 0x7F.
uint32_t Average(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return result;
}

// U+0085 is absent here, so LengthWithoutLineEnd keeps it; BuildLineAttributes tests for it
// separately.
bool IsLineBreak(WChar c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x2028 || c == 0x2029;
}

// Indexed directly by character code, so the order must stay as it is.
const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                       "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

WString Widen(const char* text)
{
    WString wide;
    for (; *text; ++text)
        wide.push_back(WChar(static_cast<unsigned char>(*text)));
    return wide;
}

} // namespace

// A second averaging pulls the result to three quarters of the other colour: black with white
// gives 0x7F per channel, then 0xBF. kAverageAgainBit has no effect without kAverageColorBit.
uint32_t ResolveTextViewColor(uint32_t value, const TextViewPalette& palette)
{
    uint32_t color =
        value & kSystemColorBit ? SystemColor(palette, value & 0xFF) : value & 0xFFFFFF;
    const uint32_t other = SystemColor(palette, (value >> 8) & 0xFF);
    if (value & kAverageColorBit)
    {
        color = Average(color, other);
        if (value & kAverageAgainBit)
            color = Average(color, other);
    }
    return color;
}

size_t LengthWithoutLineEnd(const WChar* text, size_t length)
{
    // Tested before the single breaks; otherwise only the LF would go and the CR would stay in the
    // line.
    if (length >= 2 && text[length - 2] == 0x0D && text[length - 1] == 0x0A)
        return length - 2;
    if (length >= 1 && IsLineBreak(text[length - 1]))
        return length - 1;
    return length;
}

// Later layers build on earlier ones, and joining CR LF comes last because it shortens text and
// attrs while the loops above use the original length.
void BuildLineAttributes(const LineAttributeInput& in, WString& text, std::vector<CharAttr>& attrs)
{
    const size_t length = text.size();
    const size_t bare = LengthWithoutLineEnd(text.data(), length);
    attrs.assign(length, CharAttr{in.textColor, in.background, 1});

    // Keeps the tab arithmetic below from dividing by zero.
    const uint32_t tabWidth = in.tabWidth ? in.tabWidth : 1;
    const bool currentLine = in.caretLine && (in.options & TVO_CURRENT_LINE);
    const uint32_t shade = currentLine ? in.currentLineColor : in.longLineColor;
    uint64_t column = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if ((in.options & TVO_LONG_LINES) && column >= in.longLineColumn)
            attrs[i].background = shade;
        // A tab advances to the next multiple of the tab width: at width 4, column 5 goes to 8.
        column = text[i] == u'\t' ? (column / tabWidth + 1) * tabWidth : column + 1;
    }

    if (in.terms && !in.terms->empty())
    {
        WString upper = text;
        MakeUpper(upper);
        for (const WString& term : *in.terms)
        {
            if (term.empty())
                continue;
            // Restarting one character further also finds overlapping matches, such as "AA" twice
            // in "AAA".
            for (size_t at = upper.find(term); at != WString::npos; at = upper.find(term, at + 1))
                for (size_t i = at; i < at + term.size() && i < length; ++i)
                    attrs[i].text = in.termColor;
        }
    }

    if (in.linearSelection)
    {
        // The ends may come in either order and lie outside the line: -5 and 3 mark characters 0
        // to 2, and a selection wholly beyond the line marks none.
        const int64_t from = std::max<int64_t>(0, std::min(in.selectionStart, in.selectionEnd));
        const int64_t to =
            std::min<int64_t>(int64_t(length), std::max(in.selectionStart, in.selectionEnd));
        for (int64_t i = from; i < to; ++i)
            attrs[size_t(i)].flags |= CA_SELECTED;
    }

    for (size_t i = 0; i < length; ++i)
    {
        const WChar c = text[i];
        if (c < 0x20)
            attrs[i].flags |= CA_CONTROL;
        if (c == 0x0D || c == 0x0A)
            attrs[i].flags |= CA_LINE_END;
    }
    if (length - bare == 2)
    {
        // CR LF shows as one blank cell: the LF is not drawn.
        text[bare] = u' ';
        // Dropping CA_CONTROL makes the cell an ordinary blank, while a selection flag on the CR
        // survives. "ab\r\n" ends as "ab " with three attributes.
        attrs[bare].flags = (attrs[bare].flags & ~CA_CONTROL) | CA_LINE_END;
        text.resize(bare + 1);
        attrs.resize(bare + 1);
    }
    else if (length - bare == 1 || (length > 0 && text[length - 1] == 0x85))
    {
        // Covers the breaks that the loop above does not flag, such as VT, FF and U+2028.
        attrs[length - 1].flags |= CA_LINE_END;
    }
}

// The mode must equal one constant exactly; TVD_HIDDEN and other values return the character
// itself. Code 7 gives "07" in decimal and hex and "BEL" by name, and codes from 32 up have the
// name "?".
WString ControlCharLabel(uint32_t displayMode, uint32_t code)
{
    char buffer[8] = {};
    switch (displayMode)
    {
    case TVD_DECIMAL:
        std::snprintf(buffer, sizeof buffer, "%02u", code & 0xFF);
        return Widen(buffer);
    case TVD_HEX:
        std::snprintf(buffer, sizeof buffer, "%02X", code & 0xFF);
        return Widen(buffer);
    case TVD_NAME:
        return code < 32 ? Widen(kControlNames[code]) : Widen("?");
    case TVD_BLANK:
        return u" ";
    default:
        return WString(1, WChar(code & 0xFF));
    }
}

// An icon width of 16 and numbers 30 wide give 16 + 4 + 30 + 1 = 51.
int MarginWidth(uint32_t options, int iconWidth, int lineNumberWidth)
{
    int width = (options & TVO_ICONS) && iconWidth > 0 ? iconWidth + 4 : 20;
    if (options & TVO_LINE_NUMBERS)
        width += lineNumberWidth;
    return width + 1;
}

WString LineNumberText(uint64_t number)
{
    // Built by appends: GCC 12 misreads `literal + temporary` at -O2 as an
    // overlapping copy and warns.
    WString text(1, u' ');
    text += UInt64ToStr(number);
    text += u' ';
    return text;
}

bool IsWordChar(WChar c)
{
    return c == u'_' || IsAlnumW(c);
}

// With "foo ba" before the caret and "r x" after it, back is 2 and length is 3. A caret just
// behind a word finds nothing, and a word is cut off where the supplied text ends.
void WordAtCaret(const WChar* before, size_t beforeCount, const WChar* after, size_t afterCount,
                 size_t& back, size_t& length)
{
    back = 0;
    length = 0;
    if (afterCount == 0 || !IsWordChar(after[0]))
        return;
    while (back < beforeCount && IsWordChar(before[beforeCount - 1 - back]))
        ++back;
    size_t forward = 1;
    while (forward < afterCount && IsWordChar(after[forward]))
        ++forward;
    length = back + forward;
}
