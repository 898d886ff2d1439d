// Where the picture view puts its picture: fitted into the window (never
// enlarged) or at a zoom factor with scroll bars. Always anchored at the
// top left; sizes are whole pixels, truncated.
#pragma once

struct PictureRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PictureRect&) const = default;
};

// The zoom factors the view takes; others are ignored.
constexpr double kMinPictureZoom = 0.01;
constexpr double kMaxPictureZoom = 100.0;

// True when the factor is taken: in range and not the current one.
bool IsPictureZoomChange(double current, double factor);

// The destination rectangle of an image of the given size in a client area.
// Fit mode keeps the picture's proportions and shrinks it only when a side
// is too large; zoom mode multiplies both sides by the factor.
PictureRect GetPictureRect(int imageWidth, int imageHeight, int clientWidth, int clientHeight,
                           bool zoomMode, double zoomFactor);

// The scroll range: the zoomed image in zoom mode, nothing in fit mode.
PictureRect GetPictureScrollSize(int imageWidth, int imageHeight, bool zoomMode, double zoomFactor);
