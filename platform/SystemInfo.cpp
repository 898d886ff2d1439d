#include "platform/SystemInfo.h"

#include <unistd.h>

namespace
{
SYSTEM_INFO ReadSystemInfo()
{
    SYSTEM_INFO info;
    const long page = ::sysconf(_SC_PAGESIZE);
    info.dwPageSize = page > 0 ? uint32_t(page) : 4096;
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
