// The PDF text's conversion: every row of the "CP1251" map, the "KOI8-R"
// map's own letters, UTF-8 cut between pieces, and the two sinks.
#include "sources/filters/host/FilterPdfText.h"
#include "tests/kestrin/RecordingProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Writes one, two or three bytes by hand, so u must be below 0x10000; there is no four-byte form.
// U+2014 gives 0xE0|2, 0x80|0 and 0x80|0x14, that is E2 80 94.
std::string Utf8Of(uint32_t u)
{
    std::string s;
    if (u < 0x80)
        s += char(u);
    else if (u < 0x800)
        s += char(0xC0 | u >> 6), s += char(0x80 | (u & 0x3F));
    else
        s += char(0xE0 | u >> 12), s += char(0x80 | (u >> 6 & 0x3F)), s += char(0x80 | (u & 0x3F));
    return s;
}

// Converts the whole text in one call on a fresh encoder, so nothing left from an earlier
// conversion can leak in. Find's answer is dereferenced unchecked: mapName must be a map that
// exists.
std::string Encode(const char* mapName, const std::string& utf8)
{
    PdfTextEncoder encoder(*PdfUnicodeMap::Find(mapName));
    std::string out;
    encoder.Convert(utf8.data(), utf8.size(), out);
    return out;
}
} // namespace

TEST(PdfText, EveryRowOfTheCp1251Map)
{
    struct Row
    {
        // Both ends are inclusive; a single character repeats its code in both.
        uint32_t first, last;
        std::string bytes; // of the first; later ones count up from its byte
    };
    // Only a one-byte string counts up through its range. A longer one such as "--" is expected
    // unchanged, so it must stand in a row of a single character.
    const Row rows[] = {
        {0x000A, 0x000A, "\x0A"}, {0x000C, 0x000D, "\x0C"}, {0x0020, 0x007E, "\x20"},
        {0x00A0, 0x00A0, "\x9A"}, {0x00A9, 0x00A9, "\xBF"}, {0x00B0, 0x00B0, "\x9C"},
        {0x00B2, 0x00B2, "\x9D"}, {0x00B7, 0x00B7, "\x9E"}, {0x00F7, 0x00F7, "\x9F"},
        {0x02C6, 0x02C6, "\x5E"}, {0x02DA, 0x02DA, "\x9C"}, {0x02DC, 0x02DC, "\x7E"},
        {0x0401, 0x0401, "\xA8"}, {0x0410, 0x044F, "\xC0"}, {0x0451, 0x0451, "\xB8"},
        {0x2013, 0x2013, "\x2D"}, {0x2014, 0x2014, "--"},   {0x2018, 0x2018, "\x60"},
        {0x2019, 0x2019, "\x27"}, {0x201A, 0x201A, "\x2C"}, {0x201C, 0x201C, "\x22"},
        {0x201D, 0x201D, "\x22"}, {0x201E, 0x201E, ",,"},   {0x2022, 0x2022, "\x9E"},
        {0x2026, 0x2026, "..."},  {0x2039, 0x2039, "\x3C"}, {0x203A, 0x203A, "\x3E"},
        {0x2044, 0x2044, "\x2F"}, {0x2122, 0x2122, "TM"},   {0x2212, 0x2212, "\x2D"},
        {0x2219, 0x221A, "\x95"}, {0x2248, 0x2248, "\x97"}, {0x2264, 0x2265, "\x98"},
        {0x2320, 0x2320, "\x93"}, {0x2321, 0x2321, "\x9B"}, {0x2500, 0x2500, "\x80"},
        {0x2502, 0x2502, "\x81"}, {0x250C, 0x250C, "\x82"}, {0x2510, 0x2510, "\x83"},
        {0x2514, 0x2514, "\x84"}, {0x2518, 0x2518, "\x85"}, {0x251C, 0x251C, "\x86"},
        {0x2524, 0x2524, "\x87"}, {0x252C, 0x252C, "\x88"}, {0x2534, 0x2534, "\x89"},
        {0x253C, 0x253C, "\x8A"}, {0x2550, 0x2552, "\xA0"}, {0x2553, 0x2561, "\xA4"},
        {0x2562, 0x256C, "\xB4"}, {0x2580, 0x2580, "\x8B"}, {0x2584, 0x2584, "\x8C"},
        {0x2588, 0x2588, "\x8D"}, {0x258C, 0x258C, "\x8E"}, {0x2590, 0x2593, "\x8F"},
        {0x25A0, 0x25A0, "\x94"}, {0xFB00, 0xFB00, "ff"},   {0xFB01, 0xFB01, "fi"},
        {0xFB02, 0xFB02, "fl"},   {0xFB03, 0xFB03, "ffi"},  {0xFB04, 0xFB04, "ffl"},
    };
    const PdfUnicodeMap& map = *PdfUnicodeMap::Find("CP1251");
    // The loop below visits just the rows listed here. Comparing the counts makes a range added to
    // the map fail until it gets a row.
    EXPECT_EQ(map.Ranges().size(), std::size(rows));
    for (const Row& row : rows)
        for (uint32_t u = row.first; u <= row.last; ++u)
        {
            std::string want = row.bytes;
            // U+0430 lies 0x20 past the row's first U+0410, so C0 becomes E0; the row's last,
            // U+044F, lands on FF and still fits a byte.
            if (want.size() == 1)
                want[0] = char(uint8_t(want[0]) + (u - row.first));
            EXPECT_EQ(Encode("CP1251", Utf8Of(u)), want) << std::hex << "U+" << u;
        }
    // Characters in no row give nothing.
    for (uint32_t u : {0x0009u, 0x000Bu, 0x007Fu, 0x00E9u, 0x0400u, 0x0450u, 0x2015u, 0x20ACu,
                       0x2501u, 0xFB05u, 0xFFFDu})
        EXPECT_EQ(Encode("CP1251", Utf8Of(u)), "") << std::hex << "U+" << u;
}

TEST(PdfText, Koi8rMapsItsLettersAndSharesTheOtherRows)
{
    // The bytes C0 to C3 belong to ю, а, б, ц, which is not alphabetical order, so these letters
    // cannot count up from one start as the CP1251 row does.
    EXPECT_EQ(Encode("KOI8-R", "юабцАЯ"), "\xC0\xC1\xC2\xC3\xE1\xF1");
    EXPECT_EQ(Encode("KOI8-R", "ёЁ"), "\xA3\xB3");
    EXPECT_EQ(Encode("KOI8-R", "a \u2014 \ufb01\u2500"), "a -- fi\x80");
    // A name without a map gives null, which is why the lookups that dereference use known names.
    EXPECT_EQ(PdfUnicodeMap::Find("UTF-8"), nullptr);
}

TEST(PdfText, Utf8CutBetweenPiecesAndBrokenSequences)
{
    // One encoder has to serve all the calls, because the lead bytes of an unfinished character
    // wait in it between them.
    PdfTextEncoder encoder(*PdfUnicodeMap::Find("CP1251"));
    std::string out;
    const std::string text = "Я\u2014b"; // D0 AF, E2 80 94, b
    for (char c : text)
        encoder.Convert(&c, 1, out);
    // Я is U+042F, 0x1F past U+0410, hence C0 + 1F = DF.
    EXPECT_EQ(out, "\xDF--b");
    // A lead byte without its continuation, stray continuations, bytes no
    // UTF-8 has: dropped, and the text goes on.
    EXPECT_EQ(Encode("CP1251", "a\xD0z\x80\xBF\xFF\xFEq"), "azq");
}

TEST(PdfText, SinkIntoProcessorHandsOverFullBuffersAndSplitsLongText)
{
    RecordingProcessor processor;
    BYTE buffer[8];
    const WString charset = u"windows-1251";
    // With eight bytes of room the short pieces below reach each limit: an exact fit, one byte too
    // many, and a text longer than the buffer.
    PdfTextSink sink(buffer, sizeof buffer, &processor, &charset);
    PdfTextToProcessor(&sink, "abcde", 5);
    PdfTextToProcessor(&sink, "fgh", 3); // fits exactly
    PdfTextToProcessor(&sink, "i", 1);   // the full buffer goes first
    // The waiting "i" goes out by itself, then the 19 bytes split as 8 + 8 + 3.
    PdfTextToProcessor(&sink, "0123456789012345678", 19);
    // Sends the last three bytes, which would otherwise stay in the buffer.
    sink.Flush();
    EXPECT_EQ(processor.Text(), "abcdefghi0123456789012345678");
    size_t blocks = 0;
    for (const std::string& call : processor.m_calls)
        blocks += call == "Data";
    EXPECT_EQ(blocks, 5u); // "abcdefgh", "i", "01234567", "89012345", "678"
    // Stops here when no charset came, since back() on an empty vector is undefined.
    ASSERT_FALSE(processor.m_charsets.empty());
    EXPECT_EQ(processor.m_charsets.back(), charset);
}

TEST(PdfText, SinkIntoBufferDropsPiecesThatDoNotFit)
{
    BYTE buffer[8];
    // Without a processor there is nowhere to hand a full buffer, so it bounds the whole text.
    PdfTextSink sink(buffer, sizeof buffer, nullptr, nullptr);
    PdfTextToBuffer(&sink, "abc", 3);
    // Three bytes are used and five are free, so the eight do not fit; the piece is left out
    // whole, not cut to five.
    PdfTextToBuffer(&sink, "too long", 8); // dropped
    PdfTextToBuffer(&sink, "\u2014", 3);   // "--" after conversion
    PdfTextToBuffer(&sink, "xyz", 3);      // fits exactly
    PdfTextToBuffer(&sink, "!", 1);        // full
    // The buffer has no terminating zero, so the length has to come from m_nUsed: 3 + 2 + 3 = 8.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), sink.m_nUsed), "abc--xyz");
}
