// varkel-ui-bench hotkey: on an X11 display (run under xvfb-run with
// QT_QPA_PLATFORM=xcb), XTest presses Super+F and the clock runs until the
// main window's tray-toggle command has been handled; the peer is plain
// Xlib grabbing Super+G on a connection of its own and reading the press
// with XNextEvent, timed the same way in the same run.
#include "bench/varkel-ui-bench/BenchMainFrame.h"
#include "bench/varkel-ui-bench/Commands.h"

#include "app/core/ProgramOptions.h"
#include "app/ui/GlobalHotKey.h"
#include "base/ProfileStore.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WinApp.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
struct Figures
{
    double mean = 0;
    double worst = 0;
};

// An empty list gives zeros rather than a division by zero, which matters when every press was
// missed. For 1, 2 and 6 ms the mean is 3 and the worst 6.
Figures Summarise(const std::vector<double>& ms)
{
    Figures f;
    for (double m : ms)
    {
        f.mean += m;
        f.worst = std::max(f.worst, m);
    }
    if (!ms.empty())
        f.mean /= double(ms.size());
    return f;
}

// Xlib buffers requests on the client side; without the flush the faked key could wait in the
// buffer while the caller's clock already runs.
void Key(Display* display, KeySym symbol, bool down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False,
                      CurrentTime);
    XFlush(display);
}

// Notes when the first key press of a round reaches the window's thread;
// installed after the grab's filter, so it sees the event first.
class PressArrival : public QAbstractNativeEventFilter
{
public:
    // A null clock disarms the filter, and -1 means that no press has arrived yet. Only the first
    // press after arming is recorded.
    QElapsedTimer* clock = nullptr;
    qint64 arrivedNs = -1;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The type is checked before the cast because the message layout depends on it. The mask
        // drops the top bit, which marks events sent by another client, so both 2 and 0x82 count
        // as a key press.
        if (clock && arrivedNs < 0 && type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
            arrivedNs = clock->nsecsElapsed();
        // Passes the event on; returning true would keep it from the hot key's own filter and no
        // toggle would follow.
        return false;
    }
};

// Lets the window's thread settle between presses, so that a release is
// never taken for the server's auto-repeat of the next press.
void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    // Runs the event loop instead of sleeping, so the releases and the work they cause are dealt
    // with before the next press.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
} // namespace

int RunHotKey(const std::vector<std::string>& args)
{
    int presses = 20;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--presses" && i + 1 < args.size())
            presses = std::max(1, std::atoi(args[++i].c_str()));
        else
        {
            std::fprintf(stderr, "varkel-ui-bench hotkey: unexpected '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
    {
        std::fprintf(stderr, "varkel-ui-bench hotkey: needs an X11 display "
                             "(xvfb-run with QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    // Two connections apart from Qt's own: one injects the keys for both measurements, the other
    // holds the peer's grab and reads its events.
    Display* keyboard = XOpenDisplay(nullptr);
    Display* peer = XOpenDisplay(nullptr);
    if (!keyboard || !peer)
        return 1;

    BenchFrame bench;
    if (!bench.Open(1000, 700))
        return 1;
    CMainFrame* frame = bench.frame;
    Settle(200);

    CGlobalHotKey& hotKey = CGlobalHotKey::GetInstance();
    hotKey.SetTarget(frame->GetSafeHwnd());
    if (!hotKey.SetShortcut(u"Win + F"))
    {
        std::fprintf(stderr, "varkel-ui-bench hotkey: the grab was refused\n");
        return 1;
    }
    Settle(100);

    PressArrival arrival;
    QCoreApplication::instance()->installNativeEventFilter(&arrival);
    std::vector<double> ours;
    std::vector<double> arrived;
    unsigned missed = 0;
    for (int i = 0; i < presses; ++i)
    {
        // The count is compared with this value to notice the toggle, so it has to be read before
        // the key goes down.
        const unsigned before = hotKey.GetToggleCount();
        Key(keyboard, XK_Super_L, true);
        // Super is pressed and dealt with before the clock starts, so only the second key of the
        // combination is timed.
        Settle(20);
        QElapsedTimer clock;
        clock.start();
        // The old arrival is wiped before the clock is handed over, and both happen before the
        // press, so the filter cannot miss it or keep the previous round's value.
        arrival.arrivedNs = -1;
        arrival.clock = &clock;
        Key(keyboard, XK_f, true);
        // Waits at most 2 seconds. A press without a toggle counts as missed and stays out of the
        // list, so the mean and worst cover handled presses only.
        while (hotKey.GetToggleCount() == before && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (hotKey.GetToggleCount() == before)
            ++missed;
        else
            ours.push_back(ms);
        if (arrival.arrivedNs >= 0)
            arrived.push_back(double(arrival.arrivedNs) / 1e6);
        // The clock is local to this round, and the releases below still pass through the filter,
        // so its pointer must not outlive the round.
        arrival.clock = nullptr;
        Key(keyboard, XK_f, false);
        Key(keyboard, XK_Super_L, false);
        Settle(80);
    }
    const bool shownAtEnd = frame->isVisible() && !frame->isMinimized();
    const unsigned toggles = hotKey.GetToggleCount();
    hotKey.Release();
    // The filter lives on this function's stack and has to be taken out before it returns.
    QCoreApplication::instance()->removeNativeEventFilter(&arrival);

    // The peer: the same press read by a bare X client holding the grab.
    const KeyCode g = XKeysymToKeycode(peer, XK_g);
    const Window root = DefaultRootWindow(peer);
    // An X key grab matches the modifier state exactly, so Super+G with Caps Lock or Num Lock on
    // would slip past a single grab. The four masks cover neither, either and both.
    for (unsigned locks :
         {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(peer, g, Mod4Mask | locks, root, False, GrabModeAsync, GrabModeAsync);
    // Requests on different connections have no fixed order. Waiting for the server here makes
    // sure the grabs are in place before the other connection fakes the first press.
    XSync(peer, False);
    std::vector<double> bare;
    for (int i = 0; i < presses; ++i)
    {
        Key(keyboard, XK_Super_L, true);
        Settle(20);
        QElapsedTimer clock;
        clock.start();
        Key(keyboard, XK_g, true);
        XEvent event;
        // Blocks in Xlib with no time limit and skips whatever is not a key press.
        do
            XNextEvent(peer, &event);
        while (event.type != KeyPress);
        bare.push_back(double(clock.nsecsElapsed()) / 1e6);
        Key(keyboard, XK_g, false);
        Key(keyboard, XK_Super_L, false);
        Settle(80);
        // Empties the queue of what followed the press, such as the release, so the next round's
        // wait begins with no old events.
        while (XPending(peer))
            XNextEvent(peer, &event);
    }
    // AnyModifier drops all four grabs of the key in one call.
    XUngrabKey(peer, g, AnyModifier, root);
    XCloseDisplay(peer);
    XCloseDisplay(keyboard);
    bench.Close();

    const Figures o = Summarise(ours);
    const Figures b = Summarise(bare);
    const Figures a = Summarise(arrived);
    std::printf("hot key: %u toggles of %d presses, %u missed; window %s after an even count\n",
                toggles, presses, missed, shownAtEnd ? "shown" : "hidden");
    // The floor of 0.001 ms keeps the ratio finite if the peer's mean is zero.
    std::printf("press to toggle handled: mean %.3f ms, worst %.3f ms; bare Xlib grab mean "
                "%.3f ms, worst %.3f ms; ratio %.2f\n",
                o.mean, o.worst, b.mean, b.worst, o.mean / std::max(b.mean, 0.001));
    std::printf("of which the press reaching the window's thread: mean %.3f ms, worst %.3f ms\n",
                a.mean, a.worst);
    // A single missed press makes the exit status 1, though the figures are still printed.
    return missed ? 1 : 0;
}
