#include "base/WildcardsProcessor.h"

#include "base/CharClasses.h"
#include "base/Strings.h"

#include <algorithm>

namespace
{
enum class TokenKind
{
    Literal,
    Any,
    Digit,
    Set,
    Never,
    Star
};

// One element of a pattern as it stands in the text.
struct Token
{
    TokenKind kind = TokenKind::Literal;
    size_t begin = 0; // the element's text: [begin, end)
    size_t end = 0;
    WChar ch = 0;         // literals
    bool negated = false; // sets
    size_t setBegin = 0;  // sets: the characters between '[' or '[!' and ']'
    size_t setEnd = 0;
};

Token ReadToken(const WString& p, size_t i)
{
    Token t;
    t.begin = i;
    const WChar c = p[i];
    switch (c)
    {
    case u'*':
        t.kind = TokenKind::Star;
        t.end = i + 1;
        break;
    case u'?':
        t.kind = TokenKind::Any;
        t.end = i + 1;
        break;
    case u'#':
        t.kind = TokenKind::Digit;
        t.end = i + 1;
        break;
    case u'[':
    {
        t.kind = TokenKind::Set;
        size_t j = i + 1;
        if (j < p.size() && p[j] == u'!')
        {
            t.negated = true;
            ++j;
        }
        t.setBegin = j;
        const size_t close = p.find(u']', j);
        t.setEnd = close == WString::npos ? p.size() : close;
        t.end = close == WString::npos ? p.size() : close + 1;
        break;
    }
    case u'\\':
        if (i + 1 < p.size())
        {
            t.kind = TokenKind::Literal;
            t.ch = p[i + 1];
            t.end = i + 2;
        }
        else
        {
            t.kind = TokenKind::Never;
            t.end = i + 1;
        }
        break;
    default:
        t.kind = TokenKind::Literal;
        t.ch = c;
        t.end = i + 1;
        break;
    }
    return t;
}
} // namespace

// The text in the direction of the scan. Forward, the text ends at its length
// or at its first 0 character.
struct WildcardsProcessor::ForwardView
{
    const WChar* text;
    size_t len;
    WChar At(size_t p) const { return text[p]; }
    bool Ended(size_t p) const { return p >= len || text[p] == 0; }
};

// Backward the text is read from its last character; only its start ends it.
struct WildcardsProcessor::BackwardView
{
    const WChar* text;
    size_t len;
    WChar At(size_t p) const { return text[len - 1 - p]; }
    bool Ended(size_t p) const { return p >= len; }
};

WildcardsProcessor::WildcardsProcessor() = default;
WildcardsProcessor::~WildcardsProcessor() = default;

bool WildcardsProcessor::SetPattern(const WString& pattern, bool matchCase, bool wholeWord)
{
    m_pattern = pattern;
    m_matchCase = matchCase;
    m_wholeWord = wholeWord;
    if (!matchCase)
        MakeLower(m_pattern);
    m_backward = false;
    Compile();
    return true;
}

void WildcardsProcessor::SetDirection(bool backward)
{
    if (backward == m_backward)
        return;
    // The element list is turned around rather than the pattern text, so that
    // a set without ']' and a trailing lone '\' keep their meaning backward.
    std::reverse(m_elements.begin(), m_elements.end());
    m_backward = backward;
    BuildSegments();
}

void WildcardsProcessor::Compile()
{
    m_elements.clear();
    m_ranges.clear();
    m_lowBits.clear();
    for (size_t i = 0; i < m_pattern.size();)
    {
        const Token t = ReadToken(m_pattern, i);
        i = t.end;
        Element e;
        switch (t.kind)
        {
        case TokenKind::Star:
            if (!m_elements.empty() && m_elements.back().kind == Kind::Star)
                continue;
            e.kind = Kind::Star;
            break;
        case TokenKind::Any:
            e.kind = Kind::Any;
            break;
        case TokenKind::Digit:
            e.kind = Kind::Digit;
            break;
        case TokenKind::Never:
            e.kind = Kind::Never;
            break;
        case TokenKind::Literal:
            e.kind = Kind::Literal;
            e.ch = t.ch;
            break;
        case TokenKind::Set:
        {
            e.kind = t.negated ? Kind::NotSet : Kind::Set;
            e.firstRange = static_cast<uint32_t>(m_ranges.size());
            // "x-y" runs from the set character before the '-' to the one after
            // it; a '-' that comes first starts its range at U+0400. A '-' with
            // nothing after it is an ordinary set character.
            WChar prev = 0x400;
            for (size_t k = t.setBegin; k < t.setEnd; ++k)
            {
                const WChar c = m_pattern[k];
                if (c == u'-' && k + 1 < t.setEnd)
                {
                    const WChar hi = m_pattern[++k];
                    if (prev <= hi)
                        m_ranges.push_back({prev, hi});
                    prev = hi;
                }
                else
                {
                    m_ranges.push_back({c, c});
                    prev = c;
                }
            }
            e.rangeCount = static_cast<uint32_t>(m_ranges.size()) - e.firstRange;
            LowBits bits{};
            for (uint32_t r = 0; r < e.rangeCount; ++r)
            {
                const Range& range = m_ranges[e.firstRange + r];
                for (uint32_t c = range.lo; c <= range.hi && c < 256; ++c)
                    bits[c >> 6] |= uint64_t(1) << (c & 63);
            }
            e.lowBits = static_cast<uint32_t>(m_lowBits.size());
            m_lowBits.push_back(bits);
            break;
        }
        }
        m_elements.push_back(e);
    }
    if (m_backward)
        std::reverse(m_elements.begin(), m_elements.end());
    BuildSegments();
}

void WildcardsProcessor::BuildSegments()
{
    m_segments.clear();
    Segment current;
    for (uint32_t i = 0; i < m_elements.size(); ++i)
    {
        if (m_elements[i].kind == Kind::Star)
        {
            m_segments.push_back(current);
            current = Segment();
            current.first = i + 1;
        }
        else
            ++current.count;
    }
    m_segments.push_back(current);
}

inline bool WildcardsProcessor::ElementMatches(const Element& e, WChar c) const
{
    switch (e.kind)
    {
    case Kind::Literal:
        return c == e.ch;
    case Kind::Any:
        return true;
    case Kind::Digit:
        return IsDigitW(c);
    case Kind::Set:
    case Kind::NotSet:
    {
        if (c < 256)
        {
            const bool member = (m_lowBits[e.lowBits][c >> 6] >> (c & 63)) & 1;
            return member == (e.kind == Kind::Set);
        }
        bool in = false;
        for (uint32_t r = 0; r < e.rangeCount && !in; ++r)
        {
            const Range& range = m_ranges[e.firstRange + r];
            in = c >= range.lo && c <= range.hi;
        }
        return in == (e.kind == Kind::Set);
    }
    case Kind::Never:
    case Kind::Star:
        break;
    }
    return false;
}

template <typename View>
WildcardsProcessor::Outcome WildcardsProcessor::MatchAt(const View& v, const Segment& s,
                                                        size_t q) const
{
    for (uint32_t j = 0; j < s.count; ++j)
    {
        if (v.Ended(q + j))
            return Outcome::Exhausted;
        if (!ElementMatches(m_elements[s.first + j], v.At(q + j)))
            return Outcome::Fail;
    }
    return Outcome::Match;
}

// The leftmost fit of a non-empty segment at or after pos, or -1 when the
// text ends first. Positions before the last answer were misfits, so a later
// query that is still behind that answer gets it again without a new scan.
template <typename View>
int64_t WildcardsProcessor::SearchSegment(const View& v, Segment& s, size_t pos)
{
    if (s.cacheValid && pos >= s.cachePos &&
        (s.cacheResult < 0 || static_cast<size_t>(s.cacheResult) >= pos))
        return s.cacheResult;
    const Element& head = m_elements[s.first];
    int64_t result = -1;
    for (size_t q = pos;; ++q)
    {
        if (head.kind == Kind::Literal)
            while (!v.Ended(q) && v.At(q) != head.ch)
                ++q;
        const Outcome o = MatchAt(v, s, q);
        if (o == Outcome::Match)
        {
            result = static_cast<int64_t>(q);
            break;
        }
        if (o == Outcome::Exhausted)
            break;
    }
    s.cacheValid = true;
    s.cachePos = pos;
    s.cacheResult = result;
    return result;
}

// One attempt at scan position t: the first segment must fit at t, every
// later one at its leftmost place after the previous.
template <typename View>
WildcardsProcessor::Outcome WildcardsProcessor::Attempt(const View& v, size_t t, size_t& end)
{
    const Outcome first = MatchAt(v, m_segments[0], t);
    if (first != Outcome::Match)
        return first;
    size_t pos = t + m_segments[0].count;
    for (size_t i = 1; i < m_segments.size(); ++i)
    {
        Segment& s = m_segments[i];
        if (s.count == 0) // a trailing '*' takes nothing
            break;
        const int64_t q = SearchSegment(v, s, pos);
        if (q < 0)
            return Outcome::Exhausted;
        pos = static_cast<size_t>(q) + s.count;
    }
    end = pos;
    return Outcome::Match;
}

template <typename View>
int64_t WildcardsProcessor::Scan(const View& v, size_t& start, size_t& matchLen,
                                 uint64_t startLimit, bool jumpPastRejected)
{
    for (auto& s : m_segments)
        s.cacheValid = false;
    uint64_t tried = 0;
    size_t t = 0;
    const Segment& first = m_segments[0];
    const Element* lead = first.count > 0 ? &m_elements[first.first] : nullptr;
    if (lead && lead->kind == Kind::Any)
        lead = nullptr;
    while (t < v.len && tried < startLimit)
    {
        // Positions whose first character does not fit fail at once; skip
        // them here (they still count against the start limit).
        if (lead && lead->kind == Kind::Literal)
        {
            const WChar want = lead->ch;
            while (t < v.len && tried < startLimit && !v.Ended(t) && v.At(t) != want)
            {
                ++t;
                ++tried;
            }
        }
        else if (lead)
        {
            while (t < v.len && tried < startLimit && !v.Ended(t) &&
                   !ElementMatches(*lead, v.At(t)))
            {
                ++t;
                ++tried;
            }
        }
        if (t >= v.len || tried >= startLimit)
            break;
        ++tried;
        size_t end = t;
        const Outcome o = Attempt(v, t, end);
        if (o == Outcome::Exhausted)
            return -1;
        if (o == Outcome::Fail)
        {
            ++t;
            continue;
        }
        const bool counts = !m_wholeWord || ((t == 0 || !IsAlnumW(v.At(t - 1))) &&
                                             (end >= v.len || !IsAlnumW(v.At(end))));
        if (counts)
        {
            start = t;
            matchLen = end - t;
            return 0;
        }
        t = jumpPastRejected && end > t ? end : t + 1;
    }
    return -1;
}

int64_t WildcardsProcessor::Find(const WChar* text, size_t len, size_t& matchLen,
                                 uint64_t startLimit)
{
    matchLen = 0;
    if (m_elements.empty())
        return 0;
    if (!m_backward && m_elements.size() == 1 && m_elements[0].kind == Kind::Star)
        return 0;
    if (!text || len == 0)
        return -1;
    size_t start = 0;
    if (!m_backward)
    {
        if (Scan(ForwardView{text, len}, start, matchLen, startLimit, true) < 0)
            return -1;
        return static_cast<int64_t>(start);
    }
    // Backward every end position is tried in turn, with no start limit.
    if (Scan(BackwardView{text, len}, start, matchLen, kNoStartLimit, false) < 0)
        return -1;
    return static_cast<int64_t>(len - 1 - start);
}

WString ReverseWildcardPattern(const WString& pattern)
{
    std::vector<WString> parts;
    for (size_t i = 0; i < pattern.size();)
    {
        const Token t = ReadToken(pattern, i);
        i = t.end;
        if (t.kind == TokenKind::Never)
            continue;
        if (t.kind == TokenKind::Star && !parts.empty() && parts.back() == u"*")
            continue;
        parts.push_back(pattern.substr(t.begin, t.end - t.begin));
    }
    WString out;
    out.reserve(pattern.size());
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        out += *it;
    return out;
}
