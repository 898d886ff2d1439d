/*
 * Converts between bytes and Base64 text. Decoding goes through Base64Decoder::Feed, which looks
 * characters up in a reverse table built on first use and keeps unfinished bits in the decoder
 * between calls; Base64Decode is one Feed on a fresh decoder. Encoding shares only the alphabet.
 */
#include "base/Base64.h"

#include <array>
#include <cstdint>

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Character -> its six bits, or -1 outside the alphabet.
const std::array<int8_t, 256>& DecodeTable()
{
    static const std::array<int8_t, 256> table = []
    {
        std::array<int8_t, 256> t{};
        // Zero is the value of 'A', so characters outside the alphabet need -1 to be told apart.
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[uint8_t(kAlphabet[i])] = int8_t(i);
        return t;
    }();
    return table;
}
} // namespace

void Base64Decoder::Feed(std::string_view text, std::string& out)
{
    const auto& table = DecodeTable();
    uint32_t bits = m_bits;
    int count = m_count;
    for (const char c : text)
    {
        const int8_t v = table[uint8_t(c)];
        if (v < 0)
            continue;
        // At most 6 bits are left over when 6 more come in, so one byte at most is completed. "TW"
        // gives 19 and 22: 19 * 64 + 22 = 1238 with count 12, and 1238 >> 4 puts out 77, 'M',
        // leaving 4 bits.
        bits = ((bits << 6) | uint32_t(v)) & 0xFFFFFF;
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            out.push_back(char((bits >> count) & 0xFF));
        }
    }
    m_bits = bits;
    m_count = count;
}

std::string Base64Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    Base64Decoder decoder;
    decoder.Feed(text, out);
    // Leftover bits, fewer than eight, go with the decoder: "TQ" gives just 'M'.
    return out;
}

std::string Base64Encode(std::string_view bytes, size_t lineLength)
{
    std::string out;
    const size_t encoded = (bytes.size() + 2) / 3 * 4;
    out.reserve(encoded + (lineLength ? (encoded / lineLength + 1) * 2 : 0));
    size_t onLine = 0;
    auto put = [&](char c)
    {
        out.push_back(c);
        if (lineLength && ++onLine == lineLength)
        {
            out += "\r\n";
            onLine = 0;
        }
    };
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) |
                           (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (i < bytes.size())
    {
        // One or two bytes remain, with zeros below them. A lone 'M' (0x4D) gives 19 and 16, so
        // "TQ==".
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    // A full last line already got its break in put.
    if (lineLength && onLine)
        out += "\r\n";
    return out;
}
