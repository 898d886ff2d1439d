#include "platform/SystemInfo.h"

#include "platform/LargeMemory.h"

#include <unistd.h>

namespace
{
SYSTEM_INFO ReadSystemInfo()
{
    SYSTEM_INFO info;
    info.dwPageSize = uint32_t(GetPageSize());
    // Mappings are made in whole pages here; Windows' 64 KiB has no meaning.
    info.dwAllocationGranularity = info.dwPageSize;
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    info.dwNumberOfProcessors = cpus > 0 ? uint32_t(cpus) : 1;
    return info;
}
} // namespace

const SYSTEM_INFO& GetCachedSystemInfo()
{
    static const SYSTEM_INFO info = ReadSystemInfo();
    return info;
}
