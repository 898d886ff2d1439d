/*
 * Recognises how a file's bytes encode text, decodes them to wide text and writes wide text back
 * in the same encoding. DecodeFileText looks for a byte-order mark, then tries UTF-8 and falls
 * back to the caller's code page; the encoding and page it leaves in FileText are what
 * EncodeFileText takes to write the text again. EncodeInto serves both, as the writer and as the
 * check that a code page loses nothing. IsUtf8FileText makes the same decisions without decoding,
 * so a change to the tests in one belongs in the other too.
 */
#include "jobs/find/FileText.h"

#include "base/CodePageConverter.h"
#include "platform/Utf8.h"

#include <cstring>
#include <string>

namespace
{
bool StartsWith(std::string_view bytes, std::string_view mark)
{
    return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

// The lengths are given because the UTF-32 marks contain NUL bytes, at which a length taken from
// the literal would stop.
const std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);
const std::string_view kUtf16LeMark("\xFF\xFE", 2);
const std::string_view kUtf16BeMark("\xFE\xFF", 2);
const std::string_view kUtf32LeMark("\xFF\xFE\0\0", 4);
const std::string_view kUtf32BeMark("\0\0\xFE\xFF", 4);

// Copies unit by unit and does not check surrogate pairs, so an unpaired one survives the way
// back. Bytes are read unsigned, as a negative char would spoil the upper half: 04 10 in
// big-endian order gives 0x0410. A last odd byte is dropped here and reported by the caller.
void DecodeUtf16(std::string_view body, bool bigEndian, WString& out)
{
    out.resize(body.size() / 2);
    const auto* p = reinterpret_cast<const uint8_t*>(body.data());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bigEndian ? WChar((p[2 * i] << 8) | p[2 * i + 1])
                           : WChar(p[2 * i] | (p[2 * i + 1] << 8));
}

// Appends to out, which already holds the byte-order mark; the old size is taken before the resize
// so that writing starts behind it.
void EncodeUtf16(WStringView text, bool bigEndian, std::string& out)
{
    const size_t at = out.size();
    out.resize(at + 2 * text.size());
    char* p = out.data() + at;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint8_t lo = uint8_t(text[i] & 0xFF), hi = uint8_t(text[i] >> 8);
        p[2 * i] = char(bigEndian ? hi : lo);
        p[2 * i + 1] = char(bigEndian ? lo : hi);
    }
}

// Replaces whatever out held. Only the code page case can fail for a listed encoding: when the
// converter does not open or refuses the text.
bool EncodeInto(FileTextEncoding encoding, uint32_t codePage, WStringView text, std::string& out)
{
    out.clear();
    switch (encoding)
    {
    case FileTextEncoding::Utf8Bom:
        out.assign(kUtf8Mark);
        out += WideToUtf8(text);
        return true;
    case FileTextEncoding::Utf8:
        out = WideToUtf8(text);
        return true;
    case FileTextEncoding::Utf16Le:
    case FileTextEncoding::Utf16Be:
    {
        const bool be = encoding == FileTextEncoding::Utf16Be;
        out.push_back(be ? '\xFE' : '\xFF');
        out.push_back(be ? '\xFF' : '\xFE');
        EncodeUtf16(text, be, out);
        return true;
    }
    case FileTextEncoding::CodePage:
    {
        CodePageConverter converter;
        return converter.Open(codePage) && converter.FromWide(text, out);
    }
    }
    return false;
}
} // namespace

FileTextStatus DecodeFileText(std::string_view bytes, uint32_t codePage, bool includeBinary,
                              FileText& out)
{
    out.text.clear();
    out.codePage = 0;
    // Must come before the UTF-16 test: the UTF-32 little-endian mark FF FE 00 00 begins with the
    // UTF-16 mark FF FE and would be taken for it.
    if (StartsWith(bytes, kUtf32LeMark) || StartsWith(bytes, kUtf32BeMark))
        return FileTextStatus::Unsupported;
    std::string_view body = bytes;
    if (StartsWith(bytes, kUtf8Mark))
    {
        out.encoding = FileTextEncoding::Utf8Bom;
        body.remove_prefix(kUtf8Mark.size());
        // Decoded all the same, so that a match can still be seen.
        Utf8ToWide(body, out.text);
        if (!IsValidUtf8(body))
            return FileTextStatus::Undecodable;
    }
    else if (StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark))
    {
        const bool be = StartsWith(bytes, kUtf16BeMark);
        out.encoding = be ? FileTextEncoding::Utf16Be : FileTextEncoding::Utf16Le;
        body.remove_prefix(2);
        DecodeUtf16(body, be, out.text);
        // Every unit comes back as it was; a last odd byte would not.
        return body.size() % 2 == 0 ? FileTextStatus::Ok : FileTextStatus::Undecodable;
    }
    else
    {
        // Only bytes without a mark are probed, since UTF-16 holds a NUL byte in every ASCII
        // character and would count as binary.
        if (!includeBinary &&
            std::memchr(bytes.data(), 0, std::min(bytes.size(), kBinaryProbeBytes)) != nullptr)
            return FileTextStatus::Binary;
        // UTF-8 is tried before the code page because an 8-bit page accepts nearly any bytes,
        // while text in such a page is seldom valid UTF-8 by chance.
        if (IsValidUtf8(bytes))
        {
            out.encoding = FileTextEncoding::Utf8;
            Utf8ToWide(bytes, out.text);
        }
        else
        {
            out.encoding = FileTextEncoding::CodePage;
            out.codePage = codePage;
            CodePageConverter converter;
            if (!converter.Open(codePage))
                return FileTextStatus::Unsupported;
            // The result is not looked at here; the comparison with the original bytes further
            // down decides whether the text can be used.
            converter.ToWide(bytes, out.text);
        }
    }
    // Valid UTF-8 comes back as it was; in a code page, bytes the page does
    // not define read as U+FFFD, and writing the file back would lose them.
    if (out.encoding != FileTextEncoding::CodePage)
        return FileTextStatus::Ok;
    // Writes the text back through the same page and compares it with the input. Text and encoding
    // stay filled in out when this fails, so the caller can still search them.
    std::string again;
    if (!EncodeInto(out.encoding, out.codePage, out.text, again) || again != bytes)
        return FileTextStatus::Undecodable;
    return FileTextStatus::Ok;
}

bool IsUtf8FileText(std::string_view bytes, bool includeBinary, size_t& markBytes)
{
    markBytes = 0;
    if (StartsWith(bytes, kUtf8Mark))
    {
        // Set before the check, so the mark's length is given even when the bytes behind it are
        // invalid and the result is false.
        markBytes = kUtf8Mark.size();
        return IsValidUtf8(bytes.substr(markBytes));
    }
    // The UTF-32 little-endian mark needs no test of its own, because it starts with the UTF-16
    // one.
    if (StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark) ||
        StartsWith(bytes, kUtf32BeMark))
        return false;
    if (!includeBinary &&
        std::memchr(bytes.data(), 0, std::min(bytes.size(), kBinaryProbeBytes)) != nullptr)
        return false;
    return IsValidUtf8(bytes);
}

bool EncodeFileText(FileTextEncoding encoding, uint32_t codePage, WStringView text,
                    std::string& out)
{
    if (!EncodeInto(encoding, codePage, text, out))
        return false;
    if (encoding != FileTextEncoding::CodePage)
        return true;
    // A character the page lacks would come out as a stand-in.
    CodePageConverter converter;
    // The reverse of the check in DecodeFileText: here the text must survive, not the bytes. On
    // false out may already hold the converted bytes, so only a true result makes it fit for
    // writing.
    WString back;
    return converter.Open(codePage) && converter.ToWide(out, back) && back == text;
}

WString FileTextEncodingName(FileTextEncoding encoding, uint32_t codePage)
{
    switch (encoding)
    {
    case FileTextEncoding::Utf8:
        return u"UTF-8";
    case FileTextEncoding::Utf8Bom:
        return u"UTF-8 with BOM";
    case FileTextEncoding::Utf16Le:
        return u"UTF-16 LE";
    case FileTextEncoding::Utf16Be:
        return u"UTF-16 BE";
    case FileTextEncoding::CodePage:
        break;
    }
    // The decimal digits are ASCII, so widening them one by one gives the right characters.
    const std::string n = std::to_string(codePage);
    return u"code page " + WString(n.begin(), n.end());
}
