/*
 * Finds and replaces the matches of one prepared request, in decoded UTF-16 text or, for a plain
 * ASCII pattern, straight in the bytes of a file. Prepare picks the engine and sets the state the
 * searches rely on. Replace walks a decoded text with NextMatch and AppendReplacement, copying
 * what lies between matches; ReplaceUtf8 does the same over UTF-8 bytes and declines where case
 * folding could make the two differ. Between calls NextMatch keeps a folded copy of the text and
 * the end of the last expression match, so a scan begins at 0 and goes on in the same text.
 */
#include "jobs/find/TextReplacer.h"

#include "base/CharClasses.h"
#include "base/RegExpProcessor.h"
#include "base/Strings.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <functional>

// Sets up a compiled expression, a wildcard matcher, or neither for plain text, which is how
// NextMatch tells the kinds apart. The object is ready for searching only after a true result.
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
    m_utf8Replacement.clear();
    m_utf8Replaces = false;
    // Tested after folding, so a KELVIN SIGN in the find text counts as the ASCII 'k' when case is
    // ignored. Units below 0x80 narrow to bytes without loss.
    if (request.patternKind == FIND_PLAIN_TEXT &&
        std::all_of(m_pattern.begin(), m_pattern.end(), [](WChar c) { return c < 0x80; }))
    {
        m_asciiPattern.assign(m_pattern.begin(), m_pattern.end());
        // A lone surrogate of the replacement could pair with one of the
        // text around it once decoded text is written back.
        if (!HasLoneSurrogate(request.replaceText))
        {
            m_utf8Replacement = WideToUtf8(request.replaceText);
            m_utf8Replaces = true;
        }
    }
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

bool FoldedAsciiAt(const char* at, std::string_view pattern)
{
    for (size_t i = 0; i < pattern.size(); ++i)
        if (AsciiLower(at[i]) != pattern[i])
            return false;
    return true;
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Where the lower-case ASCII pattern stands in bytes of either case, from
// from on; npos where it does not. Sixteen places are looked at together:
// those whose first and last bytes are the pattern's (a letter's two cases
// differ only in bit 0x20) are compared whole.
size_t FindFoldedAscii(std::string_view bytes, size_t from, std::string_view pattern)
{
    const size_t length = pattern.size();
    if (from > bytes.size() || bytes.size() - from < length)
        return std::string_view::npos;
    const char* p = bytes.data();
    const size_t places = bytes.size() - length + 1;
    // The bit is set for letters only: OR-ing 0x20 into the text turns 'K' (0x4B) into 'k' (0x6B),
    // but for a pattern of '{' it would make '[' a candidate as well.
    const auto caseBit = [](char c) { return uint8_t(c >= 'a' && c <= 'z' ? 0x20 : 0); };
    const Bytes16 firstBit = Bytes16{} + caseBit(pattern[0]);
    const Bytes16 lastBit = Bytes16{} + caseBit(pattern[length - 1]);
    const Bytes16 first = Bytes16{} + uint8_t(pattern[0]);
    const Bytes16 last = Bytes16{} + uint8_t(pattern[length - 1]);
    size_t at = from;
    // The last byte read is at + length + 14, which the condition at + 16 <= places keeps below
    // bytes.size().
    for (; at + 16 <= places; at += 16)
    {
        Bytes16 a, z;
        std::memcpy(&a, p + at, sizeof a);
        std::memcpy(&z, p + at + length - 1, sizeof z);
        const auto hit = ((a | firstBit) == first) & ((z | lastBit) == last);
        uint64_t halves[2];
        std::memcpy(halves, &hit, sizeof halves);
        if ((halves[0] | halves[1]) == 0)
            continue;
        for (size_t k = 0; k < 16; ++k)
            if (hit[k] && FoldedAsciiAt(p + at + k, pattern))
                return at + k;
    }
    for (; at < places; ++at)
        if (FoldedAsciiAt(p + at, pattern))
            return at;
    return std::string_view::npos;
}

// ORs the text together eight bytes at a time and tests the top bits once at the end. The tail
// bytes go into the lowest byte of any, whose top bit the mask covers too.
bool HasByteAboveAscii(std::string_view bytes)
{
    size_t i = 0;
    uint64_t any = 0;
    for (; i + sizeof any <= bytes.size(); i += sizeof any)
    {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        any |= word;
    }
    for (; i < bytes.size(); ++i)
        any |= uint8_t(bytes[i]);
    return (any & 0x8080808080808080u) != 0;
}

const std::string_view kKelvinSign("\xE2\x84\xAA", 3);
const std::string_view kCapitalIWithDot("\xC4\xB0", 2);

bool HoldsBytes(std::string_view bytes, std::string_view what)
{
    return ::memmem(bytes.data(), bytes.size(), what.data(), what.size()) != nullptr;
}

// The code point of valid UTF-8 that begins at at.
char32_t CodePointAt(std::string_view text, size_t at)
{
    const auto b = uint8_t(text[at]);
    if (b < 0x80)
        return b;
    const size_t length = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // Keeps the payload bits of the lead byte: for C4 B0 the length is 2, the mask 0x1F, and 4 <<
    // 6 | 0x30 gives 0x130.
    char32_t cp = b & (0x7F >> length);
    for (size_t k = 1; k < length && at + k < text.size(); ++k)
        cp = (cp << 6) | (uint8_t(text[at + k]) & 0x3F);
    return cp;
}
} // namespace

size_t TextReplacer::FindAscii(std::string_view bytes, size_t from) const
{
    if (from > bytes.size())
        return std::string_view::npos;
    if (!m_request.matchCase)
        return FindFoldedAscii(bytes, from, m_asciiPattern);
    const void* at = ::memmem(bytes.data() + from, bytes.size() - from, m_asciiPattern.data(),
                              m_asciiPattern.size());
    return at ? size_t(static_cast<const char*>(at) - bytes.data()) : std::string_view::npos;
}

// Must give the answer WholeWordAt gives in the decoded text, so that both replaces agree. A
// character above U+FFFF is two UTF-16 units there and only the one touching the match is tested:
// for U+1F600 that is 0xDE00 before a match and 0xD83D after it.
bool TextReplacer::WholeWordAtUtf8(std::string_view text, size_t start, size_t end) const
{
    if (!m_request.wholeWord)
        return true;
    // The UTF-16 unit next to the match, as the decoded text has it.
    if (start > 0)
    {
        size_t lead = start - 1;
        while (lead > 0 && (uint8_t(text[lead]) & 0xC0) == 0x80)
            --lead;
        char32_t cp = CodePointAt(text, lead);
        if (cp >= 0x10000)
            cp = 0xDC00 + ((cp - 0x10000) & 0x3FF);
        if (IsAlnumW(WChar(cp)))
            return false;
    }
    if (end < text.size())
    {
        char32_t cp = CodePointAt(text, end);
        if (cp >= 0x10000)
            cp = 0xD800 + ((cp - 0x10000) >> 10);
        if (IsAlnumW(WChar(cp)))
            return false;
    }
    return true;
}

// With no match this returns true with count 0 and out as it was, so the caller must look at count
// too. maxBytes bounds the whole of out, including what it held before the call, and after an
// overflow out holds an unfinished text.
bool TextReplacer::ReplaceUtf8(std::string_view text, std::string& out, uint64_t& count,
                               size_t maxBytes)
{
    if (!m_utf8Replaces)
        return false;
    // Only these two letters outside ASCII fold to ASCII ones.
    if (!m_request.matchCase &&
        (HoldsBytes(text, kKelvinSign) || HoldsBytes(text, kCapitalIWithDot)))
        return false;
    m_overflowed = false;
    count = 0;
    const size_t length = m_asciiPattern.size();
    size_t copied = 0;
    for (size_t from = 0;;)
    {
        const size_t s = FindAscii(text, from);
        if (s == std::string_view::npos)
            break;
        if (!WholeWordAtUtf8(text, s, s + length))
        {
            // A refused place is retried one byte on, as a match may overlap it. copied stays
            // where it was, so the bytes passed over are still taken later.
            from = s + 1;
            continue;
        }
        if (count == 0)
            out.reserve(out.size() + text.size());
        out.append(text.substr(copied, s - copied));
        out += m_utf8Replacement;
        ++count;
        copied = from = s + length;
        if (out.size() > maxBytes)
        {
            m_overflowed = true;
            return true;
        }
    }
    if (count > 0)
    {
        out.append(text.substr(copied));
        m_overflowed = out.size() > maxBytes;
    }
    return true;
}

// An empty m_asciiPattern means the bytes can tell nothing, so the file has to be decoded. Whole
// word is not tested here: true only says that a match may be there.
bool TextReplacer::MayMatchBytes(std::string_view bytes) const
{
    if (m_asciiPattern.empty())
        return true;
    if (m_request.matchCase)
        return FindAscii(bytes, 0) != std::string_view::npos;
    if (FindAscii(bytes, 0) != std::string_view::npos)
        return true;
    // Two letters outside ASCII fold to ASCII ones: KELVIN SIGN to 'k' and
    // CAPITAL I WITH DOT ABOVE to 'i'. Where they stand, only the decoded
    // text can tell.
    return HasByteAboveAscii(bytes) &&
           (HoldsBytes(bytes, kKelvinSign) || HoldsBytes(bytes, kCapitalIWithDot));
}

// MayMatchBytes looks for the whole pattern or for one of those letters alone, so the longer of
// them is enough: a pattern of 10 bytes gives 10, one of 1 byte gives 3.
size_t TextReplacer::BytesAMatchSpans() const
{
    // The two letters above take up to three bytes.
    return std::max<size_t>(m_asciiPattern.size(), 3);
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

// To go on after a match the caller passes its end, or one more after an empty match. An
// expression may match empty at text.size(), so its loop includes that position; the other kinds
// need at least one unit. Offsets found in the folded copy hold for text, as folding is done in
// place.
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
        // The copy is made once for a scan and recognised by address and length alone, so the text
        // must not change between calls that go on from above 0.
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

// The groups are those of the last search of m_regExp, so this has to be called before the next
// NextMatch and with the same text. A group that GetGroup does not report adds nothing.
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
        // A backslash at the very end stays as typed. For \q the last branch adds the backslash
        // and the next turn adds q; \12 is group 1 followed by a 2.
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

// text must not be a view of out, which is cleared at the first match. On overflow the count
// leaves out the replacement that went too far, and out is unfinished.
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
        // copied stays at the end of the match even when from goes one further, so the character
        // stepped over is copied before the next match: replacing "a*" by "x" in "baac" gives
        // "xbxcx".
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
