#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>

namespace
{
// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes
// there do not form one (overlong forms, surrogates and values above
// U+10FFFF are invalid). The decoded code point goes to cp.
size_t DecodeOne(std::string_view s, size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
    {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    }
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    }
    else
        return 0;
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k)
    {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}
} // namespace

WString Utf8ToWide(std::string_view bytes)
{
    WString out;
    Utf8ToWide(bytes, out);
    return out;
}

void Utf8ToWide(std::string_view bytes, WString& out)
{
    // Never more units than bytes: a 4-byte sequence gives 2 units.
    out.resize(bytes.size());
    WChar* dst = out.data();
    size_t i = 0;
    while (i < bytes.size())
    {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
        {
            *dst++ = WChar(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeOne(bytes, i, cp);
        if (len == 0)
        {
            *dst++ = WChar(0xDC00 + b);
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            *dst++ = WChar(0xD800 + (cp >> 10));
            *dst++ = WChar(0xDC00 + (cp & 0x3FF));
        }
        else
            *dst++ = WChar(cp);
        i += len;
    }
    out.resize(static_cast<size_t>(dst - out.data()));
}

std::string WideToUtf8(WStringView text)
{
    // Mostly ASCII (paths, names, keys): the leading run of it is found and
    // copied in two tight loops; the rest goes a character at a time.
    size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80)
        ++ascii;
    std::string out;
    out.reserve(text.size());
    out.resize(ascii);
    for (size_t i = 0; i < ascii; ++i)
        out[i] = char(text[i]);
    for (size_t i = ascii; i < text.size(); ++i)
    {
        char32_t cp = text[i];
        if (cp < 0x80)
        {
            out.push_back(char(cp));
            continue;
        }
        if (cp >= 0xDC80 && cp <= 0xDCFF)
        {
            // An escaped byte of a name that was not valid UTF-8.
            out.push_back(char(cp - 0xDC00));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x800)
        {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size())
    {
        // Text is mostly ASCII: eight bytes at a time while no high bit is set.
        uint64_t word = 0;
        while (i + sizeof word <= bytes.size())
        {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) != 0)
                break;
            i += sizeof word;
        }
        if (i == bytes.size())
            break;
        if (static_cast<unsigned char>(bytes[i]) < 0x80)
        {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeOne(bytes, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool HasLoneSurrogate(WStringView text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const WChar c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    }
    return false;
}
