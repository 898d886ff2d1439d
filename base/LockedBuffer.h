// A growable block of page-locked memory that data streams, the copy
// processor, the document filters and the NTFS reader read into, so that
// large sequential reads are not paged out between the read and their use.
//
// Reserve keeps a block that is large enough (never shrinks it) and
// otherwise replaces it without keeping the contents; Grow replaces it
// keeping a leading part. When the system refuses memory both answer null
// and leave the buffer as it was, so the recorded size is always the size
// the buffer really has. The buffer frees its block when it goes away; it
// moves but does not copy.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

struct LockedBuffer
{
    uint32_t m_nSize = 0; // bytes allocated (0 when empty)
    BYTE* m_pData = nullptr;

    LockedBuffer() = default;
    ~LockedBuffer() { Free(); }
    LockedBuffer(LockedBuffer&& other) noexcept;
    LockedBuffer& operator=(LockedBuffer&& other) noexcept;
    LockedBuffer(const LockedBuffer&) = delete;
    LockedBuffer& operator=(const LockedBuffer&) = delete;

    BYTE* Reserve(uint32_t size);
    // A block of keep + extra bytes whose first min(keep, old size) bytes are
    // the old ones; null when the sum passes 4 GiB or memory is refused.
    BYTE* Grow(uint32_t keep, uint32_t extra);
    void Free();

    uint32_t GetSize() const { return m_nSize; }
    BYTE* GetData() const { return m_pData; }
};
