/*
 * Puts a pthread mutex and a ready word into shared memory so that several processes can lock it.
 * Create initialises the mutex and sets the word last; Open accepts the object only once the word
 * is there. Lock and TryLock hand their pthread code to Result, which also takes over a lock whose
 * holder died.
 */
#include "platform/ProcessMutex.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <pthread.h>

namespace
{
// The object: the mutex, then a word the creator sets once the mutex is
// ready, so an opener never uses a mutex that is still being made.
struct MutexObject
{
    pthread_mutex_t mutex;
    uint32_t ready;
};
constexpr uint32_t kReady = 0x4B434F4C; // "LOCK"
constexpr size_t kObjectSize = 64;
static_assert(sizeof(MutexObject) <= kObjectSize);

MutexObject* ObjectOf(const SharedMemory& memory)
{
    return static_cast<MutexObject*>(memory.Data());
}
} // namespace

bool ProcessMutex::Create(const std::string& name)
{
    if (!m_memory.Create(name, kObjectSize))
        return false;
    MutexObject* object = ObjectOf(m_memory);
    pthread_mutexattr_t attributes;
    bool made = ::pthread_mutexattr_init(&attributes) == 0;
    // Without the shared attribute other processes may not use the mutex; without the robust one a
    // holder's death would never be reported as EOWNERDEAD.
    made = made && ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
           ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
           ::pthread_mutex_init(&object->mutex, &attributes) == 0;
    ::pthread_mutexattr_destroy(&attributes);
    if (!made)
    {
        m_memory.Close();
        SharedMemory::Unlink(name);
        return false;
    }
    // Pairs with the acquire load in Open: whoever reads kReady also sees the initialised mutex.
    std::atomic_ref<uint32_t>(object->ready).store(kReady, std::memory_order_release);
    return true;
}

bool ProcessMutex::Open(const std::string& name)
{
    if (!m_memory.Open(name, kObjectSize))
        return false;
    // Does not wait: an object still being made gives false, and the caller may try again.
    if (std::atomic_ref<uint32_t>(ObjectOf(m_memory)->ready).load(std::memory_order_acquire) !=
        kReady)
    {
        m_memory.Close();
        return false;
    }
    return true;
}

ProcessMutex::LockResult ProcessMutex::Result(int code)
{
    if (code == 0)
        return LockResult::Locked;
    if (code == EOWNERDEAD)
    {
        // The lock is ours; marking it consistent keeps it usable for
        // everyone after us.
        ::pthread_mutex_consistent(&ObjectOf(m_memory)->mutex);
        return LockResult::Recovered;
    }
    // TryLock also ends here when the mutex is merely held by someone (EBUSY).
    return LockResult::Failed;
}

ProcessMutex::LockResult ProcessMutex::Lock()
{
    if (!IsOpen())
        return LockResult::Failed;
    return Result(::pthread_mutex_lock(&ObjectOf(m_memory)->mutex));
}

ProcessMutex::LockResult ProcessMutex::TryLock()
{
    if (!IsOpen())
        return LockResult::Failed;
    return Result(::pthread_mutex_trylock(&ObjectOf(m_memory)->mutex));
}

void ProcessMutex::Unlock()
{
    // Must run on the thread that took the lock; a robust mutex refuses any other with EPERM.
    if (IsOpen())
        ::pthread_mutex_unlock(&ObjectOf(m_memory)->mutex);
}
