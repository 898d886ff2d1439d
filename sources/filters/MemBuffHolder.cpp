/*
 * Keeps work buffers in one map keyed by thread and name, guarded by a single mutex, and drops a
 * thread's entries through a thread-local object whose destructor calls back into the holder.
 */
#include "sources/filters/MemBuffHolder.h"

// Frees a thread's buffers when the thread ends; made in a thread the first
// time it asks for a buffer.
struct ThreadBuffersRelease
{
    ~ThreadBuffersRelease()
    {
        MemBuffHolder::GetInstance().ReleaseThread(std::this_thread::get_id());
    }
};

MemBuffHolder& MemBuffHolder::GetInstance()
{
    static MemBuffHolder holder;
    return holder;
}

MemBuffHolder::~MemBuffHolder()
{
    std::lock_guard lock(m_cs);
    m_buffers.clear();
}

LockedBuffer& MemBuffHolder::GetBuffer(const WString& name)
{
    static thread_local ThreadBuffersRelease release;
    (void)release;
    std::lock_guard lock(m_cs);
    auto& slot = m_buffers[{std::this_thread::get_id(), name}];
    if (!slot)
        slot = std::make_unique<LockedBuffer>();
    return *slot;
}

size_t MemBuffHolder::GetBufferCount()
{
    std::lock_guard lock(m_cs);
    return m_buffers.size();
}

void MemBuffHolder::ReleaseThread(std::thread::id thread)
{
    std::lock_guard lock(m_cs);
    // Keys sort by thread first, so a thread's buffers lie side by side and the walk can stop at
    // the first key of another thread.
    for (auto it = m_buffers.lower_bound({thread, WString()});
         it != m_buffers.end() && it->first.first == thread;)
        it = m_buffers.erase(it);
}
