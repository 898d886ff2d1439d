// The process's system information, read once: what the data streams size
// their read buffers from (page size x 1024 bytes).
#pragma once

#include <cstdint>

struct SYSTEM_INFO
{
    uint32_t dwPageSize = 0;
    uint32_t dwAllocationGranularity = 0;
    uint32_t dwNumberOfProcessors = 0;
};

// Read at the first call and kept for the life of the process.
const SYSTEM_INFO& GetCachedSystemInfo();
