#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <random>

TEST(Utf8, ValidTextMapsToCodePoints)
{
    EXPECT_EQ(Utf8ToWide("abc"), u"abc");
    EXPECT_EQ(Utf8ToWide("\xD0\x9F\xD1\x80\xD0\xB8"), u"При");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(WideToUtf8(u"При\U0001F600"), "\xD0\x9F\xD1\x80\xD0\xB8\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), WString(u"a\0b", 3));
    EXPECT_TRUE(IsValidUtf8("\xD0\x9F"));
    EXPECT_FALSE(IsValidUtf8("\xD0"));
}

TEST(Utf8, ValidityIsSeenAnywhereInALongText)
{
    // Runs of ASCII are passed over several bytes at a time: a sequence
    // at any place among them, or cut off at the end, is still looked at.
    for (size_t at = 0; at <= 20; ++at)
    {
        SCOPED_TRACE(at);
        const std::string ascii(20, 'a');
        EXPECT_TRUE(IsValidUtf8(ascii.substr(0, at) + "\xD0\x9F" + ascii.substr(at)));
        EXPECT_TRUE(IsValidUtf8(ascii.substr(0, at) + "\xF0\x9F\x98\x80"));
        EXPECT_FALSE(IsValidUtf8(ascii.substr(0, at) + "\xD0" + ascii.substr(at)));
        EXPECT_FALSE(IsValidUtf8(ascii.substr(0, at) + "\xF0\x9F\x98"));
        EXPECT_FALSE(IsValidUtf8(ascii.substr(0, at) + "\xED\xA0\x80" + ascii.substr(at)));
    }
}

TEST(Utf8, InvalidBytesBecomeEscapesAndRoundTrip)
{
    const std::string cases[] = {
        "\xFF\xFE",            // never valid
        "\xC0\xAF",            // overlong slash
        "\xED\xA0\x80",        // encoded surrogate
        "abc\xE2\x82",         // truncated sequence at the end
        "\xF4\x90\x80\x80",    // above U+10FFFF
        "name\\with:colon\n",  // ordinary characters in Linux names
    };
    EXPECT_EQ(Utf8ToWide("\xFF"), WString(1, WChar(0xDCFF)));
    for (const auto& bytes : cases)
        EXPECT_EQ(WideToUtf8(Utf8ToWide(bytes)), bytes);

    std::mt19937 rng(1);
    for (int n = 0; n < 2000; ++n)
    {
        std::string bytes(rng() % 24, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(rng());
        ASSERT_EQ(WideToUtf8(Utf8ToWide(bytes)), bytes);
    }
}

TEST(Utf8, LoneSurrogatesDoNotCrash)
{
    const WString odd = {0xD800, u'x', 0xDFFF, 0xDBFF};
    const std::string bytes = WideToUtf8(odd);
    EXPECT_FALSE(bytes.empty());
    EXPECT_FALSE(Utf8ToWide(bytes).empty());
}
