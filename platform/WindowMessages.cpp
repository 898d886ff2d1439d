#include "platform/WindowMessages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <unordered_map>

namespace
{
// A call another thread waits for. It has a semaphore of its own, so that
// the waiting thread wakes without contending for the queue's lock; it is
// shared, so that the GUI thread can still signal it after the waiter left.
struct SentCall
{
    void (*fn)(void*) = nullptr;
    void* context = nullptr;
    bool ran = false; // written before the release, read after the acquire
    std::binary_semaphore finished{0};
};

struct PostedMessage
{
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::unique_ptr<NMPAYLOAD> notify; // owned copy for WM_NOTIFY
    std::function<void()> call;        // instead of a message when set
};

// Waits that poll their condition at least this often.
constexpr auto kWaitSlice = std::chrono::milliseconds(5);

// Handles, queues and the GUI thread under one lock: a post checks the
// handle and queues in one step.
struct GuiState
{
    std::mutex lock;
    std::unordered_map<uintptr_t, IMessageTarget*> windows;
    uintptr_t nextHandle = 0x1000;

    bool attached = false;
    std::thread::id guiThread;
    std::function<void()> wake;
    bool wakePending = false;
    // Wakes being made outside the lock; wake is not replaced while any is.
    std::atomic<int> wakesInFlight{0};
    std::deque<std::shared_ptr<SentCall>> sent;
    std::deque<PostedMessage> posted;

    std::condition_variable waiters; // waits of WaitServingGuiCalls
    uint64_t wakeSerial = 0;
};

GuiState& State()
{
    static GuiState* state = new GuiState; // outlives every thread that may still post
    return *state;
}

// Under the lock: whether the caller is to wake the event loop, which it
// then does with MakeWake once it has let go of the lock (so that the woken
// GUI thread does not find the lock still held).
bool TakeWake(GuiState& s)
{
    if (s.wakePending || !s.wake)
        return false;
    s.wakePending = true;
    s.wakesInFlight.fetch_add(1);
    return true;
}

void MakeWake(GuiState& s, bool take)
{
    if (!take)
        return;
    s.wake();
    s.wakesInFlight.fetch_sub(1);
}

// Under the lock, before the wake function changes.
void WaitForWakesInFlight(GuiState& s)
{
    while (s.wakesInFlight.load() != 0)
        std::this_thread::yield();
}

void Finish(SentCall& call, bool ran)
{
    call.ran = ran;
    call.finished.release();
}

// Runs the waiting calls; GUI thread only.
void RunSentCalls(GuiState& s)
{
    std::unique_lock<std::mutex> lk(s.lock);
    while (s.attached && !s.sent.empty())
    {
        const std::shared_ptr<SentCall> call = std::move(s.sent.front());
        s.sent.pop_front();
        lk.unlock();
        call->fn(call->context);
        Finish(*call, true);
        lk.lock();
    }
}

bool OnGuiThread(const GuiState& s)
{
    return s.attached && s.guiThread == std::this_thread::get_id();
}

LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    IMessageTarget* target = GetHandleTarget(hWnd);
    return target ? target->WindowProc(message, wParam, lParam) : 0;
}

bool Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, std::unique_ptr<NMPAYLOAD> notify)
{
    if (!hWnd)
        return false;
    GuiState& s = State();
    std::unique_lock<std::mutex> lk(s.lock);
    if (!s.attached || !s.windows.count(uintptr_t(hWnd)))
        return false;
    s.posted.push_back(PostedMessage{hWnd, message, wParam, lParam, std::move(notify), {}});
    const bool wake = TakeWake(s);
    lk.unlock();
    MakeWake(s, wake);
    return true;
}
} // namespace

HWND RegisterWindowHandle(IMessageTarget* target)
{
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    const uintptr_t handle = s.nextHandle++;
    s.windows.emplace(handle, target);
    return reinterpret_cast<HWND>(handle);
}

void UnregisterWindowHandle(HWND hWnd)
{
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    s.windows.erase(uintptr_t(hWnd));
}

bool IsWindow(HWND hWnd)
{
    if (!hWnd)
        return false;
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    return s.windows.count(uintptr_t(hWnd)) != 0;
}

IMessageTarget* GetHandleTarget(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    const auto it = s.windows.find(uintptr_t(hWnd));
    return it == s.windows.end() ? nullptr : it->second;
}

namespace
{
std::atomic<HWND> g_mainWindow{nullptr};
}

void SetMainWindowHandle(HWND hWnd)
{
    g_mainWindow.store(hWnd);
}

HWND GetMainWindowHandle()
{
    const HWND hWnd = g_mainWindow.load();
    return IsWindow(hWnd) ? hWnd : nullptr;
}

void AttachGuiThread(std::function<void()> wake)
{
    GuiState& s = State();
    std::unique_lock<std::mutex> lk(s.lock);
    WaitForWakesInFlight(s);
    s.attached = true;
    s.guiThread = std::this_thread::get_id();
    s.wake = std::move(wake);
    s.wakePending = false;
    const bool pending = (!s.sent.empty() || !s.posted.empty()) && TakeWake(s);
    lk.unlock();
    MakeWake(s, pending);
}

void DetachGuiThread()
{
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    s.attached = false;
    WaitForWakesInFlight(s);
    s.wake = nullptr;
    s.wakePending = false;
    for (const auto& call : s.sent)
        Finish(*call, false);
    s.sent.clear();
    s.posted.clear();
    ++s.wakeSerial;
    s.waiters.notify_all();
}

bool HasGuiThread()
{
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    return s.attached;
}

bool IsGuiThread()
{
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    return OnGuiThread(s);
}

void ServeGuiThreadQueue()
{
    GuiState& s = State();
    size_t budget;
    {
        std::lock_guard<std::mutex> lk(s.lock);
        if (!OnGuiThread(s))
            return;
        s.wakePending = false;
        budget = s.posted.size();
    }
    // A long backlog (a worker reporting progress as fast as it can) is
    // served in slices, so the loop's own events (paints, timers, input)
    // get their turn in between.
    const auto sliceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    size_t served = 0;
    for (;;)
    {
        RunSentCalls(s);
        std::unique_lock<std::mutex> lk(s.lock);
        if (!s.attached || s.posted.empty())
            return;
        if (budget == 0 || (++served % 64 == 0 && std::chrono::steady_clock::now() > sliceEnd))
        {
            const bool wake = TakeWake(s);
            lk.unlock();
            MakeWake(s, wake);
            return;
        }
        --budget;
        PostedMessage message = std::move(s.posted.front());
        s.posted.pop_front();
        // A handler may run a modal loop of its own: wake it for the rest.
        const bool wake = !s.posted.empty() && TakeWake(s);
        const auto it = s.windows.find(uintptr_t(message.hWnd));
        IMessageTarget* target = it == s.windows.end() ? nullptr : it->second;
        lk.unlock();
        MakeWake(s, wake);
        if (message.call)
            message.call();
        else if (target)
            target->WindowProc(message.message, message.wParam,
                               message.notify ? LPARAM(message.notify.get()) : message.lParam);
    }
}

bool PostToGuiThread(std::function<void()> call)
{
    GuiState& s = State();
    std::unique_lock<std::mutex> lk(s.lock);
    if (!s.attached)
        return false;
    s.posted.push_back(PostedMessage{nullptr, 0, 0, 0, nullptr, std::move(call)});
    const bool wake = TakeWake(s);
    lk.unlock();
    MakeWake(s, wake);
    return true;
}

bool CallOnGuiThread(void (*fn)(void*), void* context)
{
    GuiState& s = State();
    std::unique_lock<std::mutex> lk(s.lock);
    if (!s.attached)
        return false;
    if (OnGuiThread(s))
    {
        lk.unlock();
        fn(context);
        return true;
    }
    const auto call = std::make_shared<SentCall>();
    call->fn = fn;
    call->context = context;
    s.sent.push_back(call);
    ++s.wakeSerial;
    s.waiters.notify_all();
    const bool wake = TakeWake(s);
    lk.unlock();
    MakeWake(s, wake);
    call->finished.acquire();
    return call->ran;
}

bool WaitServingGuiCalls(const std::function<bool()>& done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    GuiState& s = State();
    for (;;)
    {
        const bool gui = IsGuiThread();
        if (gui)
            RunSentCalls(s);
        if (done())
            return true;
        auto slice = Clock::now() + kWaitSlice;
        if (timeoutMs >= 0)
        {
            if (Clock::now() >= deadline)
                return false;
            slice = std::min(slice, deadline);
        }
        std::unique_lock<std::mutex> lk(s.lock);
        const uint64_t serial = s.wakeSerial;
        s.waiters.wait_until(
            lk, slice,
            [&] { return s.wakeSerial != serial || (gui && s.attached && !s.sent.empty()); });
    }
}

void WakeGuiWaiters()
{
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    ++s.wakeSerial;
    s.waiters.notify_all();
}

size_t GetWaitingGuiCallCount()
{
    GuiState& s = State();
    std::lock_guard<std::mutex> lk(s.lock);
    return s.sent.size();
}

bool PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Post(hWnd, message, wParam, lParam, nullptr);
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return 0;
    LRESULT result = 0;
    CallOnGuiThread([&] { result = Dispatch(hWnd, message, wParam, lParam); });
    return result;
}

bool SendNotifyMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsGuiThread())
        return PostMessage(hWnd, message, wParam, lParam);
    if (!IsWindow(hWnd))
        return false;
    Dispatch(hWnd, message, wParam, lParam);
    return true;
}

LRESULT SendMessage(HWND hWnd, NMPAYLOAD& notify)
{
    return SendMessage(hWnd, WM_NOTIFY, WPARAM(notify.idFrom), LPARAM(&notify));
}

bool PostMessage(HWND hWnd, const NMPAYLOAD& notify)
{
    return Post(hWnd, WM_NOTIFY, WPARAM(notify.idFrom), 0, std::make_unique<NMPAYLOAD>(notify));
}

bool SendNotifyMessage(HWND hWnd, const NMPAYLOAD& notify)
{
    if (!IsGuiThread())
        return PostMessage(hWnd, notify);
    if (!IsWindow(hWnd))
        return false;
    NMPAYLOAD copy = notify;
    Dispatch(hWnd, WM_NOTIFY, WPARAM(copy.idFrom), LPARAM(&copy));
    return true;
}
