/*
 * Turns one line of filter syntax into a matcher and tests texts, numbers and file times against
 * it. SetMask strips the prefixes and settles on a regular expression, wildcards, a numeric range,
 * a text or date range, or a list of masks separated by ';'. Match picks the test from the mode
 * flags that SetMask left, and each test compares its raw result with m_include last, which turns
 * it round for an excluding mask. IsSubsetOf compares two masks that are already set.
 */
#include "base/MaskProcessor.h"

#include "base/DateTimeParse.h"
#include "base/LogManager.h"
#include "base/Strings.h"

#include <algorithm>

namespace
{
// Both the default count and the lower limit for a given one.
constexpr uint32_t kMinCount = 2;
constexpr uint32_t kMaxCount = 1000000;

bool StartsWith(const WString& s, const char16_t* prefix)
{
    // A string shorter than the prefix compares unequal, so short lines need no length check.
    return s.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

// A part of a mask at a position of the text; '?' takes any one character.
bool PartAt(const WString& part, const WString& text, size_t at)
{
    // The position is checked first, because the unsigned subtraction would wrap if it lay past
    // the end.
    if (at > text.size() || text.size() - at < part.size())
        return false;
    for (size_t i = 0; i < part.size(); ++i)
        if (part[i] != u'?' && part[i] != text[at + i])
            return false;
    return true;
}
} // namespace

MaskProcessor::MaskProcessor() = default;
MaskProcessor::~MaskProcessor() = default;

bool MaskProcessor::SetMask(const WString& line)
{
    m_include = true;
    m_caseSensitive = false;
    m_regExpMode = m_wildcardMode = m_numericRange = m_textRange = false;
    m_pRegex.reset();
    m_pWildcardsProcessor.reset();
    // Ranges start fully open, from 0 to the largest 64-bit value, so a bound that is left out or
    // cannot be read as a date does not restrict anything.
    m_lowNumber = 0;
    m_highNumber = ~uint64_t(0);
    m_lowText.clear();
    m_highText.clear();
    m_lowTime = 0;
    m_highTime = ~uint64_t(0);
    m_count = kMinCount;
    m_maskText = line;
    // An alias, not a copy: each erase below shortens m_maskText itself, and ParseRange changes t
    // when it assigns m_maskText.
    WString& t = m_maskText;

    // Prefixes are recognized in this order only: count, "/!", "/-", then one of "/@", "/%" or
    // "/[". In "/-/!abc" the "/!" is therefore left in the mask text.
    if (StartsWith(t, u"/${"))
    {
        const size_t close = t.find(u'}', 3);
        WString number = t.substr(3, close == WString::npos ? WString::npos : close - 3);
        Trim(number);
        // "/${1}" is raised to 2 and "/${5000000}" lowered to 1000000; empty braces keep the
        // default.
        if (!number.empty())
            m_count = std::clamp(StrToUInt(number), kMinCount, kMaxCount);
        t.erase(0, close == WString::npos ? 3 : close + 1);
        m_countGiven = true;
    }
    else if (StartsWith(t, u"/$"))
    {
        m_countGiven = true;
        m_count = kMinCount;
        t.erase(0, 2);
    }
    if (StartsWith(t, u"/!"))
    {
        m_include = false;
        t.erase(0, 2);
    }
    if (StartsWith(t, u"/-"))
    {
        m_caseSensitive = true;
        t.erase(0, 2);
    }
    if (StartsWith(t, u"/@"))
    {
        t.erase(0, 2);
        m_pRegex = std::make_unique<CompiledRegExp>();
        m_regExpMode = m_pRegex->Parse(t, m_caseSensitive);
        // A pattern that does not parse leaves all mode flags off, so its text, without the "/@",
        // is read below as a list of plain masks.
        if (!m_regExpMode)
            m_pRegex.reset();
    }
    else if (StartsWith(t, u"/%"))
    {
        t.erase(0, 2);
        m_wildcardMode = true;
        m_pWildcardsProcessor = std::make_unique<WildcardsProcessor>();
        m_pWildcardsProcessor->SetPattern(t, m_caseSensitive, false);
    }
    else if (StartsWith(t, u"/["))
        ParseRange(t.substr(2));

    m_masks.clear();
    m_vecFileMasks.clear();
    // In these modes the single entry only marks the mask as not empty, for Match and for the
    // return value; the text is not split at ';' or '*'.
    if (m_regExpMode || m_wildcardMode || m_numericRange || m_textRange)
    {
        if (!t.empty())
        {
            m_masks.push_back(t);
            m_vecFileMasks.push_back({t});
        }
    }
    else
    {
        // A lowered copy is split, so m_maskText keeps its case. PartAt compares characters
        // exactly, which is why MatchMasksInPlace has to lower the text as well.
        WString list = t;
        if (!m_caseSensitive)
            MakeLower(list);
        size_t pos = 0;
        while (pos < list.size())
        {
            WString mask = GetNextToken(list, pos, u";");
            Trim(mask);
            if (mask.empty())
                continue;
            // The pieces between the stars, with an empty piece at an end where a star stands:
            // "*.txt" gives {"", ".txt"}, "a*b" and "a**b" give {"a", "b"}, and "*" gives {"",
            // ""}. A single piece thus means a mask without a star.
            std::vector<WString> parts;
            if (mask.front() == u'*')
                parts.emplace_back();
            size_t start = 0;
            while (start < mask.size())
            {
                size_t star = mask.find(u'*', start);
                if (star == WString::npos)
                    star = mask.size();
                if (star > start)
                    parts.push_back(mask.substr(start, star - start));
                start = star + 1;
            }
            if (mask.back() == u'*')
                parts.emplace_back();
            m_masks.push_back(mask);
            if (!(parts.size() == 1 && parts[0].empty()))
                m_vecFileMasks.push_back(std::move(parts));
        }
    }
    // Sorted so that IsSubsetOf finds "*.c;*.h" equal to "*.h;*.c". m_vecFileMasks keeps the typed
    // order, so indexes into the two lists do not correspond.
    std::sort(m_masks.begin(), m_masks.end());
    return !m_vecFileMasks.empty();
}

// "low-high" up to the first '[', ']' or '*'. Without a '-' no range is set
// and the line stays a list of plain masks, "/[" included.
void MaskProcessor::ParseRange(const WString& rest)
{
    size_t pos = 0;
    const WString token = GetNextToken(rest, pos, u"[]*");
    // The first '-' splits the token: "10-20]" gives low "10" and high "20". Bounds are taken as
    // text or dates only if one of them contains a '/'.
    const size_t dash = token.find(u'-');
    if (dash == WString::npos)
        return;
    const WString low = token.substr(0, dash);
    const WString high = token.substr(dash + 1);
    m_maskText = rest;
    if (low.find(u'/') == WString::npos && high.find(u'/') == WString::npos)
    {
        m_numericRange = true;
        if (!low.empty())
            m_lowNumber = StrToUInt64(low);
        if (!high.empty())
            m_highNumber = StrToUInt64(high);
        return;
    }
    m_textRange = true;
    m_lowText = low;
    m_highText = high;
    // The text bounds serve Match and the time bounds MatchFileTime, so one range works for both
    // kinds of column.
    uint64_t ft = 0;
    if (ParseDateTimeToFileTime(low, ft))
        m_lowTime = ft;
    if (ParseDateTimeToFileTime(high, ft))
        m_highTime = ft;
}

void MaskProcessor::CopyFrom(const MaskProcessor& other)
{
    if (this == &other)
        return;
    m_include = other.m_include;
    m_caseSensitive = other.m_caseSensitive;
    m_regExpMode = other.m_regExpMode;
    m_wildcardMode = other.m_wildcardMode;
    m_numericRange = other.m_numericRange;
    m_lowNumber = other.m_lowNumber;
    m_highNumber = other.m_highNumber;
    m_textRange = other.m_textRange;
    m_lowText = other.m_lowText;
    m_highText = other.m_highText;
    m_lowTime = other.m_lowTime;
    m_highTime = other.m_highTime;
    m_maskText = other.m_maskText;
    m_masks = other.m_masks;
    m_vecFileMasks = other.m_vecFileMasks;
    // The two matchers are held by owning pointers and cannot be shared, so they are built anew
    // from m_maskText, which no longer has its prefixes.
    m_pRegex.reset();
    m_pWildcardsProcessor.reset();
    if (m_regExpMode)
    {
        m_pRegex = std::make_unique<CompiledRegExp>();
        if (!m_pRegex->Parse(m_maskText, m_caseSensitive))
        {
            m_regExpMode = false;
            m_pRegex.reset();
        }
    }
    if (m_wildcardMode)
    {
        m_pWildcardsProcessor = std::make_unique<WildcardsProcessor>();
        m_pWildcardsProcessor->SetPattern(m_maskText, m_caseSensitive, false);
    }
}

bool MaskProcessor::Match(WString text)
{
    // An empty mask accepts everything, and an empty "/!" mask nothing.
    if (m_vecFileMasks.empty())
        return m_include;
    if (m_regExpMode)
        return MatchRegExp(std::move(text));
    if (m_wildcardMode)
        return MatchWildcards(std::move(text));
    if (m_numericRange)
        return MatchNumber(StrToUInt64(text));
    if (m_textRange)
    {
        const bool inside = (m_lowText.empty() || CompareCollate(text, m_lowText) >= 0) &&
                            (m_highText.empty() || CompareCollate(text, m_highText) <= 0);
        return inside == m_include;
    }
    return MatchMasks(std::move(text));
}

bool MaskProcessor::MatchParts(const std::vector<WString>& parts, const WString& text) const
{
    const size_t count = parts.size();
    if (count == 0)
    {
        ReportAssertionA("_size > 0", __FILE__, __LINE__);
        return false;
    }
    if (count == 1)
    {
        // Without a '*' the mask is compared whole; '?' is then an ordinary character.
        if (parts[0].empty())
        {
            ReportAssertionA("vecTmp[ 0 ].length() != 0", __FILE__, __LINE__);
            return true;
        }
        return CompareCollate(parts[0], text) == 0;
    }
    // pos is the end of the text already used. Pieces may not overlap: "ab*ba" rejects "aba", as
    // "ab" uses two characters and only one is left for "ba".
    size_t pos = 0;
    const WString& first = parts[0];
    if (!first.empty())
    {
        if (!PartAt(first, text, 0))
            return false;
        pos = first.size();
    }
    for (size_t k = 1; k + 1 < count; ++k)
    {
        const WString& part = parts[k];
        if (part.empty())
        {
            // SetMask puts empty pieces only at the ends, never between two others.
            ReportAssertionA("nLenTmp > 0", __FILE__, __LINE__);
            continue;
        }
        if (pos >= text.size())
            return false;
        // The leftmost fit is enough, because it leaves the most text for the pieces that follow,
        // so no backtracking is needed.
        size_t at = pos;
        while (at + part.size() <= text.size() && !PartAt(part, text, at))
            ++at;
        if (at + part.size() > text.size())
            return false;
        pos = at + part.size();
    }
    const WString& last = parts.back();
    if (last.empty())
        return true;
    if (text.size() < last.size() || text.size() - last.size() < pos)
        return false;
    // The last piece is tied to the end of the text: for "a*b*c" and "aXbYc", pos is 3 after "b"
    // and "c" is tested at 4.
    return PartAt(last, text, text.size() - last.size());
}

bool MaskProcessor::MatchMasks(WString text) const
{
    return MatchMasksInPlace(text);
}

// Lowers the caller's own string unless the mask is case-sensitive; MatchMasks works on a copy
// instead. Call it only with masks set: without them it logs an assertion and an including mask
// rejects, where Match would accept.
bool MaskProcessor::MatchMasksInPlace(WString& text) const
{
    VARKEL_ASSERT(m_vecFileMasks.size() > 0);
    if (!m_caseSensitive)
        MakeLower(text);
    bool any = false;
    for (const auto& parts : m_vecFileMasks)
        if (MatchParts(parts, text))
        {
            any = true;
            break;
        }
    return any == m_include;
}

bool MaskProcessor::MatchRegExp(WString text)
{
    VARKEL_ASSERT(m_pRegex != 0);
    if (!m_caseSensitive)
        MakeLower(text);
    // The assertion only logs, so the pointer is tested again; without a matcher the result counts
    // as no match.
    const bool matched = m_pRegex && m_pRegex->Matches(text.data(), text.size());
    return matched == m_include;
}

bool MaskProcessor::MatchWildcards(WString text)
{
    VARKEL_ASSERT(m_pWildcardsProcessor != 0);
    if (!m_caseSensitive)
        MakeLower(text);
    size_t len = 0;
    // Zero is a hit too; only a negative result means nothing was found.
    const bool found =
        m_pWildcardsProcessor && m_pWildcardsProcessor->Find(text.data(), text.size(), len, 1) >= 0;
    return found == m_include;
}

bool MaskProcessor::MatchNumber(uint64_t value) const
{
    const bool inside = value >= m_lowNumber && value <= m_highNumber;
    return inside == m_include;
}

// Unless a date range was set, the bounds are still fully open and m_include alone decides.
bool MaskProcessor::MatchFileTime(uint64_t fileTime) const
{
    const bool inside = fileTime >= m_lowTime && fileTime <= m_highTime;
    return inside == m_include;
}

// True when other is known to accept nothing beyond what this mask accepts, so other is the
// narrower one: 0-100 called with 10-20 gives true. False means only that this was not
// established; "*.txt" called with "a*.txt" gives false, since mask lists must be equal. Excluding
// masks always give false.
bool MaskProcessor::IsSubsetOf(const MaskProcessor& other) const
{
    if (!m_include || !other.m_include)
        return false;
    if (m_caseSensitive != other.m_caseSensitive || m_regExpMode != other.m_regExpMode ||
        m_wildcardMode != other.m_wildcardMode || m_numericRange != other.m_numericRange ||
        m_textRange != other.m_textRange)
        return false;
    if (m_numericRange)
        return m_lowNumber <= other.m_lowNumber && other.m_highNumber <= m_highNumber;
    if (m_textRange)
    {
        // If this mask has a lower bound, other needs one as well, since an open side would reach
        // further.
        const bool lowOk = m_lowText.empty() || (!other.m_lowText.empty() &&
                                                 CompareCollate(other.m_lowText, m_lowText) >= 0);
        const bool highOk =
            m_highText.empty() ||
            (!other.m_highText.empty() && CompareCollate(other.m_highText, m_highText) <= 0);
        // Date columns test the bounds as times, where "2020/10/31" comes
        // after "2020/9/30" although it collates before it: a range is
        // narrower only when it is narrower both ways. A bound that reads as
        // no date is open for times.
        const bool timesInside = m_lowTime <= other.m_lowTime && other.m_highTime <= m_highTime;
        return lowOk && highOk && timesInside;
    }
    if (m_masks.size() != other.m_masks.size())
        return false;
    for (size_t i = 0; i < m_masks.size(); ++i)
    {
        const bool equal = CompareCollate(m_masks[i], other.m_masks[i]) == 0 ||
                           (!m_caseSensitive && CompareNoCase(m_masks[i], other.m_masks[i]) == 0);
        if (!equal)
            return false;
    }
    return true;
}
