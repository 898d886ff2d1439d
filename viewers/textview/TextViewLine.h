// What the text control decides about one line before it is laid out and
// drawn, without a window: its colours (the control's fifteen colour values
// and how they resolve against the system colours the UI supplies), the
// attributes of each character (highlight terms, long-line shading,
// selection, line ends and control characters), the labels of control
// characters, the margin's width and line-number text, and the word at the
// caret.
//
//   TextViewPalette palette = ...;          // system colours from the UI
//   uint32_t text = ResolveTextViewColor(colors[0], palette);
//   LineAttributeInput in = ...;
//   WString shown = lineText;
//   std::vector<CharAttr> attrs;
//   BuildLineAttributes(in, shown, attrs); // shown drops the LF of CR LF
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <vector>

// The system colour indexes the control uses.
constexpr uint32_t COLOR_INACTIVECAPTION = 3;
constexpr uint32_t COLOR_WINDOW = 5;
constexpr uint32_t COLOR_WINDOWTEXT = 8;
constexpr uint32_t COLOR_HIGHLIGHT = 13;
constexpr uint32_t COLOR_HIGHLIGHTTEXT = 14;
constexpr uint32_t COLOR_3DFACE = 15;
constexpr uint32_t COLOR_3DSHADOW = 16;
constexpr uint32_t COLOR_INACTIVECAPTIONTEXT = 19;
constexpr uint32_t COLOR_3DHIGHLIGHT = 20;
constexpr uint32_t kSystemColorCount = 31;

// A colour value that names a system colour (its index in the low byte).
constexpr uint32_t kSystemColorBit = 0x80000000u;
// Averaged with the system colour in bits 8 to 15, and once more.
constexpr uint32_t kAverageColorBit = 0x40000000u;
constexpr uint32_t kAverageAgainBit = 0x20000000u;

constexpr uint32_t RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// The system colours (0x00BBGGRR) by index, as the UI's palette gives them.
struct TextViewPalette
{
    std::array<uint32_t, kSystemColorCount> system{};
};

constexpr uint32_t kTextViewColorCount = 15;
using TextViewColors = std::array<uint32_t, kTextViewColorCount>;
TextViewColors DefaultTextViewColors();
// A colour value as 0x00BBGGRR.
uint32_t ResolveTextViewColor(uint32_t value, const TextViewPalette& palette);

// Option bits.
constexpr uint32_t TVO_ICONS = 0x01;
constexpr uint32_t TVO_LINE_NUMBERS = 0x02;
constexpr uint32_t TVO_LONG_LINES = 0x08;
constexpr uint32_t TVO_CURRENT_LINE = 0x10;

// Character attribute flags.
constexpr uint32_t CA_SELECTED = 0x800000;
constexpr uint32_t CA_CONTROL = 0x1000000;
constexpr uint32_t CA_LINE_END = 0x2000000;

struct CharAttr
{
    uint32_t text = 0;       // 0x00BBGGRR
    uint32_t background = 0; // 0x00BBGGRR
    uint32_t flags = 1;      // a run length of 1, plus the bits above
};

struct LineAttributeInput
{
    uint32_t options = 0;
    uint32_t longLineColumn = 80;
    uint32_t tabWidth = 4;
    bool caretLine = false;
    uint32_t textColor = 0;
    uint32_t background = 0xFFFFFF;              // the line's own background
    uint32_t longLineColor = 0;                  // colour 11
    uint32_t currentLineColor = 0;               // colour 13
    uint32_t termColor = 255;                    // the document's highlight colour
    const std::vector<WString>* terms = nullptr; // upper-cased
    bool linearSelection = true;
    // The selection relative to the line's start (may reach outside it).
    int64_t selectionStart = 0;
    int64_t selectionEnd = 0;
};

// The length of a line without its line end: minus 2 for CR LF, minus 1
// for a final LF, VT, FF, CR, U+2028 or U+2029.
size_t LengthWithoutLineEnd(const WChar* text, size_t length);
// Fills one attribute per character of text; text is rewritten as drawn
// (the CR of a final CR LF becomes a blank and the LF is left out).
void BuildLineAttributes(const LineAttributeInput& in, WString& text, std::vector<CharAttr>& attrs);

// How control characters are drawn.
constexpr uint32_t TVD_DECIMAL = 16;
constexpr uint32_t TVD_HEX = 32;
constexpr uint32_t TVD_NAME = 64;
constexpr uint32_t TVD_BLANK = 128;
constexpr uint32_t TVD_HIDDEN = 256;
// The label of a control character's box in the display mode.
WString ControlCharLabel(uint32_t displayMode, uint32_t code);

// Margin: 20 pixels (or icon width + 4 with icons shown), the line-number
// width with numbers, plus 1.
int MarginWidth(uint32_t options, int iconWidth, int lineNumberWidth);
// " 123 ": the text of a line number in the margin.
WString LineNumberText(uint64_t number);

// The word at the caret from the text around it: `before` ends at the
// caret, `after` starts there. Answers the word's start (as a count of
// characters back from the caret) and its length; 0 and 0 when the
// character at the caret is not a word character.
bool IsWordChar(WChar c);
void WordAtCaret(const WChar* before, size_t beforeCount, const WChar* after, size_t afterCount,
                 size_t& back, size_t& length);
