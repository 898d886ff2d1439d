/*
 * Looks up the X11 indicator called Scroll Lock on Qt's display and reports whether it is lit.
 */
#include "console/ui/KeyboardLocks.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

bool IsScrollLockLit()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // True only looks the name up, so an unknown one gives None.
    const Atom name = XInternAtom(display, "Scroll Lock", True);
    Bool on = False;
    if (name == None || !XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr))
        return false;
    return on != False;
}
