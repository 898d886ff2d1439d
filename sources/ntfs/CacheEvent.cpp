#include "sources/ntfs/CacheEvent.h"

void CacheEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bSet = false;
    m_status = IO_STATUS_BLOCK();
}

void CacheEvent::Set(const IO_STATUS_BLOCK& status)
{
    // Notified under the lock: the waiter may destroy the event as soon as
    // it sees it set, so nothing here may touch it after the unlock.
    std::lock_guard<std::mutex> lock(m_lock);
    m_status = status;
    m_bSet = true;
    m_done.notify_all();
}

bool CacheEvent::IsSet()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bSet;
}

IO_STATUS_BLOCK CacheEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [this] { return m_bSet; });
    return m_status;
}
