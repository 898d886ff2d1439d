// The system-wide hot key: the Windows (Super) key together with one
// configurable key shows or hides the main window from any program.
//
// HotKeyState holds the rules over a stream of key events, free of any
// window system: the caller classifies each event (a Windows key, the hot
// key, any other key), hands it to HotKeyHookProc and carries out the
// answer (toggle the main window, swallow the key, or pass it on with the
// code given). The keys are recognised pressed together and also pressed
// one right after the other (release one, press the other within 199 ms).
//
// Times come from an injected clock in milliseconds; the differences are
// taken as unsigned 32-bit values, so a clock that wraps still works.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>

enum class HotKeyMessage
{
    KeyDown,
    KeyUp,
    SysKeyDown,
    SysKeyUp,
};

enum class HotKeyClass
{
    WindowsKey,
    HotKey,
    Other,
};

struct HotKeyAnswer
{
    // Send the tray-toggle command to the main window.
    bool toggle = false;
    // The key goes no further; otherwise it is passed on with passOnCode.
    bool swallow = false;
    int passOnCode = 0;
};

class HotKeyState
{
public:
    using Clock = std::function<uint32_t()>;
    // A key code that matches no key: the hot key is off.
    static constexpr uint32_t NoKeyCode = 0xFFFF;
    // A count whose key has already toggled while it was down.
    static constexpr uint32_t Consumed = 0xFFFFFFFFu;

    explicit HotKeyState(Clock clock);

    // `code` is the hook code (only 0 is processed), `targetExists` whether
    // the window that the toggle goes to is still there.
    HotKeyAnswer HotKeyHookProc(int code, HotKeyMessage message, HotKeyClass key,
                                bool targetExists);

    // The classification of a key code against the hot key's code (the
    // Windows keys are told apart by the caller).
    HotKeyClass Classify(uint32_t keyCode, bool windowsKey) const;

    // Forgets every key held or released: a new grab starts with nothing
    // down and no release to pair with.
    void Reset();

    uint32_t GetHotKeyCode() const { return m_nHotKeyCode; }
    void SetHotKeyCode(uint32_t code) { m_nHotKeyCode = code & 0xFFFF; }

private:
    HotKeyAnswer Decide();
    static bool WithinWindow(uint32_t now, uint32_t then) { return now - then - 1 <= 198; }

    Clock m_clock;
    uint32_t m_nHotKeyCode;
    uint32_t m_nHotKeyCount = 0;
    uint32_t m_nWinKeyCount = 0;
    uint32_t m_nWinKeyReleaseTime;
    uint32_t m_nHotKeyReleaseTime;
};

// The character of the hot key that the setting "WINSHORTCUT" names: its
// last character ("Win + Q" -> 'Q'), 'F' when the setting is empty.
char16_t HotKeyCharFromShortcut(const WString& shortcut);

// The setting keeps its stored form ("Win + F"); the user reads the key by
// its name on Linux desktops ("Super+F"). Either form gives the other's
// counterpart, so a value typed in either form is kept; empty (no hot key)
// stays empty.
WString HotKeyShortcutShown(const WString& stored);
WString HotKeyShortcutStored(const WString& shown);

// Sets the hot key from the setting: `keyCodeOf` answers the key code that
// types a character, or HotKeyState::NoKeyCode when no key does (the hot key
// then matches nothing). Answers the code set.
uint32_t SetHotKeyFromShortcut(HotKeyState& state, const WString& shortcut,
                               const std::function<uint32_t(char16_t)>& keyCodeOf);
