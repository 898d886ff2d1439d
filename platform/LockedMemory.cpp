#include "platform/LockedMemory.h"
#include "platform/LargeMemory.h"

#include <mutex>
#include <sys/mman.h>
#include <sys/resource.h>

namespace
{
// Below this the huge-page hint is not worth it (as for large memory).

// Raise the lock limit to what the administrator allows, once.
void RaiseLockLimit()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       rlimit rl{};
                       if (::getrlimit(RLIMIT_MEMLOCK, &rl) == 0 && rl.rlim_cur < rl.rlim_max)
                       {
                           rl.rlim_cur = rl.rlim_max;
                           ::setrlimit(RLIMIT_MEMLOCK, &rl);
                       }
                   });
}
} // namespace

void* AllocateLockedMemory(size_t size)
{
    if (size == 0)
        return nullptr;
    RaiseLockLimit();
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // Pages are locked as they are first touched, not all at once: a stream
    // buffer of 8 MiB that holds a 4 KiB file costs one page (one huge page
    // with the hint below), not 8 MiB.
    // Locking may fail past the limit; the memory stays usable.
    if (::mlock2(p, size, MLOCK_ONFAULT) != 0)
        ::mlock(p, size);
    // A fault per 2 MiB instead of one per page: on a virtual machine a
    // fault costs far more than zeroing the page. Blocks this large are
    // stream and copy buffers, which large files fill whole. A hint:
    // refused, the memory works the same.
    if (size >= kHugePagesFrom)
        ::madvise(p, size, MADV_HUGEPAGE);
    return p;
}

void FreeLockedMemory(void* data, size_t size)
{
    if (!data || size == 0)
        return;
    ::munlock(data, size);
    ::munmap(data, size);
}
