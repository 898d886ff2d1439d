// Random texts (CR LF, tabs, control characters, long lines, characters
// above U+FFFF, invalid bytes) in formats 0 to 3 under random edits: after
// every edit the updated index must equal a new build of the edited text.
#include "tests/viewers/textview/LineIndexFixtures.h"
#include "viewers/textview/TextDocument.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Pieces a text is made of, as the format's bytes.
std::string RandomBytes(std::mt19937& rng, uint32_t format, size_t pieces)
{
    // Pieces are joined without regard to their neighbours, so new sequences arise at the seams: a
    // "\r" followed by a "\n" piece turns into one CR LF.
    static const char* const kUtf8[] = {"a",
                                        "Zq",
                                        " ",
                                        "\t",
                                        "\r\n",
                                        "\n",
                                        "\r",
                                        "\x01",
                                        "\xD0\xB1\xD0\xB2",
                                        "\xE4\xB8\xAD",
                                        "\xF0\x9F\x98\x80",
                                        "\xC2\x85",
                                        "\xE2\x80\xA8",
                                        "\x80",
                                        "\xC0\x80",
                                        "\xE4",
                                        ".,;",
                                        "word",
                                        "\xE0\x80\x80",
                                        "\xED\xA0\x80",
                                        "\xEF\xBF\xBE"};
    // Holds both halves of a surrogate pair as pieces of their own, so a text has lone halves as
    // well as pairs formed by chance.
    static const char16_t* const kUtf16[] = {
        u"a",      u"Zq",           u" ",      u"\t",           u"\r\n",   u"\n",     u"\r",
        u"\x01",   u"\u0431\u0432", u"\u4E2D", u"\xD83D\xDE00", u"\u0085", u"\u2028", u"\xDC00",
        u"\xD83D", u".,;",          u"word"};
    std::string out;
    for (size_t i = 0; i < pieces; ++i)
    {
        // Now and then a long run without a break.
        const size_t repeat = rng() % 50 == 0 ? 100 + rng() % 1200 : 1;
        if (format == NCP_ASCII)
        {
            // The "- 1" below keeps the closing zero of the literal out of the text. Each repeat
            // draws a new byte here, while the other formats repeat one chosen piece.
            static const char kBytes[] = "ab ZQ\t\r\n\x01\x85\x80\xE9.,";
            for (size_t r = 0; r < repeat; ++r)
                out += kBytes[rng() % (sizeof kBytes - 1)];
        }
        else if (format == NCP_UTF8)
        {
            const char* piece = kUtf8[rng() % std::size(kUtf8)];
            for (size_t r = 0; r < repeat; ++r)
                out += piece;
        }
        else
        {
            const char16_t* piece = kUtf16[rng() % std::size(kUtf16)];
            for (size_t r = 0; r < repeat; ++r)
                for (const char16_t* p = piece; *p; ++p)
                {
                    // Each unit is split by hand, so the result does not depend on the machine's
                    // byte order: u"a" gives 00 61 in big endian and 61 00 in little endian. The
                    // braces build a string of exactly two chars, zero bytes included.
                    const char hi = char(*p >> 8), lo = char(*p & 0xFF);
                    out += format == NCP_UTF16BE ? std::string{hi, lo} : std::string{lo, hi};
                }
        }
    }
    return out;
}

// Joins 0 to 3 pieces. An empty result makes the step a pure erase, or no change at all if nothing
// is erased either.
std::u16string RandomInsert(std::mt19937& rng)
{
    static const char16_t* const kPieces[] = {u"x",
                                              u"Hello",
                                              u" ",
                                              u"\t",
                                              u"\r",
                                              u"\n",
                                              u"\r\n",
                                              u"\x02",
                                              u"\u0431",
                                              u"\xD83D\xDE00",
                                              u"\u2029",
                                              u"-",
                                              u"longerwordwithoutbreaks"};
    std::u16string text;
    const size_t n = rng() % 4;
    for (size_t i = 0; i < n; ++i)
        text += kPieces[rng() % std::size(kPieces)];
    return text;
}

// A character position where an edit may begin or end: never between the
// two halves of a surrogate pair.
uint64_t Boundary(TextDocument& doc, uint64_t position)
{
    // There is no unit before the start, and position - 1 would wrap around.
    if (position == 0)
        return 0;
    TextReader reader = doc.MakeReader(position - 1);
    WChar units[2] = {};
    const size_t n = reader.Read(units, 2);
    // Looks at the units on both sides of the position. Only a high half followed by a low half
    // counts as inside; lone halves and the end of the text, where fewer than two units are read,
    // leave the position as it is. The move goes forward: with a pair at 4 and 5, position 5
    // becomes 6 and 4 stays.
    const bool inside = n == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
                        units[1] <= 0xDFFF;
    return inside ? position + 1 : position;
}
} // namespace

TEST(LinesInfoRandom, UpdatesEqualANewBuild)
{
    struct Setup
    {
        const char* name;
        uint32_t codePage;
        std::string mark;
        // Small values force many lines to be split by length, so that edits also move breaks
        // which no line end character makes.
        uint32_t maxLength;
        bool breakAnywhere;
    } setups[] = {
        {"1252", 1252, "", 1024, false},
        {"8859-1, narrow", 28591, "", 13, false},
        {"utf-8", 65001, "", 1024, false},
        {"utf-8 with mark, narrow", 65001, "\xEF\xBB\xBF", 9, false},
        {"utf-16le, narrow", 1200, "\xFF\xFE", 11, true},
        {"utf-16be", 1201, "\xFE\xFF", 1024, false},
    };
    for (const Setup& setup : setups)
    {
        SCOPED_TRACE(setup.name);
        // Each setup starts from the same seed and draws with plain remainders, so a failing step
        // can be repeated exactly.
        std::mt19937 rng(1234);
        const uint32_t format = FormatOfCodePage(setup.codePage);
        const std::string text = setup.mark + RandomBytes(rng, format, 800);
        TextDocument doc(true);
        ASSERT_TRUE(doc.OpenDocumentBuffer(nullptr, text.data(), text.size(), false));
        LinesInfo& index = *doc.GetLinesInfo();
        // Length and break settings are made before the build; FreshBuild later copies them from
        // this index, so both sides follow the same rules.
        index.SetLineLengthMax(setup.maxLength);
        index.SetBreakAnywhere(setup.breakAnywhere);
        ASSERT_TRUE(doc.SetCodePage(setup.codePage));
        ASSERT_TRUE(index.Build());
        // The random bytes were made for this format; with another one the test would run on a
        // text it did not intend.
        ASSERT_EQ(index.GetFormat(), format);
        for (int step = 0; step < 250; ++step)
        {
            const uint64_t length = doc.CharCount();
            // The + 1 lets an edit fall at the very end, and keeps the remainder defined when the
            // document has become empty.
            const uint64_t position = Boundary(doc, rng() % (length + 1));
            const uint64_t span = rng() % 3 == 0 ? rng() % 40 : rng() % 3;
            // The end is moved to a boundary too, so the erase may grow by one: from 10 with a
            // span of 3, an end at 13 inside a pair becomes 14 and 4 characters go. The inner min
            // keeps the probe within the text.
            const uint64_t erase =
                std::min(length, Boundary(doc, std::min(length, position + span))) - position;
            const std::u16string insert = RandomInsert(rng);
            // The text is changed first and the index told afterwards. Mind the argument order:
            // ReplaceAt takes the insert before the erase count, UpdateLineIndex the erase count
            // before the insert.
            doc.ReplaceAt(position, insert.data(), insert.size(), erase);
            doc.UpdateLineIndex(position, erase, insert.size(), insert.data());
            const IndexArrays updated = ReadArrays(index);
            const IndexArrays fresh = FreshBuild(index);
            // Stops the whole test at the first difference, as later updates would only build on
            // an index already wrong.
            ASSERT_TRUE(updated == fresh) << "step " << step << " at " << position << "\nupdated "
                                          << Describe(updated) << "\nfresh   " << Describe(fresh);
        }
    }
}
