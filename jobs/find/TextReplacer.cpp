#include "jobs/find/TextReplacer.h"

#include "base/CharClasses.h"
#include "base/RegExpProcessor.h"
#include "base/Strings.h"

#include <algorithm>
#include <functional>

bool TextReplacer::Prepare(const FindReplaceRequest& request)
{
    m_request = request;
    m_regExp.reset();
    m_wildcards.reset();
    m_foldedOf = {};
    if (request.findText.empty())
        return false;
    m_pattern = request.findText;
    if (!request.matchCase)
        MakeLowerBuffer(m_pattern.data(), m_pattern.size());
    m_asciiPattern.clear();
    if (request.patternKind == FIND_PLAIN_TEXT &&
        std::all_of(m_pattern.begin(), m_pattern.end(), [](WChar c) { return c < 0x80; }))
        m_asciiPattern.assign(m_pattern.begin(), m_pattern.end());
    if (request.patternKind == FIND_REGULAR_EXPRESSION)
    {
        m_regExp = std::make_unique<CompiledRegExp>();
        return m_regExp->Parse(ExpandRegExpShortcuts(request.findText), request.matchCase);
    }
    if (request.patternKind == FIND_WILDCARDS)
    {
        // Fed the folded text, so it matches case itself.
        m_wildcards = std::make_unique<SEHelpExactStrCheck>();
        return m_wildcards->SetPattern(m_pattern.data(), m_pattern.size(), true, request.wholeWord,
                                       SEHelpExactStrCheck::MODE_WILDCARDS);
    }
    return request.patternKind == FIND_PLAIN_TEXT;
}

namespace
{
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

struct AsciiFoldedHash
{
    size_t operator()(char c) const { return size_t(uint8_t(AsciiLower(c))); }
};

struct AsciiFoldedEqual
{
    bool operator()(char a, char b) const { return AsciiLower(a) == AsciiLower(b); }
};
} // namespace

bool TextReplacer::MayMatchBytes(std::string_view bytes) const
{
    if (m_asciiPattern.empty())
        return true;
    if (m_request.matchCase)
        return bytes.find(m_asciiPattern) != std::string_view::npos;
    const std::boyer_moore_horspool_searcher searcher(m_asciiPattern.begin(), m_asciiPattern.end(),
                                                       AsciiFoldedHash(), AsciiFoldedEqual());
    if (std::search(bytes.begin(), bytes.end(), searcher) != bytes.end())
        return true;
    // Two letters outside ASCII fold to ASCII ones: KELVIN SIGN to 'k' and
    // CAPITAL I WITH DOT ABOVE to 'i'. Where they stand, only the decoded
    // text can tell.
    return bytes.find("\xE2\x84\xAA") != std::string_view::npos ||
           bytes.find("\xC4\xB0") != std::string_view::npos;
}

void TextReplacer::ReleaseFolded()
{
    // The copy of a big file is not kept for the small ones after it.
    m_foldedOf = {};
    if (m_folded.capacity() > (size_t(1) << 22))
        WString().swap(m_folded);
}

bool TextReplacer::WholeWordAt(WStringView text, size_t start, size_t end) const
{
    if (!m_request.wholeWord)
        return true;
    return (start == 0 || !IsAlnumW(text[start - 1])) && (end >= text.size() || !IsAlnumW(text[end]));
}

bool TextReplacer::NextMatch(WStringView text, size_t from, size_t& start, size_t& end)
{
    if (from == 0)
    {
        // A new scan: the folded copy of an earlier text (perhaps at the
        // same address) is not this one's.
        m_lastEnd = 0;
        m_lastNonEmpty = false;
        m_foldedOf = {};
    }
    if (m_regExp)
    {
        while (from <= text.size())
        {
            size_t s = 0, e = 0;
            if (m_regExp->Search(text.data(), text.size(), from, s, e) !=
                CompiledRegExp::Result::Match)
                return false;
            // No empty match where the last match ended: "a*" over "baac"
            // replaces "", "aa", "" and "", not a second empty one after "aa".
            const bool emptyAfterMatch = s == e && m_lastNonEmpty && s == m_lastEnd;
            if (!emptyAfterMatch && WholeWordAt(text, s, e))
            {
                start = s;
                end = e;
                m_lastEnd = e;
                m_lastNonEmpty = e > s;
                return true;
            }
            from = s + 1;
        }
        return false;
    }
    // Plain text and wildcards look at the folded text.
    WStringView haystack = text;
    if (!m_request.matchCase || m_wildcards)
    {
        if (m_foldedOf.data() != text.data() || m_foldedOf.size() != text.size())
        {
            m_folded.assign(text);
            if (!m_request.matchCase)
                MakeLowerBuffer(m_folded.data(), m_folded.size());
            m_foldedOf = text;
        }
        haystack = m_folded;
    }
    while (from < text.size())
    {
        size_t s = 0, length = 0;
        if (m_wildcards)
        {
            m_wildcards->StartForward();
            const ExactStrResult r = m_wildcards->CheckForward(m_folded.data() + from, text.size() - from);
            if (!r.found || r.offset < 0)
                return false;
            s = from + size_t(r.offset);
            length = r.length;
        }
        else
        {
            s = haystack.find(m_pattern, from);
            if (s == WStringView::npos)
                return false;
            length = m_pattern.size();
        }
        if (length > 0 && WholeWordAt(text, s, s + length))
        {
            start = s;
            end = s + length;
            return true;
        }
        from = s + 1;
    }
    return false;
}

void TextReplacer::AppendReplacement(WStringView text, WString& out) const
{
    const WString& with = m_request.replaceText;
    if (!m_regExp)
    {
        out += with;
        return;
    }
    for (size_t i = 0; i < with.size(); ++i)
    {
        const WChar c = with[i];
        if (c != u'\\' || i + 1 == with.size())
        {
            out += c;
            continue;
        }
        const WChar next = with[i + 1];
        if (next >= u'0' && next <= u'9')
        {
            size_t s = 0, e = 0;
            if (m_regExp->GetGroup(size_t(next - u'0'), s, e))
                out.append(text.substr(s, e - s));
            ++i;
        }
        else if (next == u'\\')
        {
            out += u'\\';
            ++i;
        }
        else
            out += c;
    }
}

uint64_t TextReplacer::Replace(WStringView text, WString& out, size_t maxChars)
{
    uint64_t count = 0;
    size_t from = 0, copied = 0;
    size_t start = 0, end = 0;
    m_foldedOf = {};
    m_lastEnd = 0;
    m_lastNonEmpty = false;
    m_overflowed = false;
    while (from <= text.size())
    {
        if (!NextMatch(text, from, start, end))
            break;
        if (count == 0)
        {
            out.clear();
            out.reserve(text.size());
        }
        out.append(text.substr(copied, start - copied));
        AppendReplacement(text, out);
        if (out.size() > maxChars)
        {
            m_overflowed = true;
            ReleaseFolded();
            return count;
        }
        copied = end;
        ++count;
        // An empty match moves on by one character, which is kept.
        from = end > start ? end : end + 1;
    }
    if (count > 0)
    {
        out.append(text.substr(copied));
        m_overflowed = out.size() > maxChars;
    }
    ReleaseFolded();
    return count;
}
