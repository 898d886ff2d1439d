/*
 * Computes the slide show's quad, texture corners and grey values and picks function key labels,
 * in functions that keep no state. GetShowQuad fits the picture to the window and finds the
 * pressed point in it; for natural size it then places the full picture from that point, adds the
 * drag and clamps. Both label functions reduce the modifier bits to three flags for Choose, which
 * gets its row from PickRow.
 */
#include "viewers/SlideShowGeometry.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <string>

ShowQuad GetShowQuad(const ShowGeometryInput& in)
{
    const double W = in.windowWidth, H = std::max(in.windowHeight, 1.0);
    const double w = in.pictureWidth, h = in.pictureHeight;
    if (w <= 0 || h <= 0 || W <= 0)
        return {};
    const double s = std::min(W / w, H / h);
    // A thin picture keeps a pixel across: fitted, its thin side may shrink
    // below one and draw nothing.
    const double fw = std::max(s * w, std::min(W, 1.0)), fh = std::max(s * h, std::min(H, 1.0));
    double ex = std::fabs(W - fw) / 2, ey = std::fabs(H - fh) / 2;
    const double pyUp = H - in.pressY;
    double ax, ay;
    // The axis with the larger margin has the empty bars. A press in a bar hits no picture point,
    // so the middle of the fitted side stands in.
    if (ey > ex)
    {
        ay = (pyUp >= ey && pyUp <= ey + fh) ? pyUp - ey : fh / 2;
        ax = in.pressX;
        ex = 0;
    }
    else
    {
        ax = (in.pressX >= ex && in.pressX <= ex + fw) ? in.pressX - ex : fw / 2;
        ay = pyUp;
        ey = 0;
    }
    double axp = ax, ayp = ay;
    // Converts the fitted point to full picture pixels. An 800 x 600 window and a 1600 x 1200
    // picture give s = 0.5, so a press at x = 200 is column 400 and x becomes 200 - 400 = -200,
    // which keeps that column under the pointer.
    if (s < 1 && !in.savedNaturalSize)
    {
        axp = ax / s;
        ayp = ay / s;
    }
    if (!in.naturalSize)
        return {ex, ey, fw, fh};

    const double nx = (W - w) / 2, ny = (H - h) / 2;
    double x = ex + ax - axp;
    double y = ey + ay - ayp;
    // Only a side longer than the window follows the mouse. The clamp keeps x from W - w to 0:
    // -800 to 0 for a 1600 picture in an 800 window.
    if (nx < 0)
    {
        x += in.mouseX - in.pressX;
        x = std::min(x, 0.0);
        if (x + w < W)
            x = W - w;
    }
    if (ny < 0)
    {
        // Mouse y grows downwards and quad y upwards, so the difference is reversed against x.
        y += in.pressY - in.mouseY;
        y = std::min(y, 0.0);
        if (y + h < H)
            y = H - h;
    }
    return {x, y, w, h};
}

std::array<std::array<float, 2>, 4> GetShowTexCoords(int orientation)
{
    // The mask brings any value into 0..3: 4 counts as 0 and -1 as 3.
    switch (orientation & 3)
    {
    case 1:
        return {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}};
    case 2:
        return {{{1, 1}, {0, 1}, {0, 0}, {1, 0}}};
    case 3:
        return {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    default:
        return {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    }
}

float GreyValue(int mode, float r, float g, float b)
{
    // The weights in modes 2 to 4 add up to 1, so white stays 1. For (0.9, 0.3, 0.3) mode 1 gives
    // 0.5, mode 5 0.6, mode 6 0.9 and mode 7 0.3.
    switch (mode)
    {
    case 1:
        return (r + g + b) / 3.0f;
    case 2:
        return 0.3f * r + 0.59f * g + 0.11f * b;
    case 3:
        return 0.2126f * r + 0.7152f * g + 0.0722f * b;
    case 4:
        return 0.299f * r + 0.587f * g + 0.114f * b;
    case 5:
        return (std::max({r, g, b}) + std::min({r, g, b})) / 2.0f;
    case 6:
        return std::max({r, g, b});
    case 7:
        return std::min({r, g, b});
    default:
        return r;
    }
}

namespace
{
struct Row
{
    uint32_t base;
    const char* key;
};

// Combinations must be tested before single keys: were Ctrl first, Shift+Ctrl would get row 3
// instead of row 6.
Row PickRow(const Row rows[8], bool alt, bool ctrl, bool shift)
{
    // Order of the rows: none, Alt, Shift, Ctrl, Alt+Shift, Alt+Ctrl,
    // Shift+Ctrl, Alt+Shift+Ctrl.
    if (alt && shift && ctrl)
        return rows[7];
    if (shift && ctrl)
        return rows[6];
    if (alt && ctrl)
        return rows[5];
    if (alt && shift)
        return rows[4];
    if (ctrl)
        return rows[3];
    if (shift)
        return rows[2];
    if (alt)
        return rows[1];
    return rows[0];
}

ViewerLabelChoice Choose(const Row rows[8], int item, bool alt, bool ctrl, bool shift)
{
    if (item < 0 || item > 11)
        return {};
    const Row row = PickRow(rows, alt, ctrl, shift);
    // Each key has its own entry, so a translation can name each one.
    return {row.base + static_cast<uint32_t>(item),
            Utf8ToWide(std::string(row.key) + "_F" + std::to_string(item + 1))};
}

// Bases lie 12 apart, one id for each of F1 to F12. Ctrl+F5 is item 4 of row 3: 535 + 4 = 539,
// with the key ending in _F5.
const Row kPictureRows[8] = {
    {499, "IDS_FM_VE_LABEL_BASE"},           {511, "IDS_FM_VE_ALT_LABEL_BASE"},
    {523, "IDS_FM_VE_SHIFT_LABEL_BASE"},     {535, "IDS_FM_VE_CTRL_LABEL_BASE"},
    {547, "IDS_FM_VE_ALT_SHIFT_LABEL_BASE"}, {559, "IDS_FM_VE_ALT_CTRL_LABEL_BASE"},
    {571, "IDS_FM_VE_SHIFT_CTRL_LABEL_BASE"}, {583, "IDS_FM_VE_ALT_SHIFT_CTRL_LABEL_BASE"},
};
const Row kShowRows[8] = {
    {911, "IDS_VIEWPICTURES_LABEL_BASE"},           {923, "IDS_VIEWPICTURES_ALT_LABEL_BASE"},
    {935, "IDS_VIEWPICTURES_SHIFT_LABEL_BASE"},     {947, "IDS_VIEWPICTURES_CTRL_LABEL_BASE"},
    {959, "IDS_VIEWPICTURES_ALT_SHIFT_LABEL_BASE"}, {971, "IDS_VIEWPICTURES_ALT_CTRL_LABEL_BASE"},
    {983, "IDS_VIEWPICTURES_SHIFT_CTRL_LABEL_BASE"}, {995, "IDS_VIEWPICTURES_ALT_SHIFT_CTRL_LABEL_BASE"},
};
} // namespace

ViewerLabelChoice ChoosePictureFKeyLabel(int item, uint32_t modifiers)
{
    return Choose(kPictureRows, item, (modifiers & 0x3) != 0, (modifiers & 0xC) != 0,
                  (modifiers & 0x10) != 0);
}

ViewerLabelChoice ChooseSlideShowFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                           bool latchedCtrl, bool latchedShift)
{
    // Latched Alt with Shift held picks row 4, just as if both were held.
    return Choose(kShowRows, item, (modifiers & 0x3) != 0 || latchedAlt,
                  (modifiers & 0xC) != 0 || latchedCtrl, (modifiers & 0x10) != 0 || latchedShift);
}
