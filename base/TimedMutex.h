// A mutex that a thread may wait for with a time limit, for reports that
// must not stall their thread behind a busy reader: a mutex and a condition
// variable stand for the flag "taken". It has the calls std::unique_lock
// and std::lock_guard expect (lock, try_lock, try_lock_for, unlock).
//
// std::timed_mutex's timed wait goes through a call ThreadSanitizer does not
// see with this toolchain, which then reports every unlock after it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class TimedMutex
{
public:
    void lock()
    {
        std::unique_lock guard(m_state);
        m_free.wait(guard, [this] { return !m_taken; });
        m_taken = true;
    }
    bool try_lock()
    {
        std::lock_guard guard(m_state);
        if (m_taken)
            return false;
        m_taken = true;
        return true;
    }
    template <class Rep, class Period> bool try_lock_for(std::chrono::duration<Rep, Period> wait)
    {
        std::unique_lock guard(m_state);
        if (!m_free.wait_for(guard, wait, [this] { return !m_taken; }))
            return false;
        m_taken = true;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard guard(m_state);
            m_taken = false;
        }
        m_free.notify_one();
    }

private:
    std::mutex m_state;
    std::condition_variable m_free;
    bool m_taken = false;
};
