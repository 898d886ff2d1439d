#include "kestrin/filters/AnsiTranscoder.h"
#include "base/AnsiCodePage.h"
#include "kestrin/filters/FilterNone.h"

#include "tests/kestrin/BlockStream.h"
#include "tests/kestrin/RecordingProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the blocks through a transcoder as the filter loop does.
std::string Transcode(const std::vector<std::string>& blocks)
{
    AnsiTranscoder t;
    t.Begin();
    std::string out;
    for (std::string b : blocks)
    {
        const uint32_t n = t.Convert(reinterpret_cast<BYTE*>(b.data()), uint32_t(b.size()));
        EXPECT_LE(n, b.size());
        out.append(b.data(), n);
    }
    BYTE* tail = nullptr;
    const uint32_t n = t.Tail(tail);
    out.append(reinterpret_cast<const char*>(tail), n);
    return out;
}

class AnsiPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_nSaved = GetAnsiCodePage();
        ASSERT_TRUE(SetAnsiCodePage(1251));
    }
    void TearDown() override { SetAnsiCodePage(m_nSaved); }
    uint32_t m_nSaved = 1252;
};
} // namespace

TEST_F(AnsiPage, TranscodesValidUtf8AndLeavesOtherBytes)
{
    // "ёлка" and "Café" in UTF-8; in windows-1251 ё is B8, л EB, к EA, а E0,
    // and é is missing.
    const std::string yolka = "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0";
    struct Case
    {
        std::vector<std::string> blocks;
        std::string expected;
    };
    const Case cases[] = {
        {{"plain ascii"}, "plain ascii"},
        {{"x " + yolka + " y"}, "x \xB8\xEB\xEA\xE0 y"},
        {{"Caf\xC3\xA9!"}, "Caf?!"},
        {{"\xEF\xBB\xBF"
          "ab" +
          yolka},
         "ab\xB8\xEB\xEA\xE0"}, // the mark is dropped
        // A sequence cut by the block's end, even a block of one byte.
        {{"a\xD1", "\x91"
                   "b"},
         "a\xB8"
         "b"},
        {{"\xF0\x9F", "\x98", "\x80!"}, "?!"},
        // Windows-1251 bytes are no UTF-8: they pass unchanged.
        {{"\xB8\xEB\xEA\xE0"}, "\xB8\xEB\xEA\xE0"},
        // Valid at first, then not: what was held back comes out raw too.
        {{yolka + "\xD1", "\xFF"
                          "z"},
         "\xB8\xEB\xEA\xE0\xD1\xFF"
         "z"},
        {{"ab\xD0", "\xBBxyz", "\xC0"}, "ab\xEBxyz\xC0"},
        // Overlong and surrogate forms are not UTF-8.
        {{"\xC0\xAF"}, "\xC0\xAF"},
        {{"\xED\xA0\x80"}, "\xED\xA0\x80"},
        // A sequence cut by the end of the resource comes back as it was.
        {{"ok\xD0"}, "ok\xD0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transcode(c.blocks), c.expected) << c.expected;
}

TEST_F(AnsiPage, BytesFilterNamesTheAnsiPageForTranscodedText)
{
    FilterBits filter;
    filter.SetDefaultCharset(u"");
    RecordingProcessor processor;
    BlockStream utf8({"\xD0\x9C\xD0\xB8\xD1\x80 ", "peace"});
    ASSERT_TRUE(filter.Process(&processor, &utf8));
    EXPECT_EQ(processor.Text(), "\xCC\xE8\xF0 peace");
    ASSERT_FALSE(processor.m_charsets.empty());
    EXPECT_EQ(processor.m_charsets.front(), u"windows-1251");

    processor.m_charsets.clear();
    BlockStream ascii({"just ascii"});
    ASSERT_TRUE(filter.Process(&processor, &ascii));
    EXPECT_EQ(processor.m_charsets.front(), u"") << "nothing transcoded: the default charset";
}

// Long runs of ASCII are skipped many bytes at a time: a single character
// that is not ASCII is found wherever it lies in the run (at every offset
// of texts longer and shorter than the stride), whether it is UTF-8 (and
// transcoded) or not (and everything passes unchanged).
TEST_F(AnsiPage, OneCharacterAnywhereInALongAsciiRunIsSeen)
{
    for (const size_t length : {17u, 63u, 64u, 65u, 127u, 128u, 130u, 257u, 300u})
        for (size_t at = 0; at + 2 <= length; ++at)
        {
            std::string text(length, 'a');
            for (size_t k = 0; k < length; ++k)
                text[k] = char('a' + k % 26);
            std::string utf8 = text;
            utf8.replace(at, 2, "\xD1\x91");
            std::string expected = text;
            expected.replace(at, 2, "\xB8");
            EXPECT_EQ(Transcode({utf8}), expected) << length << " " << at;
            std::string raw = text;
            raw[at] = '\xFF';
            EXPECT_EQ(Transcode({raw}), raw) << length << " " << at;
            // Split in two blocks at the character: the run before it is
            // skipped in one block, the character begins the next.
            EXPECT_EQ(Transcode({utf8.substr(0, at), utf8.substr(at)}), expected)
                << length << " " << at;
        }
}
