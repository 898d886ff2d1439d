#include "app/core/ProgramOptions.h"
#include "app/ui/GlobalHotKey.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "tests/support/LogCollector.h"

#include <QTest>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

namespace
{

// A keyboard of its own on the display: what a user's fingers do.
class Keyboard
{
public:
    Keyboard() : m_display(XOpenDisplay(nullptr)) {}
    ~Keyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Ok() const { return m_display != nullptr; }
    void Key(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, symbol), down ? True : False,
                          CurrentTime);
        XSync(m_display, False);
    }
    // Another program's grab of Super + the key, made before ours.
    void GrabSuper(KeySym symbol)
    {
        for (unsigned locks :
             {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(m_display, XKeysymToKeycode(m_display, symbol), Mod4Mask | locks,
                     DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

class HotKeyStateX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keys.Ok());
        ASSERT_TRUE(m_frame->LoadFrame(128));
        CGlobalHotKey::GetInstance().SetTarget(m_frame->GetSafeHwnd());
    }
    void TearDown() override
    {
        CGlobalHotKey::GetInstance().Release();
        m_frame->DestroyWindow();
    }

    // Presses the keys down in order and up in reverse, holding them
    // `holdMs`; answers the toggles sent meanwhile.
    unsigned Chord(std::vector<KeySym> keys, int holdMs = 0)
    {
        const unsigned before = CGlobalHotKey::GetInstance().GetToggleCount();
        for (KeySym k : keys)
        {
            m_keys.Key(k, true);
            QTest::qWait(20);
        }
        QTest::qWait(holdMs);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        {
            m_keys.Key(*k, false);
            QTest::qWait(20);
        }
        // Let every event and the deferred release arrive.
        QTest::qWait(150);
        return CGlobalHotKey::GetInstance().GetToggleCount() - before;
    }

    Keyboard m_keys;
    CFrameWnd* m_frame = new CFrameWnd;
};

TEST_F(HotKeyStateX11, SuperAndTheKeyToggleOnceEvenWhenHeld)
{
    ASSERT_TRUE(CGlobalHotKey::GetInstance().SetShortcut(u"Win + F"));
    EXPECT_EQ(Chord({XK_Super_L, XK_f}), 1u);
    EXPECT_EQ(Chord({XK_Super_L, XK_f}, 1000), 1u);
    EXPECT_EQ(Chord({XK_f}), 0u);
    EXPECT_EQ(Chord({XK_Super_L}), 0u);
    EXPECT_EQ(Chord({XK_Super_L, XK_g}), 0u);
    // With Caps Lock on the combination still counts.
    m_keys.Key(XK_Caps_Lock, true);
    m_keys.Key(XK_Caps_Lock, false);
    EXPECT_EQ(Chord({XK_Super_L, XK_f}), 1u);
    m_keys.Key(XK_Caps_Lock, true);
    m_keys.Key(XK_Caps_Lock, false);
}

TEST_F(HotKeyStateX11, ANewShortcutMovesTheGrab)
{
    ASSERT_TRUE(CGlobalHotKey::GetInstance().SetShortcut(u"Win + F"));
    ASSERT_TRUE(CGlobalHotKey::GetInstance().SetShortcut(u"Win + Q"));
    EXPECT_EQ(Chord({XK_Super_L, XK_q}), 1u);
    EXPECT_EQ(Chord({XK_Super_L, XK_f}), 0u);
}

TEST_F(HotKeyStateX11, AnotherProgramsGrabLeavesTheHotKeyOffAndLogged)
{
    Keyboard other;
    other.GrabSuper(XK_f);
    LogCollector log;
    EXPECT_FALSE(CGlobalHotKey::GetInstance().SetShortcut(u"Win + F"));
    EXPECT_FALSE(CGlobalHotKey::GetInstance().IsOn());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("refused"), std::string::npos) << log.lines[0];
    EXPECT_EQ(Chord({XK_Super_L, XK_f}), 0u);
}

} // namespace
