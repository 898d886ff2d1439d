// Window handles and window messages between threads.
//
// Every window of the program lives on one thread, the GUI thread, which
// attaches itself here with a function that wakes its event loop. A window
// registers a target under a handle; handles are never reused in a run, so
// a message to a window that is gone is recognised and dropped rather than
// delivered to a stranger.
//
// The three ways to deliver, from any thread:
//   SendMessage        on the GUI thread: the target's WindowProc runs at
//                      once. From another thread: the call waits until the
//                      GUI thread has run it and answers its result; 0 when
//                      the window is gone before or during the wait.
//   PostMessage        queued; false (nothing queued) for a handle that is
//                      gone; a window destroyed before delivery never sees it.
//                      Posts arrive in the order each thread made them.
//   SendNotifyMessage  sent on the GUI thread, posted from any other.
//
// WM_NOTIFY travels as an NMPAYLOAD: the sender's handle, its control id,
// the code and a payload of any copyable type; posting copies it.
//
// The GUI thread must not wait without limit for a worker that may be
// sending to it (or asking the user through it): it waits through
// WaitServingGuiCalls, which keeps running those calls while it waits.
#pragma once

#include "platform/WinTypes.h"

#include <any>
#include <functional>
#include <type_traits>
#include <utility>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

constexpr UINT WM_NOTIFY = 0x004E;

constexpr WORD LOWORD(uintptr_t v)
{
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v)
{
    return WORD((v >> 16) & 0xFFFF);
}
constexpr DWORD MAKELONG(WORD low, WORD high)
{
    return DWORD(low) | (DWORD(high) << 16);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high)
{
    return WPARAM(MAKELONG(low, high));
}

// The header every WM_NOTIFY carries (lParam points at it).
struct NMHDR
{
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// The notifications of this program: the header and a payload of any
// copyable type (a path, a record, a pointer the receiver fills in).
struct NMPAYLOAD : NMHDR
{
    std::any payload;
};

inline NMPAYLOAD MakeNotify(HWND from, UINT_PTR idFrom, UINT code, std::any payload = {})
{
    NMPAYLOAD nm;
    nm.hwndFrom = from;
    nm.idFrom = idFrom;
    nm.code = code;
    nm.payload = std::move(payload);
    return nm;
}

// The payload of a notification as T, or null when it holds another type.
// Only for notifications sent by the calls below (every NMHDR here is an
// NMPAYLOAD).
template <class T> T* GetNotifyPayload(NMHDR* header)
{
    return header ? std::any_cast<T>(&static_cast<NMPAYLOAD*>(header)->payload) : nullptr;
}

// What a window registers: called on the GUI thread only.
class IMessageTarget
{
public:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IMessageTarget() = default;
};

// Handles. Register and unregister on the GUI thread; IsWindow from any.
HWND RegisterWindowHandle(IMessageTarget* target);
void UnregisterWindowHandle(HWND hWnd);
bool IsWindow(HWND hWnd);
// The target of a live handle, or null. GUI thread only.
IMessageTarget* GetHandleTarget(HWND hWnd);

// The application's main window: set by the window layer, asked from any
// thread; null when there is none or it is gone.
void SetMainWindowHandle(HWND hWnd);
HWND GetMainWindowHandle();

// The GUI thread. Attach on that thread with a function that makes its
// event loop call ServeGuiThreadQueue soon (it is called from any thread and
// must not call back into this layer). Detaching
// answers every waiting sender 0 and drops what is posted; from then on
// sends answer 0 and posts false until a thread attaches again.
void AttachGuiThread(std::function<void()> wake);
void DetachGuiThread();
bool HasGuiThread();
bool IsGuiThread();

// Runs on the GUI thread what other threads queued for it: every waiting
// call first, then the messages that were posted when it began (later ones
// wake the loop again, so posts never starve the loop's own events).
void ServeGuiThreadQueue();

// Runs fn(context) on the GUI thread and waits for it: at once when called
// there. False, without running it, when there is no GUI thread or it
// detaches first.
bool CallOnGuiThread(void (*fn)(void*), void* context);
template <class F> bool CallOnGuiThread(F&& f)
{
    using Fn = std::remove_reference_t<F>;
    return CallOnGuiThread([](void* p) { (*static_cast<Fn*>(p))(); },
                           const_cast<void*>(static_cast<const void*>(&f)));
}

// Waits until done() answers true or the time runs out (a negative timeout
// waits without limit); true when done. On the GUI thread it keeps running
// the calls other threads wait for, never posted messages or user input.
// done() is checked whenever something wakes the wait and at least every
// few milliseconds; WakeGuiWaiters wakes it at once.
bool WaitServingGuiCalls(const std::function<bool()>& done, int timeoutMs = -1);
void WakeGuiWaiters();
// How many threads wait in a call to the GUI thread right now.
size_t GetWaitingGuiCallCount();

// Runs call on the GUI thread later, in turn with the posted messages;
// false, dropping it, when there is no GUI thread.
bool PostToGuiThread(std::function<void()> call);

bool PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
bool SendNotifyMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// WM_NOTIFY with wParam = idFrom. A sent notification is handed over as it
// is (the handler may write into it); a posted one is copied.
LRESULT SendMessage(HWND hWnd, NMPAYLOAD& notify);
bool PostMessage(HWND hWnd, const NMPAYLOAD& notify);
bool SendNotifyMessage(HWND hWnd, const NMPAYLOAD& notify);
