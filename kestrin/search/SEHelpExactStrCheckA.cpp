#include "kestrin/search/SEHelpExactStrCheckA.h"

#include "base/ByteSearch.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Whether the ANSI lower-case table folds ASCII as ASCII does (A-Z to a-z,
// nothing else below 0x80), remembered per table.
bool AsciiFoldsPlainly(const unsigned char* lower)
{
    static std::atomic<const unsigned char*> checked{nullptr};
    if (checked.load(std::memory_order_acquire) == lower)
        return true;
    for (unsigned b = 0; b < 0x80; ++b)
        if (lower[b] != ((b >= 'A' && b <= 'Z') ? b + 0x20 : b))
            return false;
    checked.store(lower, std::memory_order_release);
    return true;
}

// MakeLowerBufferA, sixteen (or eight) ASCII bytes at a time: the table is
// needed only for runs with bytes of 0x80 and above.
void LowerBlock(char* p, size_t n)
{
    const unsigned char* lower = GetAnsiLowerTable();
    if (!AsciiFoldsPlainly(lower))
    {
        MakeLowerBufferA(p, n);
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    // Bytes below 0x80 are positive as signed bytes, so signed comparisons
    // bound 'A' to 'Z'.
    const __m128i beforeA = _mm_set1_epi8('A' - 1);
    const __m128i afterZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v) != 0)
        {
            for (size_t k = i; k < i + 16; ++k)
                p[k] = char(lower[static_cast<unsigned char>(p[k])]);
            continue;
        }
        const __m128i upper =
            _mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmplt_epi8(v, afterZ));
        v = _mm_or_si128(v, _mm_and_si128(upper, caseBit));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    }
#endif
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & highs)
        {
            for (size_t k = i; k < i + 8; ++k)
                p[k] = char(lower[static_cast<unsigned char>(p[k])]);
            continue;
        }
        // Bytes below 0x80: adding never carries into the next byte. The
        // high bit of (b + 0x3F) is set from 'A' on, that of (b + 0x25) from
        // past 'Z' on.
        const uint64_t fromA = w + (0x80 - 'A') * ones;
        const uint64_t pastZ = w + (0x80 - 'Z' - 1) * ones;
        w |= ((fromA & ~pastZ) & highs) >> 2;
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i)
        p[i] = char(lower[static_cast<unsigned char>(p[i])]);
}

// A table that folds a byte it has folded once more would make a block
// read partly lowered otherwise than one lowered whole: such a table is not
// used to search folded.
bool FoldsOnce(const unsigned char* lower)
{
    for (unsigned b = 0; b < 256; ++b)
        if (lower[lower[b]] != lower[b])
            return false;
    return true;
}

} // namespace

std::string LeadingLiteral(const std::string& pattern, uint32_t mode)
{
    if (mode != SEHelpExactStrCheck::MODE_REGEXP && mode != SEHelpExactStrCheck::MODE_WILDCARDS)
        return std::string();
    if (mode == SEHelpExactStrCheck::MODE_REGEXP && pattern.find('|') != std::string::npos)
        return std::string();
    // The dialect's word edges ('<', '>'), "must not follow" ('!') and
    // shortcuts (":i" and the like) end the plain run too.
    const char* special =
        mode == SEHelpExactStrCheck::MODE_REGEXP ? "\\.[](){}*+?^$|<>!:" : "*?#[]\\";
    size_t at = 0;
    // A match that must begin a line still begins with what follows.
    if (mode == SEHelpExactStrCheck::MODE_REGEXP && pattern.starts_with("^"))
        at = 1;
    std::string literal;
    for (; at < pattern.size(); ++at)
    {
        const unsigned char c = static_cast<unsigned char>(pattern[at]);
        if (c < 0x20 || c >= 0x7F || std::strchr(special, c))
            break;
        literal.push_back(char(c));
    }
    // "ab*", "ab?" and "ab{0,2}" need not hold the b.
    if (mode == SEHelpExactStrCheck::MODE_REGEXP && at < pattern.size() && !literal.empty() &&
        (pattern[at] == '*' || pattern[at] == '?' || pattern[at] == '{'))
        literal.pop_back();
    return literal.size() >= 2 ? literal : std::string();
}

SEHelpExactStrCheckA::SEHelpExactStrCheckA() = default;

SEHelpExactStrCheckA::~SEHelpExactStrCheckA() = default;

bool SEHelpExactStrCheckA::SetPattern(const std::string& text, bool matchCase, bool wholeWord,
                                      uint32_t mode)
{
    m_pWide.reset();
    m_pRegExp.reset();
    ForgetCarry();
    m_bFound = false;
    m_bLeftUnfolded = false;
    m_pFoldedFor = nullptr;
    m_bFoldedReady = false;
    if (!m_plain.SetPattern(text.data(), text.size(), matchCase, wholeWord, mode))
        return false;
    m_literal.clear();
    m_pLiteralFold = nullptr;
    m_bLiteralFolded = false;
    if (mode == SEHelpExactStrCheck::MODE_REGEXP)
    {
        // As the wide matcher takes it: folded unless matching case; an
        // expression that does not compile finds nothing.
        WString wide = AnsiToWide(text);
        if (!matchCase)
            MakeLowerBuffer(wide.data(), wide.size());
        m_pRegExp = std::make_unique<RegExpProcessor>();
        m_pRegExp->Compile(wide, matchCase, wholeWord);
        m_literal = LeadingLiteral(text, mode);
    }
    else if (mode != SEHelpExactStrCheck::MODE_PLAIN)
    {
        const WString wide = AnsiToWide(text);
        m_pWide = std::make_unique<SEHelpExactStrCheck>();
        if (!m_pWide->SetPattern(wide.data(), wide.size(), matchCase, wholeWord, mode))
            m_pWide.reset();
        else
            m_literal = LeadingLiteral(text, mode);
    }
    return true;
}

bool SEHelpExactStrCheckA::MayMatch(const char* block, size_t length)
{
    return FirstLiteral(block, length) != std::string::npos;
}

size_t SEHelpExactStrCheckA::FirstLiteral(const char* block, size_t length)
{
    if (m_literal.empty())
        return 0;
    const char* at = nullptr;
    if (m_plain.IsMatchCase())
        at = FindBytes(block, length, m_literal.data(), m_literal.size());
    else
    {
        const unsigned char* lower = GetAnsiLowerTable();
        if (lower != m_pLiteralFold)
        {
            m_pLiteralFold = lower;
            // The literal is searched folded.
            std::string folded = m_literal;
            for (char& c : folded)
                c = char(lower[static_cast<unsigned char>(c)]);
            m_bLiteralFolded =
                FoldsOnce(lower) && m_literalFolded.Prepare(folded.data(), folded.size(), lower);
        }
        if (!m_bLiteralFolded)
            return 0;
        at = m_literalFolded.Find(block, length);
    }
    return at ? size_t(at - block) : std::string::npos;
}

void SEHelpExactStrCheckA::Reset()
{
    m_bLeftUnfolded = false;
    m_bFound = false;
    m_plain.StartForward();
    if (m_pWide)
        m_pWide->StartForward();
    ForgetCarry();
}

void SEHelpExactStrCheckA::ForgetCarry()
{
    m_carry.clear();
    m_nCarryFrom = 0;
    m_carryBytes.clear();
    // A long text carried is not kept for the next resource.
    if (m_carry.capacity() > 4 * kCarryContext + 64)
        WString().swap(m_carry);
}

bool SEHelpExactStrCheckA::PrepareFolded()
{
    const unsigned char* lower = GetAnsiLowerTable();
    if (lower != m_pFoldedFor)
    {
        m_pFoldedFor = lower;
        m_bFoldedReady = FoldsOnce(lower) && m_folded.Prepare(m_plain.GetPattern(),
                                                        m_plain.GetPatternLength(), lower);
    }
    return m_bFoldedReady;
}

void SEHelpExactStrCheckA::Check(BYTE* block, uint32_t length, bool last)
{
    m_bLeftUnfolded = false;
    if (m_bFound || !block || length == 0)
        return;
    char* bytes = reinterpret_cast<char*>(block);
    const size_t m = m_plain.GetPatternLength();
    if (m_plain.GetMode() == SEHelpExactStrCheck::MODE_PLAIN && m != 0 && length >= 2 * m)
    {
        // Most blocks do not hold the text: they are read through the
        // lower-case table, not rewritten, and only the first and last m
        // bytes the scan below sees get lower-cased (by the scan).
        const bool folded = !m_plain.IsMatchCase() && PrepareFolded();
        const char* at = folded ? m_folded.Find(bytes, length) : nullptr;
        // Any place that holds the text is a match unless it must be a whole
        // word: the block need not be lower-cased or scanned again.
        if (at && !m_plain.IsWholeWord())
        {
            m_bLeftUnfolded = true;
            m_bFound = true;
            return;
        }
        if (at)
        {
            m_bLeftUnfolded = true;
            CheckWholeWords(bytes, length, at, m_pFoldedFor);
            return;
        }
        if (folded && !at)
        {
            m_bLeftUnfolded = true;
            m_bFound = m_plain.CheckForward(bytes, m).found;
            if (!m_bFound)
            {
                m_plain.StartForward();
                m_plain.CheckForward(bytes + length - m, m);
            }
            return;
        }
        if (!m_plain.IsMatchCase())
            LowerBlock(bytes, length);
        // Most blocks do not hold the text at all. When no window inside the
        // block does, only the windows that begin in the previous blocks'
        // tail can match. The scan sees the block's first m bytes (those
        // windows end before the last of them, so the byte after each is
        // there for the whole-word test; the window of all m bytes lies
        // inside the block and cannot match), then restarts on the block's
        // last m bytes, which leaves it exactly as a scan of the whole block
        // would (window sums and tail of the last m bytes).
        const char* first = FindBytes(bytes, length, m_plain.GetPattern(), m);
        if (!first)
        {
            m_bFound = m_plain.CheckForward(bytes, m).found;
            if (!m_bFound)
            {
                m_plain.StartForward();
                m_plain.CheckForward(bytes + length - m, m);
            }
            return;
        }
        // Matching case, any place that holds the text is a match unless it
        // must be a whole word. (A block lower-cased here is lower-cased
        // again by the scan: only a block taken as it came is searched
        // without it.)
        if (m_plain.IsMatchCase())
        {
            if (m_plain.IsWholeWord())
                CheckWholeWords(bytes, length, first, nullptr);
            else
                m_bFound = true;
            return;
        }
    }
    if (m_pRegExp)
    {
        CheckExpression(bytes, length, last);
        return;
    }
    // A block without the text every match begins with holds no match:
    // it is neither lower-cased nor turned into UTF-16 for the expression.
    if (m_pWide && !MayMatch(bytes, length))
        return;
    // The plain scan lower-cases the block first in every mode.
    m_bFound = m_plain.CheckForward(bytes, length).found;
    if (m_bFound || !m_pWide)
        return;
    m_wideBlock.resize(length);
    for (uint32_t i = 0; i < length; ++i)
        m_wideBlock[i] = AnsiByteToWide(block[i]);
    m_bFound = m_pWide->CheckForward(m_wideBlock.data(), length).found;
}

void SEHelpExactStrCheckA::CheckWholeWords(const char* bytes, size_t length, const char* first,
                                           const unsigned char* fold)
{
    const size_t m = m_plain.GetPatternLength();
    const char* pattern = m_plain.GetPattern();
    const auto folded = [fold](char c)
    { return fold ? char(fold[static_cast<unsigned char>(c)]) : c; };
    const auto wordChar = [&](char c) { return AnsiExactStrRule::IsWordChar(folded(c)); };
    // The places that begin in the text before the block, where the scan
    // keeps the characters it saw last, already folded. A place's end
    // lies inside the block (it is at least 2m long), so the character
    // after it is always there to look at.
    const char* tail = m_plain.GetTail();
    const size_t nTail = m_plain.GetTailLength();
    for (size_t s = std::min(m - 1, nTail); s >= 1; --s)
    {
        if (std::memcmp(tail + nTail - s, pattern, s) != 0)
            continue;
        size_t k = 0;
        while (k < m - s && folded(bytes[k]) == pattern[s + k])
            ++k;
        if (k < m - s || wordChar(bytes[m - s]))
            continue;
        if (nTail > s && AnsiExactStrRule::IsWordChar(tail[nTail - s - 1]))
            continue;
        m_bFound = true;
        return;
    }
    // The places inside the block, from the first: the character after one
    // that ends the block is in the next block, which is not looked at.
    for (const char* at = first; at;)
    {
        const size_t p = size_t(at - bytes);
        const bool before = p > 0 ? wordChar(bytes[p - 1])
                                  : nTail > 0 && AnsiExactStrRule::IsWordChar(tail[nTail - 1]);
        if (!before && (p + m == length || !wordChar(bytes[p + m])))
        {
            m_bFound = true;
            return;
        }
        if (p + 1 + m > length)
            break;
        at = fold ? m_folded.Find(at + 1, length - p - 1)
                  : FindBytes(at + 1, length - p - 1, pattern, m);
    }
    m_plain.ContinueForwardAfter(bytes + length - m);
}

void SEHelpExactStrCheckA::AppendWide(WString& wide, const char* bytes, size_t length,
                                      bool lowered) const
{
    const size_t at = wide.size();
    wide.resize(at + length);
    WChar* out = wide.data() + at;
    // The code page's table, looked up and folded once per block rather
    // than per byte.
    WChar toWide[256];
    const unsigned char* lower =
        lowered || m_plain.IsMatchCase() ? nullptr : GetAnsiLowerTable();
    for (unsigned b = 0; b < 256; ++b)
        toWide[b] = AnsiByteToWide(lower ? lower[b] : static_cast<unsigned char>(b));
    // The wide folding goes character by character: it folds the table.
    if (!m_plain.IsMatchCase())
        MakeLowerBuffer(toWide, 256);
    for (size_t i = 0; i < length; ++i)
        out[i] = toWide[static_cast<unsigned char>(bytes[i])];
}

void SEHelpExactStrCheckA::CheckExpression(char* bytes, uint32_t length, bool last)
{
    const size_t literalTail = m_literal.empty() ? 0 : m_literal.size() - 1;
    // Only the end of a block passed over may be under way: a block
    // without the text every match begins with, also across the edge,
    // holds no match's beginning either.
    const bool underWay = m_nCarryFrom < m_carry.size();
    size_t first = 0;
    if (!underWay || !m_carryBytes.empty())
    {
        first = FirstLiteral(bytes, length);
        bool may = first != std::string::npos;
        if (!may && !m_carryBytes.empty())
        {
            std::string edge = m_carryBytes;
            edge.append(bytes, std::min<size_t>(length, literalTail));
            may = MayMatch(edge.data(), edge.size());
        }
        if (!may)
        {
            if (last)
            {
                ForgetCarry();
                return;
            }
            // What may begin a match in the next block: the last characters
            // short of the text (of this block and, when it is shorter, of
            // those passed over before it), with those the edges look back at.
            const size_t seen = std::min<size_t>(length, literalTail + kCarryContext);
            AppendWide(m_carry, bytes + length - seen, seen, false);
            if (m_carry.size() > literalTail + kCarryContext)
                m_carry.erase(0, m_carry.size() - literalTail - kCarryContext);
            m_carryBytes.append(bytes + length - std::min<size_t>(length, literalTail),
                                std::min<size_t>(length, literalTail));
            if (m_carryBytes.size() > literalTail)
                m_carryBytes.erase(0, m_carryBytes.size() - literalTail);
            m_nCarryFrom = m_carry.size() - m_carryBytes.size();
            return;
        }
    }
    // The plain scan lower-cases the block first in every mode.
    m_plain.CheckForward(bytes, length);
    // No match begins before the first place that holds the text every
    // match begins with: with nothing under way, the block is searched from
    // there, after the few characters the edges look back at.
    const size_t skip =
        !underWay && first != std::string::npos && first > kCarryContext ? first - kCarryContext
                                                                           : 0;
    WString& text = m_wideBlock;
    if (skip)
        text.clear();
    else
        text.assign(m_carry);
    const size_t start = skip ? kCarryContext : m_nCarryFrom;
    AppendWide(text, bytes + skip, length - skip, true);
    const size_t n = text.size();
    size_t matchLength = 0, pending = n;
    int64_t at = m_pRegExp->FindBeforeMore(text.data(), n, start, !last, matchLength, pending);
    if (at < 0 && !last && pending < n && n - pending > kMaxCarry)
    {
        // Under way for too long to carry: decided within the text at hand.
        at = m_pRegExp->FindBeforeMore(text.data(), n, pending, false, matchLength, pending);
        pending = n - kMaxCarry;
    }
    if (at >= 0 || last)
    {
        m_bFound = at >= 0;
        ForgetCarry();
        return;
    }
    const size_t from = pending - std::min(pending, kCarryContext);
    m_carry.assign(text.data() + from, n - from);
    m_nCarryFrom = pending - from;
    m_carryBytes.clear();
}

void SEHelpExactStrCheckA::Finish()
{
    if (!m_bFound && m_pRegExp && m_nCarryFrom < m_carry.size())
    {
        size_t matchLength = 0, pending = 0;
        m_bFound = m_pRegExp->FindBeforeMore(m_carry.data(), m_carry.size(), m_nCarryFrom, false,
                                             matchLength, pending) >= 0;
    }
    ForgetCarry();
}
