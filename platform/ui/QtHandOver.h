#pragma once

// Qt hands a posted event or queued call to the GUI thread under its own
// futex lock, which the thread checker cannot see (Qt is not built with
// it): without these marks it takes the allocation of the event on the
// posting thread and its first read on the GUI thread for a race. The
// poster marks just before handing over; the receiver marks before it
// reads what it was handed.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace qt_hand_over
{
inline char token;

inline void MarkPosted()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&token);
#endif
}

inline void MarkReceived()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&token);
#endif
}
} // namespace qt_hand_over
