// The byte-order-mark table, the UTF-8 and UTF-16 codecs with their rules
// for bad input, and each format's conversions in both directions.
#include "viewers/textview/TextEncodings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The bytes are taken by the string's own length, so zeros inside a case survive. Such a case must
// build its std::string with an explicit length, because a bare literal would end at its first
// zero.
std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}
} // namespace

TEST(TextEncodings, ByteOrderMarksAreLookedForInTableOrder)
{
    struct Case
    {
        std::string bytes;
        uint32_t format;
        // Length of the mark in bytes, 0 where there is none; the text proper begins at this
        // offset.
        uint32_t header;
    } cases[] = {
        {std::string("\xFF\xFE\x00\x00", 4), NCP_UTF32LE, 4}, // not UTF-16 followed by U+0000
        {std::string("\xFF\xFE\x41\x00", 4), NCP_UTF16LE, 2},
        {"\xFF\xFE", NCP_UTF16LE, 2},
        {std::string("\x00\x00\xFE\xFF", 4), NCP_UTF32BE, 4},
        {"\xEF\xBB\xBF"
         "abc",
         NCP_UTF8, 3},
        {"\xFE\xFF", NCP_UTF16BE, 2},
        {"\xEF\xBB", NCP_ASCII, 0}, // a mark longer than the text does not count
        {"\xFF", NCP_ASCII, 0},
        {"plain", NCP_ASCII, 0},
    };
    for (const Case& c : cases)
    {
        const auto b = Bytes(c.bytes);
        // 99 is a value no case expects, so a search that finds no mark and leaves the variable
        // untouched fails instead of passing by luck.
        uint32_t header = 99;
        // FF FE 00 00 also begins with the two-byte mark FF FE, so the four-byte mark has to be
        // tried first. In the other order the first case would come back as NCP_UTF16LE with a
        // header of 2.
        EXPECT_EQ(FindByteOrderMark(b.data(), b.size(), header), c.format) << c.bytes;
        EXPECT_EQ(header, c.header) << c.bytes;
    }
    EXPECT_EQ(FormatOfCodePage(65001), NCP_UTF8);
    EXPECT_EQ(FormatOfCodePage(1201), NCP_UTF16BE);
    EXPECT_EQ(FormatOfCodePage(12001), NCP_UTF32BE);
    // A single-byte page (1252) and a double-byte page (932) share this format. It says nothing
    // about the characters themselves, which is why SetFormat takes the code page next to the
    // format.
    EXPECT_EQ(FormatOfCodePage(1252), NCP_ASCII);
    EXPECT_EQ(FormatOfCodePage(932), NCP_ASCII);
}

// A bad sequence yields one U+FFFD for the bytes that belonged to it, and decoding goes on behind
// them. E4 B8 'A' consumes 2, so the 'A' is still there for the next call.
TEST(TextEncodings, Utf8DecoderRules)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // Surrogates and values above U+10FFFF come out as plain numbers: F4 90 80 80 gives 4 <<
        // 18 plus 0x10 << 12, which is 0x110000. The encoders tested below turn such values into
        // U+FFFD.
        uint32_t codePoint;
        uint32_t consumed;
        // True where the bytes end inside a sequence that was good so far. A wrong byte in the
        // middle gives the same U+FFFD with this flag false, so a caller can tell "wait for more"
        // from "broken".
        bool cut;
    } cases[] = {
        {"ascii", "A", 'A', 1, false},
        {"two bytes", "\xC3\xA9", 0xE9, 2, false},
        {"three bytes", "\xE4\xB8\xAD", 0x4E2D, 3, false},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, false},
        {"overlong two", "\xC0\x80", 0xFFFD, 2, false},
        {"overlong three", "\xE0\x80\xAF", 0xFFFD, 3, false},
        {"overlong four", "\xF0\x80\x80\xAF", 0xFFFD, 4, false},
        {"five-byte form", "\xF8\x88\x80\x80\x80", 0xFFFD, 5, false},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", 0xFFFD, 6, false},
        {"truncated", "\xE4\xB8", 0xFFFD, 2, true},
        {"bad continuation",
         "\xE4"
         "A",
         0xFFFD, 1, false},
        {"bad third byte",
         "\xE4\xB8"
         "A",
         0xFFFD, 2, false},
        {"lone continuation", "\x80", 0xFFFD, 1, false},
        {"FE", "\xFE", 0xFFFD, 1, false},
        {"encoded surrogate", "\xED\xA0\x80", 0xD800, 3, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0x110000, 4, false},
    };
    for (const Case& c : cases)
    {
        const auto b = Bytes(c.bytes);
        uint32_t consumed = 0;
        bool cut = false;
        EXPECT_EQ(DecodeUtf8Char(b.data(), b.size(), consumed, cut), c.codePoint) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
        EXPECT_EQ(cut, c.cut) << c.name;
    }
}

TEST(TextEncodings, Utf8EncoderAndUtf16Rules)
{
    struct EncodeCase
    {
        uint32_t codePoint;
        // Bytes the encoder may write. U+1F600 needs 4, so with room for 3 it returns 0 instead of
        // a part of the character.
        size_t room;
        std::string bytes;
    } encodes[] = {
        {'A', 1, "A"},
        {0xE9, 2, "\xC3\xA9"},
        {0xE9, 1, ""}, // no room: nothing
        {0x1F600, 4, "\xF0\x9F\x98\x80"},
        {0x1F600, 3, ""},
        {0xD800, 3, "\xEF\xBF\xBD"},
        {0x110000, 4, "\xEF\xBF\xBD"},
    };
    for (const EncodeCase& c : encodes)
    {
        uint8_t out[8] = {};
        const size_t n = EncodeUtf8Char(c.codePoint, out, c.room);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes) << c.codePoint;
    }

    struct DecodeCase
    {
        // The pair D83D DE00 decodes as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate
        // followed by something else costs one unit, and the 'A' behind it is kept.
        std::u16string units;
        uint32_t codePoint;
        uint32_t consumed;
    } decodes[] = {
        {u"\xD83D\xDE00", 0x1F600, 2},
        {u"\xD83D"
         u"A",
         0xFFFD, 1},
        {u"\xDE00"
         u"A",
         0xDE00, 1},            // a lone low surrogate passes
        {u"\xD83D", 0xD83D, 1}, // so does a high one at the end
        {u"A", 'A', 1},
    };
    for (const DecodeCase& c : decodes)
    {
        uint32_t consumed = 0;
        EXPECT_EQ(DecodeUtf16Char(c.units.data(), c.units.size(), consumed), c.codePoint);
        EXPECT_EQ(consumed, c.consumed);
    }

    struct ToUtf16Case
    {
        uint32_t codePoint;
        size_t room;
        // The noncharacters U+FFFE and U+FFFF are replaced here just like surrogates and values
        // out of range. A pair with room for one unit gives nothing, so half a pair is not
        // written.
        std::u16string units;
    } toUtf16[] = {
        {0x1F600, 2, u"\xD83D\xDE00"},
        {0x1F600, 1, u""},
        {0xFFFE, 1, u"\xFFFD"},
        {0xFFFF, 1, u"\xFFFD"},
        {0xDC00, 1, u"\xFFFD"},
        {0x110000, 2, u"\xFFFD"},
        {0xE9, 1, u"\xE9"},
    };
    for (const ToUtf16Case& c : toUtf16)
    {
        // Two units are the most one code point can take.
        WChar out[2] = {};
        const size_t n = CodePointToUtf16(c.codePoint, out, c.room);
        EXPECT_EQ(std::u16string(out, n), c.units) << c.codePoint;
    }
}

TEST(TextEncodings, ConversionsOfEachFormat)
{
    struct Case
    {
        const char* name;
        uint32_t format;
        uint32_t codePage;
        std::string bytes;
        // Room in wide units, not in bytes. With room for 2, "a" takes one unit and the emoji
        // needs two, so conversion stops after 1 byte and the rest is left for another call.
        size_t capacity;
        std::u16string wide;
        // Bytes used up, where the next call has to go on. Five bytes of UTF-16 use 4, as the odd
        // last byte is half a unit.
        size_t consumed;
    } cases[] = {
        {"1252 euro sign", NCP_ASCII, 1252, "a\x80", 8, u"a\u20AC", 2},
        {"1252 capacity", NCP_ASCII, 1252, "abcdef", 3, u"abc", 3},
        {"1251", NCP_ASCII, 1251, "\xC0\xE1", 8, u"\u0410\u0431", 2},
        {"utf-8", NCP_UTF8, 65001, "a\xD0\xB1\xF0\x9F\x98\x80", 8, u"a\u0431\xD83D\xDE00", 7},
        {"utf-8 pair without room", NCP_UTF8, 65001, "a\xF0\x9F\x98\x80", 2, u"a", 1},
        {"utf-8 invalid bytes", NCP_UTF8, 65001, "\xC0\x80x\x80", 8, u"\xFFFDx\xFFFD", 4},
        {"utf-16le odd length", NCP_UTF16LE, 1200, std::string("a\0b\0c", 5), 8, u"ab", 4},
        {"utf-16le lone surrogate", NCP_UTF16LE, 1200,
         std::string("\x00\xDC"
                     "a\0",
                     4),
         8,
         u"\xDC00"
         u"a",
         4},
        {"utf-16be", NCP_UTF16BE, 1201, std::string("\0a\x04\x31", 4), 8, u"a\u0431", 4},
        {"utf-32 is not decoded", NCP_UTF32LE, 12000, std::string("a\0\0\0", 4), 8, u"", 0},
    };
    for (const Case& c : cases)
    {
        TextCodec codec;
        codec.SetFormat(c.format, c.codePage);
        const auto b = Bytes(c.bytes);
        // The four extra units keep their '#', so a write past the room shows below without
        // leaving the vector.
        std::vector<WChar> wide(c.capacity + 4, u'#');
        size_t produced = 0;
        EXPECT_EQ(codec.BytesToWide(b.data(), b.size(), wide.data(), c.capacity, produced),
                  c.consumed)
            << c.name;
        EXPECT_EQ(std::u16string(wide.data(), produced), c.wide) << c.name;
        EXPECT_EQ(wide[c.capacity], u'#') << c.name << ": wrote past its room";
    }
}

TEST(TextEncodings, CharactersCutByTheEndWaitWhenMoreFollows)
{
    TextCodec codec;
    codec.SetFormat(NCP_UTF8, 65001);
    const auto b = Bytes("ab\xE4\xB8");
    WChar wide[8];
    size_t produced = 0;
    EXPECT_EQ(codec.BytesToWide(b.data(), b.size(), wide, 8, produced, true), 2u);
    EXPECT_EQ(std::u16string(wide, produced), u"ab");
    // The same bytes again, now as the end of the text. The cut character becomes one U+FFFD for
    // its two bytes, so 2 + 2 = 4 are consumed.
    EXPECT_EQ(codec.BytesToWide(b.data(), b.size(), wide, 8, produced, false), 4u);
    EXPECT_EQ(std::u16string(wide, produced), u"ab\xFFFD");
}

TEST(TextEncodings, WideToBytesNeverSplitsACharacterOrPassesItsRoom)
{
    struct Case
    {
        const char* name;
        uint32_t format;
        uint32_t codePage;
        std::u16string wide;
        size_t capacity;
        std::string bytes;
        // Wide units used up. In "room for part", "a" and the first Cyrillic letter fill 3 of 4
        // bytes; the next letter needs 2, so 2 units are consumed and one byte of room stays
        // unused.
        size_t consumed;
    } cases[] = {
        {"1252 missing character", NCP_ASCII, 1252, u"a\u0431", 8, "a?", 2},
        {"utf-8 room for part", NCP_UTF8, 65001, u"a\u0431\u0432", 4, "a\xD0\xB1", 2},
        {"utf-8 pair", NCP_UTF8, 65001, u"\xD83D\xDE00", 4, "\xF0\x9F\x98\x80", 2},
        {"utf-8 lone surrogate", NCP_UTF8, 65001, u"\xDC00", 4, "\xEF\xBF\xBD", 1},
        {"utf-16be", NCP_UTF16BE, 1201, u"a\u0431", 3, std::string("\0a", 2), 1},
        {"932 stays in its room", NCP_ASCII, 932, u"a\u65E5\u672C", 4, "a\x93\xFA", 2},
    };
    for (const Case& c : cases)
    {
        TextCodec codec;
        codec.SetFormat(c.format, c.codePage);
        // Spare bytes behind the room act as a guard, as in the test of the other direction.
        std::vector<uint8_t> out(c.capacity + 4, '#');
        size_t produced = 0;
        EXPECT_EQ(codec.WideToBytes(c.wide.data(), c.wide.size(), out.data(), c.capacity, produced),
                  c.consumed)
            << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), produced), c.bytes) << c.name;
        EXPECT_EQ(out[c.capacity], '#') << c.name << ": wrote past its room";
    }
}

// Format 0 keeps one character per byte with a page of double-byte
// characters too: the character on its first byte, a zero width space on
// the second.
TEST(TextEncodings, MultiBytePageKeepsOneCharacterPerByte)
{
    TextCodec codec;
    codec.SetFormat(NCP_ASCII, 932);
    // The checks below mean something only for a page with double-byte characters, so the test
    // stops here otherwise.
    ASSERT_FALSE(codec.IsSingleByte());
    const auto b = Bytes("a\x93\xFA\x96\x7B"
                         "b");
    WChar wide[8];
    size_t produced = 0;
    // Six bytes give six units: two single-byte letters and two pairs, each pair shown as its
    // character and a filler.
    EXPECT_EQ(codec.BytesToWide(b.data(), b.size(), wide, 8, produced), 6u);
    EXPECT_EQ(std::u16string(wide, produced), u"a\u65E5\u200B\u672C\u200Bb");
    // A lead byte at the end of a piece waits for its second byte.
    EXPECT_EQ(codec.BytesToWide(b.data(), 2, wide, 8, produced, true), 1u);
    EXPECT_EQ(std::u16string(wide, produced), u"a");
    // Fillers are not written back.
    uint8_t out[8];
    const std::u16string shown = u"\u65E5\u200B";
    // The filler counts as consumed but yields no byte: two units in, and the two bytes written
    // both come from the first one.
    EXPECT_EQ(codec.WideToBytes(shown.data(), shown.size(), out, 8, produced), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), produced), "\x93\xFA");
}

TEST(TextEncodings, Utf8Guess)
{
    struct Case
    {
        std::string bytes;
        // Whether the text goes on behind these bytes. It decides how a character cut at the end
        // counts: as good so far, or as a sign against UTF-8.
        bool more;
        bool utf8;
    } cases[] = {
        {"plain ascii", false, false},      {"caf\xC3\xA9", false, true},
        {"caf\xE9", false, false},          // Latin-1
        {"ab\xE4\xB8", true, true},         // cut where the text goes on
        {"ab\xE4\xB8", false, false},       // cut by the text's end
        {"\xC0\x80", false, false},         // overlong
        {"\xED\xA0\x80", false, false},     // an encoded surrogate
        {"\xF4\x90\x80\x80", false, false}, // above U+10FFFF
    };
    for (const Case& c : cases)
    {
        const auto b = Bytes(c.bytes);
        // Plain ASCII answers false because it holds no multi-byte character to judge by, although
        // it would decode as UTF-8 without an error.
        EXPECT_EQ(IsUtf8WithMultiByte(b.data(), b.size(), c.more), c.utf8) << c.bytes;
    }
}
