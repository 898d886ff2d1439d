// SEHelpExactStrCheck looks for one pattern in a text that arrives in chunks,
// forward from the start of the text or backward from its end, without ever
// holding the whole text. The viewers and the table feed it the chunks of
// their documents for find and find next; the engine's search without an
// index uses the 8-bit form of the same template.
//
// Plain text (mode 0) is found with two rolling sums over a window of the
// pattern's length; characters are compared only when both sums agree, so
// the cost is proportional to the text and feeding allocates nothing. The
// last m characters of earlier chunks are kept in a tail, so a plain match
// that straddles chunks is found. Regular expressions (mode 1) and wildcard
// patterns (mode 2) are searched in each chunk on its own (wide characters
// only; the 8-bit form finds nothing in those modes).
//
// The template takes the character type and its rule: the value a character
// adds to the sums, the word-character test of the whole-word option and the
// case folding. Unless matching case, every chunk is lower-cased in place, so
// the caller's buffer changes.
//
// Whole word: the character after the match (in scan order) must not be a
// word character unless the match reaches the far end of the chunk (the next
// chunk is not looked at); the one before it must not be one either, looked
// up in the tail when the match begins at the chunk's edge.
#pragma once

#include "base/CharClasses.h"
#include "base/FindReplaceRequest.h"
#include "base/LogManager.h"
#include "base/RegExpProcessor.h"
#include "base/Strings.h"
#include "base/WildcardsProcessor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// What one chunk gave.
struct ExactStrResult
{
    bool found = false;
    // The match began (in scan order) in an earlier chunk: forward its first
    // character lies before this chunk (offset < 0), backward its last
    // character lies after it (offset >= the chunk's length).
    bool startsInPreviousChunk = false;
    // Forward: the offset of the match's first character; backward: of its
    // last character; counted from the start of this chunk in text order.
    // Valid only when found.
    int64_t offset = -1;
    size_t length = 0;
};

// The rule of the wide checker: characters add their code unit + 1, words are
// made of letters and digits of any script.
struct WideExactStrRule
{
    static constexpr const WChar* kSourceName = u"SEHelpExactStrCheckW";
    static uint64_t SumValue(WChar c) { return uint64_t(c) + 1; }
    static bool IsWordChar(WChar c) { return IsAlnumW(c); }
    static void LowerBuffer(WChar* p, size_t n) { MakeLowerBuffer(p, n); }
};

template <typename Ch, typename Rule> class SEHelpExactStrCheckT
{
public:
    enum : uint32_t
    {
        MODE_PLAIN = 0,
        MODE_REGEXP = 1,
        MODE_WILDCARDS = 2
    };

    SEHelpExactStrCheckT() = default;
    virtual ~SEHelpExactStrCheckT() = default;
    SEHelpExactStrCheckT(const SEHelpExactStrCheckT&) = delete;
    SEHelpExactStrCheckT& operator=(const SEHelpExactStrCheckT&) = delete;

    // False for no characters, a length of 0 or an unknown mode. A regular
    // expression the dialect rejects still gives true; it then finds nothing.
    // Leaves the checker started forward.
    bool SetPattern(const Ch* chars, size_t len, bool matchCase, bool wholeWord, uint32_t mode)
    {
        if (!chars || len == 0 || mode > MODE_WILDCARDS)
            return false;
        m_pattern.assign(chars, chars + len);
        if (!matchCase)
            Rule::LowerBuffer(m_pattern.data(), m_pattern.size());
        m_matchCase = matchCase;
        m_wholeWord = wholeWord;
        m_mode = mode;
        m_wildcardsProcessor.reset();
        m_regExpProcessor.reset();
        if constexpr (std::is_same_v<Ch, WChar>)
        {
            const WString text(m_pattern.begin(), m_pattern.end());
            if (mode == MODE_WILDCARDS)
            {
                m_wildcardsProcessor = std::make_unique<WildcardsProcessor>();
                m_wildcardsProcessor->SetPattern(text, matchCase, wholeWord);
            }
            else if (mode == MODE_REGEXP)
            {
                m_regExpProcessor = std::make_unique<RegExpProcessor>();
                m_regExpProcessor->Compile(text, matchCase, wholeWord);
            }
        }
        m_scanPattern.resize(len);
        m_tail.assign(len, Ch());
        m_nScanMadeFor = -1;
        Start(false);
        return true;
    }

    void StartForward() { Start(false); }
    void StartBackward() { Start(true); }

    // Feed the next chunk of a forward (backward) scan; a scan started the
    // other way finds nothing.
    ExactStrResult CheckForward(Ch* chunk, size_t len) { return Check(chunk, len, false); }
    ExactStrResult CheckBackward(Ch* chunk, size_t len) { return Check(chunk, len, true); }

    // Makes this checker equal to the other, scan state included, so that one
    // prepared state can search several table cells.
    void CopyFrom(const SEHelpExactStrCheckT& other)
    {
        if (this == &other)
            return;
        m_found = other.m_found;
        m_pattern = other.m_pattern;
        m_scanPattern = other.m_scanPattern;
        m_nScanMadeFor = other.m_nScanMadeFor;
        m_tail = other.m_tail;
        m_nTail = other.m_nTail;
        m_matchCase = other.m_matchCase;
        m_wholeWord = other.m_wholeWord;
        m_mode = other.m_mode;
        m_backward = other.m_backward;
        m_patternA = other.m_patternA;
        m_patternB = other.m_patternB;
        m_weight = other.m_weight;
        m_windowA = other.m_windowA;
        m_windowB = other.m_windowB;
        m_wildcardsProcessor.reset();
        if (other.m_wildcardsProcessor)
            m_wildcardsProcessor =
                std::make_unique<WildcardsProcessor>(*other.m_wildcardsProcessor);
        m_regExpProcessor.reset();
        if (other.m_regExpProcessor)
        {
            m_regExpProcessor = std::make_unique<RegExpProcessor>();
            m_regExpProcessor->CopyFrom(*other.m_regExpProcessor);
        }
    }

    // What a forward scan keeps of the text before its next chunk: the last
    // characters seen (the pattern's length of them once that many came),
    // in text order, lower-cased unless matching case.
    const Ch* GetTail() const { return m_tail.data(); }
    size_t GetTailLength() const { return m_nTail; }
    // Leaves a forward scan as one that read a text ending with these
    // characters (the pattern's length of them) and found nothing would
    // leave it: for a caller that searched a chunk otherwise.
    void ContinueForwardAfter(const Ch* last)
    {
        const size_t m = m_pattern.size();
        m_backward = false;
        m_found = false;
        std::copy(last, last + m, m_tail.begin());
        if (!m_matchCase)
            Rule::LowerBuffer(m_tail.data(), m);
        m_nTail = m;
        m_windowA = m_windowB = 0;
        for (size_t k = 0; k < m; ++k)
        {
            const uint64_t v = Rule::SumValue(m_tail[k]);
            m_windowA += v;
            m_windowB = 2 * m_windowB + v;
        }
    }

    bool IsFound() const { return m_found; }
    uint32_t GetMode() const { return m_mode; }
    size_t GetPatternLength() const { return m_pattern.size(); }
    const Ch* GetPattern() const { return m_pattern.data(); }
    bool IsMatchCase() const { return m_matchCase; }
    bool IsWholeWord() const { return m_wholeWord; }

private:
    void Start(bool backward)
    {
        m_backward = backward;
        m_found = false;
        m_nTail = 0;
        // The pattern in scan order and its sums stay from the last start
        // the same way (a search starts them once per resource).
        if (m_nScanMadeFor != int(backward))
        {
            const size_t m = m_pattern.size();
            for (size_t i = 0; i < m; ++i)
                m_scanPattern[i] = backward ? m_pattern[m - 1 - i] : m_pattern[i];
            m_weight = 1;
            for (size_t i = 1; i < m; ++i)
                m_weight *= 2;
            m_patternA = m_patternB = 0;
            for (Ch c : m_scanPattern)
            {
                const uint64_t v = Rule::SumValue(c);
                m_patternA += v;
                m_patternB = 2 * m_patternB + v;
            }
            m_nScanMadeFor = int(backward);
        }
        m_windowA = m_windowB = 0;
        if (m_wildcardsProcessor)
            m_wildcardsProcessor->SetDirection(backward);
        if (m_regExpProcessor)
            m_regExpProcessor->SetBackward(backward);
    }

    ExactStrResult Check(Ch* chunk, size_t len, bool backward)
    {
        ExactStrResult r;
        if (m_found || m_pattern.empty() || !chunk || len == 0)
            return r;
        if (backward != m_backward)
        {
            ReportAssertion(u"direction of the scan", Rule::kSourceName, __LINE__);
            return r;
        }
        if (!m_matchCase)
            Rule::LowerBuffer(chunk, len);
        if (m_mode != MODE_PLAIN)
        {
            if constexpr (std::is_same_v<Ch, WChar>)
            {
                size_t matchLen = 0;
                int64_t at = -1;
                if (m_mode == MODE_WILDCARDS && m_wildcardsProcessor)
                    at = m_wildcardsProcessor->Find(chunk, len, matchLen);
                else if (m_mode == MODE_REGEXP && m_regExpProcessor)
                    at = m_regExpProcessor->Find(chunk, len, matchLen);
                if (at >= 0)
                {
                    r.found = true;
                    r.offset = at;
                    r.length = matchLen;
                }
            }
            return r;
        }
        return backward ? CheckPlain<true>(chunk, len) : CheckPlain<false>(chunk, len);
    }

    // The chunk in scan order.
    template <bool Backward> static Ch At(const Ch* chunk, size_t len, size_t j)
    {
        return Backward ? chunk[len - 1 - j] : chunk[j];
    }

    // The window that ends at scan position j holds the pattern: compare it,
    // tail part first, then test the word edges.
    template <bool Backward> bool Confirm(const Ch* chunk, size_t len, size_t j) const
    {
        const size_t m = m_pattern.size();
        const int64_t first = int64_t(j) + 1 - int64_t(m); // scan position of the window's start
        for (size_t k = 0; k < m; ++k)
        {
            const int64_t p = first + int64_t(k);
            const Ch c =
                p < 0 ? m_tail[size_t(int64_t(m_nTail) + p)] : At<Backward>(chunk, len, size_t(p));
            if (c != m_scanPattern[k])
                return false;
        }
        if (!m_wholeWord)
            return true;
        if (j + 1 < len && Rule::IsWordChar(At<Backward>(chunk, len, j + 1)))
            return false;
        const int64_t before = first - 1;
        if (before >= 0)
            return !Rule::IsWordChar(At<Backward>(chunk, len, size_t(before)));
        if (int64_t(m_nTail) + before >= 0)
            return !Rule::IsWordChar(m_tail[size_t(int64_t(m_nTail) + before)]);
        return true;
    }

    template <bool Backward> ExactStrResult Found(size_t len, size_t j)
    {
        const size_t m = m_pattern.size();
        const int64_t first = int64_t(j) + 1 - int64_t(m);
        m_found = true;
        ExactStrResult r;
        r.found = true;
        r.length = m;
        r.startsInPreviousChunk = first < 0;
        r.offset = Backward ? int64_t(len) - 1 - first : first;
        return r;
    }

    template <bool Backward> ExactStrResult CheckPlain(Ch* chunk, size_t len)
    {
        const size_t m = m_pattern.size();
        if (m_nTail > m)
        {
            ReportAssertion(u"m_nTail <= m", Rule::kSourceName, __LINE__);
            m_nTail = m;
        }
        const size_t tailN = m_nTail;
        const uint64_t pA = m_patternA, pB = m_patternB, w = m_weight;
        uint64_t a = m_windowA, b = m_windowB;
        size_t j = 0;

        // Filling: fewer than m characters seen so far.
        if (tailN < m)
        {
            const size_t fill = std::min(len, m - tailN);
            for (; j < fill; ++j)
            {
                const uint64_t v = Rule::SumValue(At<Backward>(chunk, len, j));
                a += v;
                b = 2 * b + v;
            }
            if (tailN + fill < m)
            {
                for (size_t k = 0; k < len; ++k)
                    m_tail[tailN + k] = At<Backward>(chunk, len, k);
                m_nTail = tailN + len;
                m_windowA = a;
                m_windowB = b;
                return {};
            }
            if (a == pA && b == pB && Confirm<Backward>(chunk, len, j - 1))
                return Found<Backward>(len, j - 1);
        }
        // Sliding while the leaving character is still in the tail.
        for (; j < len && j < m; ++j)
        {
            const uint64_t vo = Rule::SumValue(m_tail[tailN + j - m]);
            const uint64_t vc = Rule::SumValue(At<Backward>(chunk, len, j));
            a = a + vc - vo;
            b = 2 * (b - w * vo) + vc;
            if (a == pA && b == pB && Confirm<Backward>(chunk, len, j))
                return Found<Backward>(len, j);
        }
        // Sliding inside the chunk.
        for (; j < len; ++j)
        {
            const uint64_t vo = Rule::SumValue(At<Backward>(chunk, len, j - m));
            const uint64_t vc = Rule::SumValue(At<Backward>(chunk, len, j));
            a = a + vc - vo;
            b = 2 * (b - w * vo) + vc;
            if (a == pA && b == pB && Confirm<Backward>(chunk, len, j))
                return Found<Backward>(len, j);
        }
        m_windowA = a;
        m_windowB = b;

        // Keep the last m characters seen, in scan order.
        if (len >= m)
        {
            for (size_t k = 0; k < m; ++k)
                m_tail[k] = At<Backward>(chunk, len, len - m + k);
        }
        else
        {
            const size_t keep = m - len; // tailN + len >= m here, so tailN >= keep
            std::memmove(m_tail.data(), m_tail.data() + (tailN - keep), keep * sizeof(Ch));
            for (size_t k = 0; k < len; ++k)
                m_tail[keep + k] = At<Backward>(chunk, len, k);
        }
        m_nTail = m;
        return {};
    }

    bool m_found = false;
    std::vector<Ch> m_pattern;     // lower-cased unless matching case, text order
    std::vector<Ch> m_scanPattern; // the pattern in the order of the current scan
    bool m_matchCase = false;
    bool m_wholeWord = false;
    uint32_t m_mode = MODE_PLAIN;
    bool m_backward = false;
    uint64_t m_patternA = 0;
    uint64_t m_patternB = 0;
    uint64_t m_weight = 0; // 2^(m-1), wrapping
    // The direction m_scanPattern, m_weight and the pattern's sums were made
    // for: 0 forward, 1 backward, -1 none yet.
    int m_nScanMadeFor = -1;
    uint64_t m_windowA = 0;
    uint64_t m_windowB = 0;
    size_t m_nTail = 0;
    std::vector<Ch> m_tail; // room for m characters, the last ones seen in scan order
    std::unique_ptr<WildcardsProcessor> m_wildcardsProcessor;
    std::unique_ptr<RegExpProcessor> m_regExpProcessor;
};

using SEHelpExactStrCheck = SEHelpExactStrCheckT<WChar, WideExactStrRule>;

// Sets the checker up from a find request. Hexadecimal digits become one
// 16-bit unit per byte and are searched as plain text with case kept; blanks
// between the digits are left out.
bool SetupExactStrCheck(SEHelpExactStrCheck& checker, const FindReplaceRequest& request);
