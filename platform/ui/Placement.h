// Window placements of Qt windows and their place in the profile.
//
// A placement holds the show command (1 normal, 2 minimised, 3 maximised)
// and the window's rectangle when shown normally (its client geometry, in
// screen coordinates for a top-level window, else in its parent's). A
// resizable dialog keeps it as the 44-byte binary profile entry
// "WindowPlacement" of the section named after its resource key.
#pragma once

#include "platform/WindowPlacement.h"

class QWidget;

bool GetWindowPlacement(const QWidget* pWidget, WINDOWPLACEMENT* lpwndpl);
// Moves the window to the normal rectangle and gives it the show state; a
// rectangle without area is refused, one that lies on no screen is moved
// onto the primary one.
bool SetWindowPlacement(QWidget* pWidget, const WINDOWPLACEMENT* lpwndpl);

// The profile entry "WindowPlacement" of the section.
bool SaveWindowPlacement(const QWidget* pWidget, const WChar* lpszSection);
// Applies the stored placement only when it is exactly 44 bytes; a
// minimised one comes back shown normally.
bool RestoreWindowPlacement(QWidget* pWidget, const WChar* lpszSection);
