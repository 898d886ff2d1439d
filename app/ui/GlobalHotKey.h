// The desktop-wide hot key of the main window: Super together with the key
// the setting "WINSHORTCUT" names ("Win + F" by default) sends the main
// window the tray-toggle command, whatever program has the focus.
//
// The X11 grab takes every press of the combination; each is fed to the
// hot-key rules as the Windows key and the key going down together, each
// release as both going up. Where no grab can be made (no X11 display, no
// key for the character, another program holding the combination) the hot
// key is off and one log line says why.
#pragma once

#include "app/core/HotKeyState.h"
#include "platform/CommandIds.h"
#include "platform/WinTypes.h"

#include <memory>

class X11KeyGrab;

// The command the toggle sends (the tray menu's "Minimize / Maximize To Tray").

class CGlobalHotKey
{
public:
    static CGlobalHotKey& GetInstance();

    // The window the toggle goes to; set before the grab.
    void SetTarget(HWND target) { m_hTarget = target; }
    // Grabs the key the setting names (again, when it changed); false when
    // the hot key is off.
    bool SetShortcut(const WString& shortcut);
    // Releases the grab (at exit).
    void Release();
    bool IsOn() const;
    // How many toggles were sent.
    unsigned GetToggleCount() const { return m_nToggles; }
    // A release of the combination is still to be fed to the rules.
    bool IsReleasePending() const;

private:
    CGlobalHotKey();
    ~CGlobalHotKey();
    void OnKey(bool press, bool repeat);
    void Feed(HotKeyMessage message, HotKeyClass key);

    HWND m_hTarget = nullptr;
    HotKeyState m_state;
    std::unique_ptr<X11KeyGrab> m_grab;
    unsigned m_nToggles = 0;
};

// The main window's hot key set up from the settings (start-up, and after
// the options are confirmed).
bool SetHotKeyFromSettings(HWND target);
