/*
 * The stop and pause marks live in one shared Event, so AttachCopy joins two stoppers by sharing
 * the pointer. A poll reads the atomics without the lock unless the job is paused; the setters
 * change them under the lock and notify, which wakes a waiting poll to test both marks again.
 */
#include "jobs/core/EnumProcessStoper.h"

#include "base/LogManager.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

struct EnumProcessStoper::Event
{
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};
    std::mutex lock;
    std::condition_variable changed;
};

EnumProcessStoper::EnumProcessStoper() : m_hEventWantKill(std::make_shared<Event>()) {}

EnumProcessStoper::~EnumProcessStoper() = default;

bool EnumProcessStoper::IsStopRequested()
{
    Event& event = *m_hEventWantKill;
    if (!event.paused.load(std::memory_order_acquire))
        return event.stop.load(std::memory_order_acquire);
    std::unique_lock lock(event.lock);
    event.changed.wait(lock, [&] { return event.stop.load() || !event.paused.load(); });
    return event.stop.load();
}

void EnumProcessStoper::RequestStop()
{
    Event& event = *m_hEventWantKill;
    // Held over the store and the notification; otherwise a poll could test the marks, miss this
    // change and then go to sleep with nobody left to wake it.
    std::lock_guard lock(event.lock);
    event.stop.store(true, std::memory_order_release);
    event.changed.notify_all();
}

void EnumProcessStoper::AttachCopy(EnumProcessStoper& copy)
{
    VARKEL_ASSERT(m_hEventWantKill != copy.m_hEventWantKill);
    m_hEventWantKill = copy.m_hEventWantKill;
    m_bBorrowed = true;
}

void EnumProcessStoper::SetPaused(bool paused)
{
    Event& event = *m_hEventWantKill;
    std::lock_guard lock(event.lock);
    event.paused.store(paused, std::memory_order_release);
    event.changed.notify_all();
}

bool EnumProcessStoper::IsPaused() const
{
    return m_hEventWantKill->paused.load(std::memory_order_acquire);
}

bool EnumProcessStoper::IsStopSignalled() const
{
    return m_hEventWantKill->stop.load(std::memory_order_acquire);
}
