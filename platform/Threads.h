// What worker threads need beyond std::thread: an event that a thread waits
// on until another sets it (the stand-in of a Win32 event, inside one
// process), and lowering the calling thread to the lowest priority.
//
// A manual-reset event stays set until Reset; an auto-reset event lets one
// wait through and is reset by it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class ThreadEvent
{
public:
    enum class Reset
    {
        Manual,
        Auto,
    };

    explicit ThreadEvent(Reset reset, bool signalled = false)
        : m_bAuto(reset == Reset::Auto), m_bSignalled(signalled)
    {
    }
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void Set();
    void ResetEvent();
    // Waits without a time-out.
    void Wait();
    // False when the time passed first.
    bool WaitFor(std::chrono::nanoseconds timeout);
    // Whether the event is set now, without consuming it.
    bool IsSet() const;

    // Runs change under the event's lock and then sets or resets the event
    // as it answers (true: set, false: reset, nothing: left alone), so that
    // a state the event stands for changes in one step with it.
    template <class Change> void Update(Change change)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const int answer = change();
        if (answer > 0)
        {
            m_bSignalled = true;
            m_changed.notify_all();
        }
        else if (answer < 0)
            m_bSignalled = false;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    const bool m_bAuto;
    bool m_bSignalled;
};

// Lowers the calling thread to the lowest scheduling priority (nice 19 for
// this thread alone); false when the system refused.
bool SetLowestThreadPriority();
