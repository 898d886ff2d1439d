// WildcardsProcessor finds a wildcard pattern in a run of wide characters,
// forward from the start or backward from the end, optionally only as a whole
// word. The viewers' "wildcards" kind of find and the "/%" file-mask lines use
// it.
//
// Pattern elements: '*' any run (lazy; a trailing '*' takes nothing), '?' any
// one character, '#' one decimal digit, '[set]' and '[!set]' one character in
// or not in the set (ranges "x-y"; a leading '-' starts its range at U+0400;
// the set ends at the first ']' or at the end of the pattern), '\x' the
// character x, anything else itself. A '\' that ends the pattern matches
// nothing.
//
// Matching places every run between two '*' at its leftmost fit after the
// previous one; once a run no longer fits before the text ends, no later
// start can succeed either, so a search costs O(text x pattern) whatever the
// number of '*'. Forward, a 0 character ends the text. Searching allocates
// nothing.
//
// Results: forward, the offset of the match's first character; backward, the
// offset of its last character (an empty match at boundary b reports b - 1);
// -1 when there is none. The match length goes to the out value.
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <cstddef>
#include <vector>

class WildcardsProcessor
{
public:
    static constexpr uint64_t kNoStartLimit = ~uint64_t(0);

    WildcardsProcessor();
    virtual ~WildcardsProcessor();
    WildcardsProcessor(const WildcardsProcessor&) = default;
    WildcardsProcessor& operator=(const WildcardsProcessor&) = default;

    // Stores the pattern (lower-cased unless matchCase) and turns forward.
    bool SetPattern(const WString& pattern, bool matchCase, bool wholeWord);
    void SetDirection(bool backward);

    // The text must already be lower-cased when the pattern is. The start
    // limit bounds how many start positions a forward search tries.
    int64_t Find(const WChar* text, size_t len, size_t& matchLen,
                 uint64_t startLimit = kNoStartLimit);

    // The pattern as given, lower-cased unless matching case.
    const WString& GetPattern() const { return m_pattern; }
    bool IsMatchCase() const { return m_matchCase; }
    bool IsWholeWord() const { return m_wholeWord; }
    bool IsBackward() const { return m_backward; }

private:
    enum class Kind : uint8_t
    {
        Literal,
        Any,
        Digit,
        Set,
        NotSet,
        Never,
        Star
    };
    struct Element
    {
        Kind kind = Kind::Literal;
        WChar ch = 0;
        uint32_t firstRange = 0; // sets: their ranges in m_ranges
        uint32_t rangeCount = 0;
        uint32_t lowBits = 0; // sets: their members below U+0100 in m_lowBits
    };
    using LowBits = std::array<uint64_t, 4>;
    struct Range
    {
        WChar lo;
        WChar hi;
    };
    // A run of elements between two '*', with the answer of its last search
    // (valid within one Find: the queries of one search only move on).
    struct Segment
    {
        uint32_t first = 0;
        uint32_t count = 0;
        bool cacheValid = false;
        size_t cachePos = 0;
        int64_t cacheResult = 0;
    };
    enum class Outcome
    {
        Match,
        Fail,
        Exhausted
    };
    struct ForwardView;
    struct BackwardView;

    void Compile();
    void BuildSegments();
    bool ElementMatches(const Element& e, WChar c) const;
    template <typename View> Outcome MatchAt(const View& v, const Segment& s, size_t q) const;
    template <typename View> int64_t SearchSegment(const View& v, Segment& s, size_t pos);
    template <typename View> Outcome Attempt(const View& v, size_t t, size_t& end);
    template <typename View>
    int64_t Scan(const View& v, size_t& start, size_t& matchLen, uint64_t startLimit,
                 bool jumpPastRejected);

    WString m_pattern; // as given, case-folded unless matching case
    bool m_matchCase = false;
    bool m_wholeWord = false;
    bool m_backward = false;

    std::vector<Element> m_elements; // in the current direction
    std::vector<Range> m_ranges;
    std::vector<LowBits> m_lowBits;
    std::vector<Segment> m_segments;
};

// The pattern's elements in reverse order, each kept whole ('[...]' sets with
// their '!' and ']', '\x' escapes); a run of '*' becomes one '*' and a '\'
// that ends the pattern is dropped.
WString ReverseWildcardPattern(const WString& pattern);
