/*
 * Holds one locked block as a pointer and a size that change together. Reserve and Grow allocate
 * the new block before they free the old one, which is what keeps the buffer intact on a refusal.
 */
#include "base/LockedBuffer.h"

#include "platform/LockedMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>

LockedBuffer::LockedBuffer(LockedBuffer&& other) noexcept
    : m_nSize(std::exchange(other.m_nSize, 0)), m_pData(std::exchange(other.m_pData, nullptr))
{
}

LockedBuffer& LockedBuffer::operator=(LockedBuffer&& other) noexcept
{
    // A move onto itself would otherwise free the block and lose its contents.
    if (this != &other)
    {
        Free();
        m_nSize = std::exchange(other.m_nSize, 0);
        m_pData = std::exchange(other.m_pData, nullptr);
    }
    return *this;
}

BYTE* LockedBuffer::Reserve(uint32_t size)
{
    // Reserve(0) on an empty buffer returns null here, without any allocation having been refused.
    if (m_nSize >= size)
        return m_pData;
    auto* block = static_cast<BYTE*>(AllocateLockedMemory(size));
    if (!block)
        return nullptr;
    Free();
    m_pData = block;
    m_nSize = size;
    return m_pData;
}

BYTE* LockedBuffer::Grow(uint32_t keep, uint32_t extra)
{
    // In 32 bits, 0xFFFFFFFF + 1 would wrap to 0 and pass for a size already held.
    const uint64_t want = uint64_t(keep) + extra;
    if (m_nSize >= want)
        return m_pData;
    if (want > UINT32_MAX)
        return nullptr;
    auto* block = static_cast<BYTE*>(AllocateLockedMemory(size_t(want)));
    if (!block)
        return nullptr;
    const uint32_t copy = std::min(keep, m_nSize);
    if (copy > 0)
        std::memcpy(block, m_pData, copy);
    Free();
    m_pData = block;
    m_nSize = uint32_t(want);
    return m_pData;
}

void LockedBuffer::Free()
{
    FreeLockedMemory(m_pData, m_nSize);
    m_pData = nullptr;
    m_nSize = 0;
}
