/*
 * Steps a compiled pattern through the text and lets Counts accept or refuse each match it yields.
 * The whole-word rule is applied after matching and is not part of the pattern, so a refused match
 * is not retried at another length; the search goes on from its end. Searching backward is also a
 * scan from left to right, which remembers the latest accepted match until no more are found.
 * Compile or CopyFrom has to succeed before either search can find anything.
 */
#include "base/RegExpProcessor.h"

#include "base/CharClasses.h"

size_t ReplaceUnescaped(WString& text, const WString& from, const WString& to)
{
    // An empty text would be found at every place without end.
    if (from.empty())
        return 0;
    size_t count = 0;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != WString::npos)
    {
        size_t slashes = 0;
        // "\:i" stays as typed, while "\\:i" holds an escaped backslash and is expanded.
        while (slashes < pos && text[pos - 1 - slashes] == u'\\')
            ++slashes;
        if (slashes % 2 == 1)
        {
            ++pos;
            continue;
        }
        text.replace(pos, from.size(), to);
        pos += to.size();
        ++count;
    }
    return count;
}

WString ExpandRegExpShortcuts(const WString& expression)
{
    WString s = expression;
    ReplaceUnescaped(s, u":i", u"[a-zA-Z_]+[a-zA-Z_0-9]*");
    ReplaceUnescaped(s, u":q", u"\"[^\"]*\")|('[^']*'");
    // The "\t" reaches the parser as two characters, which ReadSetChar turns into a tab.
    ReplaceUnescaped(s, u":b", u"[ \\t]");
    ReplaceUnescaped(s, u":z", u"[0-9]+");
    return s;
}

RegExpProcessor::RegExpProcessor() = default;
RegExpProcessor::~RegExpProcessor() = default;

bool RegExpProcessor::Compile(const WString& expression, bool matchCase, bool wholeWord)
{
    m_compiled.reset();
    const WString expanded = ExpandRegExpShortcuts(expression);
    auto compiled = std::make_unique<CompiledRegExp>();
    if (!compiled->Parse(expanded, matchCase))
        return false;
    m_compiled = std::move(compiled);
    m_expression = expanded;
    m_matchCase = matchCase;
    m_wholeWord = wholeWord;
    // SetBackward has to come after Compile, which would undo it.
    m_backward = false;
    return true;
}

bool RegExpProcessor::CopyFrom(const RegExpProcessor& other)
{
    m_compiled.reset();
    m_expression = other.m_expression;
    m_matchCase = other.m_matchCase;
    m_wholeWord = other.m_wholeWord;
    m_backward = other.m_backward;
    if (!other.IsCompiled())
        return false;
    auto compiled = std::make_unique<CompiledRegExp>();
    // Not through Compile: the text is already expanded, and the direction copied above would be
    // lost.
    if (!compiled->Parse(other.m_expression, other.m_matchCase))
        return false;
    m_compiled = std::move(compiled);
    return true;
}

bool RegExpProcessor::Counts(const WChar* text, size_t len, size_t start, size_t end) const
{
    if (!m_wholeWord)
        return true;
    // An empty match has start equal to end, so it is refused if either neighbour is a word
    // character.
    return (start == 0 || !IsAlnumW(text[start - 1])) && (end >= len || !IsAlnumW(text[end]));
}

int64_t RegExpProcessor::Find(const WChar* text, size_t len, size_t& matchLen)
{
    matchLen = 0;
    if (!IsCompiled() || !text || len == 0)
        return -1;
    bool found = false;
    size_t bestStart = 0, bestEnd = 0;
    size_t from = 0;
    // Runs up to len itself, so that an empty match at the text's end, such as "$" gives, is
    // found.
    while (from <= len)
    {
        size_t s = 0, e = 0;
        if (m_compiled->Search(text, len, from, s, e) != CompiledRegExp::Result::Match)
            break;
        if (Counts(text, len, s, e))
        {
            found = true;
            bestStart = s;
            bestEnd = e;
            if (!m_backward)
                break;
        }
        // An empty match moves the next search on by one character.
        from = e > s ? e : s + 1;
    }
    if (!found)
        return -1;
    matchLen = bestEnd - bestStart;
    if (!m_backward)
        return static_cast<int64_t>(bestStart);
    // With "ab" last matched at 3 to 5 the result is 4 and the length 2.
    return static_cast<int64_t>(bestEnd) - 1;
}

int64_t RegExpProcessor::FindBeforeMore(const WChar* text, size_t len, size_t start, bool more,
                                        size_t& matchLen, size_t& pending)
{
    matchLen = 0;
    pending = len;
    if (!IsCompiled() || !text)
        return -1;
    size_t from = start;
    while (from <= len)
    {
        size_t s = 0, e = 0;
        const CompiledRegExp::Result result = more
                                                  ? m_compiled->SearchBeforeMore(text, len, from, s, e)
                                                  : m_compiled->Search(text, len, from, s, e);
        // A match at the end of a whole word waits for the character after it.
        if (result == CompiledRegExp::Result::Partial ||
            (result == CompiledRegExp::Result::Match && more && m_wholeWord && e >= len))
        {
            pending = s;
            return -1;
        }
        if (result != CompiledRegExp::Result::Match)
            break;
        if (Counts(text, len, s, e))
        {
            matchLen = e - s;
            return static_cast<int64_t>(s);
        }
        from = e > s ? e : s + 1;
    }
    return -1;
}
