/*
 * Decides from key presses and releases when to toggle the window, swallow a key or pass it on.
 * HotKeyHookProc counts the presses of the two keys and stamps their releases; Decide then pairs
 * them, both down or one pressed soon after the other's release. A toggle marks the counts
 * Consumed so that a held key's repeats do not toggle again. The last functions turn the setting's
 * text into the key code that Classify compares.
 */
#include "app/core/HotKeyState.h"

#include <utility>

HotKeyState::HotKeyState(Clock clock) : m_clock(std::move(clock)), m_nHotKeyCode(NoKeyCode)
{
    const uint32_t now = m_clock();
    m_nWinKeyReleaseTime = now;
    m_nHotKeyReleaseTime = now;
}

void HotKeyState::Reset()
{
    m_nHotKeyCount = 0;
    m_nWinKeyCount = 0;
    m_nWinKeyReleaseTime = 0;
    m_nHotKeyReleaseTime = 0;
}

HotKeyClass HotKeyState::Classify(uint32_t keyCode, bool windowsKey) const
{
    if (windowsKey)
        return HotKeyClass::WindowsKey;
    // Only the low 16 bits count, as SetHotKeyCode stores no more. The second test keeps a key
    // whose low bits are 0xFFFF from matching while the hot key is off.
    if ((keyCode & 0xFFFF) == m_nHotKeyCode && m_nHotKeyCode != NoKeyCode)
        return HotKeyClass::HotKey;
    return HotKeyClass::Other;
}

HotKeyAnswer HotKeyState::HotKeyHookProc(int code, HotKeyMessage message, HotKeyClass key,
                                         bool targetExists)
{
    HotKeyAnswer passOn;
    passOn.passOnCode = code;
    if (code != 0 || !targetExists)
        return passOn;

    switch (message)
    {
    case HotKeyMessage::KeyDown:
        if (key == HotKeyClass::WindowsKey)
        {
            // A held key repeats its KeyDown. After a toggle the repeats pass through uncounted;
            // another ++ would wrap Consumed to 0.
            if (m_nWinKeyCount == Consumed)
                return passOn;
            ++m_nWinKeyCount;
            return Decide();
        }
        if (key == HotKeyClass::HotKey)
        {
            if (m_nHotKeyCount == Consumed)
                return passOn;
            ++m_nHotKeyCount;
            return Decide();
        }
        // Another key between the two breaks the combination, but a held
        // Windows key still counts (it is the modifier of many shortcuts).
        m_nHotKeyCount = 0;
        return passOn;

    case HotKeyMessage::KeyUp:
    {
        // Read before the counts are cleared below, or the released key's own Consumed mark would
        // be lost.
        const bool consumed = m_nHotKeyCount == Consumed || m_nWinKeyCount == Consumed;
        const uint32_t now = m_clock();
        if (key == HotKeyClass::WindowsKey)
        {
            m_nWinKeyCount = 0;
            m_nWinKeyReleaseTime = now;
            m_nHotKeyReleaseTime = 0;
        }
        else if (key == HotKeyClass::HotKey)
        {
            m_nHotKeyCount = 0;
            m_nHotKeyReleaseTime = now;
            m_nWinKeyReleaseTime = 0;
        }
        // A release after a toggle goes on marked, so that whoever sees it
        // knows its press was taken.
        passOn.passOnCode = consumed ? 2 : 0;
        return passOn;
    }

    case HotKeyMessage::SysKeyDown:
    case HotKeyMessage::SysKeyUp:
        break;
    }
    return passOn;
}

HotKeyAnswer HotKeyState::Decide()
{
    const uint32_t now = m_clock();
    HotKeyAnswer answer;
    answer.swallow = true;
    // Both are down. A hot key pressed again while the Windows key stays held has count 1 against
    // Consumed, so it toggles again.
    if (m_nHotKeyCount != 0 && m_nWinKeyCount != 0)
    {
        m_nWinKeyReleaseTime = now;
        m_nHotKeyReleaseTime = now;
        answer.toggle = !(m_nHotKeyCount == Consumed && m_nWinKeyCount == Consumed);
        m_nHotKeyCount = Consumed;
        m_nWinKeyCount = Consumed;
        return answer;
    }
    // With the Windows key released at 1000, a press at 1150 gives 149 and toggles; one at 1200
    // gives 199, over 198, and does not.
    if (m_nHotKeyCount != 0 && WithinWindow(now, m_nWinKeyReleaseTime))
    {
        m_nWinKeyReleaseTime = now;
        answer.toggle = m_nHotKeyCount != Consumed;
        m_nHotKeyCount = Consumed;
        return answer;
    }
    if (m_nWinKeyCount != 0 && m_nHotKeyCount == 0 && WithinWindow(now, m_nHotKeyReleaseTime))
    {
        m_nHotKeyReleaseTime = now;
        answer.toggle = m_nWinKeyCount != Consumed;
        m_nWinKeyCount = Consumed;
        return answer;
    }
    return HotKeyAnswer{};
}

char16_t HotKeyCharFromShortcut(const WString& shortcut)
{
    return shortcut.empty() ? u'F' : shortcut.back();
}

WString HotKeyShortcutShown(const WString& stored)
{
    return stored.empty() ? WString() : u"Super+" + WString(1, HotKeyCharFromShortcut(stored));
}

WString HotKeyShortcutStored(const WString& shown)
{
    // Only the last character survives: "Super+Ctrl+Q" is stored as "Win + Q".
    return shown.empty() ? WString() : u"Win + " + WString(1, HotKeyCharFromShortcut(shown));
}

uint32_t SetHotKeyFromShortcut(HotKeyState& state, const WString& shortcut,
                               const std::function<uint32_t(char16_t)>& keyCodeOf)
{
    const uint32_t code =
        keyCodeOf ? keyCodeOf(HotKeyCharFromShortcut(shortcut)) : HotKeyState::NoKeyCode;
    state.SetHotKeyCode(code);
    return state.GetHotKeyCode();
}
