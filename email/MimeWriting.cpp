#include "email/MimeWriting.h"

#include "base/Base64.h"
#include "base/CodePageConverter.h"
#include "base/CodePages.h"
#include "base/DesktopHelpers.h"
#include "email/MimeText.h"
#include "platform/Utf8.h"

namespace
{
const CodePages& Pages()
{
    static const CodePages pages;
    return pages;
}

bool IsPrintableAscii(WStringView text)
{
    for (const WChar c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

// Whether the UTF-16 unit starts a character (not the low half of a pair).
bool StartsCharacter(WChar c)
{
    return c < 0xDC00 || c > 0xDFFF;
}
} // namespace

std::string TextToCharset(WStringView text, std::string& charset)
{
    constexpr uint32_t kUtf8 = 65001;
    uint32_t page = CodePageForCharset(Pages(), charset, 0);
    if (page == 0)
    {
        charset = "utf-8";
        page = kUtf8;
    }
    if (page == kUtf8)
        return WideToUtf8(text);
    return WideToMultiByte(text, page);
}

bool FitsCharset(WStringView text, const std::string& charset)
{
    if (IsPrintableAscii(text))
        return true;
    constexpr uint32_t kUtf8 = 65001;
    const uint32_t page = CodePageForCharset(Pages(), charset, 0);
    if (page == 0)
        return false;
    return page == kUtf8 || MultiByteToWide(WideToMultiByte(text, page), page) == text;
}

std::string NormalizeLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r')
        {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        else if (text[i] == '\n')
            out += "\r\n";
        else
            out += text[i];
    }
    return out;
}

std::string EncodeQuotedPrintable(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t column = 0;
    auto put = [&](std::string_view piece)
    {
        // A soft break keeps every line within 76 characters.
        if (column + piece.size() > 75)
        {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = uint8_t(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        const bool atLineEnd = i + 1 == text.size() || text[i + 1] == '\r';
        const bool literal = (c >= 33 && c <= 126 && c != '=') ||
                             ((c == ' ' || c == '\t') && !atLineEnd);
        if (literal)
            put(std::string_view(reinterpret_cast<const char*>(&text[i]), 1));
        else
        {
            const char escaped[3] = {'=', kHex[c >> 4], kHex[c & 15]};
            put(std::string_view(escaped, 3));
        }
    }
    return out;
}

namespace
{
bool IsLineText(std::string_view text, bool eightBit)
{
    size_t line = 0;
    for (const char c : text)
    {
        if (c == 0 || (!eightBit && uint8_t(c) > 127))
            return false;
        line = c == '\n' ? 0 : line + 1;
        if (line > 998)
            return false;
    }
    return true;
}
} // namespace

bool IsSevenBitText(std::string_view text)
{
    return IsLineText(text, false);
}

bool IsEightBitText(std::string_view text)
{
    return IsLineText(text, true);
}

std::string EncodeHeaderText(WStringView input, const std::string& wanted, size_t room)
{
    WString text(input);
    for (WChar& c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    // Readers drop the blanks around a field's value: a text that starts or
    // ends with one is encoded to keep them.
    if (IsPrintableAscii(text) && text.size() <= room && text.find(u"=?") == WString::npos &&
        (text.empty() || (text.front() != u' ' && text.back() != u' ')))
        return WideToUtf8(text);
    std::string charset = wanted;
    TextToCharset(u"", charset);
    // One converter for every word: a long text is many words.
    constexpr uint32_t kUtf8 = 65001;
    const uint32_t page = CodePageForCharset(Pages(), charset, kUtf8);
    CodePageConverter converter;
    const bool utf8 = page == kUtf8 || !converter.Open(page);
    if (utf8)
        charset = "utf-8";
    auto bytesOf = [&](WStringView piece)
    {
        std::string bytes;
        if (utf8)
            return WideToUtf8(piece);
        converter.FromWide(piece, bytes);
        return bytes;
    };
    // Words of at most 75 characters: about 40 bytes of text each. A word is
    // converted whole, so that a charset that switches modes by escapes
    // (ISO-2022-JP) ends each word in its base mode.
    std::string out;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = at;
        std::string bytes;
        while (end < text.size())
        {
            size_t next = end + 1;
            while (next < text.size() && !StartsCharacter(text[next]))
                ++next;
            std::string more = bytesOf(WStringView(text).substr(at, next - at));
            if (more.size() > 39 && end > at)
                break;
            bytes = std::move(more);
            end = next;
        }
        // Always a fold between words: readers drop the white space of a
        // fold, while a plain space between words may be kept.
        if (!out.empty())
            out += "\x02";
        out += "=?" + charset + "?B?" + Base64Encode(bytes) + "?=";
        at = end;
    }
    return out;
}

std::string HeaderLine(std::string_view name, std::string_view value)
{
    constexpr size_t kPreferred = 78;
    constexpr size_t kLimit = 998;
    std::string out(name);
    out += ": ";
    size_t column = out.size();
    size_t at = 0;
    bool mustFold = false;
    while (at <= value.size())
    {
        size_t end = value.find_first_of("\x01\x02", at);
        if (end == std::string_view::npos)
            end = value.size();
        std::string_view piece = value.substr(at, end - at);
        if (at > 0 && (mustFold || column + 1 + piece.size() > kPreferred))
        {
            out += "\r\n ";
            column = 1;
        }
        else if (at > 0)
        {
            out += ' ';
            ++column;
        }
        // A piece too long for any line is folded before one of its own
        // blanks, the last that keeps the line within the limit.
        while (column + piece.size() > kLimit)
        {
            const size_t blank = piece.substr(0, kLimit - column).find_last_of(' ');
            if (blank == std::string_view::npos || blank == 0)
                break;
            out.append(piece.substr(0, blank));
            out += "\r\n";
            piece.remove_prefix(blank);
            column = 0;
        }
        out += piece;
        column += piece.size();
        mustFold = end < value.size() && value[end] == '\x02';
        at = end + 1;
    }
    out += "\r\n";
    return out;
}
