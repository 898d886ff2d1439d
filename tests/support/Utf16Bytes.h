// The bytes of a UTF-16 file: its byte-order mark, then each unit little- or
// big-endian, as the file tests write their fixtures.
#pragma once

#include <string>

inline std::string Utf16FileBytes(const std::u16string& text, bool bigEndian)
{
    std::string out = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char16_t c : text)
    {
        const char hi = char(c >> 8), lo = char(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}
