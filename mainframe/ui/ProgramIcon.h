// The program's icon: a page under a magnifier on a blue rounded square,
// drawn here at each size so that no picture file can be missing. Start-up
// makes it the application's icon, which every window without one of its
// own shows.
#pragma once

#include <QIcon>
#include <QImage>

// One size of it, square, with a transparent background.
QImage DrawProgramIcon(int size);
// 16, 24, 32, 48, 64 and 128 pixels.
QIcon GetProgramIcon();
