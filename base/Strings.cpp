/*
 * Converts numbers, byte sizes and hexadecimal to text and back, and trims, splits, joins and
 * replaces within strings. Number output goes through std::to_chars into a stack buffer and is
 * then widened, while two integer scanners hold the sign, digit and overflow rules that the public
 * integer parsers wrap. The tokenizers keep no state: the caller passes the same position back in
 * until it reaches the end of the text.
 */
#include "base/Strings.h"

#include "base/LogManager.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
const WChar kBlanks[] = u"\n\t\r\f\v ";
const char kHexDigits[] = "0123456789ABCDEF";

bool IsDigit(WChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool IsScanSpace(WChar c)
{
    // Tab, line feed, vertical tab, form feed and carriage return are the contiguous codes 9 to
    // 13.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int HexValue(WChar c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

namespace
{

bool IsAsciiAlnum(WChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

template <typename T> WString FormatNumber(T v, int base = 10)
{
    // The longest result in the bases used here is the 20 decimal digits of a 64-bit value, so the
    // call cannot run out of room; base 2 would need 64.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof(buf), v, base);
    return AsciiToWide(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

// Reads an optional sign and decimal digits after white space, modulo 2^32.
bool ScanDecimal32(const WString& s, uint32_t& value)
{
    size_t i = 0;
    while (i < s.size() && IsScanSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
    {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= s.size() || !IsDigit(s[i]))
        return false;
    uint32_t v = 0;
    // Unsigned arithmetic wraps by definition, which gives the modulo 2^32 result: 4294967297
    // reads as 1. Scanning stops at the first other character, and what follows is ignored.
    for (; i < s.size() && IsDigit(s[i]); ++i)
        v = v * 10u + static_cast<uint32_t>(s[i] - u'0');
    value = negative ? 0u - v : v;
    return true;
}

uint64_t ScanUnsigned64(const WString& s, int base)
{
    size_t i = 0;
    while (i < s.size() && IsScanSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
    {
        negative = s[i] == u'-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows it: "0x1F" gives 31, while "0xZ" reads
    // just its leading 0.
    if (base == 16 && i + 2 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X') &&
        HexValue(s[i + 2]) >= 0)
        i += 2;
    uint64_t v = 0;
    bool any = false, overflow = false;
    for (; i < s.size(); ++i)
    {
        const int d = base == 16 ? HexValue(s[i]) : (IsDigit(s[i]) ? s[i] - u'0' : -1);
        if (d < 0)
            break;
        any = true;
        // Tests before multiplying, since a wrapped product could look valid. In base 10 with v at
        // 1844674407370955161, a digit 5 still fits and gives the maximum, while a digit 6
        // overflows. The scan goes on after that, but the result is already settled.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            overflow = true;
        else
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (!any)
        return 0;
    // Tested before the sign, so an oversized number with a minus also gives the maximum.
    if (overflow)
        return UINT64_MAX;
    return negative ? 0 - v : v;
}
} // namespace

WString AsciiToWide(std::string_view s)
{
    WString out(s.size(), u'\0');
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<unsigned char>(s[i]);
    return out;
}

WString IntToStr(int32_t v)
{
    return FormatNumber(v);
}
WString UIntToStr(uint32_t v)
{
    return FormatNumber(v);
}
WString UInt64ToStr(uint64_t v)
{
    return FormatNumber(v);
}
WString UInt64ToHexStr(uint64_t v)
{
    return FormatNumber(v, 16);
}

WString DoubleToStr(double v)
{
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
    if (res.ec != std::errc())
        return u"0.000000";
    return AsciiToWide(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

int32_t StrToInt(const WString& s)
{
    uint32_t v;
    if (!ScanDecimal32(s, v))
        return 0x7FFFFFFF;
    return static_cast<int32_t>(v);
}

uint32_t StrToUInt(const WString& s)
{
    uint32_t v;
    if (!ScanDecimal32(s, v))
        return 0xFFFFFFFFu;
    return v;
}

uint64_t StrToUInt64(const WString& s)
{
    return ScanUnsigned64(s, 10);
}
uint64_t HexStrToUInt64(const WString& s)
{
    return ScanUnsigned64(s, 16);
}

double StrToDouble(const WString& s)
{
    size_t i = 0;
    while (i < s.size() && IsScanSpace(s[i]))
        ++i;
    std::string narrow;
    // std::from_chars accepts a leading minus but neither a plus nor white space, so both are
    // skipped by hand.
    if (i < s.size() && s[i] == u'+')
        ++i;
    // Copying stops at the first non-ASCII character, since narrowing it could turn it into a
    // false digit. Trailing ASCII text may stay, because from_chars converts only the longest
    // valid prefix.
    for (; i < s.size() && s[i] < 0x80; ++i)
        narrow.push_back(static_cast<char>(s[i]));
    double v = 0.0;
    auto res = std::from_chars(narrow.data(), narrow.data() + narrow.size(), v);
    if (res.ec == std::errc::invalid_argument)
        return 0.0;
    return v; // out of range leaves 0.0
}

void Trim(WString& s)
{
    size_t start = 0;
    while (start < s.size() && IsScanSpace(s[start]))
        ++start;
    if (start == s.size())
        return; // only blanks (or empty): unchanged
    size_t end = s.size();
    while (end > start && IsScanSpace(s[end - 1]))
        --end;
    s = s.substr(start, end - start);
}

void TrimBlanks(WString& s)
{
    Trim(s);
    // After Trim a blank can still be in front only if the text was nothing but blanks, the one
    // case Trim leaves unchanged.
    if (!s.empty() && IsScanSpace(s.front()))
        s.clear();
}

size_t ReplaceChar(WString& s, WChar from, WChar to)
{
    size_t n = 0;
    for (auto& c : s)
        if (c == from)
        {
            c = to;
            ++n;
        }
    return n;
}

template <typename S> static size_t ReplaceAllT(S& s, const S& find, const S& replacement)
{
    if (find.empty())
        return 0;
    size_t n = 0;
    size_t pos = 0;
    while ((pos = s.find(find, pos)) != S::npos)
    {
        s.replace(pos, find.size(), replacement);
        // Continues after the inserted text, so a replacement that contains the search text is not
        // matched again and the loop ends: replacing "a" with "aa" doubles each "a" once.
        pos += replacement.size();
        ++n;
    }
    return n;
}

size_t ReplaceAll(WString& s, const WString& find, const WString& replacement)
{
    return ReplaceAllT(s, find, replacement);
}

size_t ReplaceAllA(std::string& s, const std::string& find, const std::string& replacement)
{
    return ReplaceAllT(s, find, replacement);
}

// Runs of delimiters count as one, so an empty result means that no token is left. Otherwise pos
// ends just past the delimiter that closed the token, or at the end of the text.
WString GetNextToken(const WString& text, size_t& pos, const WString& delims)
{
    if (pos >= text.size())
        return WString();
    const size_t start = text.find_first_not_of(delims, pos);
    if (start == WString::npos)
    {
        pos = text.size();
        return WString();
    }
    const size_t end = text.find_first_of(delims, start);
    if (end == WString::npos)
    {
        pos = text.size();
        return text.substr(start);
    }
    VARKEL_ASSERT(end >= start);
    pos = end + 1;
    return text.substr(start, end - start);
}

// Unlike GetNextToken, keeps empty fields between delimiters: "a;;b" split at ";" gives "a", ""
// and "b", with pos going 2, 3, 4. An empty result therefore does not mean the end; compare pos
// with the text size. When only delimiters remain, they are consumed together as one empty field.
WString GetNextField(const WString& text, size_t& pos, const WString& delims)
{
    if (pos >= text.size())
        return WString();
    const size_t firstNonDelim = text.find_first_not_of(delims, pos);
    if (firstNonDelim == WString::npos)
    {
        pos = text.size();
        return WString();
    }
    const size_t delim = text.find_first_of(delims, pos);
    if (delim == WString::npos || delim > firstNonDelim)
    {
        // The field runs from the first non-delimiter to the next delimiter.
        const size_t end = text.find_first_of(delims, firstNonDelim);
        if (end == WString::npos)
        {
            pos = text.size();
            return text.substr(firstNonDelim);
        }
        pos = end + 1;
        return text.substr(firstNonDelim, end - firstNonDelim);
    }
    // A delimiter comes first: the field is empty.
    pos = delim + 1;
    return WString();
}

void SplitByWhitespace(const WString& text, std::vector<WString>& out)
{
    const WString delims(kBlanks);
    size_t pos = 0;
    for (;;)
    {
        WString token = GetNextToken(text, pos, delims);
        // GetNextToken skips runs of blanks, so an empty token can only mean the end. Tokens are
        // appended to whatever the caller's vector already holds.
        if (token.empty())
            break;
        out.push_back(std::move(token));
    }
}

WString JoinWithSemicolons(const std::vector<WString>& items)
{
    return JoinTwoWithSemicolons(items, {});
}

WString JoinTwoWithSemicolons(const std::vector<WString>& first, const std::vector<WString>& second)
{
    WString out;
    for (const auto& s : first)
        out += s + u";";
    for (const auto& s : second)
        out += s + u";";
    // Each item was added with a semicolon after it, so the last one is surplus; with no items
    // there is nothing to remove.
    if (!out.empty())
        out.pop_back();
    return out;
}

void InsertThousandsSeparators(WString& s)
{
    if (s.size() <= 3)
        return;
    WString out;
    out.reserve(s.size() + s.size() / 3);
    const size_t lead = s.size() % 3;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // The first group has size modulo 3 digits: "1234567" has lead 1 and gets commas before
        // indexes 1 and 4, giving 1,234,567. The i >= lead test matters because i - lead wraps
        // below zero, and for "12345" at index 1 the wrapped value is itself a multiple of 3.
        if (i != 0 && (i - lead) % 3 == 0 && i >= lead)
            out.push_back(u',');
        out.push_back(s[i]);
    }
    s = std::move(out);
}

WString FormatByteSize(uint64_t v)
{
    // The maximum value is shown as an empty text rather than as a size.
    if (v == UINT64_MAX)
        return WString();
    uint64_t integerPart = v;
    double fraction = 0.0;
    const WChar* unit = u"";
    unsigned shift = 0;
    if (v >= (1ULL << 30))
    {
        shift = 30;
        unit = u" GB";
    }
    else if (v >= (1ULL << 20))
    {
        shift = 20;
        unit = u" MB";
    }
    else if (v >= 1024)
    {
        shift = 10;
        unit = u" KB";
    }
    if (shift)
    {
        integerPart = v >> shift;
        fraction =
            static_cast<double>(v & ((1ULL << shift) - 1)) / static_cast<double>(1ULL << shift);
    }
    VARKEL_ASSERT(fraction < 1.0);
    // Cuts off instead of rounding, so the fraction never carries into the integer part: 1048575
    // shows as 1,023.99 KB. A trailing zero is dropped below, so 1536 shows as 1.5 KB.
    const unsigned hundredths = static_cast<unsigned>(fraction * 10 * 10);
    WString text = UInt64ToStr(integerPart);
    InsertThousandsSeparators(text);
    if (hundredths != 0)
    {
        text += u'.';
        text += static_cast<WChar>(u'0' + hundredths / 10 % 10);
        if (hundredths % 10 != 0)
            text += static_cast<WChar>(u'0' + hundredths % 10);
    }
    text += unit;
    return text;
}

uint64_t ParseSizeWithUnit(const WString& s)
{
    size_t i = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    const double number = i == 0 ? 0.0 : StrToDouble(s.substr(0, i));
    double multiplier = 1.0;
    // Only the first ASCII letter or digit after the number decides the unit, and only as a
    // capital: "10 MB" skips the space, sees M and gives 10485760. Any other one leaves the number
    // as bytes.
    for (; i < s.size(); ++i)
    {
        if (!IsAsciiAlnum(s[i]))
            continue;
        if (s[i] == u'K')
            multiplier = 1024.0;
        else if (s[i] == u'M')
            multiplier = 1048576.0;
        else if (s[i] == u'G')
            multiplier = 1073741824.0;
        break;
    }
    const double total = number * multiplier;
    if (!(total >= 0.0))
        return 0;
    // As a double this constant rounds up to 2^64, so any total that passes the test fits the cast
    // below, which would be undefined for a larger value.
    if (total >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(total);
}

void ToHexString(WString& s)
{
    WString out;
    out.reserve(s.size() * 2);
    for (WChar c : s)
    {
        // Only byte values are meaningful; wider characters keep their low byte.
        const unsigned b = c & 0xFFu;
        out.push_back(static_cast<WChar>(kHexDigits[b >> 4]));
        out.push_back(static_cast<WChar>(kHexDigits[b & 15]));
    }
    s = std::move(out);
}

void NormalizeHexDigit(WChar& c)
{
    if (HexValue(c) < 0)
        c = u'0';
}

namespace
{
unsigned DecodeHexPair(const WString& hex, size_t i)
{
    WChar hi = hex[i];
    // An odd last digit is taken as the high half with 0 as the low one: "4" decodes to 0x40.
    // Characters that are not hex digits also count as 0.
    WChar lo = i + 1 < hex.size() ? hex[i + 1] : u'0';
    NormalizeHexDigit(hi);
    NormalizeHexDigit(lo);
    return static_cast<unsigned>(HexValue(hi) * 16 + HexValue(lo));
}

// Leaves out the control ranges 0x00 to 0x1F and 0x7F to 0x9F, which FromHexString turns into
// spaces; text decoded there may thus differ from the bytes it came from.
bool IsPrintableByte(unsigned b)
{
    return (b >= 0x20 && b < 0x7F) || b >= 0xA0;
}
} // namespace

void FromHexString(WString& s)
{
    WString out;
    out.reserve(s.size() / 2 + 1);
    for (size_t i = 0; i < s.size(); i += 2)
    {
        const unsigned b = DecodeHexPair(s, i);
        out.push_back(static_cast<WChar>(IsPrintableByte(b) ? b : 0x20));
    }
    s = std::move(out);
}

// On entry size is the capacity of buffer in elements, on success the number written, one byte
// value per 16-bit element: "ABC" needs 2 and gives 0xAB and 0xC0. When the capacity is too small,
// neither buffer nor size changes.
bool HexStrToBytes(const WString& hex, uint16_t* buffer, size_t& size)
{
    const size_t needed = hex.size() / 2 + hex.size() % 2;
    if (size < needed)
        return false;
    size_t n = 0;
    for (size_t i = 0; i < hex.size(); i += 2)
        buffer[n++] = static_cast<uint16_t>(DecodeHexPair(hex, i));
    size = n;
    return true;
}
