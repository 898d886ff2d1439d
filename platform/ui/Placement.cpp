/*
 * Reads a widget's show state and normal rectangle into a WINDOWPLACEMENT, applies one to a
 * widget, and keeps it as bytes in a section of the profile store. Saving goes through
 * GetWindowPlacement and restoring through SetWindowPlacement, so both share one form of the
 * rectangle.
 */
#include "platform/ui/Placement.h"

#include "base/ProfileStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace
{
const WChar* const kPlacementEntry = u"WindowPlacement";

// A rectangle that lies on no screen (a monitor gone since it was saved)
// would put the window out of reach.
QRect OntoScreen(QRect r)
{
    const auto screens = QGuiApplication::screens();
    // Overlapping a screen by a single pixel is enough to stay; otherwise only the position
    // changes and the size is kept.
    for (const QScreen* screen : screens)
        if (screen->availableGeometry().intersects(r))
            return r;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        r.moveTopLeft(primary->availableGeometry().topLeft());
    return r;
}
} // namespace

bool GetWindowPlacement(const QWidget* pWidget, WINDOWPLACEMENT* lpwndpl)
{
    if (!pWidget || !lpwndpl)
        return false;
    WINDOWPLACEMENT wp;
    wp.showCmd = pWidget->isMinimized()   ? SW_SHOWMINIMIZED
                 : pWidget->isMaximized() ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
    wp.ptMinPosition = POINT{-1, -1};
    wp.ptMaxPosition = POINT{-1, -1};
    QRect r = pWidget->isWindow() ? pWidget->normalGeometry() : pWidget->geometry();
    if (r.isEmpty())
        r = pWidget->geometry();
    // QRect::right() is left + width - 1, so the edges are summed here: left 100 and width 300
    // give right 400, and SetWindowPlacement gets 300 back from 400 - 100.
    wp.rcNormalPosition = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    *lpwndpl = wp;
    return true;
}

bool SetWindowPlacement(QWidget* pWidget, const WINDOWPLACEMENT* lpwndpl)
{
    if (!pWidget || !lpwndpl)
        return false;
    const RECT& rc = lpwndpl->rcNormalPosition;
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return false;
    QRect r(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    if (pWidget->isWindow())
        r = OntoScreen(r);
    // Only these two bits are cleared; other window states stay as they are.
    const Qt::WindowStates normal =
        pWidget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    // The rectangle is the normal one: apply it in the normal state.
    if (pWidget->windowState() != normal)
        pWidget->setWindowState(normal);
    pWidget->setGeometry(r);
    // The state comes after the geometry, so leaving it later returns to that rectangle. Nothing
    // here shows the widget: on a hidden one the state waits for show().
    switch (lpwndpl->showCmd)
    {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        pWidget->setWindowState(normal | Qt::WindowMinimized);
        break;
    case SW_SHOWMAXIMIZED:
        pWidget->setWindowState(normal | Qt::WindowMaximized);
        break;
    default:
        break;
    }
    return true;
}

bool SaveWindowPlacement(const QWidget* pWidget, const WChar* lpszSection)
{
    WINDOWPLACEMENT wp;
    if (!GetWindowPlacement(pWidget, &wp))
        return false;
    const WindowPlacementBytes bytes = WindowPlacementToBytes(wp);
    return GetProfileStore().WriteProfileBinary(lpszSection, kPlacementEntry, bytes.data(),
                                                UINT(bytes.size()));
}

bool RestoreWindowPlacement(QWidget* pWidget, const WChar* lpszSection)
{
    std::vector<BYTE> bytes;
    WINDOWPLACEMENT wp;
    // A missing entry and refused bytes both leave the widget untouched.
    if (!GetProfileStore().GetProfileBinary(lpszSection, kPlacementEntry, bytes) ||
        !WindowPlacementFromBytes(bytes.data(), bytes.size(), wp))
        return false;
    if (wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_MINIMIZE)
        wp.showCmd = SW_SHOWNORMAL;
    return SetWindowPlacement(pWidget, &wp);
}
