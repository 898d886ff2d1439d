#include "app/core/ProgramOptions.h"
#include "app/ui/GlobalHotKey.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "tests/support/LogCollector.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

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
    // Sends the window a client message carrying `serial`: the server
    // queues it to the window's program after every event made before.
    void Mark(Window window, long serial)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "VARKEL_TEST_MARK", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = serial;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

// The last mark (see Keyboard::Mark) this program's connection delivered to
// a window of its own, told as the program's other native events are.
class MarkWatch : public QAbstractNativeEventFilter
{
public:
    MarkWatch()
    {
        m_window.winId();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~MarkWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    Window GetWindow() const { return Window(m_window.winId()); }
    long GetSeen() const { return m_nSeen; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (client->window != xcb_window_t(GetWindow()))
            return false;
        m_nSeen = long(client->data.data32[0]);
        return true;
    }

private:
    QWidget m_window;
    long m_nSeen = 0;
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
        // Every key event has reached the grab once a mark sent after them
        // has come, and the last release is fed to the rules once it is
        // told apart from a repeat.
        const long serial = ++m_nMarks;
        m_keys.Mark(m_marks.GetWindow(), serial);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_marks.GetSeen() == serial; }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([] { return !CGlobalHotKey::GetInstance().IsReleasePending(); },
                                    30000));
        return CGlobalHotKey::GetInstance().GetToggleCount() - before;
    }

    Keyboard m_keys;
    MarkWatch m_marks;
    long m_nMarks = 0;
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
