// A key grabbed on the X11 display for the whole desktop: Super together
// with the key that types one character, whatever program has the focus.
//
// The grab reports each press and release of the combination with the
// server's time stamp. X repeats a held key as a release and a press with
// the same time stamp; such a pair is reported as one repeated press, so a
// held key is one press followed by repeats and one final release.
//
// Without an X11 display (offscreen, Wayland), without a key that types the
// character, or when another client holds the combination already, Grab
// fails and says why.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

class X11KeyGrab : public QObject, public QAbstractNativeEventFilter
{
public:
    // `onKey` (press, repeat, time): a press (repeat when the key was held),
    // or the release.
    using KeyCallback = std::function<void(bool press, bool repeat, uint32_t time)>;

    explicit X11KeyGrab(KeyCallback onKey);
    ~X11KeyGrab() override;
    X11KeyGrab(const X11KeyGrab&) = delete;
    X11KeyGrab& operator=(const X11KeyGrab&) = delete;

    // Replaces the grab by one of Super + the key typing `character`.
    bool Grab(char16_t character, std::string& reason);
    void Release();
    bool IsGrabbed() const { return m_nKeyCode != 0; }
    uint32_t GetKeyCode() const { return m_nKeyCode; }
    // A release waits to be told apart from the server's repeat.
    bool IsReleasePending() const { return m_bPendingRelease; }

    // The key code that types the character on the display, 0 for none.
    static uint32_t KeyCodeOf(char16_t character);
    // Whether the application runs on an X11 display.
    static bool HasX11Display();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void FlushRelease();

    KeyCallback m_onKey;
    uint32_t m_nKeyCode = 0;
    uint32_t m_nRootWindow = 0;
    bool m_bPendingRelease = false;
    uint32_t m_nReleaseTime = 0;
    QTimer m_releaseTimer;
};
