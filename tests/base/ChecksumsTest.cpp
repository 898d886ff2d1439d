/*
 * Checks CRC-32 and MD5 against known values, with the input given whole and in chunks. MD5Of and
 * CrcOf run the incremental functions over a text cut at a given size, so one expected value
 * serves every cut and an error in the state carried between calls shows as a mismatch. The last
 * test samples entries of the CRC table.
 */
#include "base/Checksums.h"
#include "base/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checksums_test
{
namespace
{
std::string Hex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i)
    {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

std::string MD5Of(const std::string& text, size_t chunk)
{
    MD5Context c;
    MD5Init(c);
    // The chunk must not be zero, or the loop would never advance; an empty text makes no update
    // and goes straight to MD5Final.
    for (size_t at = 0; at < text.size(); at += chunk)
        MD5Update(c, Bytes(text) + at, std::min(chunk, text.size() - at));
    uint8_t digest[16];
    MD5Final(digest, c);
    return Hex(digest, 16);
}

uint32_t CrcOf(const std::string& text, size_t chunk)
{
    // The register starts as all ones and is inverted only after the last chunk, so each call
    // continues from the raw value of the one before. An empty text gives ~0xFFFFFFFF = 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t at = 0; at < text.size(); at += chunk)
        crc = Crc32Update(crc, Bytes(text) + at, std::min(chunk, text.size() - at));
    return ~crc;
}

struct Vector
{
    std::string text;
    uint32_t crc;
    const char* md5;
};

// RFC 1321's test suite; CRC-32 check values of the zlib polynomial.
const Vector kVectors[] = {
    {"", 0x00000000, "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", 0xe8b7be43, "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", 0x352441c2, "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", 0x20159d7f, "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", 0x4c2750bd, "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 0x1fc2e6d2,
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", 0x7ca94a72,
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"123456789", 0xcbf43926, "25f9e794323b453885f5181f1b624d0b"},
    {"The quick brown fox jumps over the lazy dog", 0x414fa339, "9e107d9d372bb6826bd81d3542a419d6"},
};
} // namespace

TEST(Checksums, StandardVectorsInAnyChunking)
{
    for (const Vector& v : kVectors)
    {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(Crc32(Bytes(v.text), v.text.size()), v.crc);
        // The + 1 keeps the chunk above zero for the empty text.
        EXPECT_EQ(MD5Of(v.text, v.text.size() + 1), v.md5);
        // Blocks that split the 8-byte steps and the 64-byte MD5 blocks.
        for (size_t chunk : {1, 3, 7, 63, 64, 65})
        {
            EXPECT_EQ(CrcOf(v.text, chunk), v.crc) << chunk;
            EXPECT_EQ(MD5Of(v.text, chunk), v.md5) << chunk;
        }
    }
}

TEST(Checksums, PaddingBoundariesAndLongInput)
{
    // Lengths around the 56-byte padding limit take one or two final blocks.
    struct Case
    {
        size_t length;
        const char* md5;
    };
    // MD5 appends a 0x80 byte and an 8-byte length: 55 + 1 + 8 = 64 just fills a block, while 56
    // spills into a second.
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},      {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},      {64, "014842d480b571495a4a0363793f7367"},
        {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases)
    {
        const std::string text(c.length, 'a');
        EXPECT_EQ(MD5Of(text, text.size()), c.md5) << c.length;
        // 4109 is 13 more than a multiple of 64, so successive updates start at shifting offsets
        // inside a block.
        EXPECT_EQ(MD5Of(text, 4096 + 13), c.md5) << c.length;
    }
    EXPECT_EQ(Crc32(Bytes(std::string(1000000, 'a')), 1000000), 0xdc25bfbcu);
}

TEST(Checksums, TableIsTheClassicByteTable)
{
    const uint32_t* t = GetCrc32Table();
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[1], 0x77073096u);
    // Index 128 has only bit 7 set; seven shifts bring it to the bottom, and the eighth step
    // leaves the reflected polynomial itself.
    EXPECT_EQ(t[128], 0xEDB88320u);
    EXPECT_EQ(t[255], 0x2D02EF8Du);
}
} // namespace checksums_test
