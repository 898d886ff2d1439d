/*
 * Turns document bytes into UTF-16 and back, recognises the format from the first bytes, and sorts
 * characters by what they do to a line. The free functions hold the rules for one character, and
 * TextCodec applies them over whole buffers. SetFormat comes first, because it picks the byte
 * tables or the converter that the format 0 branches depend on. Each conversion reports both what
 * it consumed and what it produced, so a caller can go on with the next chunk from there. The
 * multi-byte paths share scratch members, so one codec must not be used by two threads at once.
 */
#include "viewers/textview/TextEncodings.h"

#include "base/AnsiCodePage.h"
#include "base/CharClasses.h"

#include <algorithm>
#include <cstring>

const ByteOrderMark kByteOrderMarks[5] = {
    {NCP_UTF32LE, 4, {0xFF, 0xFE, 0x00, 0x00}}, {NCP_UTF32BE, 4, {0x00, 0x00, 0xFE, 0xFF}},
    {NCP_UTF8, 3, {0xEF, 0xBB, 0xBF, 0}},       {NCP_UTF16BE, 2, {0xFE, 0xFF, 0, 0}},
    {NCP_UTF16LE, 2, {0xFF, 0xFE, 0, 0}},
};

uint32_t FormatOfCodePage(uint32_t codePage)
{
    switch (codePage)
    {
    case 65001:
        return NCP_UTF8;
    case 1200:
        return NCP_UTF16LE;
    case 1201:
        return NCP_UTF16BE;
    case 12000:
        return NCP_UTF32LE;
    case 12001:
        return NCP_UTF32BE;
    default:
        return NCP_ASCII;
    }
}

uint32_t CodePageOfFormat(uint32_t format)
{
    // The index is the format number, so the order here must follow TextFormat.
    static const uint32_t pages[] = {0, 65001, 1200, 1201, 12000, 12001};
    return format < 6 ? pages[format] : 0;
}

uint32_t FindByteOrderMark(const uint8_t* bytes, size_t count, uint32_t& headerSize)
{
    for (const ByteOrderMark& mark : kByteOrderMarks)
    {
        // The size is tested first so that the comparison stays inside a short buffer; the padding
        // zeros of the shorter marks are not compared.
        if (mark.size <= count && std::memcmp(bytes, mark.bytes, mark.size) == 0)
        {
            headerSize = mark.size;
            return mark.format;
        }
    }
    headerSize = 0;
    return NCP_ASCII;
}

// Stricter than DecodeUtf8Char: one malformed sequence rejects the whole buffer. Plain ASCII and
// an empty buffer answer false too, because neither sets multi.
bool IsUtf8WithMultiByte(const uint8_t* bytes, size_t count, bool more)
{
    bool multi = false;
    size_t i = 0;
    while (i < count)
    {
        const uint8_t b = bytes[i];
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        size_t length;
        // Narrowing the second byte is enough to shut out overlong forms, surrogates and values
        // above U+10FFFF. E0 9F BF would be U+07FF, which fits in two bytes, so E0 needs at least
        // A0; F4 8F BF BF is U+10FFFF, so F4 allows at most 8F.
        uint8_t low = 0x80, high = 0xBF; // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF)
        {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F; // no surrogates
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        else
            return false;
        // Only the bytes that are there get checked. With more set, a sequence cut by the end
        // passes on those and still counts as multi-byte, even when just its lead byte is present.
        const size_t available = std::min(length, count - i);
        for (size_t k = 1; k < available; ++k)
        {
            const uint8_t c = bytes[i + k];
            if (k == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
                return false;
        }
        if (available < length && !more)
            return false;
        multi = true;
        i += available;
    }
    return multi;
}

// Needs at least one byte, as the lead is read without looking at count. Each continuation byte
// adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
uint32_t DecodeUtf8Char(const uint8_t* bytes, size_t count, uint32_t& consumed, bool& cut)
{
    cut = false;
    const uint8_t lead = bytes[0];
    if (lead < 0x80)
    {
        consumed = 1;
        return lead;
    }
    uint32_t extra;
    uint32_t value;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, value = lead & 0x07;
    else if ((lead & 0xFC) == 0xF8)
        extra = 4, value = lead & 0x03;
    else if ((lead & 0xFE) == 0xFC)
        extra = 5, value = lead & 0x01;
    else
    {
        consumed = 1;
        return 0xFFFD;
    }
    for (uint32_t k = 1; k <= extra; ++k)
    {
        if (k >= count)
        {
            consumed = uint32_t(count);
            cut = true;
            return 0xFFFD;
        }
        const uint8_t c = bytes[k];
        if ((c & 0xC0) != 0x80)
        {
            // The byte that broke the sequence is left to be read as a new lead: E2 41 gives
            // U+FFFD for one byte, and the next call gives the letter A.
            consumed = k;
            return 0xFFFD;
        }
        value = value << 6 | (c & 0x3F);
    }
    consumed = extra + 1;
    static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // The test of extra must come first, since the table has no entry for 4 or 5. C0 80 decodes to
    // 0, below 0x80, and is refused as overlong. Surrogates and values above U+10FFFF do get
    // through here; CodePointToUtf16 replaces them.
    if (extra >= 4 || value < smallest[extra])
        return 0xFFFD;
    return value;
}

size_t EncodeUtf8Char(uint32_t codePoint, uint8_t* out, size_t room)
{
    // Replaced before the length is chosen, so such a value takes the three bytes EF BF BD. Room
    // is checked before the first byte is written, so a refusal leaves the output untouched.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80)
    {
        if (room < 1)
            return 0;
        out[0] = uint8_t(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        if (room < 2)
            return 0;
        out[0] = uint8_t(0xC0 | codePoint >> 6);
        out[1] = uint8_t(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        if (room < 3)
            return 0;
        out[0] = uint8_t(0xE0 | codePoint >> 12);
        out[1] = uint8_t(0x80 | (codePoint >> 6 & 0x3F));
        out[2] = uint8_t(0x80 | (codePoint & 0x3F));
        return 3;
    }
    if (room < 4)
        return 0;
    out[0] = uint8_t(0xF0 | codePoint >> 18);
    out[1] = uint8_t(0x80 | (codePoint >> 12 & 0x3F));
    out[2] = uint8_t(0x80 | (codePoint >> 6 & 0x3F));
    out[3] = uint8_t(0x80 | (codePoint & 0x3F));
    return 4;
}

uint32_t DecodeUtf16Char(const WChar* units, size_t count, uint32_t& consumed)
{
    const uint32_t u = units[0];
    consumed = 1;
    // A surrogate returned unchanged here becomes U+FFFD once EncodeUtf8Char gets it.
    if (u < 0xD800 || u > 0xDBFF || count < 2)
        return u;
    const uint32_t next = units[1];
    if (next < 0xDC00 || next > 0xDFFF)
        return 0xFFFD;
    consumed = 2;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00);
}

size_t CodePointToUtf16(uint32_t codePoint, WChar* out, size_t room)
{
    if (room == 0)
        return 0;
    if (codePoint >= 0x10000 && codePoint <= 0x10FFFF)
    {
        if (room < 2)
            return 0;
        codePoint -= 0x10000;
        out[0] = WChar(0xD800 + (codePoint >> 10));
        out[1] = WChar(0xDC00 + (codePoint & 0x3FF));
        return 2;
    }
    out[0] = WChar(ShownCodePoint(codePoint));
    return 1;
}

CharClass ClassifyCodePoint(uint32_t codePoint)
{
    switch (codePoint)
    {
    case 0x0A:
        return CC_LF;
    case 0x0D:
        return CC_CR;
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return CC_BREAK;
    case 0x09:
        return CC_TAB;
    default:
        break;
    }
    // The line breaks and the tab have returned by now, so this catches only the remaining control
    // characters.
    if (codePoint < 0x20)
        return CC_CONTROL;
    return IsAlnumCodePoint(codePoint) ? CC_WORD : CC_OTHER;
}

TextCodec::TextCodec() = default;
TextCodec::~TextCodec() = default;

// At most one of m_single and m_converter is set afterwards, and the other methods choose their
// path by that. When the ANSI tables step in for an unknown page, m_codePage still holds the page
// that was asked for.
void TextCodec::SetFormat(uint32_t format, uint32_t codePage)
{
    m_format = format;
    m_codePage = format == NCP_ASCII ? codePage : CodePageOfFormat(format);
    m_single = nullptr;
    m_converter.reset();
    if (format != NCP_ASCII)
        return;
    m_single = GetSingleByteTables(codePage);
    if (!m_single)
    {
        auto converter = std::make_unique<CodePageConverter>();
        if (converter->Open(codePage))
            m_converter = std::move(converter);
        else
            m_single = GetSingleByteTables(GetAnsiCodePage());
    }
    if (m_single)
    {
        for (unsigned b = 0; b < 256; ++b)
            m_byteClasses[b] = ClassifyCodePoint(m_single->toWide[b]);
    }
}

// Needs an open converter and room in wide for one unit per byte. Everything is filled with the
// filler first, then each decoded unit is put at the byte offset where its character starts: a
// two-byte character followed by A gives the character, the filler, A.
size_t TextCodec::DecodeMultiByte(const uint8_t* bytes, size_t count, WChar* wide, bool more)
{
    const size_t consumed = m_converter->ToWidePartial(
        std::string_view(reinterpret_cast<const char*>(bytes), count), !more, m_decoded, m_offsets);
    std::fill(wide, wide + consumed, kFiller);
    // Holds the place of the last unit written, for the second half of a pair. A four-byte
    // character decoded to a pair with offsets 0 and 0 fills places 0 and 1, leaving fillers at 2
    // and 3.
    size_t previous = ~size_t(0);
    for (size_t j = 0; j < m_decoded.size(); ++j)
    {
        const int32_t at = m_offsets[j];
        if (at < 0 || size_t(at) >= consumed)
            continue;
        // The second unit of a pair goes on the character's next byte.
        const size_t place = j > 0 && m_offsets[j - 1] == at ? previous + 1 : size_t(at);
        if (place < consumed)
            wide[place] = m_decoded[j];
        previous = place;
    }
    return consumed;
}

size_t TextCodec::BytesToWide(const uint8_t* bytes, size_t count, WChar* wide, size_t capacity,
                              size_t& produced, bool more)
{
    produced = 0;
    switch (m_format)
    {
    case NCP_ASCII:
    {
        const size_t n = std::min(count, capacity);
        if (m_single)
        {
            for (size_t i = 0; i < n; ++i)
                wide[i] = m_single->toWide[bytes[i]];
            produced = n;
            return n;
        }
        if (!m_converter || n == 0)
            return 0;
        // When capacity rather than count ends the input, more bytes follow, so a character cut
        // there is left for the next call.
        produced = DecodeMultiByte(bytes, n, wide, more || n < count);
        return produced;
    }
    case NCP_UTF8:
    {
        size_t i = 0;
        while (i < count && produced < capacity)
        {
            if (bytes[i] < 0x80)
            {
                wide[produced++] = bytes[i++];
                continue;
            }
            uint32_t used = 0;
            bool cut = false;
            const uint32_t codePoint = DecodeUtf8Char(bytes + i, count - i, used, cut);
            if (cut && more)
                break;
            const size_t units = CodePointToUtf16(codePoint, wide + produced, capacity - produced);
            // A pair with room for one unit is not consumed at all, so the next call starts on its
            // lead byte. A caller needs a capacity of at least 2 to be sure of getting past it.
            if (units == 0)
                break;
            produced += units;
            i += used;
        }
        return i;
    }
    case NCP_UTF16LE:
    case NCP_UTF16BE:
    {
        // An odd last byte is left unconsumed. Units are copied without looking at surrogates, so
        // a pair may be divided between two calls.
        const size_t n = std::min(capacity, count / 2);
        const bool big = m_format == NCP_UTF16BE;
        for (size_t k = 0; k < n; ++k)
        {
            const uint8_t a = bytes[2 * k], b = bytes[2 * k + 1];
            wide[k] = big ? WChar(a << 8 | b) : WChar(b << 8 | a);
        }
        produced = n;
        return 2 * n;
    }
    default:
        // Nothing consumed and nothing produced, so a caller looping until its bytes run out must
        // stop on 0.
        return 0;
    }
}

size_t TextCodec::WideToBytes(const WChar* wide, size_t count, uint8_t* bytes, size_t capacity,
                              size_t& produced)
{
    produced = 0;
    switch (m_format)
    {
    case NCP_ASCII:
    {
        if (m_single)
        {
            const size_t n = std::min(count, capacity);
            for (size_t i = 0; i < n; ++i)
            {
                // The table holds the byte plus one, which keeps 0 free for a character the page
                // lacks: byte 0x41 is stored as 0x42, and 0xFF as 0x100.
                const uint16_t to = m_single->fromWide[wide[i]];
                bytes[i] = to == 0 ? uint8_t('?') : uint8_t(to - 1);
            }
            produced = n;
            return n;
        }
        if (!m_converter)
            return 0;
        size_t i = 0;
        while (i < count)
        {
            // Both halves go to the converter together, as neither means anything alone.
            const bool pair = i + 1 < count && wide[i] >= 0xD800 && wide[i] <= 0xDBFF &&
                              wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
            const size_t units = pair ? 2 : 1;
            // The filler stands for bytes of the character before it.
            if (wide[i] != kFiller)
            {
                m_converter->FromWide(WStringView(wide + i, units), m_encoded);
                // Checked before copying, so a character that does not fit is neither written in
                // part nor counted as consumed.
                if (m_encoded.size() > capacity - produced)
                    break;
                std::memcpy(bytes + produced, m_encoded.data(), m_encoded.size());
                produced += m_encoded.size();
            }
            // Fillers are counted as consumed though they produce no bytes.
            i += units;
        }
        return i;
    }
    case NCP_UTF8:
    {
        size_t i = 0;
        while (i < count)
        {
            if (wide[i] < 0x80)
            {
                if (produced >= capacity)
                    break;
                bytes[produced++] = uint8_t(wide[i++]);
                continue;
            }
            uint32_t used = 0;
            // A high surrogate that is the last unit of count is encoded as U+FFFD, so a caller
            // working in steps has to keep pairs together.
            const uint32_t codePoint = DecodeUtf16Char(wide + i, count - i, used);
            const size_t n = EncodeUtf8Char(codePoint, bytes + produced, capacity - produced);
            if (n == 0)
                break;
            produced += n;
            i += used;
        }
        return i;
    }
    case NCP_UTF16LE:
    case NCP_UTF16BE:
    {
        const size_t n = std::min(capacity / 2, count);
        const bool big = m_format == NCP_UTF16BE;
        for (size_t k = 0; k < n; ++k)
        {
            const WChar c = wide[k];
            bytes[2 * k] = big ? uint8_t(c >> 8) : uint8_t(c);
            bytes[2 * k + 1] = big ? uint8_t(c) : uint8_t(c >> 8);
        }
        produced = 2 * n;
        return n;
    }
    default:
        return 0;
    }
}

size_t TextCodec::ClassifyBytes(const uint8_t* bytes, size_t count, uint8_t* classes, bool more)
{
    // Covers single-byte pages as well, straight from the table SetFormat filled. The UTF formats
    // have neither tables nor a converter and answer 0.
    if (m_single)
    {
        for (size_t i = 0; i < count; ++i)
            classes[i] = m_byteClasses[bytes[i]];
        return count;
    }
    if (!m_converter || count == 0)
        return 0;
    // The buffer only grows, so repeated calls of similar size do not allocate again.
    if (m_wideScratch.size() < count)
        m_wideScratch.resize(count);
    const size_t consumed = DecodeMultiByte(bytes, count, m_wideScratch.data(), more);
    // Classes are taken unit by unit, which keeps exactly one class per byte; the halves of a pair
    // are classed separately.
    for (size_t i = 0; i < consumed; ++i)
        classes[i] = ClassifyCodePoint(m_wideScratch[i]);
    return consumed;
}
