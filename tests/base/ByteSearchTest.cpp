#include "base/ByteSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// The place FindBytes answers, as an offset (npos for none).
size_t Find(const std::string& haystack, const std::string& needle)
{
    const char* at = FindBytes(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at ? size_t(at - haystack.data()) : std::string::npos;
}
} // namespace

TEST(ByteSearch, Cases)
{
    const std::string longText = std::string(40, 'a') + "kmalloc_array" + std::string(40, 'b');
    const struct
    {
        std::string haystack, needle;
        size_t at;
    } cases[] = {
        {"", "", 0},
        {"abc", "", 0},
        {"", "a", std::string::npos},
        {"ab", "abc", std::string::npos},
        {"abc", "c", 2},
        {"abc", "abc", 0},
        {longText, "kmalloc_array", 40},
        {longText, "kmalloc_arraz", std::string::npos},
        // First and last bytes agree at many places before the real one.
        {std::string(50, 'x') + "xyx" + std::string(20, 'x'), "xyx", 50},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "aab", 31},
        // Bytes of 0x80 and above, and zero bytes.
        {std::string("\x00\xff\xfe\x80 caf\xe9 ", 11) + std::string(30, '\0'), "caf\xe9", 5},
        {std::string(33, '\0') + std::string("\0z", 2), std::string("\0z", 2), 33},
        // The needle at the very end, past the last full 16 bytes.
        {std::string(37, '-') + "end", "end", 37},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.haystack, c.needle), c.at) << c.haystack << " / " << c.needle;
}

// Against std::string::find on random texts of a small alphabet, where
// near-matches are everywhere, for every needle length up to 20 and texts up
// to 200 bytes (several turns of the widest scan and its tail).
TEST(ByteSearch, AgreesWithFind)
{
    std::mt19937 rng(62);
    const std::string alphabet = "ab\xe9\n";
    for (int round = 0; round < 4000; ++round)
    {
        std::string haystack(rng() % 200, ' ');
        for (char& c : haystack)
            c = alphabet[rng() % alphabet.size()];
        std::string needle(1 + rng() % 20, ' ');
        if (!haystack.empty() && rng() % 2 && needle.size() <= haystack.size())
            needle = haystack.substr(rng() % (haystack.size() - needle.size() + 1), needle.size());
        else
            for (char& c : needle)
                c = alphabet[rng() % alphabet.size()];
        ASSERT_EQ(Find(haystack, needle), haystack.find(needle)) << haystack << " / " << needle;
    }
}

// The folded search against folding the whole text first and finding the
// needle there, for tables where a byte is the fold of one or two bytes
// (ASCII letters, high bytes, a letter folded to a high byte and a high byte
// to a letter), on texts long enough for every scan width and its tail, at
// both widths. A needle whose first or last byte is the fold of three bytes
// is refused.
TEST(ByteSearch, FoldedAgreesWithFoldingFirst)
{
    struct Table
    {
        const char* what;
        unsigned char fold[256];
    };
    std::vector<Table> tables(3);
    for (Table& t : tables)
        for (unsigned b = 0; b < 256; ++b)
            t.fold[b] = static_cast<unsigned char>(b);
    tables[0].what = "ASCII";
    for (unsigned b = 'A'; b <= 'Z'; ++b)
        tables[0].fold[b] = static_cast<unsigned char>(b + 0x20);
    tables[1] = tables[0];
    tables[1].what = "dotless";
    tables[1].fold['I'] = 0xFD;
    tables[1].fold[0xDD] = 'i';
    for (unsigned b = 0xC0; b <= 0xDC; ++b)
        tables[1].fold[b] = static_cast<unsigned char>(b + 0x20);
    tables[2] = tables[0];
    tables[2].what = "three to k";
    tables[2].fold[0x80] = 'k';

    std::mt19937 rng(7);
    const std::string alphabet = "kKaAiI\xdd\xfd\xc9\xe9\x80_ \n";
    for (const Table& t : tables)
        for (int round = 0; round < 3000; ++round)
        {
            std::string haystack(rng() % 300, ' ');
            for (char& c : haystack)
                c = alphabet[rng() % alphabet.size()];
            std::string folded = haystack;
            for (char& c : folded)
                c = char(t.fold[static_cast<unsigned char>(c)]);
            std::string needle(1 + rng() % 24, ' ');
            if (rng() % 2 && needle.size() <= folded.size())
                needle = folded.substr(rng() % (folded.size() - needle.size() + 1), needle.size());
            else
                for (char& c : needle)
                    c = char(t.fold[static_cast<unsigned char>(alphabet[rng() % alphabet.size()])]);
            FoldedByteSearch search;
            const bool tooWide = t.fold[0x80] == 'k' && (needle.front() == 'k' || needle.back() == 'k');
            ASSERT_EQ(search.Prepare(needle.data(), needle.size(), t.fold), !tooWide)
                << t.what << " / " << needle;
            if (tooWide)
                continue;
            const size_t expected = folded.find(needle);
            for (bool widest : {true, false})
            {
                const char* at = search.Find(haystack.data(), haystack.size(), widest);
                ASSERT_EQ(at ? size_t(at - haystack.data()) : std::string::npos, expected)
                    << t.what << " / " << haystack << " / " << needle << " widest " << widest;
            }
        }
}
