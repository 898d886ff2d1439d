// Little-endian integers inside the byte buffers of the document formats
// (compound-file headers and directories, Word headers, Excel records). The
// caller has checked that the bytes lie inside its buffer.
#pragma once

#include "base/Types.h"

#include <cstdint>

inline uint16_t LoadLE16(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t LoadLE32(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t LoadLE64(const BYTE* p)
{
    return uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32;
}
