/*
 * Translates by recursive descent, writing PCRE2 text while it reads, with no tree in between.
 * Alternatives are made of sequences, sequences of items and items of atoms, and a group atom
 * starts again with alternatives; they all advance one shared read position and one nesting count.
 * The first error records its offset and the callers pass the false straight up, so the count
 * needs no undoing on that path. Sets are gathered as lists of ranges, widened for case when
 * asked, then merged and written in ascending order.
 */
#include "base/RegExpDialect.h"

#include "base/CharClasses.h"
#include "base/Strings.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <vector>

namespace
{
// Groups and '!' nest at most this deep; deeper input would otherwise cost
// stack in this parser and exceed PCRE2's own nesting bound.
constexpr int kMaxDepth = 200;

struct Range
{
    WChar lo;
    WChar hi;
};

void AppendUnit(WString& out, WChar c)
{
    static const char kHex[] = "0123456789abcdef";
    out += u"\\x{";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4)
    {
        const unsigned d = (c >> shift) & 15u;
        if (d || started || shift == 0)
        {
            out += static_cast<WChar>(kHex[d]);
            started = true;
        }
    }
    out += u'}';
}

// Sorts and merges ranges, then writes them as the body of a PCRE2 class.
void AppendRanges(WString& out, std::vector<Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b)
              { return a.lo < b.lo || (a.lo == b.lo && a.hi < b.hi); });
    std::vector<Range> merged;
    for (const Range& r : ranges)
    {
        // Ranges that touch are joined too: a-c and d-f become a-f. The sum is 32 bits wide, so
        // 0xFFFF + 1 does not wrap to 0.
        if (!merged.empty() && uint32_t(r.lo) <= uint32_t(merged.back().hi) + 1)
            merged.back().hi = std::max(merged.back().hi, r.hi);
        else
            merged.push_back(r);
    }
    for (const Range& r : merged)
    {
        AppendUnit(out, r.lo);
        if (r.hi != r.lo)
        {
            out += u'-';
            AppendUnit(out, r.hi);
        }
    }
}

// Every character one of whose case forms lies in the ranges.
std::vector<Range> CaseClosure(const std::vector<Range>& ranges)
{
    auto in = std::make_unique<std::bitset<65536>>();
    // The counter is wider than a character; a 16-bit one could never pass a hi of 0xFFFF and the
    // loop would not end.
    for (const Range& r : ranges)
        for (uint32_t c = r.lo; c <= r.hi; ++c)
            in->set(c);
    std::vector<Range> out;
    for (uint32_t c = 0; c < 65536; ++c)
    {
        const WChar w = static_cast<WChar>(c);
        // Asks in reverse whether c or a case form of it was given: the set "A" gains "a" because
        // the upper form of "a" is in it.
        if ((*in)[c] || (*in)[ToLowerChar(w)] || (*in)[ToUpperChar(w)])
        {
            if (!out.empty() && uint32_t(out.back().hi) + 1 == c)
                out.back().hi = w;
            else
                out.push_back({w, w});
        }
    }
    return out;
}

// The word characters of the whole-word test (letters and digits of every
// script) as the body of a PCRE2 class, built once.
const WString& WordClass()
{
    // The pass over all 65536 units runs at the first '<' or '>'; a local static is initialised
    // once even when several threads arrive together.
    static const WString body = []
    {
        std::vector<Range> ranges;
        for (uint32_t c = 0; c < 65536; ++c)
        {
            const WChar w = static_cast<WChar>(c);
            if (!IsAlnumW(w))
                continue;
            if (!ranges.empty() && uint32_t(ranges.back().hi) + 1 == c)
                ranges.back().hi = w;
            else
                ranges.push_back({w, w});
        }
        WString out;
        AppendRanges(out, std::move(ranges));
        return out;
    }();
    return body;
}

// Line edges: a line starts at the text's start and after a line break, and
// ends at the text's end and before one; a CR LF pair is one break, so the
// place between its two characters is neither.
constexpr const WChar* kNotInsideCrLf = u"(?!(?<=\\x{d})\\x{a})";

class DialectParser
{
public:
    DialectParser(WStringView s, bool matchCase) : m_s(s), m_matchCase(matchCase) {}

    bool Run(WString& out)
    {
        if (m_s.empty())
            return Fail(0);
        WString body;
        if (!ParseAlternatives(body))
            return false;
        if (m_i < m_s.size()) // a stray ')' or '}'
            return Fail(m_i);
        out = u"(?:" + body + u')';
        return true;
    }

    size_t ErrorOffset() const { return m_error; }

private:
    bool Fail(size_t at)
    {
        m_error = at;
        return false;
    }
    bool AtEnd() const { return m_i >= m_s.size(); }
    WChar Peek() const { return m_s[m_i]; }

    bool ParseAlternatives(WString& out)
    {
        if (!ParseSequence(out))
            return false;
        while (!AtEnd() && Peek() == u'|')
        {
            ++m_i;
            out += u'|';
            if (!ParseSequence(out))
                return false;
        }
        return true;
    }

    // Leaves a '|' or a closing bracket unread for the caller to judge. It may read nothing at
    // all, so "a|" is accepted and matches "a" or the empty text.
    bool ParseSequence(WString& out)
    {
        while (!AtEnd())
        {
            const WChar c = Peek();
            if (c == u'|' || c == u')' || c == u'}')
                return true;
            if (!ParseItem(out))
                return false;
        }
        return true;
    }

    bool ParseItem(WString& out)
    {
        if (Peek() == u'!')
        {
            const size_t at = m_i++;
            if (AtEnd() || Peek() == u'|' || Peek() == u')' || Peek() == u'}')
                return Fail(at);
            if (++m_depth > kMaxDepth)
                return Fail(at);
            out += u"(?!";
            // The nested call takes the item with its repeat: "!a+" becomes "(?!\x{61}+)". That
            // call also rejects a surplus repeat, so none can be left over after the ')'.
            if (!ParseItem(out))
                return false;
            out += u')';
            --m_depth;
            return true;
        }
        // Asked before ParseAtom moves on. An escaped "\^" begins with '\', so it is no edge and
        // may be repeated.
        const bool edge = IsEdge(Peek());
        if (!ParseAtom(out))
            return false;
        // An edge takes no room: there is nothing to repeat.
        if (edge && !AtEnd() && IsRepeat(Peek()))
            return Fail(m_i);
        if (!AtEnd() && IsRepeat(Peek()))
        {
            out += Peek();
            ++m_i;
            if (!AtEnd() && Peek() == u'?')
            {
                out += u'?';
                ++m_i;
            }
            // PCRE2 would read "a++" as a possessive repeat, which the dialect does not have.
            if (!AtEnd() && IsRepeat(Peek()))
                return Fail(m_i);
        }
        return true;
    }

    static bool IsRepeat(WChar c) { return c == u'*' || c == u'+' || c == u'?'; }
    static bool IsEdge(WChar c) { return c == u'^' || c == u'$' || c == u'<' || c == u'>'; }

    bool ParseAtom(WString& out)
    {
        const size_t at = m_i;
        const WChar c = Peek();
        switch (c)
        {
        case u'.':
            ++m_i;
            out += u'.';
            return true;
        case u'[':
            return ParseSet(out);
        case u'(':
        case u'{':
        {
            const WChar close = c == u'(' ? u')' : u'}';
            if (++m_depth > kMaxDepth)
                return Fail(at);
            ++m_i;
            // Only '{' opens a group that PCRE2 counts: in "{a}(b){c}" the second capture is c.
            out += c == u'(' ? u"(?:" : u"(";
            if (!ParseAlternatives(out))
                return false;
            if (AtEnd() || Peek() != close)
                return Fail(at);
            ++m_i;
            out += u')';
            --m_depth;
            return true;
        }
        case u'\\':
            return ParseEscape(out);
        case u'^':
            ++m_i;
            // A double negative: no character other than CR or LF stands before this place, which
            // also holds at the text's start and needs no multiline mode. In "a\r\nb" it passes at
            // 0, 2 and 3, and kNotInsideCrLf then strikes out 2.
            out += u"(?<![^\\x{a}\\x{d}])";
            out += kNotInsideCrLf;
            return true;
        case u'$':
            ++m_i;
            // The mirror image, passing at 1, 2 and 4 in the same text before 2 is struck out.
            out += u"(?![^\\x{a}\\x{d}])";
            out += kNotInsideCrLf;
            return true;
        case u'<':
            ++m_i;
            out += u"(?<![" + WordClass() + u"])(?=[" + WordClass() + u"])";
            return true;
        case u'>':
            ++m_i;
            out += u"(?<=[" + WordClass() + u"])(?![" + WordClass() + u"])";
            return true;
        case u'*':
        case u'+':
        case u'?':
        case u']':
            // These cannot start an item: "a|*" fails at offset 2, and a literal ']' has to be
            // written "\]". ')' and '}' never get here, as the callers stop at them.
            return Fail(at);
        default:
            ++m_i;
            AppendLiteral(out, c);
            return true;
        }
    }

    bool ParseEscape(WString& out)
    {
        const size_t at = m_i;
        if (m_i + 1 >= m_s.size())
            return Fail(at);
        const WChar c = m_s[m_i + 1];
        m_i += 2;
        if (c >= u'0' && c <= u'9')
        {
            // Capturing groups are numbered from 0 here and from 1 in PCRE2.
            out += u"\\g{";
            // The braces keep a following digit apart: "\01" becomes "\g{1}\x{31}".
            out += UIntToStr(static_cast<uint32_t>(c - u'0') + 1);
            out += u'}';
            return true;
        }
        switch (c)
        {
        case u'a':
            out += u"[0-9A-Za-z]";
            return true;
        case u'b':
            out += u"[\\x{9}\\x{20}]";
            return true;
        case u'c':
            out += u"[A-Za-z]";
            return true;
        case u'd':
            out += u"[0-9]";
            return true;
        case u'h':
            out += u"[0-9A-Fa-f]";
            return true;
        case u'n':
            // On a CR LF pair the first alternative takes the CR alone; the LF joins it only when
            // the rest of the pattern fails and PCRE2 tries again.
            out += u"(?:\\x{d}|\\x{d}?\\x{a})";
            return true;
        case u'q':
            out += u"(?:\\x{22}[^\\x{22}]*\\x{22}|\\x{27}[^\\x{27}]*\\x{27})";
            return true;
        case u'w':
            out += u"(?:[A-Za-z]+)";
            return true;
        case u'z':
            // Without the group "\z?" would turn into "[0-9]+?", a lazy repeat, instead of an
            // optional number; "\w" is wrapped for the same reason.
            out += u"(?:[0-9]+)";
            return true;
        case u't':
            AppendLiteral(out, u'\t');
            return true;
        case u'r':
            AppendLiteral(out, u'\r');
            return true;
        default:
            AppendLiteral(out, c);
            return true;
        }
    }

    // One character of a set, with its escape; false at the end of the text.
    bool ReadSetChar(WChar& c)
    {
        if (AtEnd())
            return false;
        if (Peek() != u'\\')
        {
            c = m_s[m_i++];
            return true;
        }
        if (m_i + 1 >= m_s.size())
            return false;
        c = m_s[m_i + 1];
        m_i += 2;
        // Only these three letters are special here; the class letters of ParseEscape are not, so
        // "[\d]" holds just the letter d.
        if (c == u't')
            c = u'\t';
        else if (c == u'n')
            c = u'\n';
        else if (c == u'r')
            c = u'\r';
        return true;
    }

    bool ParseSet(WString& out)
    {
        const size_t at = m_i++;
        bool negated = false;
        if (!AtEnd() && Peek() == u'^')
        {
            negated = true;
            ++m_i;
        }
        std::vector<Range> ranges;
        for (;;)
        {
            if (AtEnd())
                return Fail(at);
            // A ']' right after '[' or '[^' already ends the set, which is then empty and rejected
            // below.
            if (Peek() == u']')
            {
                ++m_i;
                break;
            }
            const size_t itemAt = m_i;
            WChar lo = 0;
            if (!ReadSetChar(lo))
                return Fail(at);
            WChar hi = lo;
            // A '-' makes a range only with a character after it that is not ']': "[a-]" holds a
            // and '-'.
            if (m_i + 1 < m_s.size() && Peek() == u'-' && m_s[m_i + 1] != u']')
            {
                ++m_i;
                if (!ReadSetChar(hi))
                    return Fail(at);
                // A reversed range is reported at its first character: "[az-b]" fails at offset 2.
                if (hi < lo)
                    return Fail(itemAt);
            }
            ranges.push_back({lo, hi});
        }
        if (ranges.empty())
            return Fail(at);
        // Widened before the negation is written, so "[^a]" without match case leaves out both "a"
        // and "A".
        if (!m_matchCase)
            ranges = CaseClosure(ranges);
        out += negated ? u"[^" : u"[";
        AppendRanges(out, std::move(ranges));
        out += u']';
        return true;
    }

    void AppendLiteral(WString& out, WChar c)
    {
        const WChar lower = ToLowerChar(c);
        const WChar upper = ToUpperChar(c);
        // Case forms that are all ASCII are left to the engine's own caseless
        // mode, which keeps its fast scan for a literal first character.
        if (m_matchCase || (lower == c && upper == c) || (c < 0x80 && lower < 0x80 && upper < 0x80))
        {
            AppendUnit(out, c);
            return;
        }
        out += u'[';
        AppendRanges(out, {{c, c}, {lower, lower}, {upper, upper}});
        out += u']';
    }

    WStringView m_s;
    bool m_matchCase;
    size_t m_i = 0;
    int m_depth = 0;
    size_t m_error = 0;
};
} // namespace

bool TranslateRegExpDialect(WStringView expression, bool matchCase, WString& pcrePattern,
                            size_t* errorOffset)
{
    DialectParser parser(expression, matchCase);
    if (parser.Run(pcrePattern))
        return true;
    if (errorOffset)
        *errorOffset = parser.ErrorOffset();
    pcrePattern.clear();
    return false;
}
