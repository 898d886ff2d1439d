// Base64 as mail uses it (RFC 2045 alphabet, "=" padding).
//
// Decoding is forgiving, as mail readers must be: every character outside
// the alphabet ("=", line ends and junk alike) is skipped, six bits are
// gathered per character and a byte comes out whenever eight are complete,
// so a damaged text still gives what can be read of it and never fails.
#pragma once

#include <string>
#include <string_view>

std::string Base64Decode(std::string_view text);

// The same decoding fed piece by piece (lines of a long attachment), the
// bits of a piece's last characters carried into the next.
class Base64Decoder
{
public:
    void Feed(std::string_view text, std::string& out);

private:
    unsigned m_bits = 0;
    int m_count = 0;
};

// The encoding of the bytes in one run, padded with "="; with a line length
// (a multiple of 4), "\r\n" follows every full line and the last one.
std::string Base64Encode(std::string_view bytes, size_t lineLength = 0);
