// Where the table readers take their characters from: a wide text (a paste,
// a header line), or the bytes of one line of a file, decoded as they are
// read, so that a line of any size is never decoded into a copy of its own
// before its cells are made.
//
//   ByteUnits line(bytes, GetAnsiLosslessPage().toWide);
//   for (size_t i = 0; i < line.size(); ++i) ... line[i] ...
//   line.Decode(from, to, out);      // characters [from, to) to out
#pragma once

#include "platform/WinTypes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

struct WideUnits
{
    const WChar* text = nullptr;
    size_t length = 0;

    size_t size() const { return length; }
    WChar operator[](size_t i) const { return text[i]; }
    void Decode(size_t from, size_t to, WChar* out) const
    {
        if (to > from)
            std::memcpy(out, text + from, (to - from) * sizeof(WChar));
    }
};

// 8-bit text: each byte is the character a table gives it.
struct ByteUnits
{
    const unsigned char* bytes = nullptr;
    size_t length = 0;
    const WChar* table = nullptr;

    ByteUnits() = default;
    ByteUnits(std::string_view line, const WChar* toWide)
        : bytes(reinterpret_cast<const unsigned char*>(line.data())), length(line.size()),
          table(toWide)
    {
    }
    size_t size() const { return length; }
    WChar operator[](size_t i) const { return table[bytes[i]]; }
    void Decode(size_t from, size_t to, WChar* out) const
    {
        for (size_t i = from; i < to; ++i)
            *out++ = table[bytes[i]];
    }
};

// UTF-16 in either byte order; an odd last byte is a character of its own
// (its value).
struct Utf16Units
{
    const unsigned char* bytes = nullptr;
    size_t byteCount = 0;
    size_t length = 0;
    bool bigEndian = false;

    Utf16Units() = default;
    Utf16Units(std::string_view line, bool big)
        : bytes(reinterpret_cast<const unsigned char*>(line.data())), byteCount(line.size()),
          length((line.size() + 1) / 2), bigEndian(big)
    {
    }
    size_t size() const { return length; }
    WChar operator[](size_t i) const
    {
        const size_t at = 2 * i;
        if (at + 1 >= byteCount)
            return WChar(bytes[at]);
        return bigEndian ? WChar((bytes[at] << 8) | bytes[at + 1])
                         : WChar(bytes[at] | (bytes[at + 1] << 8));
    }
    void Decode(size_t from, size_t to, WChar* out) const
    {
        static_assert(std::endian::native == std::endian::little,
                      "UTF-16LE units are copied as they lie in memory");
        const size_t whole = std::min(to, byteCount / 2);
        if (!bigEndian && whole > from)
        {
            std::memcpy(out, bytes + 2 * from, (whole - from) * sizeof(WChar));
            out += whole - from;
            from = whole;
        }
        for (size_t i = from; i < to; ++i)
            *out++ = (*this)[i];
    }
};
