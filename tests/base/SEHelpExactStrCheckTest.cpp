#include "base/SEHelpExactStrCheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace se_help_exact_str_check_test
{
namespace
{
std::string Narrow(const WString& s)
{
    std::string out;
    for (WChar c : s)
        out += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '~';
    return out;
}

// Where a scan ended up, in the coordinates of the whole text: forward the
// first character of the match, backward its last; -1 for none.
struct Hit
{
    int64_t position = -1;
    size_t length = 0;
    int chunkIndex = -1; // in the order fed
    size_t chunkStart = 0;
    size_t chunkLength = 0;
    bool straddles = false;
};

// Feeds the text in chunks that end at the given cut positions (ascending).
template <typename Checker, typename S>
Hit Scan(Checker& checker, S& text, const std::vector<size_t>& cuts, bool backward)
{
    std::vector<std::pair<size_t, size_t>> chunks; // start, length, in text order
    size_t start = 0;
    for (size_t cut : cuts)
    {
        chunks.push_back({start, cut - start});
        start = cut;
    }
    chunks.push_back({start, text.size() - start});
    if (backward)
    {
        checker.StartBackward();
        std::reverse(chunks.begin(), chunks.end());
    }
    else
        checker.StartForward();
    Hit hit;
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        auto* p = text.data() + chunks[i].first;
        const ExactStrResult r = backward ? checker.CheckBackward(p, chunks[i].second)
                                          : checker.CheckForward(p, chunks[i].second);
        if (r.found && hit.position < 0)
        {
            hit.position = static_cast<int64_t>(chunks[i].first) + r.offset;
            hit.length = r.length;
            hit.chunkIndex = static_cast<int>(i);
            hit.chunkStart = chunks[i].first;
            hit.chunkLength = chunks[i].second;
            hit.straddles = r.startsInPreviousChunk;
        }
    }
    return hit;
}

Hit ScanOne(const WString& pattern, WString text, bool backward, bool matchCase = true,
            bool wholeWord = false, uint32_t mode = 0)
{
    SEHelpExactStrCheck c;
    EXPECT_TRUE(c.SetPattern(pattern.data(), pattern.size(), matchCase, wholeWord, mode));
    return Scan(c, text, {}, backward);
}

bool IsWordW(WChar c)
{
    return IsAlnumW(c);
}

// The answer the chunked scan must give: forward the leftmost occurrence,
// backward the rightmost, that passes the whole-word rule, where a match that
// reaches the far end of its chunk (in scan order) needs no test on that side.
int64_t Expected(const WString& pattern, const WString& text, const std::vector<size_t>& cuts,
                 bool backward, bool wholeWord)
{
    const size_t m = pattern.size(), n = text.size();
    auto isCut = [&](size_t b)
    { return b == 0 || b == n || std::find(cuts.begin(), cuts.end(), b) != cuts.end(); };
    std::vector<int64_t> starts;
    for (size_t i = 0; i + m <= n; ++i)
        if (text.compare(i, m, pattern) == 0)
            starts.push_back(static_cast<int64_t>(i));
    if (backward)
        std::reverse(starts.begin(), starts.end());
    for (int64_t s : starts)
    {
        const size_t i = static_cast<size_t>(s), e = i + m;
        bool ok = true;
        if (wholeWord)
        {
            // "After" in scan order may sit in the next chunk: not looked at.
            const bool beforeWord = i > 0 && IsWordW(text[i - 1]);
            const bool afterWord = e < n && IsWordW(text[e]);
            if (!backward)
                ok = !beforeWord && (!afterWord || isCut(e));
            else
                ok = !afterWord && (!beforeWord || isCut(i));
        }
        if (ok)
            return backward ? s + static_cast<int64_t>(m) - 1 : s;
    }
    return -1;
}
} // namespace

TEST(SEHelpExactStrCheck, SingleChunkCases)
{
    struct Case
    {
        const char16_t* pattern;
        const char16_t* text;
        bool backward;
        bool matchCase;
        bool wholeWord;
        int64_t position;
    };
    const Case cases[] = {
        {u"needle", u"a needle", false, true, false, 2},
        {u"ab", u"ab ab", true, true, false, 4}, // backward: the last character of the last 'ab'
        {u"NEEDLE", u"a needle", false, false, false, 2},
        {u"needle", u"a NeEdLe", false, false, false, 2},
        {u"needle", u"a NeEdLe", false, true, false, -1},
        {u"ab", u"xab ab", false, true, true, 4},
        {u"ab", u"ab abx", true, true, true, 1},
        {u"ab", u"xaby", false, true, true, -1},
        {u"aa", u"aaa", false, true, false, 0},
        {u"aa", u"aaa", true, true, false, 2},
        {u"beb", u"cbd", false, true, false, -1}, // equal sums, different characters
        {u"beb", u"cbd beb", false, true, false, 4},
        {u"beb", u"beb cbd", true, true, false, 2},
        {u"abcd", u"abc", false, true, false, -1},
        {u"x", u"", false, true, false, -1},
        {u"жук", u"ЖУК", false, false, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.pattern) + " in " + Narrow(c.text) + (c.backward ? " back" : ""));
        const Hit h = ScanOne(c.pattern, c.text, c.backward, c.matchCase, c.wholeWord);
        EXPECT_EQ(h.position, c.position);
        if (c.position >= 0)
        {
            EXPECT_EQ(h.length, std::char_traits<char16_t>::length(c.pattern));
        }
    }
}

TEST(SEHelpExactStrCheck, FoundEndsTheScanAndCaseFoldsTheCallersChunk)
{
    SEHelpExactStrCheck c;
    const WString pattern = u"NEEDLE";
    ASSERT_TRUE(c.SetPattern(pattern.data(), pattern.size(), false, false, 0));
    c.StartForward();
    WString first = u"A Needle";
    WString second = u"NEEDLE";
    const ExactStrResult r = c.CheckForward(first.data(), first.size());
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.offset, 2);
    EXPECT_EQ(r.length, 6u);
    EXPECT_EQ(first, u"a needle"); // the caller's buffer is folded
    EXPECT_TRUE(c.IsFound());
    EXPECT_FALSE(c.CheckForward(second.data(), second.size()).found);
    EXPECT_EQ(second, u"NEEDLE"); // not even looked at
    // A new scan starts afresh.
    c.StartForward();
    EXPECT_TRUE(c.CheckForward(second.data(), second.size()).found);
}

TEST(SEHelpExactStrCheck, SetPatternRefusals)
{
    SEHelpExactStrCheck c;
    const WString p = u"x";
    EXPECT_FALSE(c.SetPattern(nullptr, 3, true, false, 0));
    EXPECT_FALSE(c.SetPattern(p.data(), 0, true, false, 0));
    EXPECT_FALSE(c.SetPattern(p.data(), 1, true, false, 7));
    FindReplaceRequest request;
    EXPECT_FALSE(SetupExactStrCheck(c, request)); // empty find text
    // An expression the dialect rejects is accepted and then finds nothing.
    request.findText = u"(";
    request.patternKind = FIND_REGULAR_EXPRESSION;
    EXPECT_TRUE(SetupExactStrCheck(c, request));
    WString text = u"((";
    c.StartForward();
    EXPECT_FALSE(c.CheckForward(text.data(), text.size()).found);
    // Chunks that are empty or absent change nothing.
    EXPECT_TRUE(c.SetPattern(p.data(), 1, true, false, 0));
    EXPECT_FALSE(c.CheckForward(nullptr, 5).found);
    EXPECT_FALSE(c.CheckForward(text.data(), 0).found);
    // Feeding the other direction than the scan was started in finds nothing.
    WString x = u"x";
    c.StartBackward();
    EXPECT_FALSE(c.CheckForward(x.data(), 1).found);
}

// Every split of the text into two chunks, and every split into three, both
// directions, with and without whole word: the match is found at the same
// place as in one piece, whether it lies in one chunk or straddles them.
TEST(SEHelpExactStrCheck, EveryChunkSplit)
{
    struct Case
    {
        const char16_t* pattern;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"needle", u"hay needle stack needle"},
        {u"ab", u"xab ab abx ab"},
        {u"abc", u"ab abcab abc"},
        {u"aaa", u"aaaa aaa"},
        {u"x", u"yxy x"},
        {u"a longer pattern than chunks", u"so a longer pattern than chunks it is"},
    };
    for (const auto& c : cases)
    {
        const WString pattern = c.pattern, original = c.text;
        const size_t n = original.size();
        for (bool backward : {false, true})
            for (bool wholeWord : {false, true})
            {
                SEHelpExactStrCheck checker;
                ASSERT_TRUE(checker.SetPattern(pattern.data(), pattern.size(), true, wholeWord, 0));
                for (size_t i = 0; i <= n; ++i)
                    for (size_t j = i; j <= n; ++j)
                    {
                        std::vector<size_t> cuts = {i, j};
                        WString text = original;
                        const Hit h = Scan(checker, text, cuts, backward);
                        const int64_t want = Expected(pattern, original, cuts, backward, wholeWord);
                        ASSERT_EQ(h.position, want)
                            << Narrow(pattern) << " in " << Narrow(original) << " cuts " << i << ","
                            << j << (backward ? " back" : "") << (wholeWord ? " word" : "");
                        if (want >= 0)
                        {
                            ASSERT_EQ(h.length, pattern.size());
                            // The flag says whether the match began in an earlier chunk.
                            const bool outside = backward
                                                     ? want >= int64_t(h.chunkStart + h.chunkLength)
                                                     : want < int64_t(h.chunkStart);
                            ASSERT_EQ(h.straddles, outside);
                        }
                    }
            }
    }
}

TEST(SEHelpExactStrCheck, StraddlingMatchIsReportedExplicitly)
{
    SEHelpExactStrCheck c;
    const WString p = u"needle";
    ASSERT_TRUE(c.SetPattern(p.data(), p.size(), true, false, 0));

    // Forward: one character back gives offset -1, which is still a match.
    WString text = u"xxxxxn"
                   u"eedle";
    Hit h = Scan(c, text, {6}, false);
    EXPECT_EQ(h.position, 5);
    EXPECT_EQ(h.chunkIndex, 1);
    EXPECT_TRUE(h.straddles);

    // Backward: the last character lies in the chunk after the reporting one.
    text = u"needl"
           u"exxxx";
    h = Scan(c, text, {5}, true);
    EXPECT_EQ(h.position, 5);
    EXPECT_EQ(h.chunkIndex, 1); // the second chunk fed, the text's first
    EXPECT_TRUE(h.straddles);

    // A pattern longer than the first chunks is collected in the tail.
    text = u"ne"
           u"ed"
           u"le";
    h = Scan(c, text, {2, 4}, false);
    EXPECT_EQ(h.position, 0);
    EXPECT_TRUE(h.straddles);

    // Inside one chunk the flag stays clear.
    text = u"ab"
           u"needle";
    h = Scan(c, text, {2}, false);
    EXPECT_EQ(h.position, 2);
    EXPECT_FALSE(h.straddles);
}

TEST(SEHelpExactStrCheck, WholeWordAtChunkEdges)
{
    SEHelpExactStrCheck c;
    const WString p = u"ab";
    ASSERT_TRUE(c.SetPattern(p.data(), p.size(), true, true, 0));
    // 'ab' at the very end of a chunk counts even if the next chunk goes on
    // with a letter: the next chunk is not looked at.
    WString text = u"x ab"
                   u"cd";
    EXPECT_EQ(Scan(c, text, {4}, false).position, 2);
    // The character before a match at the start of a chunk is in the tail and
    // is tested.
    text = u"x"
           u"ab y";
    EXPECT_EQ(Scan(c, text, {1}, false).position, -1);
    text = u"ab"
           u"x y";
    EXPECT_EQ(Scan(c, text, {2}, true).position, -1);
    text = u"ab"
           u" y";
    EXPECT_EQ(Scan(c, text, {2}, true).position, 1);
}

TEST(SEHelpExactStrCheck, HexadecimalKind)
{
    struct Case
    {
        const char16_t* hex;
        std::vector<WChar> expected;
    };
    const Case cases[] = {
        {u"4142", {0x41, 0x42}},
        {u"41 42", {0x41, 0x42}}, // blanks between the pairs are left out
        {u"414", {0x41, 0x40}},
        {u"zz", {0x00}},
    };
    for (const auto& c : cases)
    {
        SEHelpExactStrCheck checker;
        FindReplaceRequest request;
        request.findText = c.hex;
        request.patternKind = FIND_HEX_DIGITS;
        request.matchCase = false;
        ASSERT_TRUE(SetupExactStrCheck(checker, request));
        EXPECT_EQ(checker.GetMode(), 0u);
        ASSERT_EQ(checker.GetPatternLength(), c.expected.size()) << Narrow(c.hex);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(checker.GetPattern()[i], c.expected[i]);
    }

    // Bytes are found as they are, across chunk edges; 'a' (0x61) is not 'A'.
    SEHelpExactStrCheck checker;
    FindReplaceRequest request;
    request.findText = u"4142";
    request.patternKind = FIND_HEX_DIGITS;
    ASSERT_TRUE(SetupExactStrCheck(checker, request));
    WString bytes = {0x61, 0x62, 0x00, 0x41, 0xFF, 0x41, 0x42, 0x00};
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        WString copy = bytes;
        EXPECT_EQ(Scan(checker, copy, {cut}, false).position, 5) << cut;
        copy = bytes;
        EXPECT_EQ(Scan(checker, copy, {cut}, true).position, 6) << cut;
        EXPECT_EQ(copy, bytes); // never folded
    }
}

TEST(SEHelpExactStrCheck, RegularExpressionAndWildcardModes)
{
    struct Case
    {
        const char16_t* pattern;
        uint32_t mode;
        const char16_t* text;
        bool backward;
        int64_t position;
        size_t length;
    };
    const Case cases[] = {
        {u":z", 1, u"ab 12 345", false, 3, 2}, {u":z", 1, u"ab 12 345", true, 8, 3},
        {u"a*c", 2, u"xabcbc", false, 1, 3},   {u"a*c", 2, u"xabcbc", true, 5, 5},
        {u"A?C", 2, u"xAbC", false, 1, 3}, // folded on both sides
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.pattern) + " in " + Narrow(c.text));
        const Hit h = ScanOne(c.pattern, c.text, c.backward, false, false, c.mode);
        EXPECT_EQ(h.position, c.position);
        EXPECT_EQ(h.length, c.length);
    }
    // Nothing is carried across chunks in these modes.
    SEHelpExactStrCheck c;
    const WString p = u"ab";
    ASSERT_TRUE(c.SetPattern(p.data(), p.size(), true, false, 2));
    WString text = u"xa"
                   u"bx";
    EXPECT_EQ(Scan(c, text, {2}, false).position, -1);
}

TEST(SEHelpExactStrCheck, CopyFromCarriesScanState)
{
    SEHelpExactStrCheck a;
    const WString p = u"needle";
    ASSERT_TRUE(a.SetPattern(p.data(), p.size(), false, false, 0));
    a.StartForward();
    WString first = u"a nee";
    EXPECT_FALSE(a.CheckForward(first.data(), first.size()).found);
    SEHelpExactStrCheck b;
    b.CopyFrom(a);
    WString second = u"DLE";
    const ExactStrResult r = b.CheckForward(second.data(), second.size());
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.offset, -3);
    EXPECT_TRUE(r.startsInPreviousChunk);

    SEHelpExactStrCheck w;
    const WString wp = u"n*e";
    ASSERT_TRUE(w.SetPattern(wp.data(), wp.size(), true, false, 2));
    w.StartBackward();
    b.CopyFrom(w);
    WString text = u"xnxex";
    const ExactStrResult rw = b.CheckBackward(text.data(), text.size());
    EXPECT_TRUE(rw.found);
    EXPECT_EQ(rw.offset, 3);

    SEHelpExactStrCheck r1;
    const WString rp = u":z";
    ASSERT_TRUE(r1.SetPattern(rp.data(), rp.size(), true, false, 1));
    b.CopyFrom(r1);
    text = u"ab 77";
    EXPECT_EQ(b.CheckForward(text.data(), text.size()).offset, 3);
}

// One checker given patterns of one length in turn, scanned both ways, and
// made a copy of a checker started the other way: each scan finds what a
// fresh checker finds.
TEST(SEHelpExactStrCheck, ReusedCheckerScansAsAFreshOne)
{
    const WString text = u"xx abc cba xx";
    auto fresh = [&](const WString& pattern, bool backward)
    {
        SEHelpExactStrCheck f;
        EXPECT_TRUE(f.SetPattern(pattern.data(), pattern.size(), true, false, 0));
        WString copy = text;
        return Scan(f, copy, {5}, backward).position;
    };
    SEHelpExactStrCheck c;
    for (const WString pattern : {u"abc", u"cba", u"abc"})
        for (const bool backward : {false, true, false})
        {
            ASSERT_TRUE(c.SetPattern(pattern.data(), pattern.size(), true, false, 0));
            WString copy = text;
            EXPECT_EQ(Scan(c, copy, {5}, backward).position, fresh(pattern, backward))
                << Narrow(pattern) << " backward " << backward;
        }
    SEHelpExactStrCheck other;
    const WString pattern = u"cba";
    ASSERT_TRUE(other.SetPattern(pattern.data(), pattern.size(), true, false, 0));
    other.StartBackward();
    c.CopyFrom(other);
    WString copy = text;
    EXPECT_EQ(Scan(c, copy, {5}, false).position, fresh(pattern, false));
}

namespace
{
// The 8-bit rule the engine's search uses: signed byte values in the sums and
// the C run time's alphanumeric test.
struct ByteRule
{
    static constexpr const WChar* kSourceName = u"SEHelpExactStrCheckA";
    static uint64_t SumValue(char c)
    {
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    }
    static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
    static void LowerBuffer(char* p, size_t n) { MakeLowerBufferA(p, n); }
};
using ByteChecker = SEHelpExactStrCheckT<char, ByteRule>;
} // namespace

TEST(SEHelpExactStrCheck, ByteFormSharesTheTemplate)
{
    ByteChecker c;
    const std::string p = "N\xE9"
                          "e";
    ASSERT_TRUE(c.SetPattern(p.data(), p.size(), true, true, 0));
    const std::string original = "xN\xE9"
                                 "e N\xE9"
                                 "e";
    for (size_t cut = 0; cut <= original.size(); ++cut)
    {
        std::string text = original;
        // The first one is preceded by 'x', in the same chunk or in the tail.
        EXPECT_EQ(Scan(c, text, {cut}, false).position, 5) << cut;
    }
    // Other modes find nothing in bytes.
    ASSERT_TRUE(c.SetPattern(p.data(), p.size(), true, false, 2));
    std::string text = original;
    EXPECT_EQ(Scan(c, text, {}, false).position, -1);
}

TEST(SEHelpExactStrCheck, RandomChunkingsAgreeWithDirectSearch)
{
    std::mt19937 rng(777);
    const WString alphabet = u"ab ";
    for (int iter = 0; iter < 3000; ++iter)
    {
        WString pattern;
        const size_t m = 1 + rng() % 4;
        for (size_t i = 0; i < m; ++i)
            pattern += alphabet[rng() % 2];
        WString text;
        const size_t n = rng() % 24;
        for (size_t i = 0; i < n; ++i)
            text += alphabet[rng() % alphabet.size()];
        std::vector<size_t> cuts;
        for (size_t i = 1; i < n; ++i)
            if (rng() % 3 == 0)
                cuts.push_back(i);
        const bool backward = rng() % 2;
        const bool wholeWord = rng() % 2;
        SEHelpExactStrCheck checker;
        ASSERT_TRUE(checker.SetPattern(pattern.data(), pattern.size(), true, wholeWord, 0));
        WString copy = text;
        ASSERT_EQ(Scan(checker, copy, cuts, backward).position,
                  Expected(pattern, text, cuts, backward, wholeWord))
            << Narrow(pattern) << " in " << Narrow(text);
    }
}
} // namespace se_help_exact_str_check_test
