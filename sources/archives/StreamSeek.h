// The position a seek of the library's stream interfaces moves to: from the
// start, the current position or the end; a position before the start or
// past the largest offset is refused.
#pragma once

#include "third_party/sevenzip/SevenZipTypes.h"

#include <cstdint>
#include <limits>

inline z7::HRESULT SeekTo(int64_t offset, uint32_t origin, uint64_t current, uint64_t size,
                          uint64_t& position)
{
    int64_t base = 0;
    switch (origin)
    {
    case z7::STREAM_SEEK_SET:
        break;
    case z7::STREAM_SEEK_CUR:
        base = int64_t(current);
        break;
    case z7::STREAM_SEEK_END:
        base = int64_t(size);
        break;
    default:
        return z7::STG_E_INVALIDFUNCTION;
    }
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        return z7::E_INVALIDARG;
    position = uint64_t(base + offset);
    return z7::S_OK;
}
