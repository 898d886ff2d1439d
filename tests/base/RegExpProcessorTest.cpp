/*
 * Checks a search-expression dialect from its text steps up to whole searches. The first tests
 * look at strings alone: how an expression is translated to PCRE syntax, which ones are refused,
 * and how the colon shortcuts expand. The rest go through RegExpProcessor, where Compile has to
 * succeed before Find can return anything but -1, and SetBackward chooses the direction. Most
 * searches use FindIn, which makes a new processor for each call, so no state passes between table
 * rows.
 */
#include "base/RegExpProcessor.h"
#include "base/LogManager.h"
#include "base/RegExpDialect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reg_exp_processor_test
{
namespace
{
std::string Narrow(const WString& s)
{
    std::string out;
    // Control and non-ASCII characters become '~', which keeps failure messages on one readable
    // line.
    for (WChar c : s)
        out += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '~';
    return out;
}

struct Found
{
    int64_t offset;
    size_t length;
};

Found FindIn(const WString& expr, const WString& text, bool backward = false,
             bool wholeWord = false, bool matchCase = true)
{
    RegExpProcessor r;
    EXPECT_TRUE(r.Compile(expr, matchCase, wholeWord)) << Narrow(expr);
    r.SetBackward(backward);
    // Preset to a length no case expects, so a Find that leaves it unset is noticed; without a
    // match it must become 0.
    size_t len = 99;
    const int64_t at = r.Find(text.data(), text.size(), len);
    return {at, len};
}

class CountingPublisher : public ILogPublisher
{
public:
    void Publish(const WString& line, int) override { lines.push_back(line); }
    std::vector<WString> lines;
};
} // namespace

TEST(RegExpDialect, Translations)
{
    struct Case
    {
        const char16_t* expr;
        bool matchCase;
        const char16_t* pcre;
    };
    // Literals are written as \x{..}, so none can act as a PCRE operator. For '^', the double
    // negative (?<![^\x{a}\x{d}]) accepts the start of the text or a preceding LF or CR, and the
    // lookahead after it refuses the place between CR and LF; '$' mirrors this. Braces capture and
    // parentheses only group, so \0, the first captured group, becomes \g{1}. A null pcre marks an
    // expression that must be refused.
    const Case cases[] = {
        {u"abc", true, u"(?:\\x{61}\\x{62}\\x{63})"},
        {u"^a$", true,
         u"(?:(?<![^\\x{a}\\x{d}])(?!(?<=\\x{d})\\x{a})\\x{61}(?![^\\x{a}\\x{d}])(?!(?<=\\x{d})\\x{"
         u"a}))"},
        {u"{a}(b)", true, u"(?:(\\x{61})(?:\\x{62}))"},
        {u"a*?b+c??d?", true, u"(?:\\x{61}*?\\x{62}+\\x{63}??\\x{64}?)"},
        {u"a!b", true, u"(?:\\x{61}(?!\\x{62}))"},
        {u"!a*b", true, u"(?:(?!\\x{61}*)\\x{62})"},
        {u"[^a-c\\]]", true, u"(?:[^\\x{5d}\\x{61}-\\x{63}])"},
        {u"[-a-]", true, u"(?:[\\x{2d}\\x{61}])"},
        {u"[ \\t]", true, u"(?:[\\x{9}\\x{20}])"},
        {u"\\a\\b\\c\\d\\h", true, u"(?:[0-9A-Za-z][\\x{9}\\x{20}][A-Za-z][0-9][0-9A-Fa-f])"},
        {u"\\n", true, u"(?:(?:\\x{d}|\\x{d}?\\x{a}))"},
        {u"\\q", true, u"(?:(?:\\x{22}[^\\x{22}]*\\x{22}|\\x{27}[^\\x{27}]*\\x{27}))"},
        {u"\\w+\\z", true, u"(?:(?:[A-Za-z]+)+(?:[0-9]+))"},
        {u"{x}\\0", true, u"(?:(\\x{78})\\g{1})"},
        {u"\\<.\\>", true, u"(?:\\x{3c}.\\x{3e})"},
        {u"\\.\\*\\e\\t", true, u"(?:\\x{2e}\\x{2a}\\x{65}\\x{9})"},
        {u"a{2}", true, u"(?:\\x{61}(\\x{32}))"}, // no counts: '{' always opens a group
        {u"(?:x)", false, nullptr},               // PCRE syntax is not the dialect's
        {u"Ж1", false, u"(?:[\\x{416}\\x{436}]\\x{31})"},
        {u"aB", false, u"(?:\\x{61}\\x{42})"}, // ASCII letters: the engine's caseless mode
        {u"[a-b]", false, u"(?:[\\x{41}-\\x{42}\\x{61}-\\x{62}])"},
        {u"(*UTF)a", true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.expr));
        WString out;
        const bool ok = TranslateRegExpDialect(c.expr, c.matchCase, out);
        EXPECT_EQ(ok, c.pcre != nullptr);
        if (c.pcre)
        {
            // The expected strings are plain ASCII, so narrowing changes nothing in them, and a
            // stray character in the result shows up as '~' and fails.
            EXPECT_EQ(Narrow(out), Narrow(c.pcre));
        }
    }
}

TEST(RegExpDialect, RejectedExpressions)
{
    const char16_t* rejected[] = {
        u"[",   u"(",  u"{",  u"\\",  u"a\\",  u"[a",  u"[a\\", u"(a",  u"{a)", u")",
        u"a}",  u"]",  u"*a", u"a**", u"a*?*", u"a|+", u"(?a)", u"[]",  u"[^]", u"[b-a]",
        u"a^*", u"$+", u"<?", u"",    u"!",    u"a!",  u"(!)",  u"a|!", u"^*",
    };
    for (const char16_t* expr : rejected)
    {
        WString out = u"junk";
        // Larger than the length of any expression here, so an error position that is never set
        // fails the check below.
        size_t at = 999;
        EXPECT_FALSE(TranslateRegExpDialect(expr, true, out, &at)) << Narrow(expr);
        EXPECT_TRUE(out.empty());
        EXPECT_LE(at, std::char_traits<char16_t>::length(expr));
    }
    // Nesting is bounded so that hostile input cannot exhaust the stack.
    const WString deep = WString(150, u'(') + u"a" + WString(150, u')');
    const WString tooDeep = WString(5000, u'(') + u"a" + WString(5000, u')');
    const WString manyNots = WString(5000, u'!') + u"a";
    WString out;
    EXPECT_TRUE(TranslateRegExpDialect(deep, true, out));
    EXPECT_FALSE(TranslateRegExpDialect(tooDeep, true, out));
    EXPECT_FALSE(TranslateRegExpDialect(manyNots, true, out));

    // A reference to a group that does not exist is refused by the engine.
    RegExpProcessor r;
    // \0 is the first group, so \3 asks for the fourth where there is only one.
    EXPECT_FALSE(r.Compile(u"{a}\\3", true, false));
    EXPECT_TRUE(r.Compile(u"{a}\\0", true, false));
}

TEST(RegExpProcessor, ShortcutsAndUnescapedReplacement)
{
    struct Case
    {
        const char16_t* in;
        const char16_t* expanded;
    };
    // A backslash protects the colon, but an escaped backslash does not: \\:z still expands. In
    // ::zz the first colon starts no shortcut, the second takes one z, and the other z remains.
    // The text for :q closes one group and opens another in its middle, so it balances only when
    // written as (:q).
    const Case cases[] = {
        {u":z", u"[0-9]+"},
        {u"\\:z", u"\\:z"},
        {u"\\\\:z", u"\\\\[0-9]+"},
        {u":b:i", u"[ \\t][a-zA-Z_]+[a-zA-Z_0-9]*"},
        {u"(:q)", u"(\"[^\"]*\")|('[^']*')"},
        {u"::zz", u":[0-9]+z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandRegExpShortcuts(c.in), c.expanded) << Narrow(c.in);

    // Only the X at index 1 is replaced: the search goes on at index 3, behind XX, and the later X
    // is escaped by the backslash.
    WString s = u"aXa\\Xa";
    EXPECT_EQ(ReplaceUnescaped(s, u"X", u"XX"), 1u); // resumes behind the inserted text
    EXPECT_EQ(s, u"aXXa\\Xa");
    // An empty search text would match everywhere, so nothing is replaced.
    EXPECT_EQ(ReplaceUnescaped(s, u"", u"y"), 0u);
}

TEST(RegExpProcessor, FindForwardAndBackward)
{
    struct Case
    {
        const char16_t* expr;
        const char16_t* text;
        bool backward;
        bool wholeWord;
        int64_t offset;
        size_t length;
    };
    // Forward the offset is the first character of the match, backward its last: bc in a+bc is
    // reported as 3 with length 2. Going backward, \w takes all of world, not just its d. An empty
    // match of x* is reported at 0 forward and at the last character, 2, backward; whole word
    // refuses it, and an empty text has no match at all.
    const Case cases[] = {
        {u":z", u"abc 42 x", false, false, 4, 2},
        {u"\\:z", u"a:z", false, false, 1, 2},
        {u"(:q)", u"ab\"x y\"cd", false, false, 2, 5},
        {u"(:q)", u"a 'q' b", false, false, 2, 3},
        {u":i", u"a+bc", false, false, 0, 1},
        {u":i", u"a+bc", true, false, 3, 2},
        {u"ab", u"xab ab", false, true, 4, 2},
        {u"ab", u"ab xab", true, true, 1, 2},
        {u"\\<.*?\\>", u"<abc><def>", false, false, 0, 5},
        {u"\\<.*\\>", u"<abc><def>", false, false, 0, 10},
        {u"a!b", u"abac", false, false, 2, 1},
        {u"{.}\\0", u"abccd", false, false, 2, 2},
        {u"a\\nb", u"a\r\nb", false, false, 0, 4},
        {u"a.b", u"a\nb", false, false, 0, 3},
        {u"^b", u"ab", false, false, -1, 0},
        {u"^a", u"aaa", true, false, 0, 1},
        {u"b$", u"ab\n", false, false, 1, 1},
        {u"\\r^", u"a\r\nb", false, false, -1, 0}, // CR LF is one line break
        {u"\\r^", u"a\rb", false, false, 1, 1},
        {u"a$", u"a\r\n", false, false, 0, 1},
        {u"^\\z$", u"x\n12\r\n3", false, false, 2, 2},
        {u"b$", u"abab", true, false, 3, 1},
        {u"x*", u"abc", false, false, 0, 0},
        {u"x*", u"abc", true, false, 2, 0},
        {u"x*", u"abc", false, true, -1, 0},
        {u"x*", u"abc", true, true, -1, 0},
        {u"x*", u"", false, false, -1, 0},
        {u"abcd", u"abc", false, false, -1, 0},
        {u"\\w", u"hello, world", true, false, 11, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.expr) + " in " + Narrow(c.text) + (c.backward ? " back" : ""));
        const Found f = FindIn(c.expr, c.text, c.backward, c.wholeWord);
        EXPECT_EQ(f.offset, c.offset);
        EXPECT_EQ(f.length, c.length);
    }
}

// Every piece the find dialog's expression menu inserts, forward and
// backward, with whole word off and on, over one text per piece.
TEST(RegExpProcessor, ExpressionMenuPieces)
{
    struct Case
    {
        const char* piece;
        const char16_t* expr;
        const char16_t* text;
        Found forward, backward, forwardWord, backwardWord;
    };
    // Each text begins with a hit that touches a word character and ends with one that stands
    // alone, so whole word changes the forward answer but not the backward one. For ab*c in 'xac
    // abbc', forward finds ac at 1; with whole word the x before it rules it out and abbc at 4 is
    // taken. Backward gives 7, the last character of abbc, both times.
    const Case cases[] = {
        {".", u"a.c", u"xabc abc axc", {1, 3}, {11, 3}, {5, 3}, {11, 3}},
        {"*", u"ab*c", u"xac abbc", {1, 2}, {7, 4}, {4, 4}, {7, 4}},
        {"+", u"ab+c", u"xabc ac abbc", {1, 3}, {11, 4}, {8, 4}, {11, 4}},
        {"^", u"^ab", u"abc\r\nab x\nab", {0, 2}, {11, 2}, {5, 2}, {11, 2}},
        {"$", u"ab$", u"xab\r\nab c\nab", {1, 2}, {11, 2}, {10, 2}, {11, 2}},
        {"<", u"<ab", u"xab abc cab ab", {4, 2}, {13, 2}, {12, 2}, {13, 2}},
        {">", u"ab>", u"abc xab ab", {5, 2}, {9, 2}, {8, 2}, {9, 2}},
        {"line break", u"a\\nb", u"xa\nb a\r\nb", {1, 3}, {8, 4}, {5, 4}, {8, 4}},
        {"[ ]", u"[xy]z", u"xyz yz xz", {1, 2}, {8, 2}, {4, 2}, {8, 2}},
        {"[^ ]", u"[^xy]z", u"yaz bz az", {1, 2}, {8, 2}, {4, 2}, {8, 2}},
        {"|", u"cat|dog", u"dogs cat dog", {0, 3}, {11, 3}, {5, 3}, {11, 3}},
        {"escape", u"1\\+1", u"21+1 1+1", {1, 3}, {7, 3}, {5, 3}, {7, 3}},
        {"{ }", u"{.}b\\0", u"xaba cbc", {1, 3}, {7, 3}, {5, 3}, {7, 3}},
        {":i", u":i", u"9ab cd_1 +", {1, 2}, {7, 4}, {4, 4}, {7, 4}},
        {":q", u"(:q)", u"x'a' \"b\"", {1, 3}, {7, 3}, {5, 3}, {7, 3}},
        {":b", u"a:bb", u"xa b a\tb", {1, 3}, {7, 3}, {5, 3}, {7, 3}},
        {":z", u":z", u"x1 22 3", {1, 1}, {6, 1}, {3, 2}, {6, 1}},
        {"tag", u"{x+}y\\0", u"axyx xxyxx", {1, 3}, {9, 5}, {5, 5}, {9, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.piece);
        // The order has to match how k is decoded below: odd k is backward, and k of 2 or more is
        // whole word.
        const Found want[] = {c.forward, c.backward, c.forwardWord, c.backwardWord};
        for (int k = 0; k < 4; ++k)
        {
            const bool backward = k % 2 == 1, wholeWord = k >= 2;
            const Found f = FindIn(c.expr, c.text, backward, wholeWord);
            EXPECT_EQ(f.offset, want[k].offset) << "backward " << backward << " word " << wholeWord;
            EXPECT_EQ(f.length, want[k].length) << "backward " << backward << " word " << wholeWord;
        }
    }
}

TEST(RegExpProcessor, CaseAndCopy)
{
    EXPECT_EQ(FindIn(u"ABC", u"xAbC", false, false, false).offset, 1);
    EXPECT_EQ(FindIn(u"ЖУК", u"а жук", false, false, false).offset, 2);
    // The range is given in upper case and must match all five lower-case letters, so ranges
    // ignore case beyond ASCII too.
    EXPECT_EQ(FindIn(u"[А-Я]+", u"12 жучок", false, false, false).length, 5u);
    EXPECT_EQ(FindIn(u"ABC", u"abc", false, false, true).offset, -1);

    RegExpProcessor a;
    ASSERT_TRUE(a.Compile(u":z", false, true));
    a.SetBackward(true);
    RegExpProcessor b;
    ASSERT_TRUE(b.CopyFrom(a));
    // The stored expression is the expanded one, not the :z that was passed in.
    EXPECT_EQ(b.GetExpression(), u"[0-9]+");
    EXPECT_TRUE(b.IsWholeWord());
    EXPECT_TRUE(b.IsBackward());
    const WString text = u"1 22 x3";
    size_t len = 0;
    // The 3 at index 6 follows an x and is no whole word, so the search falls back to 22, whose
    // last character is at index 3.
    EXPECT_EQ(b.Find(text.data(), text.size(), len), 3);

    // A failed compile keeps the old text but leaves nothing to search with.
    EXPECT_FALSE(b.Compile(u"(", true, false));
    EXPECT_EQ(b.GetExpression(), u"[0-9]+");
    EXPECT_FALSE(b.IsCompiled());
    EXPECT_EQ(b.Find(text.data(), text.size(), len), -1);
    EXPECT_EQ(len, 0u);
    RegExpProcessor c;
    // There is no compiled expression to take over, so the copy fails and c stays unusable.
    EXPECT_FALSE(c.CopyFrom(b));
    EXPECT_FALSE(c.IsCompiled());
}

TEST(RegExpProcessor, PathologicalExpressionsStopAtTheLimit)
{
    CountingPublisher log;
    LogManager::GetInstance().AddPublisher(u"File", &log);
    // The characters each expression needs are present, so the engine has to
    // try the exponential ways of splitting the run of 'a' before it fails.
    const WString text = WString(3000, u'a') + u"!bcx";
    const char16_t* exprs[] = {u"(a*)*b", u"(a|aa)*b", u"((a+)+)+c", u"(a*a*)*bx", u"{a*}*\\0b"};
    for (const char16_t* expr : exprs)
    {
        SCOPED_TRACE(Narrow(expr));
        for (bool backward : {false, true})
        {
            RegExpProcessor r;
            ASSERT_TRUE(r.Compile(expr, true, false));
            r.SetBackward(backward);
            size_t len = 99;
            // Giving up at the limit looks to the caller just like finding nothing; the log line
            // is what tells the two apart.
            EXPECT_EQ(r.Find(text.data(), text.size(), len), -1);
            EXPECT_EQ(len, 0u);
        }
    }
    // Each expression that hit the bound wrote one line, however many
    // searches it ran.
    RegExpProcessor r;
    ASSERT_TRUE(r.Compile(u"(a*a*)*bx", true, true));
    size_t len = 0;
    // Taken after Compile, so only lines written by the three searches are counted.
    const size_t before = log.lines.size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.Find(text.data(), text.size(), len), -1);
    EXPECT_EQ(log.lines.size(), before + 1);
    // The manager still holds a pointer to the local log, so it has to be taken out before the
    // test returns.
    LogManager::GetInstance().RemovePublisher(u"File");
}
} // namespace reg_exp_processor_test
