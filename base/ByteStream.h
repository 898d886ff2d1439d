// Binary byte streams for the engine's saved formats (string pools, trees,
// results blocks, index parts). Integers are written little-endian with a
// fixed width and text as UTF-16LE code units, whatever the host, so a file
// never depends on how the program was built.
//
// A reader answers false when the stream holds fewer bytes than asked for;
// loaders stop at the first false and refuse the input.
//
// LoadLE*/StoreLE* are the same codec for bytes in memory (records read
// whole, images scanned in place): the one place that knows the byte order.
#pragma once

#include "platform/WinTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

template <typename T> inline T LoadLE(const void* p)
{
    static_assert(std::is_unsigned_v<T>);
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native != std::endian::little)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v = T(v | T(T(b[i]) << (8 * i)));
    }
    return v;
}

template <typename T> inline void StoreLE(void* p, T v)
{
    static_assert(std::is_unsigned_v<T>);
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(p, &v, sizeof v);
    else
    {
        auto* b = static_cast<uint8_t*>(p);
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = uint8_t(v >> (8 * i));
    }
}

inline uint16_t LoadLE16(const void* p)
{
    return LoadLE<uint16_t>(p);
}
inline uint32_t LoadLE32(const void* p)
{
    return LoadLE<uint32_t>(p);
}
inline uint64_t LoadLE64(const void* p)
{
    return LoadLE<uint64_t>(p);
}
inline void StoreLE16(void* p, uint16_t v)
{
    StoreLE(p, v);
}
inline void StoreLE32(void* p, uint32_t v)
{
    StoreLE(p, v);
}
inline void StoreLE64(void* p, uint64_t v)
{
    StoreLE(p, v);
}
// A double as the little-endian bytes of its IEEE 754 bits.
inline double LoadLEDouble(const void* p)
{
    return std::bit_cast<double>(LoadLE64(p));
}
inline void StoreLEDouble(void* p, double v)
{
    StoreLE64(p, std::bit_cast<uint64_t>(v));
}

class ByteOutStream
{
public:
    virtual ~ByteOutStream() = default;
    // All bytes or false.
    virtual bool Write(const void* data, size_t size) = 0;

    bool WriteUInt8(uint8_t v) { return Write(&v, 1); }
    bool WriteUInt16(uint16_t v);
    bool WriteUInt32(uint32_t v);
    bool WriteUInt64(uint64_t v);
    // count UTF-16 code units, 2 bytes each, little-endian.
    bool WriteUtf16(const WChar* text, size_t count);
};

class ByteInStream
{
public:
    virtual ~ByteInStream() = default;
    // All bytes or false; after a false the stream's position is unspecified.
    virtual bool Read(void* data, size_t size) = 0;
    // Bytes left to read, or kUnknownRemaining. Loaders check counts against
    // it before they allocate for them.
    static constexpr uint64_t kUnknownRemaining = UINT64_MAX;
    virtual uint64_t GetRemaining() const { return kUnknownRemaining; }

    bool ReadUInt8(uint8_t& v) { return Read(&v, 1); }
    bool ReadUInt16(uint16_t& v);
    bool ReadUInt32(uint32_t& v);
    bool ReadUInt64(uint64_t& v);
    bool ReadUtf16(WChar* text, size_t count);
};

// Collects what is written in memory.
class MemoryOutStream : public ByteOutStream
{
public:
    bool Write(const void* data, size_t size) override;
    const std::vector<uint8_t>& GetData() const { return m_data; }
    std::vector<uint8_t>& GetData() { return m_data; }

private:
    std::vector<uint8_t> m_data;
};

// Reads a caller's buffer, which must outlive the stream.
class MemoryInStream : public ByteInStream
{
public:
    MemoryInStream(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(size)
    {
    }
    explicit MemoryInStream(const std::vector<uint8_t>& data)
        : MemoryInStream(data.data(), data.size())
    {
    }

    bool Read(void* data, size_t size) override;
    size_t GetPosition() const { return m_pos; }
    uint64_t GetRemaining() const override { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
