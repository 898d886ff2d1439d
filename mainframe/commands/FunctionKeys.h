// Function-key commands and the sticky modifiers of the function-key bar.
//
// F1..F12 are the commands ID_FKEY_FIRST..ID_FKEY_LAST; each combination of
// Alt, Ctrl and Shift has its own block of twelve (platform/Ids.h). A
// command issued without its modifiers (a button of the function-key bar, a
// menu item) is moved into the block of the modifiers held, or made sticky
// on the bar, when it runs, so one button stands for eight commands.
//
// The sticky flags and the modifier source are process-wide and used from
// the GUI thread.
#pragma once

#include "platform/VirtualKeys.h"
#include "platform/WinTypes.h"

struct StickyModifiers
{
    static bool GetAlt();
    static bool GetCtrl();
    static bool GetShift();
    static void SetAlt(bool bSet);
    static void SetCtrl(bool bSet);
    static void SetShift(bool bSet);
    // FALT, FCONTROL and FSHIFT of the flags that are set.
    static BYTE GetMask();
};

// Answers FALT, FCONTROL and FSHIFT for the modifier keys held now (either
// Alt or Ctrl key counts; left and right are not told apart).
using ModifierSource = BYTE (*)();
// Replaces the source; null restores the default, which reports no key
// held (the window side installs the keyboard's). Answers the one before.
ModifierSource SetModifierSource(ModifierSource source);
BYTE GetHeldModifiers();

// The first command of the block for those modifiers.
UINT GetFKeyBlockFirst(BYTE modifiers);
// Ids outside F1..F12's plain block come back unchanged; the others move
// into the block of the modifiers held or sticky.
UINT TranslateFKeyCommand(UINT nID);
