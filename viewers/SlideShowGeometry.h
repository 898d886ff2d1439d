// The slide show's drawing without a window: where the picture goes (fitted,
// or at its natural size around the pressed point and dragged without ever
// showing a gap), which corner of the texture each corner of the quad takes
// for the four orientations, the seven grey renderings, and the labels of
// its function keys.
#pragma once

#include "platform/WinTypes.h"
#include "viewers/ViewerLabels.h"

#include <array>
#include <cstdint>

// Timers of the show: repaint when a texture is ready, keep the ring aimed,
// and the slide show's own step (its delay is a setting).
constexpr int kShowRepaintTimerMs = 200;
constexpr int kShowPrefetchTimerMs = 1000;

struct ShowGeometryInput
{
    double windowWidth = 0;
    double windowHeight = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // Window coordinates, y down, of the last press and of the mouse.
    double pressX = 0, pressY = 0;
    double mouseX = 0, mouseY = 0;
    bool naturalSize = false;
    bool savedNaturalSize = false;
};

// The quad in window coordinates with the origin at the bottom left.
struct ShowQuad
{
    double x = 0, y = 0, width = 0, height = 0;
};

ShowQuad GetShowQuad(const ShowGeometryInput& in);

// Texture coordinates (u, v; v = 0 is the picture's bottom row) for the
// quad's corners bottom-left, bottom-right, top-right, top-left.
// Orientation: 0 as is, 1 mirrored left-right, 2 turned 180 degrees,
// 3 mirrored top-bottom.
std::array<std::array<float, 2>, 4> GetShowTexCoords(int orientation);

// The grey value of a colour (channels 0..1) for modes 1..7; mode 0 and
// unknown modes give the red channel untouched (colour mode draws colour).
float GreyValue(int mode, float r, float g, float b);
constexpr int kGreyModeCount = 8;

// Label of function key `item` (0 = F1) for the modifiers exactly as given
// (bar bits: Alt 0-1, Ctrl 2-3, Shift 4): the picture view's.
ViewerLabelChoice ChoosePictureFKeyLabel(int item, uint32_t modifiers);
// The slide show's, where the bar's latched modifiers count as held.
ViewerLabelChoice ChooseSlideShowFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                           bool latchedCtrl, bool latchedShift);
