/*
 * Turns presses of a grabbed key combination into tray-toggle commands. SetShortcut makes the
 * X11KeyGrab, whose callback OnKey splits each combined event into a Windows-key and a hot-key
 * message. Feed passes these to HotKeyState and sends WM_COMMAND when the answer says to toggle.
 * SetHotKeyFromSettings names the target window before it grabs, so the first toggle already has
 * somewhere to go.
 */
#include "app/ui/GlobalHotKey.h"

#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "platform/ui/X11KeyGrab.h"

#include <chrono>

namespace
{
// Monotonic milliseconds: what the rules' release windows are measured in.
uint32_t NowMs()
{
    using namespace std::chrono;
    // Only the low 32 bits are kept, so the value wraps to 0 every 2^32 ms, about 49.7 days, and a
    // later time can be the smaller number.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

CGlobalHotKey& CGlobalHotKey::GetInstance()
{
    static CGlobalHotKey hotKey;
    return hotKey;
}

CGlobalHotKey::CGlobalHotKey() : m_state(&NowMs) {}

CGlobalHotKey::~CGlobalHotKey() = default;

bool CGlobalHotKey::IsOn() const
{
    return m_grab && m_grab->IsGrabbed();
}

bool CGlobalHotKey::IsReleasePending() const
{
    return m_grab && m_grab->IsReleasePending();
}

bool CGlobalHotKey::SetShortcut(const WString& shortcut)
{
    // Made once and kept after a failed Grab, so the next call tries again with the same object
    // until Release drops it.
    if (!m_grab)
        m_grab = std::make_unique<X11KeyGrab>([this](bool press, bool repeat, uint32_t)
                                              { OnKey(press, repeat); });
    const char16_t character = HotKeyCharFromShortcut(shortcut);
    std::string reason;
    if (!m_grab->Grab(character, reason))
    {
        m_state.SetHotKeyCode(HotKeyState::NoKeyCode);
        LogLine(u"Hot key Super+" + WString(1, character) + u" is off: " + Utf8ToWide(reason),
                LOG_ERROR);
        return false;
    }
    m_state.SetHotKeyCode(m_grab->GetKeyCode());
    // The times the rules start with would pair the first press with a
    // release that never happened.
    m_state.Reset();
    return true;
}

void CGlobalHotKey::Release()
{
    if (m_grab)
        m_grab->Release();
    m_grab.reset();
}

void CGlobalHotKey::Feed(HotKeyMessage message, HotKeyClass key)
{
    // The target is tested anew for each message, so the rules learn when the window is gone.
    const HotKeyAnswer answer = m_state.HotKeyHookProc(0, message, key, IsWindow(m_hTarget));
    if (answer.toggle)
    {
        ++m_nToggles;
        SendMessage(m_hTarget, WM_COMMAND, ID_TRAY_TOGGLE, 0);
    }
}

void CGlobalHotKey::OnKey(bool press, bool repeat)
{
    (void)repeat; // a repeat is a press while both counts are taken: it passes
    if (press)
    {
        // Super goes down first and comes up last, so the hot key's press and release both fall
        // while the rules see Super held.
        Feed(HotKeyMessage::KeyDown, HotKeyClass::WindowsKey);
        Feed(HotKeyMessage::KeyDown, HotKeyClass::HotKey);
    }
    else
    {
        Feed(HotKeyMessage::KeyUp, HotKeyClass::HotKey);
        Feed(HotKeyMessage::KeyUp, HotKeyClass::WindowsKey);
    }
}

bool SetHotKeyFromSettings(HWND target)
{
    CGlobalHotKey& hotKey = CGlobalHotKey::GetInstance();
    hotKey.SetTarget(target);
    return hotKey.SetShortcut(CProgramOptions::GetInstance().m_strWinShortcut);
}
