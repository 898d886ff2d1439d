// The margin of one row of the text control or the hex editor: the mark
// area, the row number with its dotted separator, the mark's image, or the
// checker pattern when neither marks nor numbers are shown.
//
//   MarginRow row;
//   row.width = GetMarginWidth(); row.height = lineHeight; ...
//   DrawMarginRow(painter, row, checker);
#pragma once

#include "platform/WinTypes.h"

#include <QFont>
#include <QImage>

#include <cstdint>

class QPainter;
struct MarginImageList;

struct MarginRow
{
    int width = 21;  // the whole margin
    int height = 16; // the row's
    // TVO_ICONS (marks with images) and TVO_LINE_NUMBERS.
    uint32_t options = 0;
    const MarginImageList* images = nullptr;
    int numberWidth = 0;
    const QFont* font = nullptr;
    int baseline = 12;
    // Colours as 0x00BBGGRR: the mark area, the checker's second colour, and
    // the number's text (also the separator) and background.
    uint32_t background = 0xF0F0F0;
    uint32_t light = 0xFFFFFF;
    uint32_t numberText = 0;
    uint32_t numberBack = 0xFFFFFF;
    // The number drawn (" 12 "); empty for a row past the last.
    WString number;
    // Odd rows of an odd height start the dots one pixel lower, so that
    // the separator runs on unbroken.
    bool oddRow = false;
    // The mark's image index; -1 for none.
    int mark = -1;
};

// Draws the margin at the painter's origin; checker caches the pattern.
void DrawMarginRow(QPainter& painter, const MarginRow& row, QImage& checker);
