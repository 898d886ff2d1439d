/*
 * Implements the fixed-width integer and UTF-16 calls of the byte streams on top of the virtual
 * Write and Read, plus the two in-memory streams. Integers pass through a small buffer that
 * StoreLE and LoadLE put in little-endian order.
 */
#include "base/ByteStream.h"

#include <bit>
#include <cstring>

namespace
{
template <typename T> bool WriteLE(ByteOutStream& s, T v)
{
    uint8_t bytes[sizeof(T)];
    StoreLE(bytes, v);
    return s.Write(bytes, sizeof(T));
}

template <typename T> bool ReadLE(ByteInStream& s, T& v)
{
    uint8_t bytes[sizeof(T)];
    // On a short read v keeps its old value.
    if (!s.Read(bytes, sizeof(T)))
        return false;
    v = LoadLE<T>(bytes);
    return true;
}
} // namespace

bool ByteOutStream::WriteUInt16(uint16_t v)
{
    return WriteLE(*this, v);
}
bool ByteOutStream::WriteUInt32(uint32_t v)
{
    return WriteLE(*this, v);
}
bool ByteOutStream::WriteUInt64(uint64_t v)
{
    return WriteLE(*this, v);
}

bool ByteOutStream::WriteUtf16(const WChar* text, size_t count)
{
    // In memory the text already has the stored byte order, so it goes out in one Write.
    if constexpr (std::endian::native == std::endian::little)
        return Write(text, count * 2);
    uint8_t chunk[512];
    while (count > 0)
    {
        // At most 256 units per round, the 512 bytes of chunk. A false part way leaves earlier
        // chunks written.
        const size_t n = count < sizeof(chunk) / 2 ? count : sizeof(chunk) / 2;
        for (size_t i = 0; i < n; ++i)
            StoreLE16(chunk + 2 * i, static_cast<uint16_t>(text[i]));
        if (!Write(chunk, n * 2))
            return false;
        text += n;
        count -= n;
    }
    return true;
}

bool ByteInStream::ReadUInt16(uint16_t& v)
{
    return ReadLE(*this, v);
}
bool ByteInStream::ReadUInt32(uint32_t& v)
{
    return ReadLE(*this, v);
}
bool ByteInStream::ReadUInt64(uint64_t& v)
{
    return ReadLE(*this, v);
}

bool ByteInStream::ReadUtf16(WChar* text, size_t count)
{
    if (!Read(text, count * 2))
        return false;
    if constexpr (std::endian::native != std::endian::little)
    {
        // Converting in place works because each unit is loaded whole before it is overwritten.
        for (size_t i = 0; i < count; ++i)
            text[i] = static_cast<WChar>(LoadLE16(text + i));
    }
    return true;
}

bool MemoryOutStream::Write(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_data.insert(m_data.end(), p, p + size);
    return true;
}

bool MemoryInStream::Read(void* data, size_t size)
{
    // Subtracting avoids the overflow that m_pos + size could have; m_pos never passes m_size. A
    // refused read moves nothing.
    if (size > m_size - m_pos)
        return false;
    // An empty stream may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (size > 0)
        std::memcpy(data, m_data + m_pos, size);
    m_pos += size;
    return true;
}
