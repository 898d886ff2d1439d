#include "kestrin/search/SEHelpExactStrCheckA.h"

#include "base/AnsiCodePage.h"
#include "base/CharClasses.h"
#include "base/Strings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
bool WordByte(unsigned char b)
{
    return IsAlnumW(AnsiByteToWide(b));
}

// The answer by brute force over the whole text: an occurrence (after
// folding) whose neighbours are no word bytes; a neighbour in a later block
// than the match's end does not count (the checker sees one block at a
// time).
bool Expected(const std::string& text, const std::vector<size_t>& blockEnds,
              const std::string& pattern, bool matchCase, bool wholeWord)
{
    std::string t = text, p = pattern;
    if (!matchCase)
    {
        MakeLowerA(t);
        MakeLowerA(p);
    }
    for (size_t at = t.find(p); at != std::string::npos; at = t.find(p, at + 1))
    {
        if (!wholeWord)
            return true;
        const size_t end = at + p.size();
        size_t blockEnd = text.size();
        for (size_t e : blockEnds)
            if (e >= end)
            {
                blockEnd = e;
                break;
            }
        const bool before = at > 0 && WordByte(static_cast<unsigned char>(t[at - 1]));
        const bool after = end < blockEnd && WordByte(static_cast<unsigned char>(t[end]));
        if (!before && !after)
            return true;
    }
    return false;
}

// Random texts over an alphabet, random patterns (planted in the text a
// third of the time) and random block cuts, fed to the checker block by
// block: it answers what a brute-force search answers.
struct Trials
{
    std::string alphabet;
    int count;
    size_t longestText, longestPattern, longestBlock;
    // Matching case one time in this many.
    unsigned caseOneIn;
};

void RandomTrials(std::mt19937& rng, const Trials& t, const std::string& label)
{
    for (int trial = 0; trial < t.count; ++trial)
    {
        std::string text(rng() % t.longestText, ' ');
        for (char& c : text)
            c = t.alphabet[rng() % t.alphabet.size()];
        std::string pattern(1 + rng() % t.longestPattern, ' ');
        for (char& c : pattern)
            c = t.alphabet[rng() % t.alphabet.size()];
        if (rng() % 3 == 0 && text.size() > pattern.size())
            text.replace(rng() % (text.size() - pattern.size()), pattern.size(), pattern);
        const bool matchCase = rng() % t.caseOneIn == 0;
        const bool wholeWord = rng() % 2;
        std::vector<size_t> ends;
        for (size_t at = 0; at < text.size();)
        {
            at = std::min(text.size(), at + 1 + rng() % t.longestBlock);
            ends.push_back(at);
        }

        SEHelpExactStrCheckA checker;
        ASSERT_TRUE(checker.SetPattern(pattern, matchCase, wholeWord, 0));
        checker.Reset();
        std::string copy = text;
        size_t from = 0;
        for (size_t e : ends)
        {
            checker.Check(reinterpret_cast<BYTE*>(copy.data() + from), uint32_t(e - from),
                          e == text.size());
            from = e;
        }
        ASSERT_EQ(checker.IsFound(), Expected(text, ends, pattern, matchCase, wholeWord))
            << label << "trial " << trial << " text '" << text << "' pattern '" << pattern
            << "' case " << matchCase << " word " << wholeWord;
    }
}
} // namespace

// Random texts over a small alphabet (so near-matches abound), random
// patterns and random block cuts: the checker, with its skipping of blocks
// that cannot hold the text, answers what a brute-force search answers.
TEST(SEHelpExactStrCheckA, AgreesWithBruteForce)
{
    std::mt19937 rng(11);
    RandomTrials(rng, {"abAB \xe9\xc9.", 4000, 200, 6, 40, 2}, "");
}

// Unless matching case, every block the checker saw before the text turned
// up comes back folded exactly as MakeLowerBufferA folds it, in every code
// page, or it says it left the block unfolded and folding it through its
// table gives the same bytes. A block scanned through the table is left
// unfolded, also when its match had to be checked for word edges.
TEST(SEHelpExactStrCheckA, BlocksComeBackFolded)
{
    for (uint32_t page : {1252u, 1251u, 1250u, 1254u})
    {
        ASSERT_TRUE(SetAnsiCodePage(page));
        for (const std::string pattern : {"zzzzzzzz", "\x01\x02\x03"})
        for (const bool wholeWord : {false, true})
        {
            std::string block;
            for (int round = 0; round < 3; ++round)
                for (int b = 1; b < 256; ++b)
                    block += char(b);
            std::string expected = block;
            MakeLowerBufferA(expected.data(), expected.size());
            SEHelpExactStrCheckA checker;
            checker.SetPattern(pattern, false, wholeWord, 0);
            checker.Reset();
            checker.Check(reinterpret_cast<BYTE*>(block.data()), uint32_t(block.size()), true);
            const bool found = pattern != "zzzzzzzz";
            EXPECT_EQ(checker.IsFound(), found) << page;
            EXPECT_TRUE(checker.LeftUnfolded()) << page;
            if (checker.LeftUnfolded())
            {
                ASSERT_EQ(checker.GetFoldTable(), GetAnsiLowerTable()) << page;
                for (char& c : block)
                    c = char(checker.GetFoldTable()[static_cast<unsigned char>(c)]);
            }
            EXPECT_EQ(block, expected) << page << " " << pattern;
        }
    }
    SetAnsiCodePage(1252);
}

// Blocks long enough to be scanned through the lower-case table, in code
// pages where letters fold to other letters' bytes (Turkish dotless and
// dotted i, Cyrillic, Central European): the checker answers what a
// brute-force search answers, case and whole words included.
TEST(SEHelpExactStrCheckA, LongBlocksAgreeWithBruteForceInEveryCodePage)
{
    std::mt19937 rng(62);
    for (uint32_t page : {1252u, 1254u, 1251u, 1250u})
    {
        ASSERT_TRUE(SetAnsiCodePage(page));
        RandomTrials(rng, {"iIaAkK \xdd\xfd\xc0\xe0\x8a\x9a\xa8\xb8._", 1500, 900, 10, 300, 4},
                     "page " + std::to_string(page) + " ");
    }
    SetAnsiCodePage(1252);
}

TEST(SEHelpExactStrCheckA, SetPatternRefusals)
{
    SEHelpExactStrCheckA checker;
    EXPECT_FALSE(checker.SetPattern("", false, false, 0));
    EXPECT_FALSE(checker.SetPattern("a", false, false, 3));
    EXPECT_TRUE(checker.SetPattern("a", false, false, 2));
    EXPECT_EQ(checker.GetMode(), 2u);
}

// The text every match of an expression or wildcard pattern begins with.
TEST(SEHelpExactStrCheckA, LeadingLiterals)
{
    struct Case
    {
        const char* pattern;
        uint32_t mode;
        const char* literal;
    };
    const Case cases[] = {
        {"kmalloc_[a-z]+\\(", 1, "kmalloc_"},
        {"^static int", 1, "static int"},
        {"ab*c", 1, ""},        // the b may be missing: "a" is too short
        {"abc?d", 1, "ab"},
        {"abc{0,2}", 1, "ab"},
        {"abc+d", 1, "abc"},
        {"foo|bar", 1, ""},     // alternatives
        {"(?i)foo", 1, ""},     // options of its own
        {"\\bword", 1, ""},
        {"a.c", 1, ""},
        {"caf\xe9 au", 1, "caf"},
        {"<word>", 1, ""},      // word edges, not characters
        {"word>", 1, "word"},
        {"ab!cd", 1, "ab"},     // "must not follow"
        {"int:b+:i", 1, "int"}, // shortcuts
        {"kmalloc*array", 2, "kmalloc"},
        {"ab#c", 2, "ab"},
        {"[ab]cd", 2, ""},
        {"plain", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingLiteral(c.pattern, c.mode), c.literal) << c.pattern;
}

// Expressions and wildcard patterns over random blocks. An expression is
// found as in the whole text read at once: across block edges, and not at a
// block's end that the next block's first characters undo (word edges, line
// ends, repeats, "must not follow"), whether the last block says it is the
// last or the resource's end comes after it. A wildcard pattern is searched
// in each block on its own. The checker passes over blocks without the text
// every match begins with, also when that text straddles an edge.
TEST(SEHelpExactStrCheckA, ExpressionsAgreeWithTheWideMatcher)
{
    struct Pattern
    {
        const char* text;
        uint32_t mode;
        bool wholeWord;
    };
    const Pattern patterns[] = {
        {"ab[cd]+e", 1, false}, {"^abc", 1, false},   {"abc?d", 1, false}, {"ab|cd", 1, false},
        {"a.c", 1, false},      {"abc", 1, true},     {"ab+", 1, true},    {"bc$", 1, false},
        {"<ab>", 1, false},     {"ab!c", 1, false},   {"a.*e", 1, false},  {"abcd+", 1, false},
        {"ab*d", 2, false},     {"abc?", 2, false},   {"a#b", 2, false},
    };
    std::mt19937 rng(5);
    const std::string alphabet = "abcdeABCDE 1\n";
    for (const Pattern& p : patterns)
        for (bool matchCase : {false, true})
        {
            SCOPED_TRACE(testing::Message() << p.text << " case " << matchCase);
            SEHelpExactStrCheck wide;
            const WString pattern = AnsiToWide(p.text);
            ASSERT_TRUE(
                wide.SetPattern(pattern.data(), pattern.size(), matchCase, p.wholeWord, p.mode));
            SEHelpExactStrCheckA checker;
            ASSERT_TRUE(checker.SetPattern(p.text, matchCase, p.wholeWord, p.mode));
            for (int trial = 0; trial < 300; ++trial)
            {
                std::vector<std::string> blocks(1 + rng() % 5);
                std::string whole;
                for (std::string& block : blocks)
                {
                    block.resize(rng() % (trial % 2 ? 8 : 60));
                    for (char& c : block)
                        c = alphabet[rng() % alphabet.size()];
                    whole += block;
                }
                bool expected = false;
                if (p.mode == 1)
                {
                    WString text = AnsiToWide(whole);
                    wide.StartForward();
                    expected = !text.empty() && wide.CheckForward(text.data(), text.size()).found;
                }
                else
                    for (const std::string& block : blocks)
                    {
                        WString text = AnsiToWide(block);
                        wide.StartForward();
                        expected = expected || (!text.empty() &&
                                                wide.CheckForward(text.data(), text.size()).found);
                    }
                const bool toldLast = rng() % 2;
                checker.Reset();
                for (size_t b = 0; b < blocks.size(); ++b)
                    checker.Check(reinterpret_cast<BYTE*>(blocks[b].data()),
                                  uint32_t(blocks[b].size()), toldLast && b + 1 == blocks.size());
                checker.Finish();
                ASSERT_EQ(checker.IsFound(), expected)
                    << "trial " << trial << " text '" << whole << "' last " << toldLast;
            }
        }
}

// A match under way for longer than the checker carries: one that ends in
// the block at hand is still found (as within a block on its own), one that
// needs the next block is not; a short one across the edge is.
TEST(SEHelpExactStrCheckA, ExpressionUnderWayLongerThanTheCarry)
{
    const size_t longer = SEHelpExactStrCheckA::kMaxCarry + 1000;
    const struct
    {
        std::string first, second;
        bool found;
    } cases[] = {
        {"a" + std::string(longer, 'x') + "b" + std::string(10, 'x'), std::string(10, 'x'), true},
        {"a" + std::string(longer, 'x'), "xxb", false},
        {std::string(longer, 'x') + "a" + std::string(100, 'x'), "xxb", true},
    };
    for (const auto& c : cases)
    {
        SEHelpExactStrCheckA checker;
        ASSERT_TRUE(checker.SetPattern("a.*b", false, false, 1));
        checker.Reset();
        std::string first = c.first, second = c.second;
        checker.Check(reinterpret_cast<BYTE*>(first.data()), uint32_t(first.size()), false);
        checker.Check(reinterpret_cast<BYTE*>(second.data()), uint32_t(second.size()), true);
        EXPECT_EQ(checker.IsFound(), c.found) << first.size() << " " << second;
    }
}
