/*
 * Grabs a key together with Super on the root window and turns the raw X events for it into press,
 * repeat and release callbacks. Grab finds the key code, asks the server for each lock-key
 * combination and installs the object as a native event filter; Release undoes all of it. A
 * release is held back for a short wait, because only the next press shows whether it was real. A
 * nonzero m_nKeyCode means that the grab and the filter are in place.
 */
#include "platform/ui/X11KeyGrab.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace
{

// Caps Lock and Num Lock change the modifier state of a press: the grab is
// made for each of their combinations.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                   XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// A release this much older than no press of the same time stamp followed
// is a real release.
constexpr int kRepeatWaitMs = 30;

xcb_connection_t* Connection()
{
    // The interface is null on platforms other than X11, which is how an offscreen or Wayland run
    // is noticed.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

Display* XDisplay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

X11KeyGrab::X11KeyGrab(KeyCallback onKey) : m_onKey(std::move(onKey))
{
    // Single shot: each held-back release gets one wait, started anew by the event filter.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(kRepeatWaitMs);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] { FlushRelease(); });
}

X11KeyGrab::~X11KeyGrab()
{
    Release();
}

bool X11KeyGrab::HasX11Display()
{
    return Connection() != nullptr && XDisplay() != nullptr;
}

uint32_t X11KeyGrab::KeyCodeOf(char16_t character)
{
    Display* display = XDisplay();
    if (!display)
        return 0;
    // Latin-1 characters are their own key symbols; others use the
    // Unicode range of key symbols.
    const KeySym symbol = character < 0x100 ? KeySym(character) : KeySym(0x01000000 | character);
    return XKeysymToKeycode(display, symbol);
}

bool X11KeyGrab::Grab(char16_t character, std::string& reason)
{
    // The old grab goes first, so a Grab that fails leaves no key grabbed at all.
    Release();
    xcb_connection_t* connection = Connection();
    if (!connection || !XDisplay())
    {
        reason = "no X11 display";
        return false;
    }
    // Letters are grabbed by their key, whatever the case in the setting.
    if (character >= u'a' && character <= u'z')
        character = char16_t(character - u'a' + u'A');
    // The lower-case symbol is tried first and the upper-case one after it: both "q" and "Q" look
    // for 0x71, then 0x51. Other characters give the same symbol twice.
    const KeySym lower = character >= u'A' && character <= u'Z' ? KeySym(character - u'A' + u'a')
                                                                : KeySym(character);
    uint32_t keyCode = KeyCodeOf(char16_t(lower));
    if (keyCode == 0)
        keyCode = KeyCodeOf(character);
    if (keyCode == 0)
    {
        reason = "no key types the character";
        return false;
    }
    // The grab is made on the root window of the display's first screen.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
    {
        reason = "no X11 screen";
        return false;
    }
    const xcb_window_t root = screen->root;
    bool refused = false;
    for (const uint16_t locks : kLockMasks)
    {
        // The checked request waits for the server's answer, so a refusal is known here and not as
        // a later error event. Asynchronous modes keep keyboard and pointer running while the key
        // is held.
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(connection, 0, root, uint16_t(XCB_MOD_MASK_4 | locks),
                                 xcb_keycode_t(keyCode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie))
        {
            refused = true;
            // The error block is allocated by xcb and belongs to the caller.
            free(error);
        }
    }
    // All four combinations or none: with some missing, the key would work or not depending on
    // Caps Lock and Num Lock. Ungrabbing one that was refused does no harm, as the server releases
    // only this client's grabs.
    if (refused)
    {
        for (const uint16_t locks : kLockMasks)
            xcb_ungrab_key(connection, xcb_keycode_t(keyCode), root,
                           uint16_t(XCB_MOD_MASK_4 | locks));
        xcb_flush(connection);
        reason = "the display refused the grab (another program holds the key)";
        return false;
    }
    m_nKeyCode = keyCode;
    m_nRootWindow = root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void X11KeyGrab::Release()
{
    m_releaseTimer.stop();
    // A release still waiting is dropped without a callback, so a caller that ends the grab while
    // the key is down must not count on hearing of its release.
    m_bPendingRelease = false;
    if (m_nKeyCode == 0)
        return;
    // The grab can outlive the application object, in which case there is no filter list left to
    // leave.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (xcb_connection_t* connection = Connection())
    {
        for (const uint16_t locks : kLockMasks)
            xcb_ungrab_key(connection, xcb_keycode_t(m_nKeyCode), m_nRootWindow,
                           uint16_t(XCB_MOD_MASK_4 | locks));
        xcb_flush(connection);
    }
    m_nKeyCode = 0;
}

void X11KeyGrab::FlushRelease()
{
    if (!m_bPendingRelease)
        return;
    // Cleared before the callback runs, so a callback that calls Release or Grab finds no release
    // waiting, and the same one is not reported twice.
    m_bPendingRelease = false;
    m_releaseTimer.stop();
    m_onKey(false, false, m_nReleaseTime);
}

bool X11KeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_nKeyCode == 0 || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only tells that a client sent the event; the rest is the event type.
    const uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events have the same layout in xcb, so one type reads both.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // The grab reports events relative to the root window, so the same key pressed in an own
    // window without Super is left to Qt.
    if (key->detail != m_nKeyCode || key->event != m_nRootWindow)
        return false;
    if (type == XCB_KEY_RELEASE)
    {
        // An earlier release still waiting was a real one and must be reported before the new one
        // takes its place.
        FlushRelease();
        m_bPendingRelease = true;
        m_nReleaseTime = key->time;
        m_releaseTimer.start();
        // True keeps the event from Qt's own handling.
        return true;
    }
    // A release and a press of the same time stamp are the server's repeat.
    const bool repeat = m_bPendingRelease && m_nReleaseTime == key->time;
    if (repeat)
    {
        // The held-back release was half of a repeat and is never reported. Press at 100, release
        // and press at 600, release at 900 give a press at 100, a repeat at 600 and, after the
        // wait, a release at 900.
        m_bPendingRelease = false;
        m_releaseTimer.stop();
    }
    else
        FlushRelease();
    m_onKey(true, repeat, key->time);
    return true;
}
