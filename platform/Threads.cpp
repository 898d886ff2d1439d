/*
 * Provides an event that threads wait on, a flag guarded by a mutex and a condition variable, and
 * a call that lowers the current thread's priority.
 */
#include "platform/Threads.h"

#include <sys/resource.h>
#include <unistd.h>

void ThreadEvent::Set()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bSignalled = true;
    m_changed.notify_all();
}

void ThreadEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bSignalled = false;
}

void ThreadEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_bSignalled; });
    // Cleared under the same lock, so one Set lets a single waiter through an automatic event;
    // others that wake find the flag down and sleep again.
    if (m_bAuto)
        m_bSignalled = false;
}

bool ThreadEvent::WaitFor(std::chrono::nanoseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_changed.wait_for(lock, timeout, [this] { return m_bSignalled; }))
        return false;
    if (m_bAuto)
        m_bSignalled = false;
    return true;
}

bool ThreadEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bSignalled;
}

bool SetLowestThreadPriority()
{
    // On Linux the nice value belongs to the thread: PRIO_PROCESS with the
    // thread's id changes this thread alone.
    return ::setpriority(PRIO_PROCESS, ::gettid(), 19) == 0;
}
