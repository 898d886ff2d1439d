// A mutex two processes share: the stand-in of a named mutex. It lives in a
// shared-memory object of its own (SharedMemory's rules: made exclusively,
// 0600, checked when opened) and is robust: when a holder dies while it
// holds the lock, the next Lock takes it over and says so, instead of
// waiting for ever.
//
//   ProcessMutex mutex;
//   mutex.Create("Termlet2_params_1a2c_mutex");
//   if (mutex.Lock() != ProcessMutex::LockResult::Failed) { ...; mutex.Unlock(); }
#pragma once

#include "platform/SharedMemory.h"

#include <string>

class ProcessMutex
{
public:
    enum class LockResult
    {
        Locked,
        // The previous holder died holding it; the lock is ours now and
        // whatever it guarded may be half-written.
        Recovered,
        Failed,
    };

    ProcessMutex() = default;
    ~ProcessMutex() = default;
    ProcessMutex(const ProcessMutex&) = delete;
    ProcessMutex& operator=(const ProcessMutex&) = delete;

    // Makes the object and the mutex in it, not owned.
    bool Create(const std::string& name);
    // Opens one that a creator finished making.
    bool Open(const std::string& name);
    void Close() { m_memory.Close(); }
    bool IsOpen() const { return m_memory.IsOpen(); }
    int Error() const { return m_memory.Error(); }

    // Waits without a time limit.
    LockResult Lock();
    // Takes it only when free (or left by a dead holder).
    LockResult TryLock();
    void Unlock();

    static bool Unlink(const std::string& name) { return SharedMemory::Unlink(name); }

private:
    LockResult Result(int code);

    SharedMemory m_memory;
};
