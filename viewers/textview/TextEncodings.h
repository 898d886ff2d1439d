// The encodings a text document can be in, the byte-order marks that name
// them, and the conversions between a document's bytes and UTF-16.
//
// A document is in one of six formats. Format 0 stores one byte per
// character in the document's code page; UTF-8 and UTF-16 are decoded by the
// codecs below, which keep to the rules the line index counts by (every
// invalid byte becomes one U+FFFD, a character above U+FFFF two UTF-16
// units); UTF-32 is recognised by its mark but never decoded. File names do
// not go through here: platform/Utf8.h converts those losslessly.
//
//   TextCodec codec;
//   codec.SetFormat(NCP_UTF8, 65001);
//   size_t produced = 0;
//   size_t used = codec.BytesToWide(bytes, n, wide, capacity, produced);
#pragma once

#include "base/CodePageConverter.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SingleByteTables;

enum TextFormat : uint32_t
{
    NCP_ASCII = 0, // one byte per character in the document's code page
    NCP_UTF8 = 1,
    NCP_UTF16LE = 2,
    NCP_UTF16BE = 3,
    NCP_UTF32LE = 4,
    NCP_UTF32BE = 5,
};

struct ByteOrderMark
{
    uint32_t format;
    uint32_t size;
    uint8_t bytes[4];
};

// The marks in the order they are looked for: the UTF-32 marks before the
// UTF-16 ones they begin with.
extern const ByteOrderMark kByteOrderMarks[5];

// 65001, 1200, 1201, 12000 and 12001 name formats 1 to 5; every other code
// page is format 0.
uint32_t FormatOfCodePage(uint32_t codePage);
// The code page of formats 1 to 5; 0 for format 0, whose page is the
// document's own.
uint32_t CodePageOfFormat(uint32_t format);
// The first mark of the table that the bytes begin with (and whose length
// does not exceed them): its format, and its size in headerSize. Format 0
// and header 0 when none does.
uint32_t FindByteOrderMark(const uint8_t* bytes, size_t count, uint32_t& headerSize);
// Whether the bytes are well-formed UTF-8 holding at least one multi-byte
// sequence. With `more` (the text goes on after them) a sequence cut by
// their end still counts as well-formed.
bool IsUtf8WithMultiByte(const uint8_t* bytes, size_t count, bool more);

// One code point from the UTF-8 bytes. A lead byte 0xxxxxxx is one byte;
// 110xxxxx to 1111110x announce 1 to 5 continuation bytes; any other lead is
// U+FFFD for one byte. At the first byte that is not a continuation the
// result is U+FFFD and only the bytes before it are consumed. Overlong
// forms, 5- and 6-byte forms and a sequence cut by the end give U+FFFD; the
// last sets `cut` (the caller may wait for the rest instead).
uint32_t DecodeUtf8Char(const uint8_t* bytes, size_t count, uint32_t& consumed, bool& cut);
// Writes the code point as UTF-8 (values above U+10FFFF and surrogates as
// U+FFFD); 0 when it does not fit.
size_t EncodeUtf8Char(uint32_t codePoint, uint8_t* out, size_t room);
// One code point from UTF-16 units: a high surrogate followed by a low one
// is their pair; followed by anything else it is U+FFFD for the one unit; a
// lone low surrogate, and a high one that is the last unit, pass unchanged.
uint32_t DecodeUtf16Char(const WChar* units, size_t count, uint32_t& consumed);
// Writes the code point as UTF-16: a pair from U+10000 to U+10FFFF (0 when
// only one unit of room is left); U+FFFE, U+FFFF, surrogates and values above
// U+10FFFF become U+FFFD.
size_t CodePointToUtf16(uint32_t codePoint, WChar* out, size_t room);
// How many UTF-16 units CodePointToUtf16 writes for the code point.
inline uint32_t Utf16Length(uint32_t codePoint)
{
    return codePoint >= 0x10000 && codePoint <= 0x10FFFF ? 2 : 1;
}
// The character CodePointToUtf16 writes for it (its first unit's value for
// pairs is irrelevant: pairs are classified by the code point).
inline uint32_t ShownCodePoint(uint32_t codePoint)
{
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
        codePoint == 0xFFFE || codePoint == 0xFFFF)
        return 0xFFFD;
    return codePoint;
}

// What a character does to a line.
enum CharClass : uint8_t
{
    CC_WORD = 0,    // a letter or digit: one column, no word break
    CC_OTHER = 1,   // any other printable character: one column, a word break after it
    CC_TAB = 2,     // to the next tab stop
    CC_CONTROL = 3, // below U+0020: three columns
    CC_BREAK = 4,   // VT, FF, NEL, U+2028, U+2029: ends the line
    CC_CR = 5,      // ends the line; an LF right after it belongs to it
    CC_LF = 6,      // ends the line
};
CharClass ClassifyCodePoint(uint32_t codePoint);

// The conversions of one format (and, for format 0, one code page) between
// document bytes and UTF-16. Format 0 keeps one character per byte in both
// directions whatever the page: a page of several bytes per character shows
// the character on its first byte and U+200B (zero width space) on each
// further one, so character and byte positions stay the same.
class TextCodec
{
public:
    // The filler shown on the further bytes of a multi-byte character in
    // format 0.
    static constexpr WChar kFiller = 0x200B;

    TextCodec();
    ~TextCodec();
    TextCodec(const TextCodec&) = delete;
    TextCodec& operator=(const TextCodec&) = delete;

    // Format 0 reads the page through its byte tables, or its converter when
    // it has several bytes per character; a page no converter knows reads
    // as the ANSI code page.
    void SetFormat(uint32_t format, uint32_t codePage);
    uint32_t GetFormat() const { return m_format; }
    uint32_t GetCodePage() const { return m_codePage; }
    // Format 0 with one byte per character (the byte classes hold).
    bool IsSingleByte() const { return m_single != nullptr; }
    // Format 0, single-byte page: the class of the character each byte
    // stands for.
    const uint8_t* GetByteClasses() const { return m_byteClasses; }

    // Decodes bytes into at most `capacity` units and answers the bytes
    // consumed; `produced` gets the units written. With `more` (the text
    // goes on after these bytes), a character cut by their end is left for
    // the next call; otherwise it becomes U+FFFD. Formats 2 and 3 copy
    // min(capacity, count / 2) units; 4 and 5 give nothing.
    size_t BytesToWide(const uint8_t* bytes, size_t count, WChar* wide, size_t capacity,
                       size_t& produced, bool more = false);
    // Encodes characters into at most `capacity` bytes, never splitting a
    // character, and answers the characters consumed; `produced` gets the
    // bytes written. Characters format 0's page lacks become '?'.
    size_t WideToBytes(const WChar* wide, size_t count, uint8_t* bytes, size_t capacity,
                       size_t& produced);

    // Format 0 over a page of several bytes per character: the class of
    // each byte's character (the filler for further bytes) into classes;
    // answers the bytes consumed as BytesToWide does.
    size_t ClassifyBytes(const uint8_t* bytes, size_t count, uint8_t* classes, bool more);

private:
    size_t DecodeMultiByte(const uint8_t* bytes, size_t count, WChar* wide, bool more);

    uint32_t m_format = NCP_ASCII;
    uint32_t m_codePage = 0;
    const SingleByteTables* m_single = nullptr;
    uint8_t m_byteClasses[256] = {};
    std::unique_ptr<CodePageConverter> m_converter; // pages of several bytes per character
    WString m_decoded;
    std::vector<int32_t> m_offsets;
    std::string m_encoded;
    std::vector<WChar> m_wideScratch;
};
