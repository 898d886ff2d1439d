/*
 * Tests WildcardsProcessor in three ways: tables of worked cases, a comparison with a small
 * backtracking matcher over random input, and huge patterns that must still finish. FindIn runs
 * the real matcher on a fresh object, so no state passes between searches. On the reference side
 * RefFind parses the pattern into elements and calls RefMatch at one start after another, through
 * callbacks that hide the scan direction. Both sides report a Found. An offset of -1 means no
 * match; otherwise it is the first character of a forward match and the last character of a
 * backward one.
 */
#include "base/WildcardsProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// Makes text printable for failure messages: control characters and all from 0x80 up become '~',
// so a zero character in a random text still shows its place.
std::string Narrow(const WString& s)
{
    std::string out;
    for (WChar c : s)
        out += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '~';
    return out;
}

struct Found
{
    int64_t offset;
    size_t length;
};

Found FindIn(const WString& pattern, const WString& text, bool backward = false,
             bool wholeWord = false, bool matchCase = true,
             uint64_t limit = WildcardsProcessor::kNoStartLimit)
{
    WildcardsProcessor w;
    w.SetPattern(pattern, matchCase, wholeWord);
    w.SetDirection(backward);
    // A value no test expects, so a Find that leaves the length unset on failure is caught: the
    // tables want 0 there.
    size_t len = 99;
    const int64_t at = w.Find(text.data(), text.size(), len, limit);
    return {at, len};
}

// The plain backtracking matcher, written from the element rules alone: it
// tries every position for each '*' and is exponential in the worst case.
struct RefElement
{
    // '*' is consumed in RefMatch itself and does not reach RefOne. 'x' stands for a lone trailing
    // '\', which has nothing to escape and so fails on each character.
    char kind; // 'c' literal, '?', '#', '[' set, '*', 'x' never
    WChar ch = 0;
    bool negated = false;
    std::vector<std::pair<WChar, WChar>> ranges;
};

std::vector<RefElement> RefParse(const WString& p)
{
    std::vector<RefElement> out;
    for (size_t i = 0; i < p.size();)
    {
        RefElement e{'c', 0, false, {}};
        const WChar c = p[i];
        if (c == u'*' || c == u'?' || c == u'#')
        {
            e.kind = static_cast<char>(c);
            ++i;
        }
        else if (c == u'\\')
        {
            // The escaped character becomes a plain literal, so "\*" matches a star. Inside a set
            // there is no escape: a '\' there is a member like others.
            if (i + 1 < p.size())
            {
                e.ch = p[i + 1];
                i += 2;
            }
            else
            {
                e.kind = 'x';
                ++i;
            }
        }
        else if (c == u'[')
        {
            e.kind = '[';
            ++i;
            if (i < p.size() && p[i] == u'!')
            {
                e.negated = true;
                ++i;
            }
            // The lower bound for a set that opens with '-'. "[-z]" gives the range U+0400 to 'z',
            // which is upside down and holds nothing, not even the '-'.
            WChar prev = 0x400;
            while (i < p.size() && p[i] != u']')
            {
                // In "[a-c]" the 'a' was already stored as the range a to a, and the '-' now adds
                // a to c. The upper end becomes prev, so "[a-c-e]" goes on with c to e.
                if (p[i] == u'-' && i + 1 < p.size() && p[i + 1] != u']')
                {
                    e.ranges.push_back({prev, p[i + 1]});
                    prev = p[i + 1];
                    i += 2;
                }
                else
                {
                    e.ranges.push_back({p[i], p[i]});
                    prev = p[i];
                    ++i;
                }
            }
            // Steps over the ']'. An unclosed set has already reached the end of the pattern and
            // is kept as it is.
            if (i < p.size())
                ++i;
        }
        else
        {
            e.ch = c;
            ++i;
        }
        out.push_back(e);
    }
    return out;
}

bool RefOne(const RefElement& e, WChar c)
{
    switch (e.kind)
    {
    case 'c':
        return e.ch == c;
    case '?':
        return true;
    case '#':
        return c >= u'0' && c <= u'9';
    case '[':
    {
        bool in = false;
        for (auto& r : e.ranges)
            in = in || (c >= r.first && c <= r.second);
        // With no ranges the result is just the negation: "[]" matches nothing and "[!]" matches
        // whatever character comes.
        return in != e.negated;
    }
    default:
        return false;
    }
}

// Fail means a character did not fit, so another start may do better. Exhausted means the text ran
// out first; starting further along leaves even less text, so a '*' stops trying and a forward
// search gives up.
enum class Ref
{
    Ok,
    Fail,
    Exhausted
};

// at(p) and ended(p) give the text in scan order.
template <typename At, typename Ended>
Ref RefMatch(const std::vector<RefElement>& el, size_t i, At at, Ended ended, size_t pos,
             size_t& end)
{
    if (i == el.size())
    {
        end = pos;
        return Ref::Ok;
    }
    if (el[i].kind == '*')
    {
        size_t j = i;
        while (j < el.size() && el[j].kind == '*')
            ++j;
        // A trailing '*' is lazy and takes nothing, which is why "ab*" in "abcd" has length 2.
        if (j == el.size())
        {
            end = pos;
            return Ref::Ok;
        }
        // The loop needs no bound of its own: element j is not a '*', so once p reaches the end of
        // the text the call returns Exhausted. For "a*c" in "xabcbc" from position 1, p = 2 fails
        // on 'b' and p = 3 matches 'c', giving length 3.
        for (size_t p = pos;; ++p)
        {
            const Ref r = RefMatch(el, j, at, ended, p, end);
            if (r != Ref::Fail)
                return r;
        }
    }
    if (ended(pos))
        return Ref::Exhausted;
    if (!RefOne(el[i], at(pos)))
        return Ref::Fail;
    return RefMatch(el, i + 1, at, ended, pos + 1, end);
}

// Knows ASCII only, which is enough for the random texts. The real matcher is held to letters of
// other scripts in a test of its own.
bool RefAlnum(WChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

Found RefFind(const WString& pattern, const WString& text, bool backward, bool wholeWord,
              uint64_t limit)
{
    auto el = RefParse(pattern);
    const size_t n = text.size();
    if (el.empty())
        return {0, 0};
    // A pattern of '*' alone (several act as one) is found at once forward.
    if (!backward && std::all_of(el.begin(), el.end(), [](auto& e) { return e.kind == '*'; }))
        return {0, 0};
    // Comes after the two checks above because an empty pattern, or a forward pattern of stars, is
    // found even in an empty text. A backward '*' is not.
    if (n == 0)
        return {-1, 0};
    if (!backward)
    {
        auto at = [&](size_t p) { return text[p]; };
        // Forward, a zero character ends the text for the matcher, yet t may still step past one
        // when an attempt fails before reaching it.
        auto ended = [&](size_t p) { return p >= n || text[p] == 0; };
        size_t t = 0;
        uint64_t tried = 0;
        // The limit counts attempts, not characters: with limit 1, "a?c" is still found at 0 of
        // "abcdef", but "b" in "ab" is not.
        while (t < n && tried++ < limit)
        {
            size_t end = 0;
            const Ref r = RefMatch(el, 0, at, ended, t, end);
            if (r == Ref::Exhausted)
                return {-1, 0};
            if (r == Ref::Fail)
            {
                ++t;
                continue;
            }
            if (!wholeWord ||
                ((t == 0 || !RefAlnum(text[t - 1])) && (end >= n || !RefAlnum(text[end]))))
                return {static_cast<int64_t>(t), end - t};
            // A match rejected for whole word is skipped as a whole, so matches overlapping it are
            // not tried. "ab" in "xab ab" is rejected at 1, goes on at 3 and is accepted at 4.
            t = end > t ? end : t + 1;
        }
        return {-1, 0};
    }
    // Backward, elements and text are both turned around and the same RefMatch is used. Scan
    // position 0 is the last character, and a zero character is an ordinary one here. The start
    // limit plays no part.
    std::reverse(el.begin(), el.end());
    auto at = [&](size_t p) { return text[n - 1 - p]; };
    auto ended = [&](size_t p) { return p >= n; };
    // Every end position is tried, even after an exhausted attempt.
    for (size_t s = 0; s < n; ++s)
    {
        size_t end = 0;
        if (RefMatch(el, 0, at, ended, s, end) != Ref::Ok)
            continue;
        // In scan order at(s - 1) is the character to the right of the match and at(end) the one
        // to its left.
        if (!wholeWord || ((s == 0 || !RefAlnum(at(s - 1))) && (end >= n || !RefAlnum(at(end)))))
            return {static_cast<int64_t>(n - 1 - s), end - s};
    }
    return {-1, 0};
}
} // namespace

TEST(WildcardsProcessor, ElementsAndDirections)
{
    struct Case
    {
        const char16_t* pattern;
        const char16_t* text;
        bool backward;
        int64_t offset;
        size_t length;
    };
    const Case cases[] = {
        {u"a*c", u"xabcbc", false, 1, 3}, // lazy '*'
        {u"ab*", u"abcd", false, 0, 2},   // a trailing '*' takes nothing
        {u"a*b", u"ab", false, 0, 2},
        {u"a*b", u"ab", true, 1, 2},
        {u"#?#", u"x1x2", false, 1, 3},
        {u"[a-c]", u"xb", false, 1, 1},
        {u"[a-c]", u"d", false, -1, 0},
        {u"[!a-c]", u"abd", false, 2, 1},
        {u"[-z]", u"az-\u0400", false, -1, 0}, // its range runs from U+0400 up to 'z'
        {u"[]", u"]a", false, -1, 0},
        {u"[!]", u"q", false, 0, 1},
        {u"[a-]", u"x-", false, 1, 1}, // a '-' with nothing after it is itself
        {u"[ab", u"xb", false, 1, 1},  // a set without ']' runs to the end
        {u"x[ab", u"zxb", true, 2, 2},
        {u"\\*", u"a*b", false, 1, 1},
        {u"\\\\", u"a\\", false, 1, 1},
        {u"ab\\", u"ab", false, -1, 0}, // a lone trailing '\' matches nothing
        {u"ab\\", u"ab", true, -1, 0},  // in both directions
        {u"", u"abc", false, 0, 0},
        {u"", u"", true, 0, 0},
        {u"*", u"", false, 0, 0},
        {u"*", u"abc", false, 0, 0},
        {u"*", u"abc", true, 2, 0}, // the empty match at the end of the text
        {u"*", u"", true, -1, 0},
        {u"a", u"", false, -1, 0},
        {u"abcd", u"abc", false, -1, 0}, // longer than the text
        {u"abcd", u"abc", true, -1, 0},
        {u"b*a", u"abab", true, 2, 2}, // backward: the last end first, '*' lazy
    };
    for (const auto& c : cases)
    {
        const WString text = c.text;
        SCOPED_TRACE(Narrow(c.pattern) + " in " + Narrow(text) + (c.backward ? " back" : ""));
        const Found f = FindIn(c.pattern, text, c.backward);
        EXPECT_EQ(f.offset, c.offset);
        EXPECT_EQ(f.length, c.length);
    }
}

TEST(WildcardsProcessor, ZeroCharacterEndsForwardText)
{
    // The length is given because a constructor from the pointer alone would stop at the zero.
    const WString text(u"a\0b", 3);
    EXPECT_EQ(FindIn(u"a*b", text).offset, -1);
    EXPECT_EQ(FindIn(u"a*b", text, true).offset, 2);
    EXPECT_EQ(FindIn(u"a?b", text, true).length, 3u);
}

TEST(WildcardsProcessor, WholeWordStartLimitAndCase)
{
    EXPECT_EQ(FindIn(u"ab", u"xab ab", false, true).offset, 4);
    EXPECT_EQ(FindIn(u"ab", u"abc", false, true).offset, -1);
    EXPECT_EQ(FindIn(u"ab", u"ab xab", true, true).offset, 1);
    EXPECT_EQ(FindIn(u"жук", u"жуки жук", false, true).offset, 5); // letters of any script
    // One start allowed means position 0 alone, and the 'b' is at 1.
    EXPECT_EQ(FindIn(u"b", u"ab", false, false, true, 1).offset, -1);
    EXPECT_EQ(FindIn(u"a?c", u"abcdef", false, false, true, 1).offset, 0);

    WildcardsProcessor w;
    w.SetPattern(u"A[B-C]", false, false);
    // Without case matching the pattern is kept in lower case, set members included. The text
    // searched below is in lower case already.
    EXPECT_EQ(w.GetPattern(), u"a[b-c]");
    size_t len = 0;
    const WString folded = u"xac";
    EXPECT_EQ(w.Find(folded.data(), folded.size(), len), 1);
    w.SetDirection(true);
    w.SetDirection(false); // turning around twice changes nothing
    EXPECT_EQ(w.Find(folded.data(), folded.size(), len), 1);
}

TEST(WildcardsProcessor, ReversePattern)
{
    // Sets and escapes move as whole units and a run of stars shrinks to one. The lone trailing
    // '\' vanishes from the reversed text, although a backward search with that pattern must still
    // find nothing.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"a[!xy]*\\?b**", u"*b\\?*[!xy]a"}, {u"ab\\", u"ba"}, {u"***", u"*"},
        {u"[a-c]#\\[", u"\\[#[a-c]"},        {u"", u""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ReverseWildcardPattern(in), out) << Narrow(in);
}

// The linear matcher against the backtracking reference over random patterns
// and texts, both directions, with and without whole word and start limit.
TEST(WildcardsProcessor, AgreesWithBacktrackingReference)
{
    // A fixed seed, and plain remainders instead of library distributions, give the same patterns
    // on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    const std::vector<WString> tokens = {u"a",    u"b",    u"?",     u"#",   u"*", u"**",
                                         u"[ab]", u"[!a]", u"[0-9]", u"\\*", u" ", u"a"};
    // Holds a '*' so that the escaped star among the tokens has something to match.
    const WString letters = u"aab1 *b";
    for (int iter = 0; iter < 20000; ++iter)
    {
        WString pattern;
        const int nTokens = static_cast<int>(rng() % 7);
        for (int i = 0; i < nTokens; ++i)
            pattern += tokens[rng() % tokens.size()];
        if (rng() % 25 == 0)
            pattern += u'\\';
        WString text;
        // At most 13 characters against at most 6 tokens keeps the exponential reference quick.
        const int nText = static_cast<int>(rng() % 14);
        for (int i = 0; i < nText; ++i)
            text += rng() % 40 == 0 ? WChar(0) : letters[rng() % letters.size()];
        // Bit 0 is the direction, bit 1 whole word, bit 2 a limit of 1 to 3 starts. Modes stop at
        // 5, so a limit and whole word are not combined here.
        for (int mode = 0; mode < 6; ++mode)
        {
            const bool backward = mode & 1;
            const bool wholeWord = mode & 2;
            const uint64_t limit = mode & 4 ? 1 + rng() % 3 : WildcardsProcessor::kNoStartLimit;
            const Found expected = RefFind(pattern, text, backward, wholeWord, limit);
            const Found got = FindIn(pattern, text, backward, wholeWord, true, limit);
            ASSERT_EQ(got.offset, expected.offset)
                << Narrow(pattern) << " in " << Narrow(text) << " mode " << mode;
            if (got.offset >= 0)
            {
                ASSERT_EQ(got.length, expected.length) << Narrow(pattern) << " in " << Narrow(text);
            }
        }
    }
}

TEST(WildcardsProcessor, PathologicalPatternsFinish)
{
    // Thousands of '*' and of segments over a long text that never matches:
    // the work is bounded by text x pattern whatever the nesting.
    WString pattern;
    // 6001 pattern characters against 20000 of text: about 120 million steps at the stated bound.
    for (int i = 0; i < 3000; ++i)
        pattern += u"a*";
    pattern += u"b";
    const WString text(20000, u'a');
    for (bool backward : {false, true})
        for (bool wholeWord : {false, true})
        {
            const Found f = FindIn(pattern, text, backward, wholeWord);
            EXPECT_EQ(f.offset, -1);
            EXPECT_EQ(f.length, 0u);
        }

    WString stars(5000, u'*');
    stars += u"?b";
    EXPECT_EQ(FindIn(stars, text).offset, -1);
    EXPECT_EQ(FindIn(stars, text, true, true).offset, -1);

    // Whole word backward with many rejected overlapping matches.
    WString words = u"x";
    // Each "ab" is a match and has a letter or digit beside it, so the search must reject its way
    // through all 20000.
    for (int i = 0; i < 20000; ++i)
        words += u"ab";
    EXPECT_EQ(FindIn(u"a*b", words, true, true).offset, -1);
}
