/*
 * Checks Base64Encode and Base64Decode against fixed pairs and against each other, then
 * Base64Decoder against Base64Decode. The fixed pairs pin how stray characters and incomplete
 * groups decode, the generated bytes cover every length remainder modulo three, and the piecewise
 * feed shows that the decoder carries its state between calls.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(Base64, DecodesAndSkipsEverythingOutsideTheAlphabet)
{
    struct Case
    {
        const char* text;
        std::string bytes;
    } const cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        // Line ends, padding in the middle and junk are skipped, not stops.
        {"TW\r\nFu", "Man"},
        {"T=W*F u", "Man"},
        {"!!!", ""},
        // A lone character gives no byte; two give one.
        {"T", ""},
        {"TW", "M"},
        {"AAEC/w==", std::string("\x00\x01\x02\xff", 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, EncodingRoundTripsEveryLengthAndBreaksLines)
{
    std::string bytes;
    for (int n = 0; n < 300; ++n)
    {
        const std::string encoded = Base64Encode(bytes);
        // Each group of three bytes, or a shorter last one, takes four characters: 4 bytes give (4
        // + 2) / 3 * 4 = 8.
        EXPECT_EQ(encoded.size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(Base64Decode(encoded), bytes);
        const std::string lines = Base64Encode(bytes, 76);
        EXPECT_EQ(Base64Decode(lines), bytes);
        for (size_t at = 0, next; at < lines.size(); at = next + 2)
        {
            next = lines.find("\r\n", at);
            ASSERT_NE(next, std::string::npos) << "the last line ends too";
            EXPECT_LE(next - at, 76u);
        }
        bytes.push_back(char(n * 37 + 11));
    }
    EXPECT_EQ(Base64Encode("Man"), "TWFu");
    EXPECT_EQ(Base64Encode("M"), "TQ==");
}
} // namespace

namespace
{
TEST(Base64, FedInPiecesDecodesAsInOne)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(char(i * 31 + 7));
    // 1000 bytes leave one over, so padding stands before the letters of "junk", which are in the
    // alphabet and still decode.
    const std::string text = Base64Encode(bytes, 76) + "junk=\r\n";
    // 78 is a full line with its break, 77 first cuts between CR and LF, and 4096 takes the whole
    // text at once.
    for (size_t piece : {1, 2, 3, 5, 77, 78, 4096})
    {
        Base64Decoder decoder;
        std::string out;
        for (size_t at = 0; at < text.size(); at += piece)
            decoder.Feed(std::string_view(text).substr(at, piece), out);
        EXPECT_EQ(out, Base64Decode(text)) << piece;
    }
}
} // namespace
