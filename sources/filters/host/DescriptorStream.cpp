/*
 * Reads a file by descriptor at an offset the stream keeps itself, so Seek and StepBack only move
 * a number. Every file access goes through Read, which lowers m_nSize when the file gives less
 * than asked. End tests and seeks then go by that smaller size.
 */
#include "sources/filters/host/DescriptorStream.h"

#include "platform/FileAccess.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr size_t kBlock = 1u << 20;
}

DescriptorStream::DescriptorStream(int fd, uint64_t size) : m_fd(fd)
{
    m_nSize = size;
}

bool DescriptorStream::Open()
{
    m_nOffset = 0;
    return m_fd >= 0;
}

size_t DescriptorStream::Read(void* buffer, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0 || m_nOffset >= m_nSize)
        return 0;
    const uint64_t left = m_nSize - m_nOffset;
    // Capping the count keeps the product from overflowing before it is limited to what is left.
    const size_t wanted =
        size_t(std::min<uint64_t>(left, uint64_t(std::min(count, SIZE_MAX / elementSize)) *
                                            elementSize));
    // Without a buffer the bytes are skipped and the file is not touched.
    if (!buffer)
    {
        m_nOffset += wanted;
        return wanted / elementSize;
    }
    const int64_t got = ReadAt(m_fd, buffer, wanted, m_nOffset);
    if (got <= 0)
    {
        // The file ended before its size: what is left reads as the end.
        m_nSize = m_nOffset;
        return 0;
    }
    m_nOffset += uint64_t(got);
    if (size_t(got) < wanted)
        m_nSize = m_nOffset;
    // Only whole elements count, though the offset moved by every byte: 10 bytes of 4-byte
    // elements return 2.
    return size_t(got) / elementSize;
}

int DescriptorStream::ReadChar()
{
    BYTE b = 0;
    return Read(&b, 1, 1) == 1 ? int(b) : -1;
}

int DescriptorStream::StepBack(int value)
{
    if (m_nOffset == 0)
        return -1;
    --m_nOffset;
    return value;
}

int DescriptorStream::Seek(int64_t offset, int origin)
{
    int64_t target = 0;
    if (!SeekTarget(offset, origin, int64_t(m_nOffset), m_nSize, ~0ull, target) || target < 0 ||
        uint64_t(target) > m_nSize)
        return -1;
    m_nOffset = uint64_t(target);
    return 0;
}

uint32_t DescriptorStream::ReadBlock(uint64_t&, int)
{
    m_block.resize(kBlock);
    const size_t got = Read(m_block.data(), 1, m_block.size());
    return DeliverBlock(uint32_t(got));
}
