/*
 * Moves a plain function-key command into the block for the current modifiers.
 * TranslateFKeyCommand joins the sticky flags with the keys reported by the installed source,
 * GetFKeyBlockFirst turns that mask into a block, and the key's offset is added. The flags and the
 * source are process-wide atomics.
 */
#include "mainframe/commands/FunctionKeys.h"

#include "platform/Ids.h"

#include <atomic>

namespace
{
std::atomic<bool> g_stickyAlt{false};
std::atomic<bool> g_stickyCtrl{false};
std::atomic<bool> g_stickyShift{false};

BYTE NoModifiers()
{
    return 0;
}
std::atomic<ModifierSource> g_modifierSource{&NoModifiers};
} // namespace

bool StickyModifiers::GetAlt()
{
    return g_stickyAlt.load();
}
bool StickyModifiers::GetCtrl()
{
    return g_stickyCtrl.load();
}
bool StickyModifiers::GetShift()
{
    return g_stickyShift.load();
}
void StickyModifiers::SetAlt(bool bSet)
{
    g_stickyAlt.store(bSet);
}
void StickyModifiers::SetCtrl(bool bSet)
{
    g_stickyCtrl.store(bSet);
}
void StickyModifiers::SetShift(bool bSet)
{
    g_stickyShift.store(bSet);
}

BYTE StickyModifiers::GetMask()
{
    return BYTE((GetAlt() ? FALT : 0) | (GetCtrl() ? FCONTROL : 0) | (GetShift() ? FSHIFT : 0));
}

ModifierSource SetModifierSource(ModifierSource source)
{
    // Null is swapped for the default, so GetHeldModifiers can call the stored pointer unchecked.
    return g_modifierSource.exchange(source ? source : &NoModifiers);
}

BYTE GetHeldModifiers()
{
    return BYTE(g_modifierSource.load()() & (FALT | FCONTROL | FSHIFT));
}

UINT GetFKeyBlockFirst(BYTE modifiers)
{
    const bool alt = modifiers & FALT;
    const bool ctrl = modifiers & FCONTROL;
    const bool shift = modifiers & FSHIFT;
    // Larger combinations come first; a test for ctrl alone would also catch Ctrl+Shift.
    if (alt && ctrl && shift)
        return ID_FKEY_ALL;
    if (ctrl && shift)
        return ID_FKEY_CTRL_SHIFT;
    if (alt && ctrl)
        return ID_FKEY_ALT_CTRL;
    if (alt && shift)
        return ID_FKEY_ALT_SHIFT;
    if (ctrl)
        return ID_FKEY_CTRL;
    if (shift)
        return ID_FKEY_SHIFT;
    if (alt)
        return ID_FKEY_ALT;
    return ID_FKEY_FIRST;
}

UINT TranslateFKeyCommand(UINT nID)
{
    if (nID < ID_FKEY_FIRST || nID > ID_FKEY_LAST)
        return nID;
    const BYTE modifiers = BYTE(StickyModifiers::GetMask() | GetHeldModifiers());
    // F5 has offset 4, so with Ctrl it becomes ID_FKEY_CTRL + 4; without modifiers the id stays
    // the same.
    return GetFKeyBlockFirst(modifiers) + (nID - ID_FKEY_FIRST);
}
